// Generated texel patterns for console textures: written through a texture's lock in the linear
// layout its lock presents, and the colour each texel must then have when the processor reads
// it, worked out here from the written values (so a wrong tile order, row order, nibble order or
// block conversion shows as a wrong texel).
#pragma once
#include <cstdint>
#include <cstring>
#include <ostream>

#include "byte_order.h"
#include "gcTexture.h"

namespace texture_pattern {

// The formats a console texture can be created in, by the arguments that make them.
struct Format {
    const char* name;
    mddiTextureType type;
    int depth, alphaDepth;
    uint32_t hardware;
};
inline constexpr Format kFormats[] = {
    {"RGBA8", TEXTURE_RGB, 32, 8, HOST_GX_TF_RGBA8},      {"C4", TEXTURE_PALETTIZED, 4, 0, HOST_GX_TF_C4},
    {"C8", TEXTURE_PALETTIZED, 8, 0, HOST_GX_TF_C8},      {"I4", TEXTURE_LUMINANCE, 4, 0, HOST_GX_TF_I4},
    {"I8", TEXTURE_LUMINANCE, 8, 0, HOST_GX_TF_I8},       {"IA4", TEXTURE_LUMINANCE, 8, 4, HOST_GX_TF_IA4},
    {"CMPR", TEXTURE_COMPRESSED, 32, 0, HOST_GX_TF_CMPR},
};

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

// A well-mixed 32-bit value of a seed and two coordinates.
inline uint32_t Hash(uint32_t seed, int x, int y) {
    uint32_t h =
        seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// The palette of a seed: 256 colours, half of them translucent.
inline mddiColour PaletteColour(uint32_t seed, int i) {
    const uint32_t h = Hash(seed, i, -1);
    return (i & 1 ? 0xFF000000u : (h & 0x7F000000u)) | (h & 0x00FFFFFFu);
}
inline void SetPalette(gcTexture* t, uint32_t seed) {
    mddiColour colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PaletteColour(seed, i);
    t->SetPalette(256, colours);
}

inline uint8_t Expand(uint32_t v, int bits) {
    return static_cast<uint8_t>(bits == 3   ? (v << 5 | v << 2 | v >> 1)
                                : bits == 4 ? v * 17
                                            : (v << (8 - bits) | v >> (2 * bits - 8)));
}
// What the processor makes of a palette entry in RGB5A3.
inline Rgba FromRgb5a3(uint16_t e) {
    if (e & 0x8000) return {Expand(e >> 10 & 31, 5), Expand(e >> 5 & 31, 5), Expand(e & 31, 5), 255};
    return {Expand(e >> 8 & 15, 4), Expand(e >> 4 & 15, 4), Expand(e & 15, 4), Expand(e >> 12 & 7, 3)};
}

// The 8-byte DXT1 block (file layout: little-endian colours, the left texel's index in the low
// bits) of block (bx, by), and the colour of texel (x, y) inside it.
inline void Block(uint32_t seed, int bx, int by, uint8_t out[8]) {
    const uint32_t h = Hash(seed, bx, by);
    const uint32_t i = Hash(seed ^ 0x5555u, bx, by);
    WriteLE32(out, h);
    WriteLE32(out + 4, i);
}
inline Rgba BlockTexel(const uint8_t b[8], int x, int y) {
    const uint16_t c0 = ReadLE16(b), c1 = ReadLE16(b + 2);
    const int index = b[4 + y] >> (2 * x) & 3;
    const int r[2] = {Expand(c0 >> 11, 5), Expand(c1 >> 11, 5)};
    const int g[2] = {Expand(c0 >> 5 & 63, 6), Expand(c1 >> 5 & 63, 6)};
    const int bl[2] = {Expand(c0 & 31, 5), Expand(c1 & 31, 5)};
    auto at = [&](int w0, int w1, int d) {
        return Rgba{static_cast<uint8_t>((r[0] * w0 + r[1] * w1) / d),
                    static_cast<uint8_t>((g[0] * w0 + g[1] * w1) / d),
                    static_cast<uint8_t>((bl[0] * w0 + bl[1] * w1) / d), 255};
    };
    if (index == 0) return at(1, 0, 1);
    if (index == 1) return at(0, 1, 1);
    if (c0 > c1) return index == 2 ? at(2, 1, 3) : at(1, 2, 3);
    return index == 2 ? at(1, 1, 2) : Rgba{0, 0, 0, 0};
}

// Writes the pattern of `seed` into a level through the texture's lock; false when the lock
// fails. Texel (x, y) counts rows from the top of the finished texture.
inline bool Write(gcTexture* t, int level, uint32_t seed) {
    mddiLockInfo* lock = t->Lock(level, nullptr);
    if (!lock) return false;
    const int w = lock->width, h = lock->height;
    if (lock->format == PIXEL_DXT1) {
        const int bw = (w + 3) / 4, bh = (h + 3) / 4;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx)
                Block(seed, bx, by, lock->bits + (static_cast<size_t>(by) * bw + bx) * 8);
    } else {
        const bool bottomFirst = lock->pitch < 0;
        for (int r = 0; r < h; ++r) {
            unsigned char* row = lock->bits + static_cast<ptrdiff_t>(r) * lock->pitch;
            const int y = bottomFirst ? h - 1 - r : r;
            for (int x = 0; x < w; ++x) {
                const uint32_t v = Hash(seed, x, y);
                switch (lock->depth) {
                    case 32:
                        std::memcpy(row + x * 4, &v, 4);  // a host-order 0xAARRGGBB word
                        break;
                    case 8:
                        row[x] = static_cast<uint8_t>(v);
                        break;
                    default:  // 4: the left texel in the low nibble
                        row[x / 2] = static_cast<uint8_t>(x & 1 ? (row[x / 2] & 0x0F) | (v & 15) << 4
                                                                : (row[x / 2] & 0xF0) | (v & 15));
                        break;
                }
            }
        }
    }
    t->Unlock(level);
    return true;
}

// The colour texel (x, y) of the level must have.
inline Rgba Expected(gcTexture* t, int level, uint32_t seed, uint32_t paletteSeed, int x, int y) {
    const uint32_t v = Hash(seed, x, y);
    switch (t->GXTextureFormat()) {
        case HOST_GX_TF_RGBA8:
            return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                    static_cast<uint8_t>(v >> 24)};
        case HOST_GX_TF_I8:
            return {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                    static_cast<uint8_t>(v)};
        case HOST_GX_TF_I4: {
            const uint8_t i = Expand(v & 15, 4);
            return {i, i, i, i};
        }
        case HOST_GX_TF_IA4: {
            const uint8_t i = Expand(v & 15, 4);
            return {i, i, i, Expand(v >> 4 & 15, 4)};
        }
        case HOST_GX_TF_C8:
            return FromRgb5a3(gcTexture::PaletteEntry(PaletteColour(paletteSeed, static_cast<int>(v & 255))));
        case HOST_GX_TF_C4:
            return FromRgb5a3(gcTexture::PaletteEntry(PaletteColour(paletteSeed, static_cast<int>(v & 15))));
        case HOST_GX_TF_CMPR: {
            uint8_t b[8];
            Block(seed, x / 4, y / 4, b);
            return BlockTexel(b, x % 4, y % 4);
        }
        default:
            (void)level;
            return {0, 0, 0, 0};
    }
}

}  // namespace texture_pattern
