// The host rasteriser's texturing: texture-coordinate generation per vertex, and per fragment the
// TEV stages over the rasterised colours and the sampled textures. Internal to the platform
// library; gx_raster.cpp calls it.
//
// A vertex carries its varyings after its clip position: colour channel 0 (red, green, blue,
// alpha in 0..1), the eye distance, colour channel 1, then s, t and q of each generated texture
// coordinate. Stages work in integers as the processor does: inputs of 8 bits, d + ((256 - c) a
// + c b) / 256 with c taken as c + c / 128, bias, scale, and a clamp to 0..255 (without it to
// -1024..1023); the stages' last output register is the fragment's colour.
#pragma once
#include <cstdint>

#include "gx_control.h"
#include "gx_texture.h"

namespace hostgx {

constexpr int kColor0 = 0;
constexpr int kEye = 4;
constexpr int kColor1 = 5;
constexpr int kTex = 9;
constexpr int kVaryings = kTex + 3 * HOST_GX_MAX_TEXCOORD;
constexpr int kMaxStages = 4;  // the stages the device's shaders use

// What texture-coordinate generation reads of one vertex: its position, normal and texture
// sets as they arrived, and its position, binormal and tangent in eye space (the binormal and
// tangent through the normal matrix, not normalised, so a scaled normal matrix scales them).
struct TexGenInput {
    const float* position;
    const float* normal;
    const float (*sets)[2];
    const float* eye;
    const float* binormal;
    const float* tangent;
};

// Fills the generated coordinates (s, t, q at out[3 n]) of every texgen in use. A matrix texgen
// reads, by its source, the position, the normal or vertex set n (HOST_GX_TG_TEXn and
// HOST_GX_TG_TEXCOORDn alike), through the identity or texture matrix `matrix` (2 x 4: q = 1;
// 3 x 4: q from the third row). A bump texgen toward hardware light n (HOST_GX_TG_BUMP0 + n)
// takes the earlier generated coordinate its source names (HOST_GX_TG_TEXCOORDn) and moves it by
// the unit direction from the vertex to the light, projected on the tangent (s) and the
// binormal (t).
void TexGens(const HostGxState& m, const TexGenInput& in, float* out);

// The varyings a primitive interpolates: the channels and eye distance, and the generated
// coordinates in use.
inline int ActiveVaryings(const HostGxState& m) {
    const uint32_t gens = m.numTexGens < HOST_GX_MAX_TEXCOORD ? m.numTexGens : HOST_GX_MAX_TEXCOORD;
    return kTex + 3 * static_cast<int>(gens);
}

// What the stages need for one primitive: the stages in use with their samplers. Off when the
// processor has no stage set (the rasterised colour of channel 0 then passes as it is).
struct Tev {
    bool on = false;
    int stages = 0;
    struct Stage {
        HostGxTevStage state;
        int coord;       // varying index of s, or -1: no coordinate
        int rasterised;  // varying index of the rasterised colour, or -1: none
        Sampler sampler;
        uint8_t colourIn[4][3];  // where inputs a, b, c, d come from, per component
        uint8_t alphaIn[4];
        uint32_t colourOut, alphaOut;
    } stage[kMaxStages];
    int registers[HOST_GX_MAX_TEVREG][4];
};

// Prepares the stages for a primitive whose three vertices (`var`: their varyings) cover
// `pixelArea` pixels on the screen: each texture's level of detail comes from the ratio of the
// texels the triangle covers to its pixels. A pixel area of 0 (lines and points) samples at
// level of detail 0.
void PrepareTev(const HostGxState& m, const float* const var[3], double pixelArea, Tev* out);

// The colour of a fragment from its interpolated varyings (red, green, blue, alpha in 0..1).
void ShadeTev(const Tev& tev, const float* var, float out[4]);

}  // namespace hostgx
