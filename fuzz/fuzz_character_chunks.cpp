// Fuzz target: scene files of character chunks (skeletons 0x4500, pose animations 0x4700,
// expression groups 0x4A01 with presets 0x4A00, expression mixers 0x4A20, expression animations
// 0x4A10, vertex-offset expressions 0x4A82 and animations 0x4A81) loaded through the load manager
// with the default loaders into a section of their own; every loaded pose animation is then
// played, alone and blended, as loaded and mirrored, on a pose of every loaded skeleton; every
// loaded mixer, and a pose mixer over every loaded group on a posed drawable of the target's own,
// is driven through every expression animation, alone and blended, for a few hundred frames; and
// the section is deleted.
// Inputs take the forms of fuzz_scene_section.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "expression_scenes.h"
#include "fuzz_scene_section.h"
#include "tDrawablePose.h"
#include "tEntityTable.h"
#include "tExpressionAnimation.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tSkeleton.h"

namespace {

using namespace zvtools;

constexpr int kMaxSkeletons = 4;
constexpr int kMaxAnimations = 8;
constexpr float kFrameMs = 33.0f;

FuzzSceneSection g_Scene;

// The posed drawable "face" that mixer chunks name, kept in the default section for every input.
class Face final : public tDrawablePose {
public:
    explicit Face(tSkeleton* s) {
        s->AddRef();
        skeleton = s;
    }
    ~Face() override { skeleton->Release(); }
    using tDrawablePose::Display;
    void Display(tPose*) override {}
};
Face* g_Face = nullptr;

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

    // Expressions: a face group with its animations, mixers of every type, broken groups.
    SceneChunk face = PoseFaceScene(6, 5, 2, 9);
    for (SceneChunk& chunk : face.children) root.Add(chunk);
    root.Add(ExpressionMixerChunk("faceMixer", 1, "face", "faceGroup"));
    root.Add(ExpressionMixerChunk("two", 2, "face", "faceGroup"));
    SceneChunk offsets = ExpressionGroupChunk("offsets", "face", {1, 2, 2}, 0);
    offsets.Add(VertexOffsetExpressionChunk("blow", {{0.5f, 1}, {1.0f, 2}}));
    offsets.Add(VertexOffsetExpressionChunk("suck", {{1.0f, 3}}));
    offsets.Add(VertexOffsetExpressionChunk("puff", {{1.0f, 1}}));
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

void Setup() {
    g_Scene.Setup(SampleScene());
    tSkeleton* skeleton = new tSkeleton();
    skeleton->AddRef();
    skeleton->SetNumJoints(4);
    for (int j = 0; j < 4; ++j) {
        OrvanicMathLibrary::Matrix rest = OrvanicMathLibrary::identity;
        rest.m[13] = 0.5f;
        skeleton->SetJoint(j, tEntity::MakeUID(("j" + std::to_string(j)).c_str()), j - 1, 0, rest);
    }
    skeleton->ComputeRestMatrices();
    g_Face = new Face(skeleton);
    g_Face->SetName("face");
    skeleton->Release();
    g_Scene.GetInventory()->Store(g_Face);
}

// A mixer under every expression animation: each alone for a while, then blended in over the
// ones playing, the mixer also set by hand and reset to neutral now and then.
void Express(tExpressionMixer* mixer, const std::vector<tExpressionAnimation*>& animations) {
    tExpressionAnimationController* controller = new tExpressionAnimationController();
    controller->AddRef();
    controller->SetTarget(mixer);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            controller->Advance(kFrameMs, true);
            if (i % 7 == 3) mixer->SetExpressionWeight(tEntity::MakeUID("e1"), 0.1f * static_cast<float>(i));
            if (i % 11 == 5) mixer->ResetToNeutral();
            mixer->Update();
            if (tPose* pose = g_Face->GetPose()) pose->Evaluate(nullptr);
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
    std::vector<tExpressionMixer*> mixers;
    std::vector<tExpressionGroup*> groups;
    std::vector<tExpressionAnimation*> expressionAnimations;
    tEntityTable::RawIterator it(loaded);
    for (tEntity* e = it.First(); e; e = it.Next()) {
        if (auto* m = dynamic_cast<tExpressionMixer*>(e); m && mixers.size() < kMaxAnimations) mixers.push_back(m);
        if (auto* g = dynamic_cast<tExpressionGroup*>(e); g && groups.size() < kMaxAnimations) groups.push_back(g);
        if (auto* a = dynamic_cast<tExpressionAnimation*>(e); a && expressionAnimations.size() < kMaxAnimations)
            expressionAnimations.push_back(a);
        if (auto* s = dynamic_cast<tSkeleton*>(e); s && skeletons.size() < kMaxSkeletons) skeletons.push_back(s);
        if (auto* a = dynamic_cast<tPoseAnimation*>(e); a && animations.size() < kMaxAnimations) animations.push_back(a);
        if (auto* c = dynamic_cast<tPoseAnimationConcrete*>(e); c && concrete.size() < kMaxAnimations) concrete.push_back(c);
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
    for (tExpressionMixer* mixer : mixers) Express(mixer, expressionAnimations);
    for (tExpressionGroup* group : groups) {
        tPoseExpressionMixer* mixer = new tPoseExpressionMixer();
        mixer->AddRef();
        mixer->SetExpressionGroup(group);
        mixer->SetTarget(g_Face);
        Express(mixer, expressionAnimations);
        mixer->Release();
    }
    g_Scene.Drop();
    return 0;
}
