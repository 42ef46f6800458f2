// Texel memory as the host graphics processor reads it: the tiled layouts of the texel formats,
// where each mipmap level lies, single texels, and the sampler the rasteriser's texture stages
// use. Internal to the platform library.
//
// A level is stored as whole tiles in row order (a level smaller than one tile fills one tile),
// and level n + 1 follows level n; hostGxGetTexBufferSize adds up the same sizes, so a sampler
// that stays inside the levels a texture object names stays inside its buffer.
#pragma once
#include <cstdint>

#include "gx_control.h"

namespace hostgx {

// Tile of a texel format: width and height in texels, and bytes; 0 bytes for a format without
// a tiled layout.
struct Tile {
    uint32_t width, height, bytes;
};
Tile TileOf(uint32_t format);

// Bytes of one level of `width` x `height` texels, rounded up to whole tiles (0 for an unknown
// format).
uint32_t LevelBytes(uint32_t format, uint32_t width, uint32_t height);

// One mipmap level of a texture object.
struct TexLevel {
    const uint8_t* base = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t tilesWide = 0;  // tiles in one row of tiles
};

// Level `level` of the texture object (sizes halve down to 1); false when the object has no
// image, an unknown format, or not that many levels (level 0 only without mipmaps; at most
// maxLod, and never past 1 x 1).
bool FindLevel(const HostGxTexObj& texture, uint32_t level, TexLevel* out);

// Texels are colours of four bytes: red, green, blue, alpha. Intensity formats give the
// intensity in red, green and blue (and in alpha when they have no alpha); palette formats look
// the index up in `tlut` (RGB5A3 entries), an index past its entries giving 0, 0, 0, 0.
struct Texel {
    uint8_t r, g, b, a;
};
// Texel (x, y) of a level, both inside it.
Texel ReadTexel(uint32_t format, const TexLevel& level, const HostGxTlutObj* tlut, uint32_t x, uint32_t y);

// One texture unit's sampling for one primitive: the levels, the filter and the blend between
// levels, chosen once from the primitive's level of detail.
struct Sampler {
    bool valid = false;
    uint32_t format = 0;
    const HostGxTlutObj* tlut = nullptr;
    uint32_t wrapS = HOST_GX_CLAMP, wrapT = HOST_GX_CLAMP;
    bool bilinear = false;
    TexLevel level[2];
    uint32_t blend = 0;  // weight of level[1], 0..256
};

// Prepares sampling of texture unit `map` (its loaded object and palette slot) at level of
// detail `lod` (log2 of texels per pixel along one side, before the object's bias): the
// magnification filter at or below 0, else the minification filter with its level choice.
Sampler MakeSampler(const HostGxState& m, uint32_t map, float lod);

// The filtered texel at normalised coordinates (s, t): 0..1 spans the level, outside it the
// wrap modes apply; bilinear filtering weighs the four texels around the sample in 1/256 steps.
Texel Sample(const Sampler& sampler, float s, float t);

}  // namespace hostgx
