// Skeleton and pose-animation chunks read through the scene-file handler: rest matrices in
// skeleton space and their inverses, the defaults and sub-chunks of joints, broken skeletons
// skipped or trimmed; channel groups, mirrors and joint channels of pose animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pose_animation_fixture.h"
#include "pose_fixture.h"
#include "pose_scene_fixture.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "tLoadManager.h"
#include "tPose.h"

namespace {

using namespace pose_test;
using zvtools::ByteOrder;
using zvtools::SceneChunk;

constexpr float kTolerance = 1e-5f;

SceneChunk Scene(SceneChunk chunk) {
    SceneChunk root;
    root.Add(std::move(chunk));
    return root;
}

// The symmetric character in both byte orders: every joint as the table gives it, its
// skeleton-space rest matrix the product down its chain and the inverse that of InvertOrtho.
TEST(SkeletonLoader, ReadsTheSymmetricCharacter) {
    const std::vector<JointSpec>& table = SymmetricJoints();
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big-endian" : "little-endian");
        SceneLoad load;
        ASSERT_EQ(load.Load(Scene(zvtools::SkeletonChunk("mino", table)), order), LOAD_OK);
        EXPECT_EQ(load.Log(), "");
        tSkeleton* skeleton = load.Find<tSkeleton>("mino");
        ASSERT_NE(skeleton, nullptr);
        ASSERT_EQ(skeleton->GetNumJoints(), static_cast<int>(table.size()));
        for (int j = 0; j < skeleton->GetNumJoints(); ++j) {
            SCOPED_TRACE(table[j].name);
            const tSkeleton::Joint& joint = skeleton->GetJoint(j);
            EXPECT_EQ(joint.uid, tEntity::MakeUID(table[j].name.c_str()));
            EXPECT_EQ(joint.parent, table[j].parent);
            EXPECT_EQ(joint.fileWord, 0xA5A5A5A5u);
            EXPECT_EQ(joint.mirrorJoint, table[j].mirror);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(joint.mirrorFactors[k], table[j].factors[k]);
            EXPECT_FALSE(joint.translationLocked);
            ExpectMatrixNear(joint.restMatrix, RestOf(table[j]), 0.0f, "rest");
            Matrix space = RestOf(table[j]);
            for (int p = table[j].parent; p >= 0; p = table[p].parent) space = Product(space, RestOf(table[p]));
            ExpectMatrixNear(joint.skeletonRestMatrix, space, kTolerance, "skeleton space");
            Matrix inverse = joint.skeletonRestMatrix;
            inverse.InvertOrtho();
            ExpectMatrixNear(joint.inverseSkeletonRestMatrix, inverse, 0.0f, "inverse");
            EXPECT_NEAR(joint.restAngles.x, table[j].angles[0], kTolerance);
            EXPECT_NEAR(joint.restAngles.y, table[j].angles[1], kTolerance);
            EXPECT_NEAR(joint.restAngles.z, table[j].angles[2], kTolerance);
        }
    }
}

// Without a mirror chunk a joint mirrors onto itself with factors 1; a lock word other than 0
// locks it; unknown sub-chunks of both chunks are skipped; one joint is its own skeleton space.
TEST(SkeletonLoader, JointDefaultsLockAndUnknownSubChunks) {
    std::vector<JointSpec> table(SymmetricJoints().begin(), SymmetricJoints().begin() + 3);
    table[1].hasMirror = false;
    table[1].hasLock = true;
    table[1].lock = 2;
    table[2].hasLock = true;
    table[2].lock = 0;
    table[2].mirror = -1;
    SceneChunk skeleton = zvtools::SkeletonChunk("three", table);
    skeleton.children[0].Child(0x4502).U32(7);
    skeleton.children.insert(skeleton.children.begin() + 1, SceneChunk(0x4599));
    SceneLoad load;
    load.Load(Scene(skeleton));
    load.Load(Scene(zvtools::SkeletonChunk("single", {table[2]})));
    EXPECT_EQ(load.Log(), "");
    tSkeleton* three = load.Find<tSkeleton>("three");
    ASSERT_NE(three, nullptr);
    const tSkeleton::Joint& defaults = three->GetJoint(1);
    EXPECT_EQ(defaults.mirrorJoint, 1);
    EXPECT_EQ(defaults.mirrorFactors[0], 1.0f);
    EXPECT_EQ(defaults.mirrorFactors[1], 1.0f);
    EXPECT_EQ(defaults.mirrorFactors[2], 1.0f);
    EXPECT_TRUE(defaults.translationLocked);
    EXPECT_FALSE(three->GetJoint(2).translationLocked);
    tSkeleton* single = load.Find<tSkeleton>("single");
    ASSERT_NE(single, nullptr);
    ExpectMatrixNear(single->GetJoint(0).skeletonRestMatrix, RestOf(table[2]), 0.0f, "one joint");
}

