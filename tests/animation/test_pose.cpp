// Skeletons and poses: skeleton-space rest matrices, lazy evaluation under a root matrix, the
// chain evaluation of one joint, and the rest pose.
#include <gtest/gtest.h>

#include <vector>

#include "pose_fixture.h"
#include "tPose.h"
#include "tSkeleton.h"

namespace {

using namespace pose_test;

constexpr float kTolerance = 1e-5f;

// The world matrix of joint j by the definition: its local matrix times every ancestor's, then
// the root.
Matrix ChainProduct(const tPose& pose, int j, const Matrix* root) {
    const tSkeleton& skeleton = *pose.GetSkeleton();
    Matrix m = pose.GetJoint(j).local;
    for (int p = j; p != 0;) {
        p = skeleton.GetJoint(p).parent;
        m = Product(m, pose.GetJoint(p).local);
    }
    return root ? Product(m, *root) : m;
}

// Moves every joint away from its rest transform, so a product taken in the wrong order or with
// the wrong parent shows.
void Animate(tPose& pose, float phase) {
    for (int j = 0; j < pose.GetNumJoints(); ++j) {
        pose.GetJoint(j).local = Transform(Vector(0.3f * j + phase, -0.2f * j, 0.1f + phase),
                                           Vector(0.5f * j, 1.0f - phase, 0.25f * j));
    }
    pose.SetEvaluated(false);
}

struct Skeleton {
    Skeleton() : skeleton(BuildSkeleton(SymmetricJoints())), pose(skeleton->NewPose()) { pose->AddRef(); }
    ~Skeleton() { pose->Release(); }
    tSkeleton* skeleton;
    tPose* pose;
};

const Matrix kRootA = Transform(Vector(0.4f, 1.1f, -0.6f), Vector(2, -3, 5));
const Matrix kRootB = Transform(Vector(-1.0f, 0.2f, 0.3f), Vector(-7, 1, 0));

TEST(Skeleton, RestMatricesInSkeletonSpaceAndTheirInverses) {
    const std::vector<JointSpec>& table = SymmetricJoints();
    tSkeleton* skeleton = BuildSkeleton(table);
    skeleton->AddRef();
    for (int j = 0; j < skeleton->GetNumJoints(); ++j) {
        SCOPED_TRACE(table[j].name);
        const tSkeleton::Joint& joint = skeleton->GetJoint(j);
        Matrix expected = RestOf(table[j]);
        for (int p = table[j].parent; p >= 0; p = table[p].parent) expected = Product(expected, RestOf(table[p]));
        ExpectMatrixNear(joint.skeletonRestMatrix, expected, kTolerance, "skeleton space");
        ExpectMatrixNear(Product(joint.skeletonRestMatrix, joint.inverseSkeletonRestMatrix),
                         OrvanicMathLibrary::identity, kTolerance, "times its inverse");
        Vector angles = joint.restAngles;
        EXPECT_NEAR(angles.x, table[j].angles[0], kTolerance);
        EXPECT_NEAR(angles.y, table[j].angles[1], kTolerance);
        EXPECT_NEAR(angles.z, table[j].angles[2], kTolerance);
    }
    EXPECT_EQ(skeleton->FindJointIndex(tEntity::MakeUID("r_elbow")), 6);
    EXPECT_EQ(skeleton->FindJointIndex(tEntity::MakeUID("tail")), -1);
    skeleton->Release();

    // One joint: its skeleton-space rest matrix is its rest matrix.
    tSkeleton* single = BuildSkeleton({table[2]});
    ExpectMatrixNear(single->GetJoint(0).skeletonRestMatrix, RestOf(table[2]), 0.0f, "one joint");
    single->Release();
}

TEST(Skeleton, JointDefaultsMirrorOntoItselfUnlocked) {
    tSkeleton* skeleton = new tSkeleton();
    ASSERT_TRUE(skeleton->SetNumJoints(2));
    skeleton->SetJoint(1, 7, 0, 0x1234, Transform(Vector(0.1f, 0.2f, 0.3f), Vector(1, 2, 3)));
    const tSkeleton::Joint& joint = skeleton->GetJoint(1);
    EXPECT_EQ(joint.mirrorJoint, 1);
    EXPECT_EQ(joint.mirrorFactors[0], 1.0f);
    EXPECT_EQ(joint.mirrorFactors[1], 1.0f);
    EXPECT_EQ(joint.mirrorFactors[2], 1.0f);
    EXPECT_FALSE(joint.translationLocked);
    EXPECT_EQ(joint.fileWord, 0x1234u);
    EXPECT_FALSE(skeleton->SetNumJoints(0));
    EXPECT_EQ(skeleton->GetNumJoints(), 0);
    skeleton->Release();
}

// Evaluate under root R, again under another root without clearing the flag (R's results stay),
// then once more after a writer cleared it.
TEST(Pose, EvaluateIsLazyAndIgnoresANewRootUntilCleared) {
    const Matrix* roots[] = {nullptr, &kRootA, &kRootB};
    for (const Matrix* root : roots) {
        SCOPED_TRACE(root == nullptr ? "null root" : root == &kRootA ? "root A" : "root B");
        Skeleton s;
        tPose& pose = *s.pose;
        EXPECT_FALSE(pose.IsEvaluated());
        Animate(pose, 0.1f);
        pose.Evaluate(root);
        EXPECT_TRUE(pose.IsEvaluated());
        for (int j = 0; j < pose.GetNumJoints(); ++j)
            ExpectMatrixNear(pose.GetJoint(j).world, ChainProduct(pose, j, root), kTolerance, "first");

        const Matrix other = Transform(Vector(1, 2, 3), Vector(9, 9, 9));
        pose.Evaluate(&other);
        for (int j = 0; j < pose.GetNumJoints(); ++j)
            ExpectMatrixNear(pose.GetJoint(j).world, ChainProduct(pose, j, root), kTolerance, "kept");

        pose.SetEvaluated(false);
        pose.Evaluate(&other);
        for (int j = 0; j < pose.GetNumJoints(); ++j)
            ExpectMatrixNear(pose.GetJoint(j).world, ChainProduct(pose, j, &other), kTolerance, "recomputed");
    }
}

// A joint three levels below the root, on a pose that is not evaluated: the same matrix as
// Evaluate gives, the ancestors on the way updated, every other joint untouched, the flag clear.
TEST(Pose, EvaluateJointMatrixComputesOnlyTheChain) {
    const Matrix* roots[] = {nullptr, &kRootA};
    const int elbow = 3, chain[] = {0, 1, 2, 3};
    for (const Matrix* root : roots) {
        SCOPED_TRACE(root ? "root A" : "null root");
        Skeleton s;
        tPose& pose = *s.pose;
        Animate(pose, 0.3f);
        Matrix out = OrvanicMathLibrary::identity;
        pose.EvaluateJointMatrix(tEntity::MakeUID("l_elbow"), root, &out);
        EXPECT_FALSE(pose.IsEvaluated());
        for (int j : chain) ExpectMatrixNear(pose.GetJoint(j).world, ChainProduct(pose, j, root), kTolerance, "chain");
        for (int j = elbow + 1; j < pose.GetNumJoints(); ++j)
            ExpectMatrixNear(pose.GetJoint(j).world, OrvanicMathLibrary::identity, 0.0f, "untouched");
        // The links walked are as they were: a full evaluation agrees.
        pose.Evaluate(root);
        ExpectMatrixNear(out, pose.GetJoint(elbow).world, kTolerance, "as Evaluate");
        for (int j = 0; j < pose.GetNumJoints(); ++j)
            ExpectMatrixNear(pose.GetJoint(j).world, ChainProduct(pose, j, root), kTolerance, "after");

        // Evaluated: the stored matrix, whatever the root.
        Matrix again;
        pose.EvaluateJointMatrix(tEntity::MakeUID("l_elbow"), &kRootB, &again);
        ExpectMatrixNear(again, pose.GetJoint(elbow).world, 0.0f, "stored");
    }
}

TEST(Pose, EvaluateJointPositionAndUnknownNames) {
    Skeleton s;
    tPose& pose = *s.pose;
    Animate(pose, 0.7f);
    Vector position;
    pose.EvaluateJointPosition(tEntity::MakeUID("r_hand"), &kRootA, &position);
    const Matrix world = ChainProduct(pose, 7, &kRootA);
    EXPECT_NEAR(position.x, world.m[12], kTolerance);
    EXPECT_NEAR(position.y, world.m[13], kTolerance);
    EXPECT_NEAR(position.z, world.m[14], kTolerance);

    // A name of no joint leaves the output as it was and computes nothing.
    const Matrix sentinel = Transform(Vector(0, 0, 0), Vector(4, 5, 6));
    Matrix out = sentinel;
    Vector at(1, 2, 3);
    pose.SetEvaluated(false);
    pose.ResetToRestPose();
    pose.EvaluateJointMatrix(tEntity::MakeUID("tail"), &kRootA, &out);
    pose.EvaluateJointPosition(tEntity::MakeUID("tail"), &kRootA, &at);
    ExpectMatrixNear(out, sentinel, 0.0f, "matrix");
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(at.z, 3.0f);
    for (int j = 0; j < pose.GetNumJoints(); ++j)
        ExpectMatrixNear(pose.GetJoint(j).world, OrvanicMathLibrary::identity, 0.0f, "nothing computed");
}

// The rest pose keeps the flag: on an evaluated pose the world matrices become identities and
// stay so until a writer clears the flag.
TEST(Pose, ResetToRestPoseKeepsTheEvaluatedFlag) {
    Skeleton s;
    tPose& pose = *s.pose;
    for (int j = 0; j < pose.GetNumJoints(); ++j) {
        ExpectMatrixNear(pose.GetJoint(j).local, s.skeleton->GetJoint(j).restMatrix, 0.0f, "rest");
        EXPECT_EQ(pose.GetJoint(j).parent, j == 0 ? nullptr : &pose.GetJoint(s.skeleton->GetJoint(j).parent));
    }
    Animate(pose, 0.2f);
    pose.Evaluate(&kRootA);
    pose.ResetToRestPose();
    EXPECT_TRUE(pose.IsEvaluated());
    pose.Evaluate(&kRootA);
    for (int j = 0; j < pose.GetNumJoints(); ++j) {
        ExpectMatrixNear(pose.GetJoint(j).local, s.skeleton->GetJoint(j).restMatrix, 0.0f, "rest");
        ExpectMatrixNear(pose.GetJoint(j).world, OrvanicMathLibrary::identity, 0.0f, "identity");
    }
    pose.SetEvaluated(false);
    pose.ResetToRestPose();
    EXPECT_FALSE(pose.IsEvaluated());
    pose.Evaluate(nullptr);
    for (int j = 0; j < pose.GetNumJoints(); ++j)
        ExpectMatrixNear(pose.GetJoint(j).world, s.skeleton->GetJoint(j).skeletonRestMatrix, kTolerance, "rest world");
}

}  // namespace
