// Fuzz target: scene files of character chunks (skeletons 0x4500, pose animations 0x4700) loaded
// through the load manager with the default loaders into a section of their own; every loaded
// animation is then played, alone and blended, as loaded and mirrored, on a pose of every loaded
// skeleton, and the section is deleted.
//
// The first byte chooses the input's form: with bit 0 clear the rest is the whole file; with it
// set the rest edits a sample scene (in the byte order of bit 1) in steps of three bytes, a
// 16-bit offset and a value to xor there, where a value of 0 cuts the file at that offset. The
// edits reach deep into well-formed chunks without a corpus.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "os_control.h"
#include "scene_writer.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tSkeleton.h"

namespace {

using namespace zvtools;

constexpr int kMaxSkeletons = 4;
constexpr int kMaxAnimations = 8;
constexpr float kFrameMs = 33.0f;

tLoadManager* g_Manager;
tInventory* g_Inventory;
std::string g_Samples[2];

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

void Setup() {
    hostOsControlSetReportSink([](const char*) {});
    m3d::SetAnimationLoaderMakers();
    g_Manager = new tLoadManager(8);
    g_Manager->AddRef();
    m3d::InstallDefaultLoaders(g_Manager);
    g_Inventory = new tInventory();
    g_Inventory->AddRef();
    const SceneChunk scene = SampleScene();
    g_Samples[0] = WriteScene(scene, {.order = ByteOrder::Big});
    g_Samples[1] = WriteScene(scene, {.order = ByteOrder::Little});
}

std::string Input(const uint8_t* data, size_t size) {
    if (!(data[0] & 1)) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file = g_Samples[(data[0] >> 1) & 1];
    for (size_t i = 1; i + 3 <= size && !file.empty(); i += 3) {
        const size_t at = ((size_t{data[i]} << 8) | data[i + 1]) % file.size();
        if (data[i + 2] == 0)
            file.resize(at);
        else
            file[at] = static_cast<char>(file[at] ^ data[i + 2]);
    }
    return file;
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
    const std::string bytes = Input(data, size);
    auto* copy = new unsigned char[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);

    const int section = g_Inventory->AddSection("fuzz");
    g_Inventory->SelectSection(tEntity::MakeUID("fuzz"));
    g_Manager->Load(file, g_Inventory);

    std::vector<tSkeleton*> skeletons;
    std::vector<tPoseAnimation*> animations;
    std::vector<tPoseAnimationConcrete*> concrete;
    tEntityTable::RawIterator it(g_Inventory->GetSection(section));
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
    g_Inventory->DeleteSection("fuzz");
    return 0;
}
