// Texture animations are flipbooks: each key of a texture channel names a texture, and while the
// animation plays the "TEX" texture of one shader is the current key's (no interpolation; a key
// whose texture was not found sets none). A texture-animation controller, a simple controller,
// applies it to its shader.
//
// Texture-animation chunk 0x3520: name, u32 version, shader name, u32 frame count, f32 frame
// rate, u32 cyclic, then sub-chunk 0x3521 holding an entity-channel chunk 0x42A0 of texture
// names. Shader and textures are found in the store.
#pragma once

#include "tFileHandler.h"
#include "tSimpleFrameController.h"

class tEntityChannel;
class tShader;

class tTextureAnimation : public tAnimation {
public:
    tTextureAnimation() = default;
    // Releases the shader and deletes the channel.
    ~tTextureAnimation() override;
    tTextureAnimation(const tTextureAnimation&) = delete;
    tTextureAnimation& operator=(const tTextureAnimation&) = delete;

    // Takes ownership; the channel held before is deleted.
    void SetChannel(tEntityChannel* channel);
    tEntityChannel* GetChannel() const { return channel; }
    // A reference on the new shader, the old one released.
    void SetShader(tShader* shader);
    tShader* GetShader() const { return shader; }

private:
    tEntityChannel* channel = nullptr;
    tShader* shader = nullptr;
};

class tTextureAnimationController : public tSimpleFrameController {
public:
    tTextureAnimationController() = default;
    // Releases the shader.
    ~tTextureAnimationController() override;
    tTextureAnimationController(const tTextureAnimationController&) = delete;
    tTextureAnimationController& operator=(const tTextureAnimationController&) = delete;

    // A reference on the new shader (null allowed), the old one released.
    void SetShader(tShader* shader);
    tShader* GetShader() const { return shader; }

    bool ValidateAnimation(tAnimation* animation) override;
    // Same name, shader, animation (from frame 0) and speed; no range.
    tFrameController* Clone() override;
    // With a shader and a texture animation: the device shader's "TEX" becomes the device texture
    // of the key at or before the frame (none when the key has no texture).
    void Update() override;

private:
    tShader* shader = nullptr;
};

class tTextureAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3520;
    static constexpr unsigned int CHANNEL = 0x3521;

    tTextureAnimationLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
