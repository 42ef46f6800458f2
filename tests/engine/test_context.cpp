// The render context over the device double: creation and its failures, the frame, the view and
// world matrices, and the matrix stack on the device's model-view stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "device_double.h"
#include "engine_task.h"
#include "report_capture.h"
#include "tContext.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tShader.h"

namespace {

using device_double::Double;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
// Runs tContext and its matrix stacks against a recording device and compares the calls it logged,
// in order, with the expected lists. The first test creates the context through tPlatform; the
// others build one directly over the double's objects in a fixture. The double's state is global,
// so it is reset before each context is made, and its call list is cleared before a step whose
// calls are compared as a whole. Matrices are checked by their bytes where a copy is expected and
// with a tolerance where they are computed.
typedef std::vector<std::string> Calls;

void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// The tolerance absorbs rounding: the cosine of a float quarter turn is about -4e-8, not 0.
void ExpectPoint(const Vector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

// The failures must come before the success: once a context exists, CreateContext returns it
// again, and no failing case could give null.
TEST(CreateContext, AFailingDeviceGivesNullWithNothingLeftAndTheRightOneIsBuiltInOrder) {
    tPlatform* platform = tPlatform::Create();
    ReportCapture report;
    struct Case {
        const char* name;
        void (*set)(device_double::Controls&);
    } cases[] = {
        {"mddiCreate fails", [](device_double::Controls& c) { c.createResult = MDDI_ERROR_WRONG_VERSION; }},
        {"no device", [](device_double::Controls& c) { c.nullDevice = true; }},
        {"no display", [](device_double::Controls& c) { c.nullDisplay = true; }},
        {"display error", [](device_double::Controls& c) { c.displayError = 0; }},
        {"no render context", [](device_double::Controls& c) { c.nullRenderContext = true; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        device_double::Reset();
        k.set(Double());
        tContextInitData init;
        EXPECT_EQ(platform->CreateContext(&init), nullptr);
        EXPECT_EQ(platform->GetContext(), nullptr);
        EXPECT_EQ(Double().live, 0);  // whatever was made is gone
        // Errors are printed twice.
        const std::string text = report.Take();
        // The halves are compared because an error's text arrives twice in a row: "e\ne\n" splits
        // into "e\n" and "e\n". Take also empties the report for the next case.
        EXPECT_NE(text.find("tPlatform"), std::string::npos);
        EXPECT_EQ(text.substr(0, text.size() / 2), text.substr(text.size() / 2));
    }

    // Clears the last case's failure switch, which would otherwise make this creation fail too.
    device_double::Reset();
    tContextInitData init;
    init.ysize = 528;
    init.pal = true;
    tContext* context = platform->CreateContext(&init);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(report.Get(), "");
    EXPECT_EQ(*Double().calls,
              (Calls{"mddiCreate(14,5)", "Device::NewDisplay(0)", "Display::InitDisplay(640,528,32,2,2,1,0)",
                     "Device::NewRenderContext", "Context::SetFillMode(0)", "Context::EnableZBuffer(1)",
                     "Context::IdentityMatrix(0)", "Context::GetExtension(258)", "Context::GetExtension(5242883)",
                     "Device::NewShader(simple,null)"}));
    EXPECT_EQ(platform->GetContext(), context);
    // Set up last: section 0 holds the default shader over the device's "simple" shader.
    tEntityTable* defaults = context->GetInventory()->GetSection(0);
    ASSERT_EQ(defaults->GetCount(), 1);
    tSafeEntityCaster<tShader> shaders;
    tShader* shader = tSafeEntityCaster<tShader>::As(defaults->Find(shaders, tEntity::MakeUID("m3d_default")));
    ASSERT_NE(shader, nullptr);
    // Still 1 after the lookup, so Find lends its pointer and the test has nothing to release.
    EXPECT_EQ(shader->GetRefCount(), 1);
    ASSERT_NE(shader->GetShader(), nullptr);
    EXPECT_STREQ(shader->GetShader()->GetType(), "simple");
    EXPECT_EQ(shader->GetShader()->GetRefCount(), 1);
    EXPECT_EQ(platform->GetRenderDevice(), context->GetRenderContext());
    EXPECT_EQ(platform->GetDisplay(), context->GetDisplay());
    EXPECT_NE(context->GetHardwareSkinning(), nullptr);
    EXPECT_EQ(context->GetRenderContext()->GetRefCount(), 1);
    EXPECT_EQ(context->GetDisplay()->GetRefCount(), 2);  // the context's and the render context's
    EXPECT_EQ(context->GetInventory()->GetSectionCount(), 1);
    // The load manager comes after the inventory, which becomes its default store; its task holds
    // the first task slot and waits for the main thread to lend the engine mutex.
    tLoadManager* loadManager = context->GetLoadManager();
    ASSERT_NE(loadManager, nullptr);
    EXPECT_EQ(loadManager->GetRefCount(), 1);
    EXPECT_EQ(loadManager->GetDefaultStore(), context->GetInventory());
    EXPECT_EQ(loadManager->GetHandlerCapacity(), 64);
    EXPECT_EQ(loadManager->GetHandlerCount(), 0);
    EXPECT_EQ(loadManager->memoryManager, nullptr);
    tLoadManager::LoadTask* task = loadManager->GetLoadTask();
    ASSERT_NE(task, nullptr);
    // Slot 1 holds only while no other task was added to the platform before; the end-of-frame
    // test searches for its slot instead.
    EXPECT_EQ(platform->GetSlot(1).task, task);
    EXPECT_TRUE(task->IsStarted());
    EXPECT_TRUE(task->idle);
    EXPECT_EQ(platform->CreateContext(&init), context);
}

// A context made directly over the double's objects (no platform context needed).
struct ContextTest : testing::Test {
    void SetUp() override {
        device_double::Reset();
        liveBefore = Double().live;  // the platform's context may exist already
        mddiDevice* device = nullptr;
        ASSERT_EQ(mddiCreate(14, 5, &device), 1);
        mddiDisplay* display = device->NewDisplay(0);
        display->InitDisplay(640, 480, 32);
        mddiRenderContext* renderContext = device->NewRenderContext(display);
        // The context takes over the device, display and render context. Nothing here releases
        // them, yet the live count must be back at its starting value once TearDown deletes the
        // context.
        context = new tContext(device, display, renderContext);
        recording = static_cast<device_double::RecordingContext*>(renderContext);
        // Drops the calls made by the setup, so that a test's expected list starts with its own
        // first call.
        Double().calls->clear();
    }
    void TearDown() override {
        delete context;
        EXPECT_EQ(Double().live, liveBefore);
    }
    int liveBefore = 0;
    tContext* context = nullptr;
    // The context's own render context, seen as the double's type. It is borrowed and dies with
    // the context.
    device_double::RecordingContext* recording = nullptr;
};

// A new context has no clear mask, so its first frame only begins and resets the model-view
// matrix.
TEST_F(ContextTest, BeginFrameClearsOnlyWithAMask) {
    context->BeginFrame();
    EXPECT_EQ(*Double().calls, (Calls{"Context::BeginFrame", "Context::IdentityMatrix(0)"}));
    EXPECT_EQ(context->GetFrameCount(), 1u);

    Double().calls->clear();
    context->clearMask = 6;
    // Appears in the call list in decimal: 0xFF000000 is 4278190080, plus 0xB4B4, which is 46260,
    // gives 4278236340.
    context->clearColour = 0xFF00B4B4u;
    context->clearDepth = 0.5f;
    context->clearStencil = 3;
    context->BeginFrame();
    // The clear values and the scissor over the full 640 by 480 display have to reach the device
    // before Clear, which depends on them.
    EXPECT_EQ(*Double().calls,
              (Calls{"Context::BeginFrame", "Context::SetClearColour(4278236340)", "Context::SetClearDepth(0.5)",
                     "Context::SetClearStencil(3)", "Context::SetScissor(0,0,640,480)", "Context::Clear(6)",
                     "Context::IdentityMatrix(0)"}));
    EXPECT_EQ(context->GetFrameCount(), 2u);
}

TEST_F(ContextTest, EndFrameGivesTheTaskOneTurnAndSwapsOnlyWhenAsked) {
    tPlatform* platform = tPlatform::Create();
    std::vector<std::string> log;
    // Logs two turns, t0 and t1, and ends on its third, hence three EndFrame calls below.
    LoggingTask* task = new LoggingTask(&log, "t", 2);
    platform->AddTask(task);
    // Load tasks of the contexts hold slots of their own.
    int slot = 1;
    while (slot < tPlatform::TASK_SLOTS && platform->GetSlot(slot).task != task) ++slot;
    ASSERT_LT(slot, tPlatform::TASK_SLOTS);
    context->EndFrame(false);
    EXPECT_EQ(log, (std::vector<std::string>{"t0"}));
    EXPECT_EQ(*Double().calls, (Calls{"Context::EndFrame"}));
    context->EndFrame(true);
    EXPECT_EQ(log, (std::vector<std::string>{"t0", "t1"}));
    EXPECT_EQ(*Double().calls, (Calls{"Context::EndFrame", "Context::EndFrame", "Display::SwapBuffers(1)"}));
    context->EndFrame(false);  // the task ends
    // The task has to end within this test: the platform outlives it, while the log the task
    // writes to is a local.
    EXPECT_FALSE(platform->GetSlot(slot).inUse);
}

TEST_F(ContextTest, ViewAndWorldMatrices) {
    Matrix view;
    view.Identity();
    view.FillRotateXYZ(0.3f, -0.7f, 1.1f);
    view.FillTranslate(Vector(4.0f, -2.0f, 9.0f));
    context->LoadViewMatrix(&view, nullptr);
    Matrix product;
    // No inverse was passed, so the context had to compute the camera matrix; view times camera
    // giving identity proves it is the inverse.
    product.Mult(view, context->GetCameraMatrix());
    ExpectNear(product, OrvanicMathLibrary::identity);
    EXPECT_EQ(std::memcmp(context->GetViewMatrix().m, view.m, sizeof view.m), 0);
    // The world stack starts from the view matrix, so its top maps object space straight to view
    // space. GetWorldMatrix has to take the view out again, which leaves identity here.
    EXPECT_EQ(std::memcmp(context->GetMatrixStack(M3D_MATRIX_WORLD)->GetMatrix()->m, view.m, sizeof view.m), 0);
    ExpectNear(context->GetWorldMatrix(), OrvanicMathLibrary::identity);

    // An object one unit along X of the world origin.
    tMatrixStack* stack = context->GetMatrixStack(M3D_MATRIX_WORLD);
    stack->Push();
    stack->Translate(1.0f, 0.0f, 0.0f);
    Vector out;
    // The top holds view and translation together, yet the result is in world space: (0,2,0) moved
    // by 1 along X is (1,2,0), with no trace of the view's rotation.
    context->ObjectToWorld(Vector(0.0f, 2.0f, 0.0f), &out);
    ExpectPoint(out, 1.0f, 2.0f, 0.0f);
    stack->Pop();

    Matrix inverse;
    inverse.Identity();
    inverse.m[12] = 5.0f;  // taken as given, right or not
    context->LoadViewMatrix(&view, &inverse);
    EXPECT_EQ(std::memcmp(context->GetCameraMatrix().m, inverse.m, sizeof inverse.m), 0);

    // Outside a view's rendering the output stays as it was.
    Vector untouched(7.0f, 8.0f, 9.0f);
    context->WorldToView(Vector(1.0f, 1.0f, 1.0f), &untouched);
    ExpectPoint(untouched, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(context->GetView(), nullptr);
}

TEST_F(ContextTest, MatrixStackOnTheDevicesModelViewStack) {
    tMatrixStack* stack = context->GetMatrixStack(M3D_MATRIX_WORLD);
    stack->LoadIdentity();
    const Matrix before = *stack->GetMatrix();
    stack->Push();
    stack->Translate(1.0f, 0.0f, 0.0f);
    // The X unit point turns to (0,0,-1) and then moves to (1,0,-1); the other order would give
    // (0,0,-2).
    stack->RotateY(std::numbers::pi_v<float> / 2);  // acts first, then the translation
    Vector origin(0.0f, 0.0f, 0.0f), out;
    stack->TransformVector(origin, &out);
    ExpectPoint(out, 1.0f, 0.0f, 0.0f);
    Vector x(1.0f, 0.0f, 0.0f);
    stack->TransformVector(x, &out);
    ExpectPoint(out, 1.0f, 0.0f, -1.0f);
    stack->Pop();
    EXPECT_EQ(std::memcmp(stack->GetMatrix()->m, before.m, sizeof before.m), 0);

    stack->Push();
    stack->Scale(2.0f);
    Vector ones(1.0f, 1.0f, 1.0f);
    stack->TransformVector(ones, &out);
    ExpectPoint(out, 2.0f, 2.0f, 2.0f);
    // Multiplies onto the scale already there: 2*1, 2*0.5 and 2*2 give (2,1,4). The zero rotation
    // after it must change nothing.
    stack->Scale(Vector(1.0f, 0.5f, 2.0f));
    stack->RotateZ(0.0f);
    stack->TransformVector(ones, &out);
    ExpectPoint(out, 2.0f, 1.0f, 4.0f);
    stack->Pop();

    // The device's stack holds 32 levels: the 32nd push and a pop at the base are refused and
    // leave the top as it was.
    for (int i = 0; i < 31; ++i) stack->Push();
    EXPECT_EQ(recording->StackTop(MATRIX_MODELVIEW), 31);
    stack->Translate(3.0f, 0.0f, 0.0f);
    const Matrix top = *stack->GetMatrix();
    stack->Push();
    EXPECT_EQ(Double().calls->back(), "Context::PushMatrix(0):refused");
    EXPECT_EQ(std::memcmp(stack->GetMatrix()->m, top.m, sizeof top.m), 0);
    // These undo exactly the 31 accepted pushes. Had the refused one been counted, the stack would
    // still be one level up and the next pop would succeed.
    for (int i = 0; i < 31; ++i) stack->Pop();
    stack->Pop();
    EXPECT_EQ(Double().calls->back(), "Context::PopMatrix(0):refused");
    EXPECT_EQ(std::memcmp(stack->GetMatrix()->m, before.m, sizeof before.m), 0);
}

}  // namespace
