// Fuzz target: scene files of scene-graph chunks of both families (0x120100, 0x9100), transform
// animations (0x9150) and their frame controllers (type 9), loaded through the load manager with
// the default loaders into a section of their own, beside test drawables and a posed drawable
// stored under the names the sample scene's nodes look up. Every loaded scene graph is then
// updated and displayed for a few frames on the console context over the host graphics
// processor (its call log on), with every loaded controller advancing before each frame; a
// display that leaves the matrix stack elsewhere than it found it aborts. Then the section is
// deleted.
// Inputs take the forms of fuzz_scene_section.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Scenegraph.h"
#include "ScenegraphTransformAnimation.h"
#include "fuzz_scene_section.h"
#include "gx_control.h"
#include "scenegraph_scenes.h"
#include "tContext.h"
#include "tDrawablePose.h"
#include "tEntityTable.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tSkeleton.h"
#include "vi_control.h"

namespace {

constexpr int kMaxObjects = 8;
constexpr int kFrames = 4;

FuzzSceneSection g_Scene;
tMatrixStack* g_Stack;

struct Counted final : tDrawable {
    void Display() override { ++displays; }
    int displays = 0;
};

struct Posed final : tDrawablePose {
    explicit Posed(tSkeleton* bones) {
        skeleton = bones;
        skeleton->AddRef();
    }
    ~Posed() override { skeleton->Release(); }
    void Display(tPose*) override {}
};

void Setup() {
    g_Scene.Setup(zvtools::SampleSceneGraphScene());
    // The platform after the load manager, which then has no load task: loads run at once.
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    if (!platform || !platform->CreateContext(nullptr)) std::abort();
    g_Stack = platform->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD);
    hostGxControlSetLogging(true);

    tInventory* inventory = g_Scene.GetInventory();
    for (const char* name : zvtools::kSampleDrawables) {
        Counted* drawable = new Counted();
        drawable->SetName(name);
        inventory->Store(drawable);
    }
    tSkeleton* bones = new tSkeleton();
    bones->AddRef();
    if (!bones->SetNumJoints(2)) std::abort();
    OrvanicMathLibrary::Matrix rest = OrvanicMathLibrary::identity;
    bones->SetJoint(0, 1, -1, 0, rest);
    rest.m[12] = 1.0f;
    bones->SetJoint(1, 2, 0, 0, rest);
    bones->ComputeRestMatrices();
    Posed* posed = new Posed(bones);
    posed->SetName(zvtools::kSamplePosed);
    inventory->Store(posed);
    bones->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1 || size > (1u << 16)) return 0;
    tEntityTable* loaded = g_Scene.Load(data, size);

    std::vector<Scenegraph::Scenegraph*> graphs;
    std::vector<Scenegraph::TransformAnimationController*> controllers;
    tEntityTable::RawIterator it(loaded);
    for (tEntity* e = it.First(); e; e = it.Next()) {
        if (auto* g = dynamic_cast<Scenegraph::Scenegraph*>(e); g && graphs.size() < kMaxObjects) graphs.push_back(g);
        if (auto* c = dynamic_cast<Scenegraph::TransformAnimationController*>(e); c && controllers.size() < kMaxObjects)
            controllers.push_back(c);
    }
    g_Stack->LoadIdentity();
    const OrvanicMathLibrary::Matrix* base = g_Stack->GetMatrix();
    for (int frame = 0; frame < kFrames; ++frame) {
        for (Scenegraph::TransformAnimationController* c : controllers) c->Advance(40.0f, true);
        for (Scenegraph::Scenegraph* g : graphs) {
            g->Display();
            if (g_Stack->GetMatrix() != base) std::abort();
        }
        hostGxControlClearLog();
    }
    // A copy of each controller, played once, then given up.
    for (Scenegraph::TransformAnimationController* c : controllers) {
        if (tFrameController* copy = c->Clone()) {
            copy->AddRef();
            copy->Advance(20.0f, true);
            copy->Release();
        }
    }
    g_Scene.Drop();
    return 0;
}