// Each broken skeleton is skipped with its message, or trimmed with a warning; a skeleton after
// it in the same file still loads.
TEST(SkeletonLoader, BrokenSkeletonsAreSkippedOrTrimmed) {
    struct Expect {
        const char* what;
        bool kept;
        const char* log;
    };
    const Expect expected[] = {
        {"no joints", false, "tSkeletonLoader - skipping skeleton: broken because nJoints < 1\n"},
        {"a count beyond the chunk", false,
         "tSkeletonLoader - skipping skeleton: broken because it has fewer joint chunks than nJoints\n"},
        {"one joint chunk too few", false,
         "tSkeletonLoader - skipping skeleton: broken because it has fewer joint chunks than nJoints\n"},
        {"one joint chunk too many", true,
         "tSkeletonLoader - skeleton broken: joint l_hand mirrors onto no joint; it mirrors onto itself\n"
         "tSkeletonLoader - skeleton broken: ignoring joint chunks beyond nJoints\n"},
        {"a parent that is the joint itself", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"a parent after its joint", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"a negative parent", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"mirror joints outside the skeleton", true,
         "tSkeletonLoader - skeleton broken: joint r_shoulder mirrors onto no joint; it mirrors onto itself\n"
         "tSkeletonLoader - skeleton broken: joint r_elbow mirrors onto no joint; it mirrors onto itself\n"},
    };
    const std::vector<zvtools::NamedChunk> broken = zvtools::BrokenSkeletons("broken");
    ASSERT_EQ(broken.size(), std::size(expected));
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(broken[i].what);
        ASSERT_EQ(broken[i].what, expected[i].what);
        SceneChunk root;
        root.Add(broken[i].chunk);
        root.Add(zvtools::SkeletonChunk("sound", SymmetricJoints()));
        SceneLoad load;
        EXPECT_EQ(load.Load(root), LOAD_OK);
        EXPECT_EQ(load.Log(), expected[i].log);
        EXPECT_NE(load.Find<tSkeleton>("sound"), nullptr);
        tSkeleton* skeleton = load.Find<tSkeleton>("broken");
        EXPECT_EQ(skeleton != nullptr, expected[i].kept);
        if (!skeleton) continue;
        const int count = static_cast<int>(SymmetricJoints().size()) - (i == 3 ? 1 : 0);
        ASSERT_EQ(skeleton->GetNumJoints(), count);
        if (i == 7) {
            // Mirror joints outside the skeleton mirror onto their own joint.
            EXPECT_EQ(skeleton->GetJoint(5).mirrorJoint, 5);
            EXPECT_EQ(skeleton->GetJoint(6).mirrorJoint, 6);
            EXPECT_EQ(skeleton->GetJoint(7).mirrorJoint, 4);
        }
        // A pose of it evaluates every joint from its parent.
        tPose* pose = skeleton->NewPose();
        pose->AddRef();
        pose->Evaluate(nullptr);
        for (int j = 0; j < count; ++j)
            ExpectMatrixNear(pose->GetJoint(j).world, skeleton->GetJoint(j).skeletonRestMatrix, kTolerance);
        pose->Release();
    }
}

using zvtools::Float3;

// The symmetric character and one animation of it with the groups given.
SceneChunk CharacterScene(SceneChunk animation) {
    SceneChunk root;
    root.Add(zvtools::SkeletonChunk("mino", SymmetricJoints()));
    root.Add(std::move(animation));
    return root;
}

SceneChunk Rotations(uint32_t type, std::vector<std::pair<int32_t, Float3>> joints) {
    std::vector<SceneChunk> channels;
    for (const auto& [joint, angles] : joints) channels.push_back(zvtools::JointChannelChunk(joint, zvtools::StaticEulerChunk(angles)));
    return zvtools::ChannelGroupChunk(type, std::move(channels));
}

SceneChunk Translations(std::vector<std::pair<int32_t, Float3>> joints) {
    std::vector<SceneChunk> channels;
    for (const auto& [joint, value] : joints)
        channels.push_back(zvtools::JointChannelChunk(joint, zvtools::VectorKeysChunk({0, 20}, {{0, 0, 0}, value})));
    return zvtools::ChannelGroupChunk(zvtools::kTranslationGroup, std::move(channels));
}

Vector EulerOf(tPoseAnimation* animation, int joint, float frame) {
    Vector e(-9, -9, -9);
    animation->GetRotationChannelEuler(joint, frame, &e);
    return e;
}

