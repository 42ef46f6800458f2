// Value types, numbered enumerations and constants of the device interface. The numbers are part
// of the interface: the engine, the device and scene files agree on them.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"

// ---- Version ----------------------------------------------------------------------------------
// The interface version the engine asks mddiCreate for.
constexpr int MDDI_VERSION_MAJOR = 14;
constexpr int MDDI_VERSION_MINOR = 5;

// ---- Error codes (GetLastError, and the result of mddiCreate) ----------------------------------
enum mddiErrorCode : int {
    MDDI_ERROR_NONE = 1,                // every object starts with it
    MDDI_ERROR_WRONG_VERSION = 100,     // mddiCreate only
    MDDI_ERROR_TEXTURE_NOT_POW2 = 200,  // sides not powers of two while mipmaps were asked for
    MDDI_ERROR_TEXTURE_TOO_LARGE = 201, // more than 1024 on a side, or 6 or more mipmap levels
    MDDI_ERROR_NO_PIXEL_FORMAT = 202,   // no hardware format for the type, depth and alpha depth
};

// ---- Extension ids (GetExtension, VerifyExtension) ---------------------------------------------
constexpr unsigned int MDDI_EXT_MEM_REGISTRATION = 0x100;
constexpr unsigned int MDDI_EXT_HARDWARE_SKINNING = 0x102;
constexpr unsigned int MDDI_EXT_BUFFER_COPY = 0x600001;

// ---- Vertex format bits (BeginPrims, mddiPrimBuffer::Create) -----------------------------------
constexpr unsigned int MDDI_VERTEX_UV_COUNT_MASK = 0xF;  // texture-coordinate sets, up to 8
constexpr unsigned int MDDI_VERTEX_NORMAL = 0x10;
constexpr unsigned int MDDI_VERTEX_COLOUR = 0x20;
constexpr unsigned int MDDI_VERTEX_TANGENT = 0x800;
constexpr unsigned int MDDI_VERTEX_BINORMAL = 0x1000;
// Normal, binormal and tangent together: the hardware takes the triple as one attribute.
constexpr unsigned int MDDI_VERTEX_NBT = MDDI_VERTEX_NORMAL | MDDI_VERTEX_TANGENT | MDDI_VERTEX_BINORMAL;

// ---- Clear mask (Clear) ------------------------------------------------------------------------
// The depth buffer; the console uses no other bit (its colour is cleared by the display copy).
constexpr unsigned int MDDI_CLEAR_DEPTH = 2;

// ---- Value types -------------------------------------------------------------------------------

// A colour word 0xAARRGGBB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct mddiColour {
    mddiColour() {}  // leaves the word unset
    mddiColour(uint32_t argb) : colour(argb) {}
    operator uint32_t() const { return colour; }

    uint32_t colour;
};

// Positions, normals and directions: the engine's vector (three floats x, y, z).
using mddiVector = OrvanicMathLibrary::Vector;

// Texture coordinates.
struct mddiVector2 {
    mddiVector2() {}  // leaves u and v unset
    mddiVector2(float pu, float pv) : u(pu), v(pv) {}

    float u;
    float v;
};

// Sixteen floats, row-major, row vectors multiplied on the left, translation in elements 12-14:
// the engine's matrix, so engine matrices pass to the device as they are.
using mddiMatrix = OrvanicMathLibrary::Matrix;

// A pixel rectangle; width = right - left, height = bottom - top.
struct mddiRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// What mddiDevice::GetLibraryInfo fills in: the interface version, then two further numbers.
struct mddiLibInfo {
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t number3;
    int32_t number4;
};

// Locked pixel memory of a texture or surface. A converting writer stores each 0xAARRGGBB pixel
// as ((argb & 0x00FF0000) >> redRight << redLeft) | ... for green, blue and alpha likewise;
// shifts of 32 or more give 0. With native set, rows are copied unchanged.
struct mddiLockInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;        // bits per pixel
    int32_t format = 0;       // mddiPixelFormat
    bool native = false;
    uint32_t redLeft = 0, greenLeft = 0, blueLeft = 0, alphaLeft = 0;
    uint32_t redRight = 0, greenRight = 0, blueRight = 0, alphaRight = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    int32_t pitch = 0;        // bytes from one row to the next; negative for bottom row first
    unsigned char* bits = nullptr;  // first byte of the first row
    // The palette memory in the device's own layout, and its size in bytes: null and 0 when the
    // locked memory has none.
    unsigned char* palette = nullptr;
    uint32_t paletteBytes = 0;
};

