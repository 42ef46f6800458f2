// A character's loaded, read-only hierarchy of named joints: each joint's rest transform relative
// to its parent, the rest transform in skeleton space and its inverse (for skinning), and the map
// that mirrored animations play through. Parents precede their children, so one forward pass
// over the joints visits every parent before its children.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tEntity.h"

class tPose;

class tSkeleton : public tEntity {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    struct Joint {
        uint64_t uid = 0;
        // Joint 0 is the root; every other joint's parent has a smaller index.
        int32_t parent = -1;
        // Kept from the file; nothing reads it.
        uint32_t fileWord = 0;
        // Relative to the parent.
        Matrix restMatrix = OrvanicMathLibrary::identity;
        // restMatrix x the parent's skeleton-space rest matrix (joint 0: its rest matrix).
        Matrix skeletonRestMatrix = OrvanicMathLibrary::identity;
        Matrix inverseSkeletonRestMatrix = OrvanicMathLibrary::identity;
        // The joint whose animation a mirrored animation plays on this one; -1: none.
        int32_t mirrorJoint = 0;
        float mirrorFactors[3] = {1.0f, 1.0f, 1.0f};
        // The rest rotation as Euler angles in YZX order.
        Vector restAngles;
        // Animations leave the joint at its rest translation.
        bool translationLocked = false;
    };

    tSkeleton() = default;
    ~tSkeleton() override;

    // Makes room for count joints (at least 1), each a root at the identity until set. False when
    // the count is below 1 or the joints could not be allocated; the skeleton then has none.
    bool SetNumJoints(int count);
    int GetNumJoints() const { return numJoints; }
    Joint& GetJoint(int index) { return joints[index]; }
    const Joint& GetJoint(int index) const { return joints[index]; }

    // Fills joint index from its file fields and gives it the defaults: its rest angles from the
    // rest matrix, mirrored onto itself with factors 1, 1, 1, translation not locked.
    void SetJoint(int index, uint64_t uid, int32_t parent, uint32_t fileWord, const Matrix& rest);
    // Once every joint is set, with every parent below its joint's index: the skeleton-space rest
    // matrices and their inverses, in index order.
    void ComputeRestMatrices();

    // The index of the first joint of that name UID, -1 when none.
    int FindJointIndex(unsigned long long uid) const;
    // A new pose of this skeleton (count 0), null when memory runs out.
    tPose* NewPose();

private:
    int32_t numJoints = 0;
    Joint* joints = nullptr;
};
