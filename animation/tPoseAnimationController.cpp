#include "tPoseAnimationController.h"

#include <cmath>
#include <new>

#include "tPose.h"
#include "tPoseAnimation.h"
#include "tSkeleton.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Quaternion Quaternion;

void CopyRotation(const Matrix& from, Matrix* to) {
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) to->m[4 * row + k] = from.m[4 * row + k];
}

void SetTranslation(const float* t, Matrix* to) {
    to->m[12] = t[0];
    to->m[13] = t[1];
    to->m[14] = t[2];
}

}  // namespace

tPoseAnimationController::~tPoseAnimationController() {
    if (pose) pose->Release();
}

void tPoseAnimationController::SetPose(tPose* newPose) {
    if (newPose) newPose->AddRef();
    if (pose) pose->Release();
    pose = newPose;
}

bool tPoseAnimationController::ValidateAnimation(tAnimation* animation) {
    return dynamic_cast<tPoseAnimation*>(animation) != nullptr;
}

tFrameController* tPoseAnimationController::Clone() {
    tPoseAnimationController* copy = new (std::nothrow) tPoseAnimationController(this);
    if (!copy) return nullptr;
    copy->SetPose(pose);
    if (tAnimation* animation = GetAnimation()) copy->SetAnimation(animation);
    return copy;
}

void tPoseAnimationController::UpdateNoBlending() {
    if (!pose || count < 1) return;
    // An animation of another kind has no joint channels.
    tPoseAnimation* animation = dynamic_cast<tPoseAnimation*>(slots[0].animation);
    const float frame = tAnimation::MakePhysicalFrame(slots[0].frame, rangeStart, rangeEnd);
    const tSkeleton& skeleton = *pose->GetSkeleton();
    for (int j = 0; j < pose->GetNumJoints(); ++j) {
        const tSkeleton::Joint& rest = skeleton.GetJoint(j);
        Matrix& local = pose->GetJoint(j).local;
        // A channel that keys one component leaves the other two at rest.
        float t[3] = {rest.restMatrix.m[12], rest.restMatrix.m[13], rest.restMatrix.m[14]};
        if (animation && !rest.translationLocked && animation->HasTranslationChannel(j))
            animation->GetTranslationChannelValue(j, frame, t);
        SetTranslation(t, &local);
        if (animation && animation->HasRotationChannel(j))
            animation->GetRotationChannelMatrix(j, frame, &local);
        else
            CopyRotation(rest.restMatrix, &local);
    }
    pose->SetEvaluated(false);
}

void tPoseAnimationController::UpdateWithBlending() {
    if (!pose) return;
    const int active = count < MAX_SLOTS ? count : MAX_SLOTS;
    if (active < 1) return;
    tPoseAnimation* animations[MAX_SLOTS];
    float frames[MAX_SLOTS];
    for (int i = 0; i < active; ++i) {
        animations[i] = dynamic_cast<tPoseAnimation*>(slots[i].animation);
        frames[i] = tAnimation::MakePhysicalFrame(slots[i].frame, rangeStart, rangeEnd);
    }
    tPoseAnimation* first = animations[0];
    const tSkeleton& skeleton = *pose->GetSkeleton();
    const int joints = pose->GetNumJoints();

    for (int j = 0; j < joints; ++j) {
        const tSkeleton::Joint& rest = skeleton.GetJoint(j);
        float t[3] = {rest.restMatrix.m[12], rest.restMatrix.m[13], rest.restMatrix.m[14]};
        if (!rest.translationLocked) {
            if (first && first->HasTranslationChannel(j)) first->GetTranslationChannelValue(j, frames[0], t);
            for (int i = 1; i < active; ++i) {
                if (!animations[i] || !animations[i]->HasTranslationChannel(j)) continue;
                float v[3] = {t[0], t[1], t[2]};
                animations[i]->GetTranslationChannelValue(j, frames[i], v);
                const float w = slots[i].weight;
                for (int k = 0; k < 3; ++k) t[k] = t[k] * (1.0f - w) + v[k] * w;
            }
        }
        SetTranslation(t, &pose->GetJoint(j).local);
    }

    for (int j = 0; j < joints; ++j) {
        const tSkeleton::Joint& rest = skeleton.GetJoint(j);
        Quaternion q;
        if (first && first->HasRotationChannel(j)) {
            q.Identity();
            first->GetRotationChannelQuaternion(j, frames[0], &q);
        } else {
            q.BuildFromMatrix(rest.restMatrix);
        }
        for (int i = 1; i < active; ++i) {
            if (!animations[i] || !animations[i]->HasRotationChannel(j)) continue;
            Quaternion r = q;
            animations[i]->GetRotationChannelQuaternion(j, frames[i], &r);
            q.Slerp(q, r, slots[i].weight);
        }
        // The slerp of close quaternions is linear and not renormalised: bring q back to unit
        // length so the rotation part stays orthonormal.
        const float length = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        if (length > 0.0f && std::isfinite(length)) {
            const float inverse = 1.0f / std::sqrt(length);
            q.w *= inverse, q.x *= inverse, q.y *= inverse, q.z *= inverse;
        }
        q.ConvertToMatrix(&pose->GetJoint(j).local);
    }
    pose->SetEvaluated(false);
}
