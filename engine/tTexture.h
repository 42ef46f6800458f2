// The engine's named handle on a device texture: shaders take textures by name, and the image
// factory decodes image files straight into the device texture's memory.
#pragma once
#include "tEntity.h"

class mddiTexture;

class tTexture : public tEntity {
public:
    // Makes an empty device texture on the current render context (one reference held); none
    // when there is no render context or the device made none.
    tTexture();
    // Releases the device texture.
    ~tTexture() override;

    // Code that draws reads the device texture directly.
    mddiTexture* GetTexture() const { return texture; }

private:
    mddiTexture* texture = nullptr;
};
