// Drawables and display lists on the console context: the back-to-front order, the matrix stack
// around each entry, capacity, and the default bounding box's outline.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DisplayList.h"
#include "engine/scene_test_support.h"
#include "gx_control.h"
#include "mddiBaseContext.h"
#include "tDrawable.h"
#include "tMatrixStack.h"
#include "tShader.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using scene_test::SceneTest;

Matrix Translation(float x, float y, float z) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillTranslate(Vector(x, y, z));
    return m;
}

// Notes its name and where the top of the matrix stack puts its origin when it is displayed.
class NamedDrawable final : public tDrawable {
public:
    explicit NamedDrawable(std::string name, Vector centre = Vector())
        : name(std::move(name)), centre(centre) {}
    void Display() override {
        const Matrix& top =
            *tPlatform::GetPlatform()->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD)->GetMatrix();
        scene_test::Recorder()->Note("Display(" + name + " at " + RecordingRenderContext::Num(top.m[12]) +
                                     " " + RecordingRenderContext::Num(top.m[13]) + " " +
                                     RecordingRenderContext::Num(top.m[14]) + ")");
    }
    void GetBoundingSphere(tSphere* sphere) override {
        sphere->centre = centre;
        sphere->radius = 1.0f;
    }

    std::string name;
    Vector centre;
};

struct Entry final : DisplayListDrawable {
    Entry(tDrawable* drawable, const Matrix* world) : drawable(drawable) {
        if (world) matrix = *world, hasMatrix = true;
    }
    tDrawable* GetDrawable() override { return drawable; }
    Matrix* GetWorldMatrix() override { return hasMatrix ? &matrix : nullptr; }

    tDrawable* drawable;
    Matrix matrix = OrvanicMathLibrary::identity;
    bool hasMatrix = false;
};

// The primitives sent to the processor from call `first` of its log on, one line each:
// "opcode/count", every position written, then the vertices' colour (or "mixed").
std::vector<std::string> SentPrimitives(int first) {
    std::vector<std::string> lines;
    std::vector<uint32_t> colours;
    auto finish = [&] {
        if (lines.empty()) return;
        char text[16];
        std::snprintf(text, sizeof text, " %08X", colours.empty() ? 0u : colours[0]);
        bool same = true;
        for (uint32_t c : colours) same = same && c == colours[0];
        lines.back() += same ? text : " mixed";
        colours.clear();
    };
    for (int i = first; i < hostGxControlCallCount(); ++i) {
        const HostGxCall call = hostGxControlCall(i);
        if (call.op == HOST_GX_OP_BEGIN) {
            finish();
            char text[32];
            std::snprintf(text, sizeof text, "%X/%u", call.arg[0].u, call.arg[2].u);
            lines.push_back(text);
        } else if (call.op == HOST_GX_OP_WRITE_F32 && !lines.empty()) {
            lines.back() += " " + RecordingRenderContext::Num(call.arg[0].f);
        } else if (call.op == HOST_GX_OP_WRITE_U32) {
            colours.push_back(call.arg[0].u);
        }
    }
    finish();
    return lines;
}

class DrawableTest : public SceneTest {
protected:
    int StackLevel() const {
        return dynamic_cast<mddiBaseContext*>(scene_test::ConsoleContext())->GetMatrixLevel(MATRIX_MODELVIEW);
    }
    std::vector<std::string> Displays() const { return Device()->Lines({"Display("}); }
};

