// Fuzz target: the input as one scene file (either byte order, plain or packed), loaded through
// the load manager into a fresh section with every animation loader registered through the
// default-loader table: skeletons, pose animations with their channels and frame controllers,
// whose loader has the test handler of two test types (a controller sampling a channel set of
// every channel kind, and a pose controller on a new pose of a loaded skeleton), beside a
// loader of those test channel sets. Every loaded controller is then advanced and updated for
// a few hundred frames at speeds and frame times drawn from the input, and its copy for a few
// more. Every optic effect loaded (coronas and lens flares, 0x16000, 0x16001, 0x2400, 0x2401) is
// advanced and displayed for a few hundred frames inside a view's rendering on the console context
// with the rasteriser off, moved now and then behind the camera, to the edge of the view and back,
// with its range, frame and visibility changed along the way; then the section is deleted.
//
// Besides crashes and out-of-bounds accesses, a frame that is not finite after an advance is a
// finding (it would reach a key search). Seeded with the fixture scenes (anim_chunks_seeds).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "animation/anim_load_fixture.h"
#include "gx_control.h"
#include "os_control.h"
#include "tCamera.h"
#include "tContext.h"
#include "tEntityTable.h"
#include "tInventory.h"
#include "tMatrixStack.h"
#include "tOpticEffect.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"
#include "vi_control.h"

namespace {

constexpr int kMaxControllers = 8;
constexpr int kFrames = 300;
constexpr int kMaxOptics = 8;
constexpr int kOpticFrames = 120;

tLoadManager* g_Manager;
tInventory* g_Inventory;
tView* g_View;

void Setup() {
    hostOsControlSetReportSink([](const char*) {});
    g_Manager = new tLoadManager(8);
    g_Manager->AddRef();
    anim_load::InstallAnimationLoaders(g_Manager);
    g_Inventory = new tInventory();
    g_Inventory->AddRef();
    // The platform after the load manager, which then has no load task: loads run at once.
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    if (!platform || !platform->CreateContext(nullptr)) std::abort();
    hostGxControlSetRasterizer(false);
    // The optics' shader fallback is found in the fuzz inventory.
    tShader* shader = m3d::FindShader(platform->GetContext()->GetInventory(), tEntity::MakeUID("m3d_default"));
    if (shader) g_Inventory->Store(shader);
    g_View = new tView();
    g_View->AddRef();
    g_View->SetCamera(new tVectorCamera());
}

// A small generator seeded from the input's bytes (FNV-1a), so each input plays the same way.
class Draws {
public:
    Draws(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 1099511628211ull;
        state |= 1;
    }
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 32);
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }
    // Mostly ordinary speeds (backwards, frozen, faster), now and then one no clock should give.
    float Speed() {
        switch (Next() % 16) {
            case 0: return 0.0f;
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return std::numeric_limits<float>::quiet_NaN();
            case 3: return 1e30f;
            default: return Unit() * 6.0f - 2.0f;
        }
    }
    float Milliseconds() { return Next() % 32 == 0 ? 1e9f : Unit() * 100.0f; }

private:
    uint64_t state = 14695981039346656037ull;
};

void Check(tFrameController* controller) {
    if (std::isfinite(controller->GetFrame())) {
        if (auto* sampled = dynamic_cast<anim_load::SampledController*>(controller); !sampled || sampled->faults == 0)
            return;
    }
    std::fprintf(stderr, "fuzz_anim_chunks: a controller reached a frame that is not finite\n");
    std::abort();
}

// One frame: advance with the update, then evaluate a pose the controller wrote.
void Step(tFrameController* controller, float milliseconds) {
    controller->Advance(milliseconds, true);
    Check(controller);
    if (auto* posed = dynamic_cast<tPoseAnimationController*>(controller); posed && posed->GetPose())
        posed->GetPose()->Evaluate(nullptr);
}

void Play(tFrameController* controller, Draws& draws) {
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame % 50 == 0) controller->SetRelativeSpeed(draws.Speed());
        if (frame % 97 == 0) controller->SetFrame(draws.Unit() * 100.0f - 10.0f);
        Step(controller, draws.Milliseconds());
    }
    tFrameController* copy = controller->Clone();
    if (!copy) return;
    copy->AddRef();
    copy->SetRelativeSpeed(draws.Speed());
    for (int frame = 0; frame < 20; ++frame) Step(copy, draws.Milliseconds());
    copy->Release();
}

// Displays through the view's rendering, at places drawn from the input: in front, behind the
// camera, far to the side, at the edge.
void Show(tOpticEffect* optic, Draws& draws) {
    tContext* context = tPlatform::GetPlatform()->GetContext();
    tMatrixStack* stack = context->GetMatrixStack(M3D_MATRIX_WORLD);
    for (int frame = 0; frame < kOpticFrames; ++frame) {
        optic->Advance(draws.Milliseconds());
        if (frame % 37 == 0) optic->SetVisibility(draws.Next() % 2 == 0);
        if (frame % 53 == 0) optic->SetFrameRange(draws.Unit() * 20.0f - 5.0f, draws.Unit() * 40.0f - 5.0f);
        if (frame % 71 == 0) optic->SetFrame(frame % 2 ? 0.0f : draws.Unit() * 100.0f);
        if (frame % 89 == 0) optic->Reset();
        OrvanicMathLibrary::Matrix place = OrvanicMathLibrary::identity;
        if (frame % 5 == 0)
            place.FillTranslate(OrvanicMathLibrary::Vector(draws.Unit() * 20.0f - 10.0f, draws.Unit() * 20.0f - 10.0f,
                                                           draws.Unit() * 30.0f - 10.0f));
        context->BeginFrame();
        g_View->BeginRender();
        stack->Push();
        stack->Multiply(place);
        optic->Display();
        stack->Pop();
        g_View->EndRender();
        context->EndFrame(false);
        (void)optic->LastFrameReached();
        hostGxControlClearLog();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16)) return 0;
    auto* copy = new unsigned char[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(size), true);

    const int section = g_Inventory->AddSection("fuzz");
    g_Inventory->SelectSection(tEntity::MakeUID("fuzz"));
    g_Manager->Load(file, g_Inventory);

    std::vector<tFrameController*> controllers;
    std::vector<tOpticEffect*> optics;
    tEntityTable::RawIterator it(g_Inventory->GetSection(section));
    for (tEntity* e = it.First(); e; e = it.Next()) {
        if (auto* controller = dynamic_cast<tFrameController*>(e); controller && controllers.size() < kMaxControllers)
            controllers.push_back(controller);
        if (auto* optic = dynamic_cast<tOpticEffect*>(e); optic && optics.size() < kMaxOptics) optics.push_back(optic);
    }
    Draws draws(data, size);
    for (tFrameController* controller : controllers) Play(controller, draws);
    for (tOpticEffect* optic : optics) Show(optic, draws);
    g_Inventory->DeleteSection("fuzz");
    return 0;
}
