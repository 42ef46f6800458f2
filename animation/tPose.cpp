#include "tPose.h"

#include <new>

#include "tSkeleton.h"

tPose::tPose(tSkeleton* skeleton) : skeleton(skeleton) {
    skeleton->AddRef();
    int count = skeleton->GetNumJoints();
    if (count > 0) joints = new (std::nothrow) Joint[static_cast<unsigned>(count)];
    if (joints) numJoints = count;
    ResetToRestPose();
    evaluated = false;
}

tPose::~tPose() {
    delete[] joints;
    skeleton->Release();
}

void tPose::ResetToRestPose() {
    for (int i = 0; i < numJoints; ++i) {
        const tSkeleton::Joint& rest = skeleton->GetJoint(i);
        joints[i].local = rest.restMatrix;
        joints[i].world = OrvanicMathLibrary::identity;
        joints[i].parent = i == 0 ? nullptr : &joints[rest.parent];
    }
}

void tPose::Evaluate(const Matrix* root) {
    if (evaluated) return;
    if (numJoints > 0) {
        if (root)
            joints[0].world.Mult(joints[0].local, *root);
        else
            joints[0].world = joints[0].local;
    }
    for (int i = 1; i < numJoints; ++i) joints[i].world.Mult(joints[i].local, joints[i].parent->world);
    evaluated = true;
}

void tPose::EvaluateChain(int index, const Matrix* root) {
    // Walk up to the root turning every parent link round to point at the joint below it, then
    // walk back down computing each world matrix from the one above and restoring the links: the
    // chain is computed top down in one pass each way, with no stack or buffer of its own.
    Joint* below = nullptr;
    for (Joint* joint = &joints[index]; joint;) {
        Joint* up = joint->parent;
        joint->parent = below;
        below = joint;
        joint = up;
    }
    Joint* above = nullptr;
    for (Joint* joint = below; joint;) {
        Joint* down = joint->parent;
        joint->parent = above;
        if (above)
            joint->world.Mult(joint->local, above->world);
        else if (root)
            joint->world.Mult(joint->local, *root);
        else
            joint->world = joint->local;
        above = joint;
        joint = down;
    }
}

const tPose::Matrix* tPose::JointWorld(unsigned long long uid, const Matrix* root) {
    int index = skeleton->FindJointIndex(uid);
    if (index < 0 || index >= numJoints) return nullptr;
    if (!evaluated) EvaluateChain(index, root);
    return &joints[index].world;
}

void tPose::EvaluateJointMatrix(unsigned long long uid, const Matrix* root, Matrix* out) {
    if (const Matrix* world = JointWorld(uid, root)) *out = *world;
}

void tPose::EvaluateJointPosition(unsigned long long uid, const Matrix* root, Vector* out) {
    if (const Matrix* world = JointWorld(uid, root)) {
        out->x = world->m[12];
        out->y = world->m[13];
        out->z = world->m[14];
    }
}
