// Pose animations built in code for the controller tests: keyed and constant channels per joint,
// a controller bound to a pose, and checks on rotation parts.
#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "pose_fixture.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"

namespace pose_test {

// An animation of `joints` joints with empty channel arrays, holding a reference of the test's.
inline tPoseAnimationConcrete* NewAnimation(int joints, int frames = 60, const char* name = "anim") {
    tPoseAnimationConcrete* animation = new tPoseAnimationConcrete();
    animation->SetName(name);
    animation->SetNumJoint(joints);
    animation->SetNumFrames(frames);
    EXPECT_TRUE(animation->NewRotationChannels());
    EXPECT_TRUE(animation->NewTranslationChannels());
    animation->AddRef();
    return animation;
}

// Keys at frame 0 and `frames` with values a and b.
inline tVectorChannel3DOF* Line(const Vector& a, const Vector& b, int frames = 30) {
    tVectorChannel3DOF* channel = new tVectorChannel3DOF(2);
    channel->SetValue(0, 0, tKey3DOF{a.x, a.y, a.z});
    channel->SetValue(1, frames, tKey3DOF{b.x, b.y, b.z});
    return channel;
}

// Packed angles of the keyed Euler channel: x and y in 11 bits (unit 2 pi / 2048), z in 10 bits
// (unit 2 pi / 1024), each wrapped into its field.
inline tKey3DOFAngle PackAngles(const Vector& angles) {
    const float unit = 6.28318530718f;
    auto field = [&](float a, int steps) {
        long v = std::lround(a / unit * static_cast<float>(steps));
        return static_cast<uint32_t>(((v % steps) + steps) % steps);
    };
    return field(angles.x, 2048) | (field(angles.y, 2048) << 11) | (field(angles.z, 1024) << 22);
}

inline tEulerChannel3DOF* Turn(const Vector& a, const Vector& b, int frames = 30) {
    tEulerChannel3DOF* channel = new tEulerChannel3DOF(2);
    channel->SetValue(0, 0, PackAngles(a));
    channel->SetValue(1, frames, PackAngles(b));
    return channel;
}

inline tStaticEulerChannel* Angles(const Vector& a) { return new tStaticEulerChannel(a.x, a.y, a.z); }

// A controller bound to a new pose of the skeleton; both hold a reference of the fixture's.
struct Played {
    explicit Played(tSkeleton* skeleton) : pose(skeleton->NewPose()) {
        pose->AddRef();
        controller.AddRef();
        controller.SetPose(pose);
    }
    ~Played() {
        controller.SetPose(nullptr);
        controller.Reset();
        pose->Release();
    }
    const Matrix& Local(int j) const { return pose->GetJoint(j).local; }
    tPose* pose;
    tPoseAnimationController controller;
};

// The largest deviation of R x R^T from the identity over a matrix's rotation part.
inline float OrthonormalError(const Matrix& m) {
    float worst = 0.0f;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            float dot = 0.0f;
            for (int k = 0; k < 3; ++k) dot += m.m[4 * a + k] * m.m[4 * b + k];
            worst = std::fmax(worst, std::fabs(dot - (a == b ? 1.0f : 0.0f)));
        }
    }
    return worst;
}

inline void ExpectRotationNear(const Matrix& actual, const Matrix& expected, float tolerance, const char* what = "") {
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual.m[4 * row + k], expected.m[4 * row + k], tolerance) << what << ", element " << 4 * row + k;
}

inline void ExpectTranslation(const Matrix& m, const Vector& t, float tolerance, const char* what = "") {
    EXPECT_NEAR(m.m[12], t.x, tolerance) << what;
    EXPECT_NEAR(m.m[13], t.y, tolerance) << what;
    EXPECT_NEAR(m.m[14], t.z, tolerance) << what;
}

inline Vector RestTranslation(const tSkeleton& skeleton, int j) {
    const Matrix& m = skeleton.GetJoint(j).restMatrix;
    return Vector(m.m[12], m.m[13], m.m[14]);
}

}  // namespace pose_test
