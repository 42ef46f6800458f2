// Camera animations move a vector camera along keyed channels (position, viewing direction, up
// vector, field of view in the channel's x). A camera-animation controller, a blend controller,
// applies them and cross-fades between them. Values that would leave the camera's matrices not
// finite (a component not finite, a zero direction or up vector, a field of view of 0 or less)
// are not applied: the camera keeps what it had.
//
// Camera-animation chunk 0x4900: name, u32 version, a second name (not used), u32 frame count,
// f32 frame rate, u32 cyclic, then sub-chunk 0x4901 holding 0x4902 (position), 0x4903
// (direction), 0x4904 (up) and 0x4905 (field of view), each holding a vector-channel chunk.
#pragma once

#include "tBlendFrameController.h"
#include "tFileHandler.h"

class tVectorCamera;
class tVectorChannel;

class tCameraAnimation : public tAnimation {
public:
    enum Channel { POSITION, DIRECTION, UP, FOV, NUM_CHANNELS };

    tCameraAnimation() = default;
    // Deletes the channels.
    ~tCameraAnimation() override;
    tCameraAnimation(const tCameraAnimation&) = delete;
    tCameraAnimation& operator=(const tCameraAnimation&) = delete;

    // Takes ownership; the channel held before is deleted.
    void SetChannel(Channel which, tVectorChannel* channel);
    tVectorChannel* GetChannel(Channel which) const { return channels[which]; }

private:
    tVectorChannel* channels[NUM_CHANNELS] = {};
};

class tCameraAnimationController : public tBlendFrameController {
public:
    tCameraAnimationController() = default;
    // Releases the camera.
    ~tCameraAnimationController() override;

    // A reference on the new camera (null allowed), the old one released.
    void SetCamera(tVectorCamera* camera);
    tVectorCamera* GetCamera() const { return camera; }

    bool ValidateAnimation(tAnimation* animation) override;
    // Same name, speed and camera; no animation and no range.
    tFrameController* Clone() override;
    // Slot 0 at its nearest whole frame; channels absent leave the camera's values.
    void UpdateNoBlending() override;
    // Weighted sums of the slots' channels (slot 0 at weight 1, not renormalised). A value is
    // written only when some active slot has its channel, so a camera never gets a zero direction
    // or a zero field of view from channels nobody had.
    void UpdateWithBlending() override;

private:
    tVectorCamera* camera = nullptr;
};

class tCameraAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x4900;
    static constexpr unsigned int CHANNELS = 0x4901;
    static constexpr unsigned int POSITION = 0x4902;  // then direction, up, field of view

    tCameraAnimationLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