// ---- Enumerations ------------------------------------------------------------------------------

enum mddiPrimType : int {
    PRIM_TRIANGLES = 0,
    PRIM_TRIANGLE_STRIP = 1,
    PRIM_LINES = 2,
    PRIM_LINE_STRIP = 3,
    PRIM_POINTS = 4,
};

enum mddiCullMode : int {
    CULL_NONE = 0,
    CULL_BACK = 1,
    CULL_FRONT = 2,
};

enum mddiCompareMode : int {
    COMPARE_NEVER = 0,
    COMPARE_ALWAYS = 1,
    COMPARE_LESS = 2,
    COMPARE_LESS_EQUAL = 3,
    COMPARE_GREATER = 4,
    COMPARE_GREATER_EQUAL = 5,
    COMPARE_EQUAL = 6,
    COMPARE_NOT_EQUAL = 7,
};

enum mddiBlendMode : int {
    BLEND_NONE = 0,               // source replaces destination
    BLEND_ALPHA = 1,              // src * srcAlpha + dst * (1 - srcAlpha)
    BLEND_ADD = 2,                // src + dst
    BLEND_SUBTRACT = 3,           // dst - src
    BLEND_MODULATE = 4,           // dst * src colour
    BLEND_MODULATE_2X = 5,        // src * dst colour + dst * src colour
    BLEND_ADD_MODULATE_ALPHA = 6, // src + dst * srcAlpha
};

enum mddiLightType : int {
    LIGHT_DIRECTIONAL = 0,
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
};

enum mddiProjectionMode : int {
    PROJECTION_PERSPECTIVE = 0,
    PROJECTION_ORTHOGRAPHIC = 1,  // unit coordinates
    PROJECTION_PIXELS = 2,        // device coordinates, origin top left
};

// Each type has its own matrix stack.
enum mddiMatrixType : int {
    MATRIX_MODELVIEW = 0,
    MATRIX_TEXTURE0 = 1,
    MATRIX_TEXTURE1 = 2,
    MATRIX_TEXTURE2 = 3,
    MATRIX_TEXTURE3 = 4,
};
constexpr int MDDI_MATRIX_TYPE_COUNT = 5;

// State blocks, as a bit mask.
enum mddiStateMask : uint32_t {
    STATE_RENDER = 1,
    STATE_VIEW = 2,
    STATE_LIGHTING = 4,
    STATE_FOG = 8,
    STATE_STENCIL = 16,
    STATE_ALL = 0xFFFFFFFFu,
};

// Index into the 24 statistics. 7 and 13 are derived from others; the rest are kept and reset.
enum mddiStatType : int {
    STAT_FRAME = 0,       // frame number
    STAT_FRAME_TIME = 1,  // time of the previous frame in milliseconds
    STAT_DERIVED_A = 7,   // (2 + 4) / 6
    STAT_DERIVED_B = 13,  // 10 / 12
};
constexpr int MDDI_STAT_COUNT = 24;

enum mddiFillMode : int {
    FILL_SOLID = 0,
};

enum mddiStencilOp : int {
    STENCIL_OP_DEFAULT = 0,
};

enum mddiDisplayMode : int {
    DISPLAY_NTSC = 0,  // 480 lines interlaced
    DISPLAY_PAL = 2,   // 528 lines interlaced
};

enum mddiTextureType : int {
    TEXTURE_RGB = 0,
    TEXTURE_PALETTIZED = 1,
    TEXTURE_LUMINANCE = 2,
    TEXTURE_COMPRESSED = 4,  // DXT1 blocks
    TEXTURE_DEPTH = 10,
};

enum mddiPixelFormat : int {
    PIXEL_NONE = 0,
    PIXEL_RGB565 = 1,
    PIXEL_RGB5A1 = 2,
    PIXEL_ARGB8888 = 6,
    PIXEL_PAL8 = 7,
    PIXEL_PAL4 = 8,
    PIXEL_LUMINANCE = 9,
    PIXEL_DXT1 = 11,
    PIXEL_DEPTH24 = 17,
    PIXEL_DEPTH16 = 18,
    PIXEL_DEPTH8 = 19,
};

// Usage hints and lock access; the console ignores them.
enum mddiTextureUsageHint : int {
    TEXTURE_USAGE_DEFAULT = 0,
};
enum mddiHint : int {
    HINT_DEFAULT = 0,
};
enum mddiLockType : int {
    LOCK_DEFAULT = 0,
};
