// Optic effects: glows drawn where a light source sits. A corona is one textured quad at the light
// (optionally stepping through cells of a horizontal texture strip); a lens flare is a row of
// sprites along the line from the light through the centre of the view. Both are effects with a
// frame clock of their own. Each display tests the light point against the camera of the view
// being rendered: the intensity then fades in or out by the fade rate for every frame since the
// last draw, is dimmed near the edge of the screen, and the glow is drawn with the effect's own
// depth and fog switches (all off unless a user sets them).
//
// Chunks (strings a length byte and its bytes, numbers in the file's byte order):
//   0x16000 corona       name, u32 version, shader name, u32 colour, u32 frames per cell, u32
//                        cells, f32 width, height, visibility radius, fade time, edge radius, u32
//                        world size, f32 frame rate, u32 orientation; sub-chunk 0x16F00 position
//   0x2400  older corona name, u32 version, f32 x 3 position, f32 visibility radius, fade rate,
//                        edge radius, u32 reserved, shader name, u32 colour, f32 width, height,
//                        u32 world size
//   0x16001 lens flare   name, u32 version, u32 flare count, f32 visibility radius, fade time,
//                        edge radius, frame rate; sub-chunks 0x16002 flare, 0x16F00 position
//   0x2401  older flare  name, u32 version, u32 flare count, f32 x 3 position, f32 visibility
//                        radius, fade rate, edge radius, u32 reserved; sub-chunks 0x2402 flare
//   flare                shader name, u32 colour, f32 distance, width, height
// Shader names not in the store being loaded fall back to its "m3d_default". Flare sub-chunks past
// the flare count and other sub-chunks are skipped.
//
// Bad input: a frame rate of 0 or below (or not a number) in a lens flare takes 30 with a warning;
// a chunk whose own fields run past its own data is refused with a warning, and so is a lens flare
// whose count is above MAX_FLARES (its one primitive could not hold the vertices) or whose flares
// cannot be allocated.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tEffect.h"
#include "tFileHandler.h"

class tShader;

class tOpticEffect : public tEffect {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    // frame = f; a frame of 0 then resets the effect.
    void SetFrame(float f) override;
    float GetFrame() override { return frame; }
    // Reset under the range in force until now, then the new range.
    void SetFrameRange(float start, float end) override;
    // Frames since the last draw and the frame move on by milliseconds / milliseconds per frame;
    // past a range end above 0 the effect starts fading out.
    void Advance(float milliseconds) override;
    // Frame to the range start (when above 0, else 0), intensity 0, fading in again.
    void Reset() override;
    // True fades the effect out, false lets it fade in.
    void SetVisibility(bool fadeOut) override { this->fadeOut = fadeOut; }
    bool LastFrameReached() override { return true; }
    // Tests the light point against the view's camera, fades, and draws the glow through
    // DisplayEffect. Draws nothing without a view being rendered, its camera and a render context.
    void Display() override;

    // Draws the glow at the world position with the intensity (0 to 1).
    virtual void DisplayEffect(const Vector& worldPosition, float intensity) = 0;

    float intensity = 0.0f;
    float fadeRate = 0.2f;         // intensity change per frame
    float edgeFade = 0.0f;         // compared with the squared distance from the view centre
    float visibilityRadius = 0.25f;
    Vector position{0.0f, 0.0f, 0.0f};  // in the object's coordinates when displayed
    bool fadeOut = false;
    float rangeStart = -1.0f;
    float rangeEnd = -1.0f;
    float frame = 0.0f;
    float msPerFrame = 33.3f;
    float framesSinceLastDraw = 0.0f;
    bool depthTest = false;
    bool depthWrite = false;
    bool fog = false;

protected:
    // The colour with red, green and blue scaled by the intensity (taken as 0 to 1), alpha kept.
    static mddiColour Scaled(mddiColour colour, float intensity);
};

class tCorona : public tOpticEffect {
public:
    enum Orientation : int32_t { FACE_CAMERA = 0, HEADING_YZ = 1, HEADING_XZ = 2, HEADING_XY = 3 };

    // Releases the shader.
    ~tCorona() override;

    void SetColour(mddiColour c) { colour = c; }
    // One reference on the new shader (may be null), the old one released.
    void SetShader(tShader* shader);
    tShader* GetShader() const { return shader; }

    // One strip of four vertices in the texture cell of the current frame.
    void DisplayEffect(const Vector& worldPosition, float intensity) override;

    mddiColour colour = 0xFFFFFFFFu;
    int32_t framesPerCell = 1;
    int32_t numCells = 1;
    float halfWidth = 1.0f;
    float halfHeight = 1.0f;
    bool worldSize = true;  // false: the size is scaled by the depth, constant on screen
    int32_t orientation = FACE_CAMERA;

private:
    tShader* shader = nullptr;
};

class tLensFlare : public tOpticEffect {
public:
    struct Flare {
        tShader* shader = nullptr;  // holds a reference
        mddiColour colour = 0xFFFFFFFFu;
        float distance = 0.0f;  // 0 on the light, 1 on the view centre
        float halfWidth = 0.5f;
        float halfHeight = 0.5f;
    };

    // The flares are allocated here; when they cannot be, the count reads 0.
    explicit tLensFlare(unsigned count);
    // Releases every flare's shader.
    ~tLensFlare() override;

    unsigned GetNumFlares() const { return count; }
    Flare& GetFlare(unsigned i) { return flares[i]; }
    // None of the setters tests i against the count.
    void SetShader(unsigned i, tShader* shader);
    void SetColour(unsigned i, mddiColour c) { flares[i].colour = c; }
    void SetDistance(unsigned i, float d) { flares[i].distance = d; }
    // Store half of the value.
    void SetWidth(unsigned i, float w) { flares[i].halfWidth = 0.5f * w; }
    void SetHeight(unsigned i, float h) { flares[i].halfHeight = 0.5f * h; }

    // One triangle list of six vertices per flare, all with the first flare's shader.
    void DisplayEffect(const Vector& worldPosition, float intensity) override;

private:
    unsigned count = 0;
    Flare* flares = nullptr;
};

namespace m3d {
inline constexpr unsigned int CHUNK_CORONA = 0x16000;
inline constexpr unsigned int CHUNK_LENS_FLARE = 0x16001;
inline constexpr unsigned int CHUNK_FLARE = 0x16002;
inline constexpr unsigned int CHUNK_OPTIC_POSITION = 0x16F00;
inline constexpr unsigned int CHUNK_CORONA_V13 = 0x2400;
inline constexpr unsigned int CHUNK_LENS_FLARE_V13 = 0x2401;
inline constexpr unsigned int CHUNK_FLARE_V13 = 0x2402;
}  // namespace m3d

class tCoronaLoader : public tSimpleChunkHandler {
public:
    tCoronaLoader() : tSimpleChunkHandler(m3d::CHUNK_CORONA) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tCoronaLoaderV13 : public tSimpleChunkHandler {
public:
    tCoronaLoaderV13() : tSimpleChunkHandler(m3d::CHUNK_CORONA_V13) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tLensFlareLoader : public tSimpleChunkHandler {
public:
    // The processor's primitive holds at most 65535 vertices, six per flare.
    static constexpr uint32_t MAX_FLARES = 65535 / 6;

    tLensFlareLoader() : tSimpleChunkHandler(m3d::CHUNK_LENS_FLARE) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tLensFlareLoaderV13 : public tSimpleChunkHandler {
public:
    tLensFlareLoaderV13() : tSimpleChunkHandler(m3d::CHUNK_LENS_FLARE_V13) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
