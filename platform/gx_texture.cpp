// Texel memory of the host graphics processor: tiled layouts, levels, texels and the sampler.
//
// Layouts (each tile's bytes in row order, tiles in row order across the level):
//   I4, C4     8 x 8 texels, 32 bytes: rows of 4 bytes, the left texel of a byte in its high nibble
//   I8, C8     8 x 4 texels, 32 bytes: rows of 8 bytes
//   IA4        8 x 4 texels, 32 bytes: a byte a texel, alpha in the high nibble
//   IA8        4 x 4 texels, 32 bytes: two bytes a texel, alpha then intensity
//   RGBA8      4 x 4 texels, 64 bytes: alpha and red of the 16 texels, then green and blue
//   CMPR       8 x 8 texels, 32 bytes: four blocks of 4 x 4 (top left, top right, bottom left,
//              bottom right), each two big-endian RGB565 colours and four rows of 2-bit indices,
//              the left texel in the top bits
#include "gx_texture.h"

#include <cmath>

#include "byte_order.h"
#include "gx_control.h"

namespace hostgx {

Tile TileOf(uint32_t format) {
    switch (format) {
        case HOST_GX_TF_I4:
        case HOST_GX_TF_C4:
        case HOST_GX_TF_CMPR:
            return {8, 8, 32};
        case HOST_GX_TF_I8:
        case HOST_GX_TF_IA4:
        case HOST_GX_TF_C8:
        case HOST_GX_TF_Z8:
        case HOST_GX_TF_A8:
            return {8, 4, 32};
        case HOST_GX_TF_IA8:
        case HOST_GX_TF_Z16:
            return {4, 4, 32};
        case HOST_GX_TF_RGBA8:
        case HOST_GX_TF_Z24X8:
            return {4, 4, 64};
        default:
            return {0, 0, 0};
    }
}

uint32_t LevelBytes(uint32_t format, uint32_t width, uint32_t height) {
    const Tile tile = TileOf(format);
    if (tile.bytes == 0) return 0;
    return ((width + tile.width - 1) / tile.width) * ((height + tile.height - 1) / tile.height) * tile.bytes;
}

bool FindLevel(const HostGxTexObj& texture, uint32_t level, TexLevel* out) {
    const Tile tile = TileOf(texture.format);
    if (!texture.image || tile.bytes == 0 || texture.width == 0 || texture.height == 0) return false;
    if (!(static_cast<float>(level) <= texture.maxLod) && level > 0) return false;
    const auto* base = static_cast<const uint8_t*>(texture.image);
    uint32_t w = texture.width, h = texture.height;
    for (uint32_t k = 0; k < level; ++k) {
        if (w == 1 && h == 1) return false;
        base += LevelBytes(texture.format, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    out->base = base;
    out->width = w;
    out->height = h;
    out->tilesWide = (w + tile.width - 1) / tile.width;
    return true;
}

namespace {

uint8_t Expand4(uint32_t v) {
    return static_cast<uint8_t>((v << 4) | v);
}
uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t Expand6(uint32_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

Texel Rgb5a3(uint16_t v) {
    if (v & 0x8000) return Texel{Expand5((v >> 10) & 31u), Expand5((v >> 5) & 31u), Expand5(v & 31u), 255};
    const uint32_t a = (v >> 12) & 7u;
    return Texel{Expand4((v >> 8) & 15u), Expand4((v >> 4) & 15u), Expand4(v & 15u),
                 static_cast<uint8_t>((a << 5) | (a << 2) | (a >> 1))};
}

Texel Lookup(const HostGxTlutObj* tlut, uint32_t index) {
    if (!tlut || !tlut->table || index >= tlut->entries || tlut->format != HOST_GX_TL_RGB5A3)
        return Texel{0, 0, 0, 0};
    return Rgb5a3(ReadBE16(static_cast<const uint8_t*>(tlut->table) + index * 2));
}

// Texel of a 4 x 4 DXT1 block at (x, y) inside it: four colours when the first is the larger,
// else three and transparent black.
Texel BlockTexel(const uint8_t* block, uint32_t x, uint32_t y) {
    const uint16_t c0 = ReadBE16(block), c1 = ReadBE16(block + 2);
    const uint32_t index = (block[4 + y] >> (6 - 2 * x)) & 3u;
    const int r0 = Expand5(c0 >> 11), g0 = Expand6((c0 >> 5) & 63u), b0 = Expand5(c0 & 31u);
    const int r1 = Expand5(c1 >> 11), g1 = Expand6((c1 >> 5) & 63u), b1 = Expand5(c1 & 31u);
    auto mix = [](int a, int b, int wa, int wb, int d) {
        return static_cast<uint8_t>((a * wa + b * wb) / d);
    };
    switch (index) {
        case 0:
            return Texel{static_cast<uint8_t>(r0), static_cast<uint8_t>(g0), static_cast<uint8_t>(b0), 255};
        case 1:
            return Texel{static_cast<uint8_t>(r1), static_cast<uint8_t>(g1), static_cast<uint8_t>(b1), 255};
        case 2:
            if (c0 > c1) return Texel{mix(r0, r1, 2, 1, 3), mix(g0, g1, 2, 1, 3), mix(b0, b1, 2, 1, 3), 255};
            return Texel{mix(r0, r1, 1, 1, 2), mix(g0, g1, 1, 1, 2), mix(b0, b1, 1, 1, 2), 255};
        default:
            if (c0 > c1) return Texel{mix(r0, r1, 1, 2, 3), mix(g0, g1, 1, 2, 3), mix(b0, b1, 1, 2, 3), 255};
            return Texel{0, 0, 0, 0};
    }
}

}  // namespace

Texel ReadTexel(uint32_t format, const TexLevel& level, const HostGxTlutObj* tlut, uint32_t x, uint32_t y) {
    const uint8_t* p = level.base;
    switch (format) {
        case HOST_GX_TF_I4:
        case HOST_GX_TF_C4: {
            const uint8_t byte =
                p[((y >> 3) * level.tilesWide + (x >> 3)) * 32 + (y & 7) * 4 + ((x & 7) >> 1)];
            const uint32_t v = x & 1 ? byte & 15u : byte >> 4;
            if (format == HOST_GX_TF_C4) return Lookup(tlut, v);
            const uint8_t i = Expand4(v);
            return Texel{i, i, i, i};
        }
        case HOST_GX_TF_I8:
        case HOST_GX_TF_IA4:
        case HOST_GX_TF_C8: {
            const uint8_t v = p[((y >> 2) * level.tilesWide + (x >> 3)) * 32 + (y & 3) * 8 + (x & 7)];
            if (format == HOST_GX_TF_C8) return Lookup(tlut, v);
            if (format == HOST_GX_TF_I8) return Texel{v, v, v, v};
            const uint8_t i = Expand4(v & 15u);
            return Texel{i, i, i, Expand4(v >> 4)};
        }
        case HOST_GX_TF_IA8: {
            const uint8_t* t = p + ((y >> 2) * level.tilesWide + (x >> 2)) * 32 + ((y & 3) * 4 + (x & 3)) * 2;
            return Texel{t[1], t[1], t[1], t[0]};
        }
        case HOST_GX_TF_RGBA8:
            return Rgba8Texel(level, x, y);
        case HOST_GX_TF_CMPR: {
            const uint8_t* t = p + ((y >> 3) * level.tilesWide + (x >> 3)) * 32;
            return BlockTexel(t + (((y >> 2) & 1) * 2 + ((x >> 2) & 1)) * 8, x & 3, y & 3);
        }
        default:
            return Texel{0, 0, 0, 0};
    }
}

namespace {

Texel SampleLevel(const Sampler& sm, const TexLevel& l, float s, float t) {
    if (!sm.bilinear) {
        const uint32_t x = Wrap(Fixed(s, l.width) >> 8, l.width, sm.wrapS);
        const uint32_t y = Wrap(Fixed(t, l.height) >> 8, l.height, sm.wrapT);
        return ReadTexel(sm.format, l, sm.tlut, x, y);
    }
    if (sm.format == HOST_GX_TF_RGBA8) return Rgba8Bilinear(l, sm.wrapS, sm.wrapT, s, t);
    return BilinearSample(l, sm.wrapS, sm.wrapT, s, t,
                          [&](uint32_t x, uint32_t y) { return ReadTexel(sm.format, l, sm.tlut, x, y); });
}

}  // namespace

Sampler MakeSampler(const HostGxState& m, uint32_t map, float lod) {
    Sampler sm;
    if (map >= HOST_GX_MAX_TEXMAP || !(m.texMapsLoaded & (1u << map))) return sm;
    const HostGxTexObj& t = m.texMap[map];
    if (!FindLevel(t, 0, &sm.level[0])) return sm;
    sm.valid = true;
    sm.format = t.format;
    sm.tlut = t.palettised && t.tlut < HOST_GX_MAX_TLUT ? &m.tlut[t.tlut] : nullptr;
    sm.wrapS = t.wrapS;
    sm.wrapT = t.wrapT;

    float level = lod + t.lodBias;
    if (!(level >= t.minLod)) level = t.minLod;  // NaN too
    if (level > t.maxLod) level = t.maxLod;
    const bool minifying = level > 0.0f;
    const uint32_t filter = minifying ? t.minFilter : t.magFilter;
    // Filters: 0 near, 1 linear, then near and linear with the nearest level (2, 3) and with a
    // blend of the two nearest (4, 5).
    sm.bilinear = filter == HOST_GX_LINEAR || filter == 3u || filter == 5u;
    if (!minifying || filter < 2u) return sm;
    uint32_t first = 0, weight = 0;
    if (filter <= 3u) {
        first = static_cast<uint32_t>(std::floor(level + 0.5f));
    } else {
        first = static_cast<uint32_t>(std::floor(level));
        weight = static_cast<uint32_t>((level - std::floor(level)) * 256.0f + 0.5f);
    }
    // Past the smallest level the texture has, its last one.
    TexLevel found;
    while (first > 0 && !FindLevel(t, first, &found)) --first, weight = 0;
    if (first > 0) sm.level[0] = found;
    if (weight > 0 && FindLevel(t, first + 1, &sm.level[1])) sm.blend = weight;
    return sm;
}

Texel Sample(const Sampler& sm, float s, float t) {
    const Texel a = SampleLevel(sm, sm.level[0], s, t);
    if (sm.blend == 0) return a;
    const Texel b = SampleLevel(sm, sm.level[1], s, t);
    const uint32_t w = sm.blend;
    auto mix = [w](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * (256 - w) + y * w + 128) >> 8); };
    return Texel{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

}  // namespace hostgx

extern "C" {

uint32_t hostGxGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap,
                                uint8_t maxLod) {
    uint32_t w = width, h = height, total = 0;
    const uint32_t levels = mipmap ? (maxLod ? maxLod : 1u) : 1u;
    for (uint32_t level = 0; level < levels; ++level) {
        total += hostgx::LevelBytes(format, w, h);
        if (w == 1 && h == 1) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

bool hostGxControlReadTexel(const HostGxTexObj* texture, const HostGxTlutObj* tlut, uint32_t level,
                            uint32_t x, uint32_t y, uint8_t rgba[4]) {
    hostgx::TexLevel l;
    if (!texture || !rgba || !hostgx::FindLevel(*texture, level, &l) || x >= l.width || y >= l.height)
        return false;
    const hostgx::Texel t = hostgx::ReadTexel(texture->format, l, tlut, x, y);
    rgba[0] = t.r, rgba[1] = t.g, rgba[2] = t.b, rgba[3] = t.a;
    return true;
}

}  // extern "C"
