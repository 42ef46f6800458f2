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
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

// Four lanes worked on together: floats (red, green, blue, alpha or s, t, q and an unused lane)
// and integers. Each lane is computed as the same operation on one value would be, so the
// results are those of scalar code.
typedef float TevFloats __attribute__((vector_size(16)));
typedef int32_t TevInts __attribute__((vector_size(16)));

// Four fragments at a time: a vector for each of red, green, blue and alpha, a lane a fragment.
struct TevQuad {
    TevInts c[4];
};

// The values a stage's inputs select from, as quads: the four registers, each register's alpha
// in every channel, the texture and its alpha, the rasterised colour and its alpha, then one,
// half and zero. A colour input takes channels 0 to 2 of one value, an alpha input channel 3 of
// another.
constexpr uint8_t kTevRegister = 0;
constexpr uint8_t kTevRegisterAlpha = 4;
constexpr uint8_t kTevTexture = 8;
constexpr uint8_t kTevTextureAlpha = 9;
constexpr uint8_t kTevRasterised = 10;
constexpr uint8_t kTevRasterisedAlpha = 11;
constexpr uint8_t kTevOne = 12;
constexpr uint8_t kTevHalf = 13;
constexpr uint8_t kTevZero = 14;
constexpr int kTevValues = 15;

// What the stages need for one primitive: the stages in use with their samplers and their
// combiners by side, and the varyings they read. Off when the processor has no stage set
// (the rasterised colour of channel 0 then passes as it is).
struct Tev {
    Tev() = default;
    Tev(const Tev&) = delete;  // the stages point into its values
    Tev& operator=(const Tev&) = delete;
    bool on = false;
    int stages = 0;
    // The varyings the stages read, four at a time: the colour channels they use first
    // (`channels` of them), then the distinct texture coordinates they sample with (s, t, q and
    // a lane left at 0). `groupVarying` is the varying of each group's first lane.
    static constexpr int kMaxGroups = 2 + kMaxStages;
    int groups = 0, channels = 0;
    int groupVarying[kMaxGroups] = {};
    struct Stage {
        HostGxTevStage state;
        int coord;       // group of the coordinate, or -1: no texture
        int rasterised;  // group of the rasterised colour, or -1: none
        Sampler sampler;
        bool rgba8;                       // the sampler is bilinear on one RGBA8 level, sampled inline
        bool repeat;                      // and that level repeats, its sides powers of two
        Rgba8Repeat repeating;
        uint8_t colourIn[4], alphaIn[4];  // the values inputs a, b, c, d take
        const TevQuad* colourFrom[4];     // and where they are in `values`
        const TevQuad* alphaFrom[4];
        uint8_t colourOut, alphaOut;      // the registers the sides write
        // Per side (colour, alpha), in every lane: the comparison instead of the blend,
        // subtraction, the bias, the scale (1, 2 or 4; halving where `halve`), and the clamp's
        // range.
        struct Side {
            TevInts compare, negate, bias, scale, halve, low, high;
        } side[2];
        // What the ranges of the inputs allow to leave out: clamping a, b and c (none can leave
        // 0..255), the a term (a is 0), everything but d + the blend (no lane compares,
        // subtracts, biases or scales), and the clamp of the result (it cannot leave it).
        bool clampInputs, aZero, plain, clampResult;
        // An input takes the texture's or the colour's alpha in every lane.
        bool textureAlpha, rasterisedAlpha;
    } stage[kMaxStages];
    bool clampOutput = true;  // the last stage's result can leave 0..255
    // Registers and constants; texture and rasterised set for each quad of fragments, and the
    // registers from `registers` where an earlier stage writes them.
    TevQuad values[kTevValues];
    TevQuad registers[2 * HOST_GX_MAX_TEVREG];
};

// Prepares the stages for a primitive whose three vertices (`var`: their varyings) cover
// `pixelArea` pixels on the screen: each texture's level of detail comes from the ratio of the
// texels the triangle covers to its pixels. A pixel area of 0 (lines and points) samples at
// level of detail 0.
void PrepareTev(const HostGxState& m, const float* const var[3], double pixelArea, Tev* out);

// The colour of a fragment from its interpolated varyings (red, green, blue, alpha in 0..1).
void ShadeTev(Tev& tev, const float* var, float out[4]);

