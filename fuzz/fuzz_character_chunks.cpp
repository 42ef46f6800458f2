// Fuzz target: scene files of character chunks (skeletons 0x4500, pose animations 0x4700, skins
// 0x10001, compound meshes 0x4510, composite drawables 0x4512 with their element chunks) loaded
// through the load manager with the default loaders into a section of their own, on the console
// device with the hardware-skinning extension (rasteriser off); every loaded animation is then
// played, alone and blended, as loaded and mirrored, on a pose of every loaded skeleton, every
// loaded posed drawable is displayed in its rest pose and in a bent pose of its skeleton (skins
// also instanced), every loaded expression mixer (chunks 0x4A00, 0x4A01, 0x4A10, 0x4A20, 0x4A81
// and 0x4A82 are in the sample), and a mixer of each kind over every loaded expression group on
// every loaded skin, is driven through every expression animation, alone and blended, for a few
// hundred frames, and the section is deleted.
// Inputs take the forms of fuzz_scene_section.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "character_drawables.h"
#include "character_scenes.h"
#include "expression_scenes.h"
#include "fuzz_scene_section.h"
#include "gx_control.h"
#include "tCompositeDrawable.h"
#include "tContext.h"
#include "tEffect.h"
#include "tMatrixStack.h"
#include "tEntityTable.h"
#include "tExpressionAnimation.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tVertexOffsetExpression.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPlatform.h"
#include "tPolySkin.h"
#include "tPoseAnimationController.h"
#include "tSkeleton.h"
#include "vi_control.h"

namespace {

using namespace zvtools;

constexpr int kMaxSkeletons = 4;
constexpr int kMaxAnimations = 8;
constexpr int kMaxDrawables = 8;
constexpr float kFrameMs = 33.0f;

FuzzSceneSection g_Scene;

// A scene with a sound character, a small second skeleton, animations of every channel kind,
// mirrors before and after the groups, and a few broken chunks.
SceneChunk SampleScene() {
    SceneChunk root;
    root.Add(SkeletonChunk("mino", SymmetricCharacter()));
    std::vector<CharacterJoint> tail(SymmetricCharacter().begin(), SymmetricCharacter().begin() + 3);
    tail[2].hasLock = true;
    tail[2].lock = 1;
    root.Add(SkeletonChunk("tail", tail));
    const std::vector<NamedChunk> broken = BrokenSkeletons("broken");
    root.Add(broken[3].chunk);
    root.Add(broken[7].chunk);

    SceneChunk wave = WaveAnimationChunk("wave", "mino", 8, 40, 3);
    wave.children.insert(wave.children.begin(), PoseMirrorChunk("evaw"));
    root.Add(wave);

    SceneChunk mixed = PoseAnimationChunk("mixed", "mino", 30, 30.0f, 0);
    mixed.Add(ChannelGroupChunk(kRotationGroupAlt,
                                {JointChannelChunk(0, StaticEulerChunk({0.1f, 0.2f, 0.3f})),
                                 JointChannelChunk(3, QuaternionKeysChunk({0, 15, 30}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.6f, 0, 0.8f, 0}})),
                                 JointChannelChunk(9, StaticEulerChunk({1, 1, 1}))}));
    mixed.Add(ChannelGroupChunk(kTranslationGroup,
                                {JointChannelChunk(2, StaticVectorChunk({1, 2, 3})),
                                 JointChannelChunk(6, VectorKeysChunk({0, 30}, {{0, 0, 0}, {1, 1, 1}}))}));
    mixed.Add(ChannelGroupChunk(2, {JointChannelChunk(1, StaticEulerChunk({2, 2, 2}))}));
    mixed.Add(PoseMirrorChunk("dexim"));
    root.Add(mixed);

    root.Add(WaveAnimationChunk("swish", "tail", 3, 20, 5));
    root.Add(PoseAnimationChunk("lost", "nobody", 10, 30.0f, 1));
    // The drawing character over "mino" (its own copy of the skeleton is left out).
    for (const SceneChunk& c : SampleCharacter().children)
        if (c.id != kSkeletonChunk) root.Add(c);

    // Expressions: the face (a skin with offset lists, a group of pose and vertex-offset
    // expressions, both mixers, animations), a pose-expression face, a mixer of type 2, broken
    // groups and channels.
    for (const SceneChunk& c : SampleFace().children) root.Add(c);
    for (const SceneChunk& c : PoseFaceScene(6, 5, 2, 9).children) root.Add(c);
    root.Add(ExpressionMixerChunk("faceMixer", 1, "face", "faceGroup"));
    root.Add(ExpressionMixerChunk("two", 2, "face", "faceGroup"));
    SceneChunk offsets = ExpressionGroupChunk("offsets", "face", {1, 2, 2}, 0);
    offsets.Add(VertexOffsetExpressionChunk("blow", {{0.5f, 1}, {1.0f, 2}}));
    offsets.Add(VertexOffsetExpressionChunk("suck", {{1.0f, 3}}));
    offsets.Add(VertexOffsetExpressionChunk("puff", {{1.0f, 4}}));
    root.Add(offsets);
    root.Add(ExpressionMixerChunk("offsetMixer", 3, "face", "offsets"));
    SceneChunk extra = ExpressionGroupChunk("extra", "face", {3}, 0);
    extra.Add(ExpressionPresetChunk("p", {{"e0", 1, 1}}));
    extra.Add(WaveAnimationChunk("w", "face", 6, 20, 2));
    extra.Add(WaveAnimationChunk("v", "face", 6, 20, 3));
    root.Add(extra);
    root.Add(ExpressionGroupChunk("sparse", "face", {0, 1, 0}, 2));
    root.Add(ExpressionMixerChunk("sparseMixer", 1, "face", "sparse"));
    SceneChunk rough = ExpressionAnimationChunk("rough", 10, 30.0f, 0, 2);
    rough.Add(ExpressionChannelChunk("e1", {}));
    rough.Add(ExpressionChannelChunk("nobody", {{0, 1, 1}}));
    rough.Add(ExpressionChannelChunk("e2", {{0, 2, 2}, {5, -1, 3}}));
    root.Add(rough);
    root.Add(VertexOffsetAnimationChunk("drift", {{0, 1, 2, 3}, {7, 0, 0, 1}}));
    return root;
}