TEST_F(DrawableTest, EntriesDisplayFarthestFirstAndTheListEndsEmptyWithTheStackAsBefore) {
    // Depths 5, 10 and 1 from world matrices, 7 from a bounding sphere's centre; the stack's top
    // moves them all 100 further away.
    NamedDrawable five("five"), ten("ten"), one("one"), seven("seven", Vector(0, 0, 7));
    const Matrix at5 = Translation(0, 0, 5), at10 = Translation(1, 0, 10), at1 = Translation(0, 2, 1);
    Entry e5(&five, &at5), e10(&ten, &at10), e1(&one, &at1), e7(&seven, nullptr);
    DisplayList list;
    list.SetSize(8);
    for (Entry* e : {&e5, &e10, &e1, &e7}) list.Add(e);
    tMatrixStack* stack = Context()->GetMatrixStack(M3D_MATRIX_WORLD);
    stack->Translate(0, 0, 100);
    const int level = StackLevel();

    list.Display();
    EXPECT_EQ(Displays(), (std::vector<std::string>{"Display(ten at 1 0 110)", "Display(seven at 0 0 100)",
                                                    "Display(five at 0 0 105)", "Display(one at 0 2 101)"}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(StackLevel(), level);
    EXPECT_EQ(stack->GetMatrix()->m[14], 100.0f);
    EXPECT_EQ(Device()->Lines({"PushMatrix"}).size(), Device()->Lines({"PopMatrix"}).size());

    // Emptied: a second Display draws nothing.
    Device()->Forget();
    list.Display();
    EXPECT_TRUE(Displays().empty());
}

TEST_F(DrawableTest, DisplayWithAViewLoadsWorldTimesViewForEachEntryAndPopsBack) {
    NamedDrawable placed("placed"), bare("bare");
    // The view turns a quarter about y and moves 50 along z: world x view takes the placed
    // entry's origin to (1, 0, 0), then to (0, 0, -1), then to (0, 0, 49); view x world would
    // give (1, 0, 50).
    Matrix view = OrvanicMathLibrary::identity;
    view.FillRotateY(std::numbers::pi_v<float> / 2);
    view.FillTranslate(Vector(0, 0, 50));
    const Matrix world = Translation(1, 0, 0);
    Entry e1(&placed, &world), e2(&bare, nullptr);
    DisplayList list;
    list.SetSize(2);
    list.Add(&e1);
    list.Add(&e2);
    const int level = StackLevel();

    list.Display(view);
    const std::vector<std::string> shown = Displays();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Display(bare at 0 0 50)");  // depth 50 is behind 49
    EXPECT_EQ(shown[1].substr(0, 18), "Display(placed at ");
    Matrix expected;
    expected.Mult(world, view);
    EXPECT_NEAR(expected.m[14], 49.0f, 1e-5f);
    EXPECT_EQ(shown[1], "Display(placed at " + RecordingRenderContext::Num(expected.m[12]) + " " +
                            RecordingRenderContext::Num(expected.m[13]) + " " +
                            RecordingRenderContext::Num(expected.m[14]) + ")");
    EXPECT_EQ(StackLevel(), level);
    EXPECT_EQ(Context()->GetMatrixStack(M3D_MATRIX_WORLD)->GetMatrix()->m[14], 0.0f);
    EXPECT_EQ(list.GetCount(), 0);
}

// On a full stack the list's refused pushes draw nothing and take none of the caller's levels:
// without the check an entry would be drawn at the caller's top and the pop would take it.
TEST_F(DrawableTest, EntriesWithoutRoomOnTheStackAreNotDrawnAndTheCallersLevelsStay) {
    NamedDrawable a("a"), b("b");
    const Matrix world = Translation(0, 0, 1);
    Entry ea(&a, &world), eb(&b, nullptr);
    tMatrixStack* stack = Context()->GetMatrixStack(M3D_MATRIX_WORLD);
    int pushed = 0;
    while (m3d::PushAccepted(stack)) ++pushed;
    ASSERT_GT(pushed, 0);
    stack->Translate(0, 0, 7);
    const Matrix* top = stack->GetMatrix();
    const float z = top->m[14];
    for (bool withView : {false, true}) {
        DisplayList list;
        list.SetSize(2);
        list.Add(&ea);
        list.Add(&eb);
        if (withView) list.Display(Translation(0, 0, 50));
        else list.Display();
        EXPECT_TRUE(Displays().empty());
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(stack->GetMatrix(), top);
        EXPECT_EQ(stack->GetMatrix()->m[14], z);
    }
    // One level of room: the view's own level is taken and given back, its entries are not drawn.
    stack->Pop();
    const Matrix* below = stack->GetMatrix();
    DisplayList list;
    list.SetSize(1);
    list.Add(&ea);
    list.Display(Translation(0, 0, 50));
    EXPECT_TRUE(Displays().empty());
    EXPECT_EQ(stack->GetMatrix(), below);
    for (int i = 1; i < pushed; ++i) stack->Pop();
}

TEST_F(DrawableTest, EntriesBeyondTheCapacityAndEmptyEntriesAreLeftOut) {
    NamedDrawable a("a"), b("b"), c("c");
    const Matrix near = Translation(0, 0, 1), far = Translation(0, 0, 2);
    Entry ea(&a, &near), eb(&b, &far), ec(&c, &far), empty(nullptr, &far);
    DisplayList list;
    list.Add(&ea);  // no room before SetSize
    EXPECT_EQ(list.GetCount(), 0);
    list.SetSize(3);
    for (DisplayListDrawable* e : std::initializer_list<DisplayListDrawable*>{&ea, nullptr, &empty, &eb, &ec})
        list.Add(e);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItem(0), &ea);
    EXPECT_EQ(list.GetItem(1), nullptr);
    list.Display();
    EXPECT_EQ(Displays(), (std::vector<std::string>{"Display(a at 0 0 1)"}));
    // A new size keeps no entries of the old one.
    list.Add(&eb);
    list.SetSize(1);
    EXPECT_LE(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0), nullptr);
}