// v held to low..high, lane by lane.
[[gnu::always_inline]] inline TevInts TevClamp(TevInts v, TevInts low, TevInts high) {
    const TevInts up = v < low ? low : v;
    return up > high ? high : up;
}

// A colour in 0..1 (NaN gives 0) to the nearest of 0..255, lane by lane.
[[gnu::always_inline]] inline TevInts TevBytes(TevFloats c) {
    const TevFloats scale = {255.0f, 255.0f, 255.0f, 255.0f}, half = {0.5f, 0.5f, 0.5f, 0.5f};
#if defined(__SSE2__)
    // c > 0 ? c : 0, then c < 1 ? c : 1, as the instructions order their operands.
    const TevFloats held = reinterpret_cast<TevFloats>(
        _mm_min_ps(_mm_max_ps(reinterpret_cast<__m128>(c), _mm_setzero_ps()), _mm_set1_ps(1.0f)));
#else
    const TevFloats zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
    TevFloats held = c > zero ? c : zero;
    held = held < one ? held : one;
#endif
    return __builtin_convertvector(held * scale + half, TevInts);
}

typedef uint16_t TevShorts __attribute__((vector_size(16)));

// x * y lane by lane for x and y in 0..256 whose product is below 2^16: as 16-bit products of
// the lanes' halves (the upper halves are 0), a single instruction where 32-bit products are not.
[[gnu::always_inline]] inline TevInts TevProduct(TevInts x, TevInts y) {
    const TevShorts p = reinterpret_cast<TevShorts>(x) * reinterpret_cast<TevShorts>(y);
    return reinterpret_cast<TevInts>(p) & TevInts{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
}

// `op` of each channel, as a quad.
template <typename Op>
[[gnu::always_inline]] inline TevQuad TevEach(Op op) {
    return TevQuad{{op(0), op(1), op(2), op(3)}};
}

// One stage over four fragments: channels 0 to 2 from its colour side, channel 3 from its alpha
// side, each d + ((256 - c) a + c b) / 256 (or minus it, or d + (a > b ? c : 0)), biased,
// scaled, clamped.
[[gnu::always_inline]] inline TevQuad TevStage(const Tev::Stage& st) {
    const auto input = [&st](int j) {
        const TevQuad &colour = *st.colourFrom[j], &alpha = *st.alphaFrom[j];
        return TevQuad{{colour.c[0], colour.c[1], colour.c[2], alpha.c[3]}};
    };
    TevQuad a = input(0), b = input(1), c = input(2);
    const TevQuad d = input(3);
    const auto side = [&st](int ch) -> const Tev::Stage::Side& { return st.side[ch < 3 ? 0 : 1]; };
    if (st.clampInputs) {
        const TevInts zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
        a = TevEach([&](int ch) { return TevClamp(a.c[ch], zero, top); });
        b = TevEach([&](int ch) { return TevClamp(b.c[ch], zero, top); });
        c = TevEach([&](int ch) { return TevClamp(c.c[ch], zero, top); });
    }
    const TevQuad lerp = TevEach([&](int ch) {
        const TevInts cc = c.c[ch] + (c.c[ch] >> 7);
        return st.aZero ? TevProduct(b.c[ch], cc) >> 8
                        : (TevProduct(a.c[ch], 256 - cc) + TevProduct(b.c[ch], cc)) >> 8;
    });
    if (st.plain) {
        if (!st.clampResult) return TevEach([&](int ch) { return d.c[ch] + lerp.c[ch]; });
        return TevEach([&](int ch) { return TevClamp(d.c[ch] + lerp.c[ch], side(ch).low, side(ch).high); });
    }
    return TevEach([&](int ch) {
        const Tev::Stage::Side& k = side(ch);
        const TevInts blend = (lerp.c[ch] ^ k.negate) - k.negate;
        const TevInts greater = (a.c[ch] > b.c[ch]) & c.c[ch];
        const TevInts r = d.c[ch] + ((greater & k.compare) | (blend & ~k.compare)) + k.bias;
        const TevInts halved = (r - (r < 0)) >> 1;  // toward zero
        const TevInts scaled = (halved & k.halve) | ((r * k.scale) & ~k.halve);
        return st.clampResult ? TevClamp(scaled, k.low, k.high) : scaled;
    });
}

// Four fragments' colours (red, green, blue, alpha lanes) as a quad of their channels.
[[gnu::always_inline]] inline TevQuad TevTranspose(TevInts p0, TevInts p1, TevInts p2, TevInts p3) {
#if defined(__SSE2__)
    __m128 r0 = reinterpret_cast<__m128>(p0), r1 = reinterpret_cast<__m128>(p1);
    __m128 r2 = reinterpret_cast<__m128>(p2), r3 = reinterpret_cast<__m128>(p3);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return TevQuad{{reinterpret_cast<TevInts>(r0), reinterpret_cast<TevInts>(r1), reinterpret_cast<TevInts>(r2),
                    reinterpret_cast<TevInts>(r3)}};
#else
    const TevInts p[4] = {p0, p1, p2, p3};
    TevQuad q;
    for (int ch = 0; ch < 4; ++ch) q.c[ch] = TevInts{p[0][ch], p[1][ch], p[2][ch], p[3][ch]};
    return q;
#endif
}

// The stages over four fragments: `rasterised` the fragments' colour channels as
// Tev::groupVarying lists them, in bytes, `tex` the texture each stage reads (0 where it has
// none), `tev.values` the values (texture and rasterised overwritten here). `kStages` is the
// count of stages when known when compiled, else 0. The result is red, green, blue and alpha in
// 0..255, each fragment's packed in a word (red in the low byte).
typedef uint32_t TevWords __attribute__((vector_size(16)));
template <int kStages>
[[gnu::always_inline]] inline TevWords RunTev(Tev& tev, const TevQuad* rasterised, const TevQuad* tex) {
    const int stages = kStages > 0 ? kStages : tev.stages;
    TevQuad* const v = tev.values;
    if (stages > 1)
        for (int r = 0; r < 8; ++r) v[r] = tev.registers[r];
    TevQuad r;
    for (int i = 0; i < stages; ++i) {
        const Tev::Stage& st = tev.stage[i];
        if (st.rasterised >= 0) {
            v[kTevRasterised] = rasterised[st.rasterised];
            if (st.rasterisedAlpha) {
                const TevInts a = rasterised[st.rasterised].c[3];
                v[kTevRasterisedAlpha] = TevQuad{{a, a, a, a}};
            }
        } else {
            v[kTevRasterised] = v[kTevZero];
            if (st.rasterisedAlpha) v[kTevRasterisedAlpha] = v[kTevZero];
        }
        v[kTevTexture] = tex[i];
        if (st.textureAlpha) v[kTevTextureAlpha] = TevQuad{{tex[i].c[3], tex[i].c[3], tex[i].c[3], tex[i].c[3]}};
        r = TevStage(st);
        if (i + 1 == stages) break;  // the last stage's sides are the fragment's colour
        for (int ch = 0; ch < 3; ++ch) v[kTevRegister + st.colourOut].c[ch] = r.c[ch];
        v[kTevRegister + st.alphaOut].c[3] = r.c[3];
        v[kTevRegisterAlpha + st.alphaOut] = TevQuad{{r.c[3], r.c[3], r.c[3], r.c[3]}};
    }
    const auto byte = [&](int ch) {
        const TevInts c = tev.clampOutput ? TevClamp(r.c[ch], TevInts{0, 0, 0, 0}, TevInts{255, 255, 255, 255})
                                          : r.c[ch];
        return reinterpret_cast<TevWords>(c) << (8 * ch);
    };
    return byte(0) | byte(1) | byte(2) | byte(3);
}

// A texture coordinate group (s, t, q) divided by q (1 where q is 0): s and t in lanes 0 and 1.
[[gnu::always_inline]] inline TevFloats TevProject(TevFloats f) {
    const float q = f[2] != 0.0f ? f[2] : 1.0f;
    return f / TevFloats{q, q, q, q};
}

[[gnu::always_inline]] inline TevInts TevTexel(Texel t) {
    return TevInts{t.r, t.g, t.b, t.a};
}

// The texture a stage reads at coordinate group `f` (s, t, q).
[[gnu::always_inline]] inline TevInts TevTexture(const Tev::Stage& st, TevFloats f) {
    if (!st.sampler.valid) return TevInts{0, 0, 0, 0};
    const TevFloats c = TevProject(f);
    const TexLevel& l = st.sampler.level[0];
    if (st.rgba8) return Rgba8MixLanes(l.base, Rgba8Locate(l, st.sampler.wrapS, st.sampler.wrapT, c[0], c[1]));
    return TevTexel(Sample(st.sampler, c[0], c[1]));
}

}  // namespace hostgx
