// Pose animations: per joint of one skeleton an optional rotation channel and an optional
// translation channel. A concrete animation owns its channels; a mirrored one plays a concrete
// animation on the opposite side of a symmetric skeleton through the skeleton's mirror map.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tAnimation.h"

class tRotationChannel;
class tVectorChannel;
class tSkeleton;

class tPoseAnimation : public tAnimation {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Quaternion Quaternion;
    typedef OrvanicMathLibrary::Vector Vector;

    ~tPoseAnimation() override = default;

    virtual int GetNumJoint() const = 0;
    virtual bool HasRotationChannel(int joint) const = 0;
    virtual bool HasTranslationChannel(int joint) const = 0;
    // The getters write nothing for a joint without a channel: the output keeps what it held.
    virtual void GetRotationChannelEuler(int joint, float frame, Vector* out) = 0;
    virtual void GetRotationChannelQuaternion(int joint, float frame, Quaternion* out) = 0;
    // The Euler angles the quaternion getter turns into its quaternion, for callers that convert
    // many rotations at once; false (nothing written) where it takes no angles.
    virtual bool GetRotationChannelAngles(int /*joint*/, float /*frame*/, Vector* /*out*/) { return false; }
    // Writes the upper 3 x 3 only.
    virtual void GetRotationChannelMatrix(int joint, float frame, Matrix* out) = 0;
    // Writes out[0..2] (x, y, z).
    virtual void GetTranslationChannelValue(int joint, float frame, float* out) = 0;
};

class tPoseAnimationConcrete : public tPoseAnimation {
public:
    tPoseAnimationConcrete() = default;
    // Destroys the channels and both arrays.
    ~tPoseAnimationConcrete() override;

    // The size the channel arrays get (the skeleton's joint count); set before they are made.
    void SetNumJoint(int count) { numJoints = count; }
    // A fresh array of joint-count empty entries, the channels of the earlier one destroyed
    // first. False when it could not be allocated (the animation then has no such channels).
    bool NewRotationChannels();
    bool NewTranslationChannels();
    // Takes ownership of the channel (destroying one already at the joint). The joint must lie
    // inside the array made last.
    void SetRotationChannel(int joint, tRotationChannel* channel);
    void SetTranslationChannel(int joint, tVectorChannel* channel);

    int GetNumJoint() const override { return numJoints; }
    bool HasRotationChannel(int joint) const override;
    bool HasTranslationChannel(int joint) const override;
    void GetRotationChannelEuler(int joint, float frame, Vector* out) override;
    void GetRotationChannelQuaternion(int joint, float frame, Quaternion* out) override;
    bool GetRotationChannelAngles(int joint, float frame, Vector* out) override;
    void GetRotationChannelMatrix(int joint, float frame, Matrix* out) override;
    void GetTranslationChannelValue(int joint, float frame, float* out) override;

private:
    void DeleteRotationChannels();
    void DeleteTranslationChannels();

    int32_t numJoints = 0;
    tRotationChannel** rotationChannels = nullptr;
    tVectorChannel** translationChannels = nullptr;
};

// Joint j plays the source's channels of its mirror joint m: rotations as rest angle of j +
// factor of j x (angle of m - rest angle of m) per axis, translations with one component
// negated (the first axis whose factor of m is exactly 1). A joint whose mirror joint is -1
// plays its own channels unchanged.
class tPoseAnimationMirrored : public tPoseAnimation {
public:
    // Holds references to both; the frame count, frame rate and cyclic flag are the source's.
    tPoseAnimationMirrored(tPoseAnimationConcrete* source, tSkeleton* skeleton);
    ~tPoseAnimationMirrored() override;

    int GetNumJoint() const override;
    bool HasRotationChannel(int joint) const override;
    bool HasTranslationChannel(int joint) const override;
    // Nothing is written when the mirror joint has no rotation channel.
    void GetRotationChannelEuler(int joint, float frame, Vector* out) override;
    // When the source has a rotation channel for the joint: the mirrored Euler angles as a
    // rotation, the joint's rest angles where the mirror joint has no channel.
    void GetRotationChannelQuaternion(int joint, float frame, Quaternion* out) override;
    bool GetRotationChannelAngles(int joint, float frame, Vector* out) override;
    void GetRotationChannelMatrix(int joint, float frame, Matrix* out) override;
    void GetTranslationChannelValue(int joint, float frame, float* out) override;

    tPoseAnimationConcrete* GetSource() const { return source; }
    tSkeleton* GetSkeleton() const { return skeleton; }

private:
    // The mirrored angles of the joint, written over out (which keeps its contents where the
    // mirror joint has no channel, or the joint lies outside the skeleton).
    void MirroredEuler(int joint, float frame, Vector* out);

    tPoseAnimationConcrete* source;
    tSkeleton* skeleton;
};