// A mixer under every expression animation: each alone for a while, then blended in over the
// ones playing, the mixer also set by hand and reset to neutral now and then.
void Express(tExpressionMixer* mixer, const std::vector<tExpressionAnimation*>& animations, tPose* pose) {
    tExpressionAnimationController* controller = new tExpressionAnimationController();
    controller->AddRef();
    controller->SetTarget(mixer);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            controller->Advance(kFrameMs, true);
            if (i % 7 == 3) mixer->SetExpressionWeight(tEntity::MakeUID("e1"), 0.1f * static_cast<float>(i));
            if (i % 11 == 5) mixer->ResetToNeutral();
            mixer->Update();
            if (pose) pose->Evaluate(nullptr);
        }
    };
    for (tExpressionAnimation* animation : animations) {
        controller->SetAnimation(animation);
        frames(30);
    }
    for (tExpressionAnimation* animation : animations) {
        controller->SetAnimation(animation, 2.0f, 8.0f);
        frames(10);
    }
    frames(40);
    tFrameController* copy = controller->Clone();
    if (copy) {
        copy->AddRef();
        copy->Advance(kFrameMs, true);
        copy->Release();
    }
    controller->Release();
}

// The effect the sample's composite names.
struct Sparkle final : tEffect {
    void Display() override {}
    void SetFrame(float) override {}
    float GetFrame() override { return 0.0f; }
    void Advance(float) override {}
    void Reset() override {}
    void SetVisibility(bool) override {}
    bool LastFrameReached() override { return false; }
};

tMatrixStack* g_Stack = nullptr;

void Setup() {
    g_Scene.Setup(SampleScene());
    // The platform after the load manager, which then has no load task: loads run at once.
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    if (!platform || !platform->CreateContext(nullptr)) std::abort();
    if (!platform->GetContext()->GetHardwareSkinning()) std::abort();
    g_Stack = platform->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD);
    hostGxControlSetRasterizer(false);
    hostGxControlSetLogging(false);
    Sparkle* sparkle = new Sparkle();
    sparkle->SetName(kSampleEffect);
    g_Scene.GetInventory()->Store(sparkle);
}

// The drawable in its rest pose, then in a bent pose of its skeleton; the matrix stack must come
// back to where it was.
void Show(tDrawablePose* drawable) {
    g_Stack->LoadIdentity();
    const OrvanicMathLibrary::Matrix* base = g_Stack->GetMatrix();
    drawable->Display();
    tSkeleton* skeleton = drawable->GetSkeleton();
    tPose* bent = skeleton ? skeleton->NewPose() : nullptr;
    if (bent) {
        bent->AddRef();
        for (int j = 0; j < bent->GetNumJoints(); ++j) {
            OrvanicMathLibrary::Matrix turn = OrvanicMathLibrary::identity;
            turn.FillRotateYZX(0.3f, 0.1f * j, -0.2f);
            bent->GetJoint(j).local.Mult(turn, skeleton->GetJoint(j).restMatrix);
        }
        bent->SetEvaluated(false);
        drawable->Display(bent);
        if (auto* skin = dynamic_cast<tPolySkin*>(drawable)) skin->DisplayInstanced(bent, 2);
        bent->Release();
    }
    if (g_Stack->GetMatrix() != base) std::abort();
}


