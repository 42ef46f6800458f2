// The host rasteriser: what the graphics processor does with a vertex once it is complete, and
// with the embedded frame buffer. Internal to the platform library; gx.cpp feeds it and
// gx_control.cpp reads it back.
//
// Deterministic by construction: one thread, coverage by integer edge functions in 28.4 fixed
// point with a top-left fill rule, attributes interpolated in float in a fixed order, and the
// sources built without contracted multiply-adds, so every build type gives the same pixels.
#pragma once
#include <cstdint>

#include "gx_tev.h"

namespace hostgx {

struct State;

// The embedded frame buffer: RGB8 with an alpha plane, and 24-bit depth.
constexpr uint32_t kEfbWidth = 640;
constexpr uint32_t kEfbHeight = 528;
constexpr uint32_t kMaxDepth = 0xFFFFFF;

// A vertex after transform and lighting: clip-space position and its varyings (gx_tev.h): the
// colours of both channels (red, green, blue, alpha in 0..1), its distance in front of the eye
// (for fog) and its generated texture coordinates.
struct RasterVertex {
    float clip[4];
    float var[kVaryings];
};

struct RasterState {
    bool on = false;
    uint32_t* color = nullptr;  // kEfbWidth x kEfbHeight pixels: red in the low byte, alpha high
    uint32_t* depth = nullptr;

    // The primitive being assembled: its command and the vertices it holds back.
    uint32_t primitive = 0;
    uint32_t received = 0;
    RasterVertex held[2] = {};

    // The last display copy as RGB bytes, row by row.
    uint8_t* copy = nullptr;
    uint32_t copyWidth = 0, copyHeight = 0;
};

// Switches the rasteriser on (allocating and clearing the embedded buffer: colour 0, depth at
// its maximum) or off. False when the buffer cannot be allocated.
bool RasterSwitch(State& s, bool on);
// Frees the buffers and switches off.
void RasterFree(State& s);
// A primitive starts (draw command without its format bits).
void RasterBegin(State& s, uint32_t primitive);
// One complete vertex in descriptor order (big-endian), of vertex format `format`.
void RasterVertexIn(State& s, const uint8_t* vertex, uint32_t format);
// The display copy: the source rectangle into `destination` as YUV 4:2:2 (at most the
// destination size), the RGB copy kept, then the rectangle cleared when asked.
void RasterCopyDisplay(State& s, void* destination, bool clear);

}  // namespace hostgx
