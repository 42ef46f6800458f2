// Fuzz target: scene files of character chunks (skeletons 0x4500, pose animations 0x4700) loaded
// through the load manager with the default loaders into a section of their own; every loaded
// animation is then played, alone and blended, as loaded and mirrored, on a pose of every loaded
// skeleton, and the section is deleted.
// Inputs take the forms of fuzz_scene_section.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "fuzz_scene_section.h"
#include "tEntityTable.h"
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
    return root;
}

void Setup() { g_Scene.Setup(SampleScene()); }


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
    tEntityTable::RawIterator it(loaded);
    for (tEntity* e = it.First(); e; e = it.Next()) {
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
    g_Scene.Drop();
    return 0;
}
