// Texel memory as the host graphics processor reads it: the tiled layouts of the texel formats,
// where each mipmap level lies, single texels, and the sampler the rasteriser's texture stages
// use. Internal to the platform library.
//
// A level is stored as whole tiles in row order (a level smaller than one tile fills one tile),
// and level n + 1 follows level n; hostGxGetTexBufferSize adds up the same sizes, so a sampler
// that stays inside the levels a texture object names stays inside its buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- Inline pieces of the sampler, for the rasteriser's common case ----

// The texel index along one side for a wrap mode: clamp to the edge, repeat, or mirror every
// other repetition.
inline uint32_t Wrap(int64_t i, uint32_t size, uint32_t mode) {
    const int64_t n = size;
    // Sides that are powers of two (nearly all) wrap by a mask: the same result as the
    // remainder below, without the division.
    const bool mask = (size & (size - 1)) == 0;
    if (mask && mode == HOST_GX_REPEAT) return static_cast<uint32_t>(i & (n - 1));
    if (mask && mode == HOST_GX_MIRROR) {
        const int64_t r = i & (2 * n - 1);
        return static_cast<uint32_t>(r < n ? r : 2 * n - 1 - r);
    }
    switch (mode) {
        case HOST_GX_REPEAT: {
            const int64_t r = i % n;
            return static_cast<uint32_t>(r < 0 ? r + n : r);
        }
        case HOST_GX_MIRROR: {
            int64_t r = i % (2 * n);
            if (r < 0) r += 2 * n;
            return static_cast<uint32_t>(r < n ? r : 2 * n - 1 - r);
        }
        default:
            return static_cast<uint32_t>(i < 0 ? 0 : (i >= n ? n - 1 : i));
    }
}

// A coordinate in 1/256 texels, rounded down, kept far inside 64 bits (coordinates past a
// million repetitions sample as if there). The product is exact in double (24 bits of the
// coordinate times at most 24 of 256 times the size), and in float where the size is a power of
// two, so it is rounded down by truncation and a fix for negative values, without a library
// call.
inline int64_t Fixed(float coordinate, uint32_t size) {
    float v = coordinate;
    if (!(v > -1048576.0f)) v = -1048576.0f;  // NaN too
    if (v > 1048576.0f) v = 1048576.0f;
    if ((size & (size - 1)) == 0) {
        // Below 2^23 the truncation is exact as a float, above it the product is whole.
        const float f = v * static_cast<float>(size * 256u);
        const auto i = static_cast<int64_t>(f);
        return i - (f < static_cast<float>(i) ? 1 : 0);
    }
    const double f = static_cast<double>(v) * static_cast<double>(size * 256u);
    const auto i = static_cast<int64_t>(f);
    return i - (f < static_cast<double>(i) ? 1 : 0);
}

// An RGBA8 texel: tiles of 4 x 4, alpha and red in the first 32 bytes, green and blue after.
[[gnu::always_inline]] inline Texel Rgba8Texel(const TexLevel& level, uint32_t x, uint32_t y) {
    const uint8_t* t =
        level.base + ((y >> 2) * level.tilesWide + (x >> 2)) * 64 + ((y & 3) * 4 + (x & 3)) * 2;
    return Texel{t[1], t[32], t[33], t[0]};
}

// The weights of the four texels around a bilinear sample, from its fractions in 1/256 texels;
// they add up to 65,536.
struct Bilinear {
    int32_t w00, w10, w01, w11;
};
inline Bilinear BilinearWeights(int32_t fu, int32_t fv) {
    return {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv};
}
[[gnu::always_inline]] inline uint8_t BilinearMix(const Bilinear& w, uint8_t a, uint8_t b, uint8_t c,
                                                  uint8_t d) {
    return static_cast<uint8_t>((a * w.w00 + b * w.w10 + c * w.w01 + d * w.w11 + 32768) >> 16);
}

