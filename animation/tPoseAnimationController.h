// Writes the local matrices of a pose from one pose animation, or from up to five cross-faded
// (slot 0 at weight 1, each newer slot blended over it by its weight), every update. Each
// update rewrites every joint of the pose and clears its evaluated flag.
#pragma once

#include "tBlendFrameController.h"

class tPose;

class tPoseAnimationController : public tBlendFrameController {
public:
    // An empty controller without a pose; it updates nothing until it has one.
    tPoseAnimationController() = default;
    // Releases the pose.
    ~tPoseAnimationController() override;

    // Adds a reference to the new pose and releases the old one.
    void SetPose(tPose* pose);
    tPose* GetPose() const { return pose; }

    // True for either kind of pose animation.
    bool ValidateAnimation(tAnimation* animation) override;
    // A new controller (count 0) with the same name, range, speed and pose, playing this one's
    // newest animation from frame 0; null when memory runs out.
    tFrameController* Clone() override;

    // Slot 0 alone. Per joint: the animation's translation, or the rest translation when the
    // joint is locked or has no translation channel; the animation's rotation matrix, or the rest
    // rotation without a rotation channel.
    void UpdateNoBlending() override;
    // Every active slot. Translations (all joints first): the rest translation for a locked joint;
    // otherwise slot 0's (or the rest translation), then each later slot with a channel mixed in
    // linearly by its weight. Rotations (locked joints too): slot 0's quaternion (or the rest
    // rotation's), then each later slot with a channel slerped in by its weight.
    void UpdateWithBlending() override;

private:
    explicit tPoseAnimationController(tPoseAnimationController* source) : tBlendFrameController(source) {}

    tPose* pose = nullptr;
};