Vector TranslationOf(tPoseAnimation* animation, int joint, float frame) {
    float t[3] = {-9, -9, -9};
    animation->GetTranslationChannelValue(joint, frame, t);
    return Vector(t[0], t[1], t[2]);
}

void ExpectVector(const Vector& actual, const Vector& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Both byte orders: the header fields, the joint count of the skeleton, rotation groups of types
// 0 and 3 (the later replacing the earlier), a translation group, a group of type 2 skipped
// unread, and a mirror placed before the groups whose channels are those of the finished source.
TEST(PoseAnimationLoader, GroupsMirrorsAndHeader) {
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big-endian" : "little-endian");
        SceneChunk animation = zvtools::PoseAnimationChunk("wave", "mino", 40, 24.0f, 1);
        animation.Add(zvtools::PoseMirrorChunk("wave_mirrored"));
        animation.Add(Rotations(zvtools::kRotationGroup, {{0, {1, 1, 1}}, {2, {1, 1, 1}}}));
        // Type 2: its count word and contents are never read, so its bad channel is not noticed.
        SceneChunk other = Rotations(2, {{0, {7, 7, 7}}, {99, {7, 7, 7}}});
        other.fields[1].bits = 0xFFFFFFFFu;
        animation.Add(other);
        animation.Add(Rotations(zvtools::kRotationGroupAlt, {{2, {0.1f, 0.2f, 0.3f}}, {5, {0.4f, -0.5f, 0.6f}}}));
        animation.Add(Translations({{1, {2, 4, 6}}, {6, {-8, 8, 8}}}));
        animation.Add(SceneChunk(0x4799));
        SceneLoad load;
        ASSERT_EQ(load.Load(CharacterScene(animation), order), LOAD_OK);
        EXPECT_EQ(load.Log(), "");

        tPoseAnimationConcrete* wave = load.Find<tPoseAnimationConcrete>("wave");
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->GetNumFrames(), 40);
        EXPECT_EQ(wave->GetFrameRate(), 24.0f);
        EXPECT_EQ(wave->GetCyclic(), 1);
        EXPECT_EQ(wave->GetNumJoint(), 8);
        for (int j = 0; j < 8; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(wave->HasRotationChannel(j), j == 2 || j == 5);
            EXPECT_EQ(wave->HasTranslationChannel(j), j == 1 || j == 6);
        }
        ExpectVector(EulerOf(wave, 2, 0), Vector(0.1f, 0.2f, 0.3f), "joint 2 from the later group");
        ExpectVector(TranslationOf(wave, 1, 10), Vector(1, 2, 3), "joint 1 halfway");

        tPoseAnimationMirrored* mirrored = load.Find<tPoseAnimationMirrored>("wave_mirrored");
        ASSERT_NE(mirrored, nullptr);
        EXPECT_EQ(mirrored->GetSource(), wave);
        EXPECT_EQ(mirrored->GetSkeleton(), load.Find<tSkeleton>("mino"));
        EXPECT_EQ(mirrored->GetNumFrames(), 40);
        EXPECT_EQ(mirrored->GetFrameRate(), 24.0f);
        EXPECT_EQ(mirrored->GetCyclic(), 1);
        EXPECT_TRUE(mirrored->HasRotationChannel(5));
        // The left shoulder plays the right one's channel mirrored, the right elbow the left
        // elbow's translation with x negated.
        ExpectVector(EulerOf(mirrored, 2, 0), Vector(0.4f, 0.5f, -0.6f), "mirrored rotation");
        ExpectVector(TranslationOf(mirrored, 3, 20), Vector(8, 8, 8), "mirrored translation");
    }
}

