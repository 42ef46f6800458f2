// Light animations change a light's colour, its position (point light) or direction
// (directional light) and whether it is on (enable channel x > 0.5). A light-animation
// controller, a blend controller, applies them; one given a null light animates the ambient
// colour of the view being rendered instead.
//
// Light-animation chunk 0x4980: name, u32 version, u32 frame count, f32 frame rate, u32 cyclic,
// then sub-chunk 0x4981 holding 0x4982 (a colour-channel chunk), 0x4983 (position or direction)
// and 0x4985 (enable), each holding its channel chunk.
#pragma once
#include <cstdint>

#include "tBlendFrameController.h"
#include "tFileHandler.h"

class tColourChannel;
class tLight;
class tVectorChannel;

class tLightAnimation : public tAnimation {
public:
    tLightAnimation() = default;
    // Deletes the channels.
    ~tLightAnimation() override;
    tLightAnimation(const tLightAnimation&) = delete;
    tLightAnimation& operator=(const tLightAnimation&) = delete;

    // Each takes ownership; the channel held before is deleted.
    void SetColourChannel(tColourChannel* channel);
    void SetVectorChannel(tVectorChannel* channel);
    void SetEnableChannel(tVectorChannel* channel);
    tColourChannel* GetColourChannel() const { return colour; }
    tVectorChannel* GetVectorChannel() const { return vector; }
    tVectorChannel* GetEnableChannel() const { return enable; }

private:
    tColourChannel* colour = nullptr;
    tVectorChannel* vector = nullptr;
    tVectorChannel* enable = nullptr;
};

class tLightAnimationController : public tBlendFrameController {
public:
    enum Kind { KIND_UNSET = -1, KIND_OTHER = 0, KIND_POINT = 1, KIND_DIRECTIONAL = 2 };

    tLightAnimationController() = default;
    // The blend controller's copy of the source (no light, kind unset).
    explicit tLightAnimationController(tLightAnimationController* source) : tBlendFrameController(source) {}
    // Releases the light.
    ~tLightAnimationController() override;

    // A reference on the new light (null allowed: the ambient light is animated), the old one
    // released; the kind follows the light's class.
    void SetLight(tLight* light);
    tLight* GetLight() const { return light; }
    int GetKind() const { return kind; }

    bool ValidateAnimation(tAnimation* animation) override;
    // The blend controller's copy, with the same light and kind.
    tFrameController* Clone() override;
    // Slot 0 at its frame: the channels present are applied; without a light, and after a null
    // light was set, the colour goes to the ambient light of the view being rendered.
    void UpdateNoBlending() override;
    // With a light: weighted sums (slot 0 at weight 1, not renormalised); the position or
    // direction for point and directional lights (only when some slot has that channel, so a
    // zero direction is never normalised), then always on when the enable sum is above 0.5
    // and the colour sums cut to 0..255 with alpha 255.
    void UpdateWithBlending() override;

private:
    tLight* light = nullptr;
    int32_t kind = KIND_UNSET;
};

class tLightAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x4980;
    static constexpr unsigned int CHANNELS = 0x4981;
    static constexpr unsigned int COLOUR = 0x4982;
    static constexpr unsigned int VECTOR = 0x4983;
    static constexpr unsigned int ENABLE = 0x4985;

    tLightAnimationLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
