// The base of all animation data: a frame count, a frame rate and the cyclic flag. Concrete
// animations (camera, light, texture, visibility, pose, expression and others) add their
// channels; frame controllers play them.
#pragma once
#include <cstdint>

#include "tEntity.h"

class tAnimation : public tEntity {
public:
    static constexpr float DEFAULT_FRAME_RATE = 30.0f;

    tAnimation() = default;
    ~tAnimation() override = default;

    // frame + start when both start and end are 0 or more (a set range); the frame unchanged
    // otherwise.
    static float MakePhysicalFrame(float frame, float start, float end) {
        return start >= 0.0f && end >= 0.0f ? frame + start : frame;
    }

    int32_t GetNumFrames() const { return numFrames; }
    void SetNumFrames(int32_t frames) { numFrames = frames; }
    // Frames per second.
    float GetFrameRate() const { return frameRate; }
    void SetFrameRate(float rate) { frameRate = rate; }
    // Loaders store 0 or 1. Wrapping takes any non-zero value as cyclic, LastFrameReached only 1.
    uint8_t GetCyclic() const { return cyclic; }
    void SetCyclic(uint8_t value) { cyclic = value; }

protected:
    int32_t numFrames = 0;
    float frameRate = DEFAULT_FRAME_RATE;
    uint8_t cyclic = 0;
};
