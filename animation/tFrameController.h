// Frame controllers turn elapsed milliseconds into an animation frame and, on request, apply it
// to their target. Owners call Advance once per displayed frame and read GetFrame and
// LastFrameReached; the operation list of tFrameController is a fixed contract (the game derives
// controllers of its own from it).
//
// One advance adds relative speed x ((0.001 x milliseconds) x frame rate) frames.
#pragma once
#include <cmath>
#include <cstdint>

#include "tAnimation.h"
#include "tEntity.h"

class tFrameController : public tEntity {
public:
    ~tFrameController() override = default;

    virtual void Advance(float milliseconds, bool update) = 0;
    virtual void SetRelativeSpeed(float speed) = 0;
    virtual float GetRelativeSpeed() const = 0;
    virtual void SetFrame(float frame) = 0;
    virtual float GetFrame() const = 0;
    // Range start and end; a negative value means not set.
    virtual void SetFrameRange(float start, float end) = 0;
    // A new controller (count 0, owned by the caller).
    virtual tFrameController* Clone() = 0;
    // Applies the current frame to the target.
    virtual void Update() = 0;
};

// A controller that plays tAnimation data within an optional frame range.
class tAnimationFrameController : public tFrameController {
public:
    ~tAnimationFrameController() override = default;

    // Stores both values unchanged.
    void SetFrameRange(float start, float end) override {
        rangeStart = start;
        rangeEnd = end;
    }

    virtual void SetAnimation(tAnimation* animation) = 0;
    virtual void SetAnimation(tAnimation* animation, float frame, float blendTime) = 0;
    // No reference is added.
    virtual tAnimation* GetAnimation() const = 0;
    virtual bool LastFrameReached() const = 0;
    // True when the animation is of the kind the controller drives.
    virtual bool ValidateAnimation(tAnimation* animation) = 0;
    virtual void Reset() = 0;

    float GetRangeStart() const { return rangeStart; }
    float GetRangeEnd() const { return rangeEnd; }

    // The frame f clamped or wrapped against the animation and the range [start, end] (each end
    // unset when negative): below 0, not a number or not finite gives 0; the lower bound is the
    // range start or 0, the upper the range end or the frame count; above the upper bound a
    // cyclic animation (any non-zero cyclic byte) gives lower bound + fmod(f, upper bound), which
    // with a range start above 0 can exceed the upper bound, and an upper bound of 0 gives the
    // lower bound; otherwise the frame stays inside the bounds.
    static float ClampFrame(float f, const tAnimation& animation, float start, float end) {
        // An infinite elapsed time (or speed) must not leave a frame no channel can sample.
        if (!(f >= 0.0f) || !std::isfinite(f)) f = 0.0f;
        const float lo = start >= 0.0f ? start : 0.0f;
        const float hi = end >= 0.0f ? end : static_cast<float>(animation.GetNumFrames());
        if (f >= lo && f <= hi) return f;
        return Outside(f, animation, lo, hi);
    }
    // True when the frame is at least frame count - 1 of a non-looping animation (cyclic byte
    // other than 1).
    static bool AtLastFrame(float frame, const tAnimation& animation) {
        if (animation.GetCyclic() == 1) return false;
        return frame >= static_cast<float>(static_cast<int64_t>(animation.GetNumFrames()) - 1);
    }

private:
    // ClampFrame for a frame outside [lo, hi].
    static float Outside(float f, const tAnimation& animation, float lo, float hi);

protected:
    float rangeStart = -1.0f;
    float rangeEnd = -1.0f;
};