// The cyclic word: exactly 1 is cyclic. An animation whose skeleton is not loaded is skipped
// with its message; joint channels outside the skeleton are dropped with a warning each.
TEST(PoseAnimationLoader, CyclicWordMissingSkeletonAndBadJointIndices) {
    SceneLoad load;
    SceneChunk root;
    root.Add(zvtools::SkeletonChunk("mino", SymmetricJoints()));
    for (uint32_t cyclic : {0u, 1u, 2u}) root.Add(zvtools::PoseAnimationChunk("c" + std::to_string(cyclic), "mino", 10, 30.0f, cyclic));
    root.Add(zvtools::PoseAnimationChunk("lost", "nobody", 10, 30.0f, 1));
    SceneChunk bad = zvtools::PoseAnimationChunk("bad", "mino", 10, 30.0f, 0);
    bad.Add(Rotations(zvtools::kRotationGroup, {{-1, {1, 1, 1}}, {3, {0.5f, 0, 0}}, {8, {1, 1, 1}}, {0x7FFFFFFF, {1, 1, 1}}}));
    root.Add(bad);
    ASSERT_EQ(load.Load(root), LOAD_OK);
    EXPECT_EQ(load.Find<tPoseAnimationConcrete>("c0")->GetCyclic(), 0);
    EXPECT_EQ(load.Find<tPoseAnimationConcrete>("c1")->GetCyclic(), 1);
    EXPECT_EQ(load.Find<tPoseAnimationConcrete>("c2")->GetCyclic(), 0);
    EXPECT_EQ(load.Find<tPoseAnimation>("lost"), nullptr);
    tPoseAnimationConcrete* kept = load.Find<tPoseAnimationConcrete>("bad");
    ASSERT_NE(kept, nullptr);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(kept->HasRotationChannel(j), j == 3);
    EXPECT_EQ(load.Log(),
              "tPoseAnimationLoader - skipping anim because no skeleton: nobody\n"
              "tPoseAnimationLoader - anim bad: dropping the channel of joint -1, not a joint of its skeleton\n"
              "tPoseAnimationLoader - anim bad: dropping the channel of joint 8, not a joint of its skeleton\n"
              "tPoseAnimationLoader - anim bad: dropping the channel of joint 2147483647, not a joint of its skeleton\n");
}

// A mirrored animation read from a file and played on the symmetric character: every joint's
// world matrix is its mirror joint's under the source, reflected in the YZ plane.
TEST(PoseAnimationLoader, LoadedMirrorReflectsThePose) {
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big-endian" : "little-endian");
        SceneChunk wave = zvtools::WaveAnimationChunk("wave", "mino", 8, 60, 4);
        wave.Add(zvtools::PoseMirrorChunk("evaw"));
        SceneLoad load;
        ASSERT_EQ(load.Load(CharacterScene(wave), order), LOAD_OK);
        tSkeleton* skeleton = load.Find<tSkeleton>("mino");
        tPoseAnimation* source = load.Find<tPoseAnimation>("wave");
        tPoseAnimation* mirrored = load.Find<tPoseAnimationMirrored>("evaw");
        ASSERT_TRUE(skeleton && source && mirrored);
        Played plain(skeleton), mirror(skeleton);
        plain.controller.SetAnimation(source);
        mirror.controller.SetAnimation(mirrored);
        for (int step = 0; step < 90; ++step) {
            plain.controller.Advance(17.0f, true);
            mirror.controller.Advance(17.0f, true);
            plain.pose->Evaluate(nullptr);
            mirror.pose->Evaluate(nullptr);
            for (int j = 0; j < 8; ++j) {
                const int m = skeleton->GetJoint(j).mirrorJoint;
                ExpectMatrixNear(mirror.pose->GetJoint(j).world, Reflected(plain.pose->GetJoint(m).world), kTolerance,
                                 SymmetricJoints()[j].name.c_str());
            }
        }
    }
}

// The default-loader table's rows for skeletons and pose animations get their makers; a scene
// loaded through a load manager with the default loaders then brings both in.
TEST(PoseAnimationLoader, DefaultLoaderRows) {
    m3d::SetAnimationLoaderMakers();
    for (const char* name : {"tSkeletonLoader", "tPoseAnimationLoader"}) {
        const m3d::DefaultLoader* row = m3d::GetDefaultLoader(m3d::FindDefaultLoader(name));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->makeChunkLoader, nullptr);
        tChunkHandler* loader = row->makeChunkLoader();
        loader->AddRef();
        EXPECT_TRUE(loader->CheckChunkID(row->chunkID)) << name;
        loader->Release();
    }
    ReportCapture capture;
    tLoadManager* manager = new tLoadManager(8);
    manager->AddRef();
    m3d::InstallDefaultLoaders(manager);
    tInventory* inventory = new tInventory();
    inventory->AddRef();
    SceneChunk wave = zvtools::WaveAnimationChunk("wave", "mino", 8, 20, 1);
    wave.Add(zvtools::PoseMirrorChunk("evaw"));
    const std::string bytes = zvtools::WriteScene(CharacterScene(wave));
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    EXPECT_EQ(manager->Load(file, inventory), LOAD_OK);
    tSafeEntityCaster<tSkeleton> skeletons;
    tSafeEntityCaster<tPoseAnimation> animations;
    EXPECT_NE(inventory->Find(skeletons, tEntity::MakeUID("mino")), nullptr);
    EXPECT_NE(inventory->Find(animations, tEntity::MakeUID("wave")), nullptr);
    EXPECT_NE(inventory->Find(animations, tEntity::MakeUID("evaw")), nullptr);
    inventory->Release();
    manager->Release();
}

}  // namespace