// One skeleton's pose under every animation: each alone for a while, then each blended in over
// the ones playing (up to five slots), the pose evaluated and one joint read every frame.
void Play(tSkeleton* skeleton, const std::vector<tPoseAnimation*>& animations) {
    tPose* pose = skeleton->NewPose();
    if (!pose) return;
    pose->AddRef();
    tPoseAnimationController* controller = new tPoseAnimationController();
    controller->AddRef();
    controller->SetPose(pose);
    OrvanicMathLibrary::Matrix root = OrvanicMathLibrary::identity;
    root.m[13] = 2.0f;
    OrvanicMathLibrary::Matrix out;
    const uint64_t uid = skeleton->GetJoint(skeleton->GetNumJoints() - 1).uid;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            controller->Advance(kFrameMs, true);
            pose->EvaluateJointMatrix(uid, &root, &out);
            pose->Evaluate(&root);
        }
    };
    for (tPoseAnimation* animation : animations) {
        controller->SetAnimation(animation);
        frames(12);
    }
    for (tPoseAnimation* animation : animations) {
        controller->SetAnimation(animation, 1.0f, 6.0f);
        frames(4);
    }
    frames(20);
    tFrameController* copy = controller->Clone();
    if (copy) {
        copy->AddRef();
        copy->Advance(kFrameMs, true);
        copy->Release();
    }
    controller->Release();
    pose->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1 || size > (1u << 16)) return 0;
    tEntityTable* loaded = g_Scene.Load(data, size);

    std::vector<tSkeleton*> skeletons;
    std::vector<tPoseAnimation*> animations;
    std::vector<tPoseAnimationConcrete*> concrete;
    std::vector<tDrawablePose*> drawables;
    std::vector<tExpressionMixer*> mixers;
    std::vector<tExpressionGroup*> groups;
    std::vector<tExpressionAnimation*> expressionAnimations;
    std::vector<tPolySkin*> skins;
    tEntityTable::RawIterator it(loaded);
    for (tEntity* e = it.First(); e; e = it.Next()) {
        if (auto* m = dynamic_cast<tExpressionMixer*>(e); m && mixers.size() < kMaxAnimations) mixers.push_back(m);
        if (auto* g = dynamic_cast<tExpressionGroup*>(e); g && groups.size() < kMaxAnimations) groups.push_back(g);
        if (auto* a = dynamic_cast<tExpressionAnimation*>(e); a && expressionAnimations.size() < kMaxAnimations)
            expressionAnimations.push_back(a);
        if (auto* k = dynamic_cast<tPolySkin*>(e); k && skins.size() < kMaxSkeletons) skins.push_back(k);
        if (auto* s = dynamic_cast<tSkeleton*>(e); s && skeletons.size() < kMaxSkeletons) skeletons.push_back(s);
        if (auto* a = dynamic_cast<tPoseAnimation*>(e); a && animations.size() < kMaxAnimations) animations.push_back(a);
        if (auto* c = dynamic_cast<tPoseAnimationConcrete*>(e); c && concrete.size() < kMaxAnimations) concrete.push_back(c);
        if (auto* d = dynamic_cast<tDrawablePose*>(e); d && drawables.size() < kMaxDrawables) drawables.push_back(d);
    }
    for (tSkeleton* skeleton : skeletons) {
        // Each concrete animation also mirrored through this skeleton, whichever it was made for.
        std::vector<tPoseAnimation*> played = animations;
        std::vector<tPoseAnimationMirrored*> mirrors;
        for (tPoseAnimationConcrete* c : concrete) {
            auto* mirrored = new tPoseAnimationMirrored(c, skeleton);
            mirrored->AddRef();
            mirrors.push_back(mirrored);
            played.push_back(mirrored);
        }
        Play(skeleton, played);
        for (tPoseAnimationMirrored* m : mirrors) m->Release();
    }
    for (tDrawablePose* drawable : drawables) Show(drawable);
    for (tExpressionMixer* mixer : mixers) {
        auto* posed = dynamic_cast<tDrawablePose*>(mixer->GetTarget());
        Express(mixer, expressionAnimations, posed ? posed->GetPose() : nullptr);
    }
    // Mixers of both kinds over every group and skin, whatever the group was authored for.
    for (tExpressionGroup* group : groups) {
        for (tPolySkin* skin : skins) {
            tExpressionMixer* made[2] = {new tPoseExpressionMixer(), new tVertexOffsetExpressionMixer()};
            for (tExpressionMixer* mixer : made) {
                mixer->AddRef();
                mixer->SetExpressionGroup(group);
                mixer->SetTarget(skin);
                Express(mixer, expressionAnimations, skin->GetPose());
                mixer->Release();
            }
        }
    }
    hostGxControlClearLog();
    g_Scene.Drop();
    return 0;
}
