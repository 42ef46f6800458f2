// The engine's named handle on a device texture: shaders take textures by name when they load,
// and the game looks them up to draw with them.
#pragma once
#include "tEntity.h"

class mddiTexture;

class tTexture : public tEntity {
public:
    // A new, empty device texture from the render context's device (null without a render
    // context or when the device makes none); a builder creates its pixels.
    tTexture();
    // Releases the device texture.
    ~tTexture() override;

    // The device texture (one reference held), read directly by code that draws.
    mddiTexture* GetTexture() const { return texture; }

private:
    mddiTexture* texture = nullptr;
};