// A bilinear sample of one level whose texel (x, y) `read` gives: the four texels around the
// sample point, half a texel up and to the left.
template <typename Read>
[[gnu::always_inline]] inline Texel BilinearSample(const TexLevel& l, uint32_t wrapS, uint32_t wrapT, float s,
                                                   float t, Read read) {
    const int64_t u = Fixed(s, l.width) - 128, v = Fixed(t, l.height) - 128;
    const uint32_t x0 = Wrap(u >> 8, l.width, wrapS), x1 = Wrap((u >> 8) + 1, l.width, wrapS);
    const uint32_t y0 = Wrap(v >> 8, l.height, wrapT), y1 = Wrap((v >> 8) + 1, l.height, wrapT);
    const Texel c00 = read(x0, y0), c10 = read(x1, y0), c01 = read(x0, y1), c11 = read(x1, y1);
    const Bilinear w = BilinearWeights(static_cast<int32_t>(u & 255), static_cast<int32_t>(v & 255));
    return Texel{BilinearMix(w, c00.r, c10.r, c01.r, c11.r), BilinearMix(w, c00.g, c10.g, c01.g, c11.g),
                 BilinearMix(w, c00.b, c10.b, c01.b, c11.b), BilinearMix(w, c00.a, c10.a, c01.a, c11.a)};
}

// The two texel indices along one side of a bilinear sample, from i and i + 1: by a mask on a
// repeating side whose size is a power of two (nearly all), else as Wrap gives them.
[[gnu::always_inline]] inline void WrapPair(int64_t i, uint32_t size, uint32_t mode, uint32_t* first,
                                            uint32_t* second) {
    if (mode == HOST_GX_REPEAT && (size & (size - 1)) == 0) {
        const int64_t mask = static_cast<int64_t>(size) - 1;
        *first = static_cast<uint32_t>(i & mask), *second = static_cast<uint32_t>((i + 1) & mask);
        return;
    }
    *first = Wrap(i, size, mode), *second = Wrap(i + 1, size, mode);
}

// Where a bilinear sample of one RGBA8 level reads: the byte offsets in the level of its texels
// (x0, y0), (x1, y0), (x0, y1), (x1, y1), a texel's offset being that of its column plus that
// of its row, and its fractions in 1/256 texels.
struct Rgba8Taps {
    alignas(16) uint32_t offset[4];
    uint32_t fu, fv;
};
inline uint32_t Rgba8Column(uint32_t x) {
    return (x >> 2) * 64 + (x & 3) * 2;
}
[[gnu::always_inline]] inline Rgba8Taps Rgba8Locate(const TexLevel& l, uint32_t wrapS, uint32_t wrapT,
                                                    float s, float t) {
    const int64_t u = Fixed(s, l.width) - 128, v = Fixed(t, l.height) - 128;
    uint32_t x0, x1, y0, y1;
    WrapPair(u >> 8, l.width, wrapS, &x0, &x1);
    WrapPair(v >> 8, l.height, wrapT, &y0, &y1);
    const auto row = [&l](uint32_t y) { return (y >> 2) * l.tilesWide * 64 + (y & 3) * 8; };
    const uint32_t c0 = Rgba8Column(x0), c1 = Rgba8Column(x1), r0 = row(y0), r1 = row(y1);
    return {{r0 + c0, r0 + c1, r1 + c0, r1 + c1}, static_cast<uint32_t>(u & 255), static_cast<uint32_t>(v & 255)};
}

// Rgba8Locate for a level whose sides are powers of two, repeating on both: the coordinates
// scaled to 1/256 texels in float (exact, as Fixed), the texels found by masks and shifts.
struct Rgba8Repeat {
    float scaleS = 0.0f, scaleT = 0.0f;  // 256 x the sides
    uint32_t maskS = 0, maskT = 0;       // the sides less 1
    uint32_t rowShift = 0;               // log2 of the bytes of a row of tiles
};
// The constants for `l`; false when its sides are not powers of two.
inline bool MakeRgba8Repeat(const TexLevel& l, Rgba8Repeat* out) {
    const auto power = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (!power(l.width) || !power(l.height)) return false;
    out->scaleS = static_cast<float>(l.width * 256u), out->scaleT = static_cast<float>(l.height * 256u);
    out->maskS = l.width - 1, out->maskT = l.height - 1;
    out->rowShift = static_cast<uint32_t>(__builtin_ctz(l.tilesWide * 64u));
    return true;
}
[[gnu::always_inline]] inline Rgba8Taps Rgba8LocateRepeat(const Rgba8Repeat& r, float s, float t) {
    // As Fixed: held within a million repetitions (NaN to the lower end), rounded down.
    const auto fixed = [](float v, float scale) {
        v = v > -1048576.0f ? v : -1048576.0f;
        v = v < 1048576.0f ? v : 1048576.0f;
        const float f = v * scale;
        const auto i = static_cast<int64_t>(f);
        return i - (f < static_cast<float>(i) ? 1 : 0) - 128;
    };
    const int64_t u = fixed(s, r.scaleS), v = fixed(t, r.scaleT);
    const auto x0 = static_cast<uint32_t>(u >> 8) & r.maskS, x1 = static_cast<uint32_t>((u >> 8) + 1) & r.maskS;
    const auto y0 = static_cast<uint32_t>(v >> 8) & r.maskT, y1 = static_cast<uint32_t>((v >> 8) + 1) & r.maskT;
    const auto row = [&r](uint32_t y) { return ((y >> 2) << r.rowShift) | ((y & 3u) << 3); };
    const uint32_t c0 = Rgba8Column(x0), c1 = Rgba8Column(x1), r0 = row(y0), r1 = row(y1);
    return {{r0 + c0, r0 + c1, r1 + c0, r1 + c1}, static_cast<uint32_t>(u & 255), static_cast<uint32_t>(v & 255)};
}

