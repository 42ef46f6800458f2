// Expression mixers: bind an expression group to one target and hold a state and a weight per
// expression of the group. Update combines every expression into the target, and only when a
// state or weight changed since the last one (setters compare exactly, so writing the value
// already held is free). The pose mixer writes the local matrices of a posed drawable's pose; the
// vertex-offset mixer (tVertexOffsetExpression.h) moves the vertices of a skinned mesh.
//
// Loaded from chunk 0x4A20: name, version (not used), type (1 pose mixer, 3 vertex-offset
// mixer), target name, group name. Other types give status 1 and no mixer; a group or target not
// in the store gives no mixer.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tExpressionGroup.h"

class tPose;

class tExpressionMixer : public tEntity {
public:
    tExpressionMixer() = default;
    // Releases the group, frees the states and weights.
    ~tExpressionMixer() override;

    virtual void Update() = 0;
    virtual void SetTarget(tEntity* target) = 0;
    virtual tEntity* GetTarget() const = 0;
    virtual bool ValidateExpressionGroup(tExpressionGroup* group) = 0;
    // Every state and weight becomes 0.0; the next Update runs.
    virtual void ResetToNeutral();
    virtual bool ValidateTarget(tEntity* target) = 0;

    // Takes a reference to the group (releasing the old one) and makes the states and weights,
    // one each per expression, all 0.0; not up to date. False (no group kept) when memory runs
    // out.
    bool SetExpressionGroup(tExpressionGroup* group);
    tExpressionGroup* GetExpressionGroup() const { return group; }
    // The value for the expression of that UID; an equal value changes nothing, another clears
    // the up-to-date flag. A UID not in the group is ignored.
    void SetExpressionState(uint64_t uid, float value);
    void SetExpressionWeight(uint64_t uid, float value);

    // As many as the group has expressions (0 without a group).
    int GetNumExpressions() const { return group ? group->GetNumExpressions() : 0; }
    // For writers that set every value at once (then call Invalidate).
    float* GetStates() { return states; }
    float* GetWeights() { return weights; }
    const float* GetStates() const { return states; }
    const float* GetWeights() const { return weights; }
    bool IsUpToDate() const { return upToDate; }
    void Invalidate() { upToDate = false; }

protected:
    tExpressionGroup* group = nullptr;  // one reference
    float* states = nullptr;
    float* weights = nullptr;
    bool upToDate = false;
};

// Writes the pose of a posed drawable. Within one set the expressions' translations are averaged
// by their weights and their rotations slerped in by relative weight (the first at full
// strength); set 0 and set 1 (set numbers above 1 count as 1) are then combined by adding
// translations and multiplying rotations, and the result replaces the rest pose of every joint
// it reaches. Only pose-animation expressions act; empty slots and other animations are passed
// over, and joints beyond the pose's are ignored.
class tPoseExpressionMixer : public tExpressionMixer {
public:
    typedef OrvanicMathLibrary::Quaternion Quaternion;
    typedef OrvanicMathLibrary::Vector Vector;

    tPoseExpressionMixer() = default;
    // Releases target and pose, frees the accumulators.
    ~tPoseExpressionMixer() override;

    // Holds the target and its pose (a target that is not a posed drawable gives no pose: the
    // mixer then writes nothing) and sizes the accumulators for the pose's joints; not up to date.
    void SetTarget(tEntity* target) override;
    tEntity* GetTarget() const override { return target; }
    // True when every expression is a pose animation.
    bool ValidateExpressionGroup(tExpressionGroup* group) override;
    // False for anything but a posed drawable; otherwise the render context's inventory must hold
    // a posed drawable of the group's target name: the target itself, or one whose pose has as
    // many joints.
    bool ValidateTarget(tEntity* target) override;
    // When up to date nothing; else the pose from the rest pose and the expressions, its world
    // matrices to be evaluated again.
    void Update() override;
    // The pose back to its rest pose.
    virtual void ResetTarget();
    // Every joint of both sets: no contributions, no translation, the identity rotation, weight 0.
    void ResetAccumulators();

    tPose* GetPose() const { return pose; }

private:
    // One set's per-joint sums.
    struct Set {
        int32_t* counts = nullptr;
        Vector* translations = nullptr;
        Quaternion* rotations = nullptr;
        float* weightSums = nullptr;
    };
    void FreeAccumulators();
    void UpdatePose();

    tEntity* target = nullptr;  // one reference
    tPose* pose = nullptr;      // one reference
    int32_t jointCount = 0;     // the accumulators' size
    Set sets[2];
};

class tExpressionMixerLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int MIXER_ID = 0x4A20;
    static constexpr uint32_t POSE_MIXER = 1;
    static constexpr uint32_t VERTEX_OFFSET_MIXER = 3;

    tExpressionMixerLoader() : tSimpleChunkHandler(MIXER_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
