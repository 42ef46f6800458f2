// Skeleton chunks read through the scene-file handler: rest matrices in skeleton space and their
// inverses, the defaults and sub-chunks of joints, and broken skeletons skipped or trimmed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pose_fixture.h"
#include "pose_scene_fixture.h"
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
        {"one joint chunk too many", true, "tSkeletonLoader - skeleton broken: ignoring joint chunks beyond nJoints\n"},
        {"a parent that is the joint itself", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"a parent after its joint", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"a negative parent", false,
         "tSkeletonLoader - skipping skeleton: broken because a joint's parent does not precede it\n"},
        {"mirror joints outside the skeleton", true, ""},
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

}  // namespace