TEST_F(DrawableTest, TheDefaultBoundsAreTheUnitBoxAndSphereAndTheBoxIsOutlinedInFourClosedStrips) {
    NamedDrawable plain("plain");
    tBox3D box;
    plain.tDrawable::GetBoundingBox(&box);
    EXPECT_EQ(box.low.x, 0.0f);
    EXPECT_EQ(box.low.y, 0.0f);
    EXPECT_EQ(box.low.z, 0.0f);
    EXPECT_EQ(box.high.x, 1.0f);
    EXPECT_EQ(box.high.y, 1.0f);
    EXPECT_EQ(box.high.z, 1.0f);
    tSphere sphere;
    plain.tDrawable::GetBoundingSphere(&sphere);
    EXPECT_EQ(sphere.centre.z, 0.0f);
    EXPECT_EQ(sphere.radius, 1.0f);

    plain.DisplayBoundingSphere(0xFFFF0000u);
    EXPECT_TRUE(Device()->calls.empty());
    const int first = hostGxControlCallCount();
    plain.DisplayBoundingBox(0xFFFF0000u);
    // Line strips (3) of five coloured (0x20) vertices each, with the default shader's device
    // shader.
    const std::string strip = "BeginPrims(shader,3,00000020,5)";
    EXPECT_EQ(Device()->calls, (std::vector<std::string>{strip, "EndPrims()", strip, "EndPrims()", strip,
                                                         "EndPrims()", strip, "EndPrims()"}));
    tSafeEntityCaster<tShader> shaders;
    auto* byDefault = tSafeEntityCaster<tShader>::As(Inventory()->Find(shaders, tEntity::MakeUID("m3d_default")));
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(Device()->lastShader, byDefault->GetShader());
    // What reached the processor: four line strips (0xB0) of five red vertices, each closed.
    const std::vector<std::string> corners = {
        "0 0 0 1 0 0 1 1 0 0 1 0 0 0 0", "1 1 1 0 1 1 0 0 1 1 0 1 1 1 1", "1 1 1 1 0 1 1 0 0 1 1 0 1 1 1",
        "0 1 1 0 0 1 0 0 0 0 1 0 0 1 1"};
    EXPECT_EQ(
        SentPrimitives(first),
        (std::vector<std::string>{"B0/5 " + corners[0] + " FF0000FF", "B0/5 " + corners[1] + " FF0000FF",
                                  "B0/5 " + corners[2] + " FF0000FF", "B0/5 " + corners[3] + " FF0000FF"}));
}

}  // namespace