typedef float TexFloats __attribute__((vector_size(16)));
typedef int32_t TexelLanes __attribute__((vector_size(16)));  // also red, green, blue, alpha

// Rgba8LocateRepeat of two samples at once, `st` holding s and t of the first, then of the
// second; false (nothing written) where a scaled coordinate reaches 2^31, which the 32-bit lanes
// cannot hold.
[[gnu::always_inline]] inline bool Rgba8LocateRepeat2(const Rgba8Repeat& r, TexFloats st, Rgba8Taps out[2]) {
#if defined(__SSE2__)
    // v > low ? v : low, then v < high ? v : high, as the instructions order their operands.
    const __m128 low = _mm_set1_ps(-1048576.0f), high = _mm_set1_ps(1048576.0f);
    const TexFloats v = reinterpret_cast<TexFloats>(_mm_min_ps(_mm_max_ps(reinterpret_cast<__m128>(st), low), high));
    const TexFloats f = v * TexFloats{r.scaleS, r.scaleT, r.scaleS, r.scaleT};
    const TexFloats limit = {2147483648.0f, 2147483648.0f, 2147483648.0f, 2147483648.0f};
    if (_mm_movemask_ps(_mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), f), limit)) != 0) return false;
    TexelLanes i = __builtin_convertvector(f, TexelLanes);
    i += f < __builtin_convertvector(i, TexFloats);  // rounded down
    i -= 128;
    // Texels (x0, y0) of both samples in one vector, (x1, y1) in the other.
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    const Lanes masks = {r.maskS, r.maskT, r.maskS, r.maskT};
    const Lanes first = reinterpret_cast<Lanes>(i >> 8) & masks, second = reinterpret_cast<Lanes>((i >> 8) + 1) & masks;
    const auto column = [](Lanes x) { return ((x >> 2) << 6) | ((x & 3u) << 1); };
    const auto row = [&r](Lanes y) { return ((y >> 2) << r.rowShift) | ((y & 3u) << 3); };
    // Columns (x0, x1) and rows (y0, y1) of each sample, paired into its four offsets.
    const __m128i c0 = reinterpret_cast<__m128i>(column(first)), c1 = reinterpret_cast<__m128i>(column(second));
    const __m128i r0 = reinterpret_cast<__m128i>(row(first)), r1 = reinterpret_cast<__m128i>(row(second));
    const __m128i columnsA = _mm_unpacklo_epi32(c0, c1), columnsB = _mm_unpackhi_epi32(c0, c1);
    const __m128i rowsA = _mm_unpacklo_epi32(r0, r1), rowsB = _mm_unpackhi_epi32(r0, r1);
    constexpr int kColumns = _MM_SHUFFLE(1, 0, 1, 0), kRows = _MM_SHUFFLE(3, 3, 2, 2);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0].offset), _mm_add_epi32(_mm_shuffle_epi32(columnsA, kColumns),
                                                                             _mm_shuffle_epi32(rowsA, kRows)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1].offset), _mm_add_epi32(_mm_shuffle_epi32(columnsB, kColumns),
                                                                             _mm_shuffle_epi32(rowsB, kRows)));
    const TexelLanes fractions = i & 255;
    out[0].fu = static_cast<uint32_t>(fractions[0]), out[0].fv = static_cast<uint32_t>(fractions[1]);
    out[1].fu = static_cast<uint32_t>(fractions[2]), out[1].fv = static_cast<uint32_t>(fractions[3]);
    return true;
