// One live posture of a skeleton: a local matrix per joint, written by animation controllers and
// expression mixers, and a world matrix per joint, computed from the local matrices on demand.
// Writers of local matrices clear the evaluated flag; the next Evaluate recomputes every world
// matrix once and sets it, so later calls in the same frame cost nothing.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tRefCounted.h"

class tSkeleton;

class tPose : public tRefCounted {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    struct Joint {
        Matrix local;
        Matrix world;
        // The parent's entry in the same array; null for joint 0.
        Joint* parent;
    };

    // Takes a reference to the skeleton and starts in its rest pose, not evaluated. When the
    // joints cannot be allocated the pose has none (tSkeleton::NewPose then gives null).
    explicit tPose(tSkeleton* skeleton);
    // Releases the skeleton.
    ~tPose() override;

    // Every local matrix becomes its joint's rest matrix, every world matrix the identity, and
    // the parent links are set again. The evaluated flag is left as it was.
    void ResetToRestPose();

    // Brings every world matrix up to date: joint 0's is its local matrix x root (the local
    // matrix alone for a null root), every other joint's its local matrix x its parent's world
    // matrix. Nothing is recomputed, and the root is ignored, while the evaluated flag is set.
    void Evaluate(const Matrix* root);
    // Copies the world matrix of the joint of that name UID into out. On a pose that is not
    // evaluated only the joint's chain of ancestors is computed (a null root counts as the
    // identity) and the flag stays clear. An unknown UID leaves out unchanged.
    void EvaluateJointMatrix(unsigned long long uid, const Matrix* root, Matrix* out);
    // The translation (elements 12 to 14) of that joint's world matrix, as EvaluateJointMatrix.
    void EvaluateJointPosition(unsigned long long uid, const Matrix* root, Vector* out);

    int GetNumJoints() const { return numJoints; }
    tSkeleton* GetSkeleton() const { return skeleton; }
    Joint& GetJoint(int index) { return joints[index]; }
    const Joint& GetJoint(int index) const { return joints[index]; }
    bool IsEvaluated() const { return evaluated; }
    // Writers of local matrices clear the flag afterwards.
    void SetEvaluated(bool value) { evaluated = value; }

private:
    // The world matrix of joint index and of each of its ancestors.
    void EvaluateChain(int index, const Matrix* root);
    // The joint's world matrix, its chain computed first when the pose is not evaluated; null
    // for an unknown UID.
    const Matrix* JointWorld(unsigned long long uid, const Matrix* root);

    int32_t numJoints = 0;
    tSkeleton* skeleton;
    Joint* joints = nullptr;
    bool evaluated = false;
};
