// What a console shader sends for one pass, as plain records: a TEV stage (gcTEVState), a
// colour channel (gcRasterizerState), and the device tables that turn the interface's blend
// modes, compare modes and UV modes into the processor's codes.
#pragma once
#include <cstdint>

#include "gx.h"

// One side (colour or alpha) of a TEV stage: d op ((1 - c) x a + c x b), scaled, optionally
// clamped, into the previous-result register.
struct gcTEVCombiner {
    uint32_t in[4];  // a, b, c, d: the processor's colour or alpha input codes
    uint32_t op;
    uint32_t scale;
    bool clamp;
};

struct gcTEVState {
    const gcTEVCombiner* const* combiners;  // [0] colour, [1] alpha
    uint32_t texCoord;                      // generated coordinate the stage samples with
    uint32_t texMap;                        // texture unit it samples
    uint32_t channel;                       // rasterised colour it receives
    uint32_t kColorSel, kAlphaSel;

    // Sends the stage: order, both sides (bias zero, output the previous-result register),
    // constant selections, and swap table 0 for both swaps.
    void SetTEV(uint32_t stage) const;
};

struct gcRasterizerState {
    bool lighting;
    HostGxColor ambient;
    HostGxColor material;
    uint32_t attenuation;  // used when lit
    uint32_t lightMask;    // used when lit
    uint32_t ambSource, matSource;

    // Sends the channel's ambient and material registers and its control: lit with the light
    // mask, clamped diffuse and the attenuation function; unlit with no lights and no functions.
    void SetRasterizer(uint32_t channel) const;
};

// Blend type, source factor, destination factor and logic operation by mddiBlendMode.
extern const uint32_t gcBlendModeTable[7][4];
// Alpha comparison by mddiCompareMode, and texture wrapping by the shaders' UV mode (0 repeat,
// 1 clamp, 2 mirror).
extern const uint32_t gcAlphaCompTable[8];
extern const uint32_t gcUVWrapMode[3];
