// The timing engine of controllers that play one animation. Derived controllers add the target
// and implement Clone, Update and ValidateAnimation.
#pragma once

#include "tFrameController.h"

class tSimpleFrameController : public tAnimationFrameController {
public:
    tSimpleFrameController() = default;
    // Releases the animation.
    ~tSimpleFrameController() override;

    // Nothing without an animation (not even Update); otherwise SetFrame(frame + speed x
    // ((0.001 x ms) x frame rate)), then Update when asked.
    void Advance(float milliseconds, bool update) override;
    // Not checked: 0 freezes, a negative speed runs backwards down to the lower bound.
    void SetRelativeSpeed(float speed) override { relativeSpeed = speed; }
    float GetRelativeSpeed() const override { return relativeSpeed; }
    // Stores the frame as it comes; with an animation it is then clamped or wrapped (ClampFrame).
    void SetFrame(float frame) override;
    float GetFrame() const override { return frame; }

    // Holds a reference on the animation; the frame becomes 0, range and speed stay.
    void SetAnimation(tAnimation* animation) override;
    // The same, with the frame set to the given one as it comes; the blend time is ignored.
    void SetAnimation(tAnimation* animation, float frame, float blendTime) override;
    tAnimation* GetAnimation() const override { return animation; }
    // False without an animation or for a cyclic byte of 1; otherwise frame >= frame count - 1.
    bool LastFrameReached() const override;
    // No animation, speed 1, frame 0, no range.
    void Reset() override;

protected:
    tAnimation* animation = nullptr;  // one reference
    float frame = 0.0f;
    float relativeSpeed = 1.0f;
};