#else
    (void)r, (void)st, (void)out;
    return false;
#endif
}

// The sample at `base` (the level's) from its taps. The four texels are weighed with their
// bytes in 16-bit fields of one word (alpha, red, green, blue): first across, where no field
// can reach 2^16, then down with the fields split in two words of 32-bit ones. The sums are
// those of the four weights of BilinearMix.
[[gnu::always_inline]] inline Texel Rgba8Mix(const uint8_t* base, const Rgba8Taps& taps) {
    const auto fields = [base](uint32_t offset) {
        const uint8_t* p = base + offset;
        return uint64_t{p[0]} | uint64_t{p[1]} << 16 | uint64_t{p[32]} << 32 | uint64_t{p[33]} << 48;
    };
    const uint64_t fu = taps.fu, fv = taps.fv;
    const uint64_t top = fields(taps.offset[0]) * (256 - fu) + fields(taps.offset[1]) * fu;
    const uint64_t bottom = fields(taps.offset[2]) * (256 - fu) + fields(taps.offset[3]) * fu;
    constexpr uint64_t kLow = 0x0000FFFF0000FFFFull, kHalf = 0x0000800000008000ull;
    const uint64_t ag = (top & kLow) * (256 - fv) + (bottom & kLow) * fv + kHalf;
    const uint64_t rb = ((top >> 16) & kLow) * (256 - fv) + ((bottom >> 16) & kLow) * fv + kHalf;
    return Texel{static_cast<uint8_t>(rb >> 16), static_cast<uint8_t>(ag >> 48),
                 static_cast<uint8_t>(rb >> 48), static_cast<uint8_t>(ag >> 16)};
}

// Rgba8Mix in lanes: the same sums, worked with each texel's bytes in 16-bit lanes, the two
// rows side by side (across: at most 255 x 256, so the 16-bit products are exact), then down
// in 32-bit lanes from the low and high halves of the 16-bit products.
[[gnu::always_inline]] inline TexelLanes Rgba8MixLanes(const uint8_t* base, const Rgba8Taps& taps) {
#if defined(__SSE2__)
    // Two texels' alpha, red, green and blue bytes, the first's in the low four.
    const auto texels = [base](uint32_t first, uint32_t second) {
        const auto half = [base](uint32_t offset) {
            uint16_t v;
            std::memcpy(&v, base + offset, 2);
            return static_cast<int>(v);
        };
        __m128i v = _mm_cvtsi32_si128(half(first));
        v = _mm_insert_epi16(v, half(first + 32), 1);
        v = _mm_insert_epi16(v, half(second), 2);
        return _mm_insert_epi16(v, half(second + 32), 3);
    };
    // The left and the right texels of both rows, 16 bits a byte.
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(texels(taps.offset[0], taps.offset[2]), zero);
    const __m128i right = _mm_unpacklo_epi8(texels(taps.offset[1], taps.offset[3]), zero);
    // left (256 - fu) + right fu as 256 left + (right - left) fu, the same modulo 2^16.
    const __m128i across = _mm_add_epi16(_mm_slli_epi16(left, 8), _mm_mullo_epi16(_mm_sub_epi16(right, left),
                                                                                  _mm_set1_epi16(static_cast<short>(taps.fu))));
    // 256 - fv in the lower four lanes, fv in the upper four.
    __m128i down = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>((256 - taps.fv) | taps.fv << 16)), 0);
    down = _mm_shufflehi_epi16(_mm_shufflelo_epi16(down, 0x00), 0x55);
    const __m128i low = _mm_mullo_epi16(across, down), high = _mm_mulhi_epu16(across, down);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)),
                                      _mm_set1_epi32(32768));
    // Alpha, red, green, blue to red, green, blue, alpha.
    return reinterpret_cast<TexelLanes>(_mm_shuffle_epi32(_mm_srli_epi32(sum, 16), _MM_SHUFFLE(0, 3, 2, 1)));
#else
    const Texel t = Rgba8Mix(base, taps);
    return TexelLanes{t.r, t.g, t.b, t.a};
#endif
}

// The rasteriser's common sample: bilinear on one RGBA8 level.
[[gnu::always_inline]] inline Texel Rgba8Bilinear(const TexLevel& l, uint32_t wrapS, uint32_t wrapT, float s,
                                                  float t) {
    return Rgba8Mix(l.base, Rgba8Locate(l, wrapS, wrapT, s, t));
}

}  // namespace hostgx
