/*
 * Owns the joint array and derives skeleton-space matrices from parent-relative ones. SetNumJoints
 * must come first because SetJoint writes into the array without a bounds check, and
 * ComputeRestMatrices comes last because it reads every joint's parent and rest matrix.
 */
#include "tSkeleton.h"

#include <new>

#include "tPose.h"

tSkeleton::~tSkeleton() { delete[] joints; }

bool tSkeleton::SetNumJoints(int count) {
    delete[] joints;
    joints = nullptr;
    // The count goes to 0 with the array, so after a failed allocation the loops over joints do
    // nothing.
    numJoints = 0;
    if (count < 1) return false;
    joints = new (std::nothrow) Joint[static_cast<unsigned>(count)];
    if (!joints) return false;
    numJoints = count;
    for (int i = 0; i < count; ++i) joints[i].mirrorJoint = i;
    return true;
}

void tSkeleton::SetJoint(int index, uint64_t uid, int32_t parent, uint32_t fileWord, const Matrix& rest) {
    Joint& joint = joints[index];
    joint.uid = uid;
    joint.parent = parent;
    joint.fileWord = fileWord;
    joint.restMatrix = rest;
    joint.restAngles.ConvertToEulerYZX(rest);
    joint.mirrorJoint = index;
    joint.mirrorFactors[0] = joint.mirrorFactors[1] = joint.mirrorFactors[2] = 1.0f;
    joint.translationLocked = false;
}

void tSkeleton::ComputeRestMatrices() {
    for (int i = 0; i < numJoints; ++i) {
        Joint& joint = joints[i];
        // The root is handled by position and its parent field is never used as an index, so -1 is
        // fine there.
        if (i == 0)
            joint.skeletonRestMatrix = joint.restMatrix;
        else
            joint.skeletonRestMatrix.Mult(joint.restMatrix, joints[joint.parent].skeletonRestMatrix);
        joint.inverseSkeletonRestMatrix = joint.skeletonRestMatrix;
        joint.inverseSkeletonRestMatrix.InvertOrtho();
    }
}

int tSkeleton::FindJointIndex(unsigned long long uid) const {
    for (int i = 0; i < numJoints; ++i)
        if (joints[i].uid == uid) return i;
    return -1;
}

tPose* tSkeleton::NewPose() {
    tPose* pose = new (std::nothrow) tPose(this);
    // A pose whose joint count differs from the skeleton's is released, so callers never index one
    // that is too short.
    if (pose && pose->GetNumJoints() != numJoints) {
        pose->Release();
        return nullptr;
    }
    return pose;
}
