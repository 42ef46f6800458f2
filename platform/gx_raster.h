// The host rasteriser: what the graphics processor does with a vertex once it is complete, and
// with the embedded frame buffer. Internal to the platform library; gx.cpp feeds it and
// gx_control.cpp reads it back.
//
// Deterministic by construction: one thread, coverage by integer edge functions in 28.4 fixed
// point with a top-left fill rule, attributes interpolated in float in a fixed order, and the
// sources built without contracted multiply-adds, so every build type gives the same pixels.
#pragma once
#include <cstddef>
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

// The pixel pipeline's settings, taken from the state mirror when a primitive begins (no setting
// can change inside one).
struct RasterPipe {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the scissor cut to the buffer
    bool zTest = false;
    uint32_t zCompare = 0;  // a comparison code: bit 0 passes less, bit 1 equal, bit 2 greater
    bool zWriteEarly = false, zWriteLate = false;
    bool alphaAlways = false;  // every alpha passes the alpha test
    uint32_t alphaPass[8] = {};  // bit a: alpha a passes
    bool fog = false;
    float fogStart = 0.0f, fogRange = 0.0f, fogColor[3] = {};
    uint32_t blendType = 0, blendSource = 0, blendDestination = 0;
    uint32_t writeMask = 0;  // the bytes of a pixel the colour and alpha updates write
    bool writes = false;     // colour, alpha or both are written
};

struct RasterState {
    bool on = false;
    // kEfbWidth x kEfbHeight pixels, each two words side by side (so one cache line serves both):
    // the colour (red in the low byte, alpha in the high one) and the depth.
    uint32_t* efb = nullptr;
    uint32_t& Color(size_t pixel) { return efb[2 * pixel]; }
    uint32_t& Depth(size_t pixel) { return efb[2 * pixel + 1]; }

    // The primitive being assembled: its command and the vertices it holds back.
    uint32_t primitive = 0;
    uint32_t received = 0;
    RasterVertex held[2] = {};
    RasterPipe pipe;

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
// A texture copy: the source rectangle, cut to the buffer and to the destination size, into
// `destination` in the copy format's tiled layout (texels outside the cut keep their values; a
// format the copy does not know writes nothing), then the source rectangle cleared when asked.
void RasterCopyTexture(State& s, void* destination, bool clear);

}  // namespace hostgx
