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

constexpr int kBlock = 16;

// The rotations of the n joints from `base` on in the animation at the frame, into out[b] for
// every joint b with a channel (has[b]); the others keep out[b]. Rotations kept as angles are
// turned into quaternions together, four at a time, with the results of the quaternion getter.
void SampleRotations(tPoseAnimation* animation, float frame, int base, int n, const bool* has, Quaternion* out) {
    OrvanicMathLibrary::Vector angles[kBlock];
    int of[kBlock];
    int count = 0;
    for (int b = 0; b < n; ++b) {
        if (!has[b]) continue;
        if (animation->GetRotationChannelAngles(base + b, frame, &angles[count]))
            of[count++] = b;
        else
            animation->GetRotationChannelQuaternion(base + b, frame, &out[b]);
    }
    Quaternion built[kBlock];
    OrvanicMathLibrary::BuildEachFromAngleYZX(built, angles, count);
    for (int i = 0; i < count; ++i) out[of[i]] = built[i];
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

    // Rotations a block of joints at a time: each later slot's slerps over the block are
    // independent of one another, so they run four at a time, in the same order per joint.
    for (int base = 0; base < joints; base += kBlock) {
        const int n = joints - base < kBlock ? joints - base : kBlock;
        Quaternion q[kBlock];
        bool has[kBlock];
        for (int b = 0; b < n; ++b) {
            const int j = base + b;
            has[b] = first && first->HasRotationChannel(j);
            if (has[b])
                q[b].Identity();
            else
                q[b].BuildFromMatrix(skeleton.GetJoint(j).restMatrix);
        }
        if (first) SampleRotations(first, frames[0], base, n, has, q);
        for (int i = 1; i < active; ++i) {
            if (!animations[i]) continue;
            // A joint without a channel in this slot slerps onto itself by 0, which keeps it.
            Quaternion towards[kBlock];
            float weights[kBlock];
            for (int b = 0; b < n; ++b) {
                towards[b] = q[b];
                has[b] = animations[i]->HasRotationChannel(base + b);
                weights[b] = has[b] ? slots[i].weight : 0.0f;
            }
            SampleRotations(animations[i], frames[i], base, n, has, towards);
            OrvanicMathLibrary::SlerpEach(q, towards, weights, n);
        }
        for (int b = 0; b < n; ++b) {
            // The slerp of close quaternions is linear and not renormalised: bring q back to unit
            // length so the rotation part stays orthonormal.
            Quaternion& r = q[b];
            const float length = r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z;
            if (length > 0.0f && std::isfinite(length)) {
                const float inverse = 1.0f / std::sqrt(length);
                r.w *= inverse, r.x *= inverse, r.y *= inverse, r.z *= inverse;
            }
            r.ConvertToMatrix(&pose->GetJoint(base + b).local);
        }
    }
    pose->SetEvaluated(false);
}
