// Texture-coordinate generation and the TEV stages of the host rasteriser.
#include "gx_tev.h"

#include <cmath>

namespace hostgx {

// Generates texture coordinates per vertex and colours fragments through up to four integer
// combiner stages. TexGens fills s, t and q, which travel with the colours as interpolated
// varyings. PrepareTev then turns the state and a primitive's three vertices into a Tev: samplers,
// combiner masks, the varyings to read, and flags for steps that value ranges prove needless.
// ShadeTev runs one fragment through that Tev, so PrepareTev must come first and again when the
// state changes. Shading writes into the Tev's values, which makes it working memory as well as
// settings.
void TexGens(const HostGxState& m, const TexGenInput& v, float* out) {
    const uint32_t gens = m.numTexGens < HOST_GX_MAX_TEXCOORD ? m.numTexGens : HOST_GX_MAX_TEXCOORD;
    for (uint32_t n = 0; n < gens; ++n) {
        const HostGxTexGen& g = m.texGen[n];
        float* o = out + 3 * n;
        // Set before anything can skip the texgen, so a skipped one still leaves a defined
        // coordinate with q = 1.
        o[0] = 0.0f, o[1] = 0.0f, o[2] = 1.0f;
        if (g.type >= HOST_GX_TG_BUMP0 && g.type <= HOST_GX_TG_BUMP7) {
            // Only an earlier coordinate can be moved; the light's position is in eye space.
            const uint32_t from = g.source - HOST_GX_TG_TEXCOORD0;
            // The subtraction above is unsigned and wraps for a smaller source, hence the first
            // test. For n = 2 the second accepts 0 and 1, the coordinates already written for this
            // vertex.
            if (g.source < HOST_GX_TG_TEXCOORD0 || from >= n) continue;
            const HostGxLightObj& l = m.light[g.type - HOST_GX_TG_BUMP0];
            float to[3] = {l.position[0] - v.eye[0], l.position[1] - v.eye[1], l.position[2] - v.eye[2]};
            const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            // A light exactly at the vertex leaves the direction zero, so the source coordinate
            // passes unmoved instead of dividing by 0.
            if (length > 0.0f)
                for (float& x : to) x = x / length;
            const float* src = out + 3 * from;
            const float q = src[2] != 0.0f ? src[2] : 1.0f;
            // The source is divided by its q here, so this coordinate keeps q = 1.
            o[0] = src[0] / q + (to[0] * v.tangent[0] + to[1] * v.tangent[1] + to[2] * v.tangent[2]);
            o[1] = src[1] / q + (to[0] * v.binormal[0] + to[1] * v.binormal[1] + to[2] * v.binormal[2]);
            continue;
        }
        if (g.type != HOST_GX_TG_MTX2x4 && g.type != HOST_GX_TG_MTX3x4) continue;
        // The source as (x, y, z): a vertex set is (s, t, 1).
        float in[3] = {0.0f, 0.0f, 1.0f};
        if (g.source == HOST_GX_TG_POS) {
            in[0] = v.position[0], in[1] = v.position[1], in[2] = v.position[2];
        } else if (g.source == HOST_GX_TG_NRM) {
            in[0] = v.normal[0], in[1] = v.normal[1], in[2] = v.normal[2];
        } else {
            // 8 stands for no vertex set; a source that matches neither range then leaves (0, 0,
            // 1).
            uint32_t set = 8;
            if (g.source >= HOST_GX_TG_TEX0 && g.source < HOST_GX_TG_TEX0 + 8)
                set = g.source - HOST_GX_TG_TEX0;
            if (g.source >= HOST_GX_TG_TEXCOORD0 && g.source < HOST_GX_TG_TEXCOORD0 + 8)
                set = g.source - HOST_GX_TG_TEXCOORD0;
            if (set >= 8) continue;
            // in[2] stays 1, so for a vertex set the matrix's third column adds to its translation
            // column.
            in[0] = v.sets[set][0], in[1] = v.sets[set][1];
        }
        if (g.matrix >= HOST_GX_MAX_TEXMTX) {  // the identity
            o[0] = in[0], o[1] = in[1];
            if (g.type == HOST_GX_TG_MTX3x4) o[2] = in[2];
            continue;
        }
        const float(*t)[4] = m.texMtx[g.matrix];
        // With two rows the third output is not written and q stays 1.
        const int rows = g.type == HOST_GX_TG_MTX3x4 ? 3 : 2;
        for (int r = 0; r < rows; ++r) o[r] = t[r][0] * in[0] + t[r][1] * in[1] + t[r][2] * in[2] + t[r][3];
    }
}

namespace {

// The level of detail of a texture over a triangle: log2 of texels per pixel along one side.
float LevelOfDetail(const HostGxTexObj& t, const float* const var[3], int coord, double pixelArea) {
    // Written as a negated comparison so that a NaN area is caught too. `coord` is an offset into
    // the varyings, not a texgen number.
    if (!(pixelArea > 0.0) || coord < 0) return 0.0f;
    double s[3], u[3];
    for (int i = 0; i < 3; ++i) {
        const float* c = var[i] + coord;
        const double q = c[2] != 0.0f ? c[2] : 1.0f;
        s[i] = c[0] / q * t.width;
        u[i] = c[1] / q * t.height;
    }
    // Half the cross product of two edges is the triangle's area in texels. A 64 x 64 texture with
    // corners (0, 0), (1, 0), (0, 1) covers 2048 texels; over 512 pixels the ratio is 4 and the
    // level 0.5 * log2(4) = 1.
    const double texels = std::fabs((s[1] - s[0]) * (u[2] - u[0]) - (s[2] - s[0]) * (u[1] - u[0])) * 0.5;
    if (!(texels > 0.0) || !std::isfinite(texels)) return 0.0f;
    // The ratio is one of areas, so halving its logarithm gives texels per pixel along a side. It
    // is negative when the texture is magnified.
    return static_cast<float>(0.5 * std::log2(texels / pixelArea));
}

// The value colour input `code` takes.
uint8_t ColourSource(uint32_t code) {
    // In this range even codes name a register's colour and odd codes its alpha: code 2 gives
    // register 1, code 3 gives value 5, register 1's alpha in every channel.
    if (code <= HOST_GX_CC_A2)
        return static_cast<uint8_t>((code & 1u ? kTevRegisterAlpha : kTevRegister) + (code >> 1));
    switch (code) {
        case HOST_GX_CC_TEXC:
            return kTevTexture;
        case HOST_GX_CC_TEXA:
            return kTevTextureAlpha;
        case HOST_GX_CC_RASC:
            return kTevRasterised;
        case HOST_GX_CC_RASA:
            return kTevRasterisedAlpha;
        case HOST_GX_CC_ONE:
            return kTevOne;
        case HOST_GX_CC_HALF:
            return kTevHalf;
        default:  // konstant (never read by the device) and zero
            return kTevZero;
    }
}

// The value alpha input `code` takes (its lane 3).
uint8_t AlphaSource(uint32_t code) {
    // Alpha inputs read channel 3 of a value, so the plain register, texture and rasterised quads
    // serve without their alpha copies.
    if (code <= HOST_GX_CA_A2) return static_cast<uint8_t>(kTevRegister + code);
    switch (code) {
        case HOST_GX_CA_TEXA:
            return kTevTexture;
        case HOST_GX_CA_RASA:
            return kTevRasterised;
        default:
            return kTevZero;
    }
}

// A side of a stage's combiner settings from its combiner.
Tev::Stage::Side MakeSide(const HostGxTevCombiner& k) {
    const auto all = [](int v) { return TevInts{v, v, v, v}; };
    const bool compare = k.op == HOST_GX_TEV_COMP_A8_GT;
    Tev::Stage::Side side;
    // -1 has all bits set, so TevStage can use it as a mask to choose between the comparison and
    // the blend without branching.
    side.compare = all(compare ? -1 : 0);
    // TevStage computes (x ^ mask) - mask: with -1, 5 becomes -6 + 1 = -5; with 0 it stays 5.
    side.negate = all(!compare && k.op == HOST_GX_TEV_SUB ? -1 : 0);
    side.bias = all(k.bias == 1 ? 128 : (k.bias == 2 ? -128 : 0));
    side.halve = all(k.scale == 3 ? -1 : 0);  // divide by 2
    side.scale = all(k.scale == HOST_GX_CS_SCALE_2 ? 2 : (k.scale == 2 ? 4 : 1));
    side.low = all(k.clamp ? 0 : -1024);
    side.high = all(k.clamp ? 255 : 1023);
    return side;
}

// The values a stage lane can take, as a range.
struct Range {
    // Both ends are inclusive.
    int low, high;
};
bool Within(const Range& r, int low, int high) {
    return r.low >= low && r.high <= high;
}
// Holding both ends is enough because clamping keeps order; a range wholly outside collapses to
// one bound, so 300..400 held to 0..255 becomes 255..255.
Range Held(const Range& r, int low, int high) {
    auto hold = [low, high](int v) { return v < low ? low : (v > high ? high : v); };
    return {hold(r.low), hold(r.high)};
}

// What one lane of a stage (combiner `k`, input ranges `in`) can give, and which of its steps
// can be left out (each flag cleared where the lane needs the step).
Range LaneRange(const HostGxTevCombiner& k, const Range in[4], Tev::Stage& st) {
    // The flags in `st` are shared by the four lanes. PrepareTev sets them to the cheapest case
    // and a lane can only move them to the fuller one, so one lane that needs a step keeps it for
    // all.
    Range a = in[0], b = in[1], c = in[2];
    if (!Within(a, 0, 255) || !Within(b, 0, 255) || !Within(c, 0, 255)) st.clampInputs = true;
    a = Held(a, 0, 255), b = Held(b, 0, 255), c = Held(c, 0, 255);
    if (a.low != 0 || a.high != 0) st.aZero = false;
    // The blend lies between a and b.
    const Range lerp{a.low < b.low ? a.low : b.low, a.high > b.high ? a.high : b.high};
    // d is not held to bytes, as TevStage clamps only a, b and c; a register written without
    // clamping can bring in -1024..1023.
    const Range d = in[3];
    Range r;
    if (k.op == HOST_GX_TEV_COMP_A8_GT)
        r = {d.low, d.high + c.high};
    else if (k.op == HOST_GX_TEV_SUB)
        r = {d.low - lerp.high, d.high - lerp.low};
    else
        r = {d.low + lerp.low, d.high + lerp.high};
    // Bias, scale and clamp follow TevStage's order, and must change together with it. Subtracting
    // 0..255 from d in 0..255 gives -255..255; bias 128 makes that -127..383, scale 2 makes it
    // -254..766, so a clamp to 0..255 is needed.
    const int bias = k.bias == 1 ? 128 : (k.bias == 2 ? -128 : 0);
    r = {r.low + bias, r.high + bias};
    if (k.scale == 3)
        r = {r.low / 2, r.high / 2};
    else if (k.scale == HOST_GX_CS_SCALE_2)
        r = {r.low * 2, r.high * 2};
    else if (k.scale == 2)
        r = {r.low * 4, r.high * 4};
    // The plain path in TevStage reads none of the compare, negate, bias or scale settings, so
    // every one of them must be neutral here.
    const bool plain = k.op != HOST_GX_TEV_COMP_A8_GT && k.op != HOST_GX_TEV_SUB && bias == 0 &&
                       k.scale != 3 && k.scale != HOST_GX_CS_SCALE_2 && k.scale != 2;
    if (!plain) st.plain = false;
    const int low = k.clamp ? 0 : -1024, high = k.clamp ? 255 : 1023;
    if (!Within(r, low, high)) st.clampResult = true;
    return Held(r, low, high);
}

// The group holding the four varyings from `varying` (added when new).
int Group(Tev* t, int varying) {
    // No bound is checked: two colour channels and one coordinate per stage fit kMaxGroups
    // exactly. Stages that share a coordinate share its group.
    for (int g = 0; g < t->groups; ++g)
        if (t->groupVarying[g] == varying) return g;
    t->groupVarying[t->groups] = varying;
    return t->groups++;
}

}  // namespace

void PrepareTev(const HostGxState& m, const float* const var[3], double pixelArea, Tev* out) {
    out->on = m.numTevStages > 0;
    if (!out->on) return;
    out->stages = static_cast<int>(m.numTevStages < kMaxStages ? m.numTevStages : kMaxStages);
    const uint32_t gens = m.numTexGens;
    out->groups = 0;
    // The channels first, so that groups 0 and 1 are the only colours.
    for (int i = 0; i < out->stages; ++i) {
        const uint32_t channel = m.tev[i].channel;
        Tev::Stage& st = out->stage[i];
        // Groups are numbered by first use, so when the stages use just the second channel, it is
        // group 0.
        st.rasterised = channel == HOST_GX_COLOR0A0   ? Group(out, kColor0)
                        : channel == HOST_GX_COLOR1A1 ? Group(out, kColor1)
                                                      : -1;
    }
    // Taken before any coordinate is added; ShadeTev converts this many leading groups to colours.
    out->channels = out->groups;
    // What each value can hold while the stages run: every value starts as bytes (one, half and
    // zero as themselves).
    Range range[kTevValues][4];
    for (auto& value : range)
        for (Range& r : value) r = {0, 255};
    for (Range& r : range[kTevOne]) r = {255, 255};
    for (Range& r : range[kTevHalf]) r = {128, 128};
    for (Range& r : range[kTevZero]) r = {0, 0};
    for (int i = 0; i < out->stages; ++i) {
        Tev::Stage& st = out->stage[i];
        st.state = m.tev[i];
        // `gens` is the unclamped count, so the coordinate is tested against the array limit as
        // well.
        const int coord = st.state.texCoord < gens && st.state.texCoord < HOST_GX_MAX_TEXCOORD
                              ? kTex + 3 * static_cast<int>(st.state.texCoord)
                              : -1;
        // Drops what an earlier primitive left, so a stage without a usable map does not sample
        // through an old one.
        st.sampler = Sampler{};
        const uint32_t map = st.state.texMap;
        if (coord >= 0 && map < HOST_GX_MAX_TEXMAP && (m.texMapsLoaded & (1u << map)))
            st.sampler = MakeSampler(m, map, LevelOfDetail(m.texMap[map], var, coord, pixelArea));
        st.coord = st.sampler.valid ? Group(out, coord) : -1;
        // The inline path reads level 0 alone, so a blend of two levels must go through Sample.
        st.rgba8 = st.sampler.valid && st.sampler.format == HOST_GX_TF_RGBA8 && st.sampler.bilinear &&
                   st.sampler.blend == 0;
        // `repeating` is filled by the last call in this chain, so it has meaning only while
        // `repeat` is true.
        st.repeat = st.rgba8 && st.sampler.wrapS == HOST_GX_REPEAT && st.sampler.wrapT == HOST_GX_REPEAT &&
                    MakeRgba8Repeat(st.sampler.level[0], &st.repeating);
        st.textureAlpha = false, st.rasterisedAlpha = false;
        for (int j = 0; j < 4; ++j) {
            st.colourIn[j] = ColourSource(st.state.color.in[j]);
            st.alphaIn[j] = AlphaSource(st.state.alpha.in[j]);
            // The addresses stay fixed while RunTev changes what they hold, so a later stage sees
            // what an earlier one wrote.
            st.colourFrom[j] = &out->values[st.colourIn[j]];
            st.alphaFrom[j] = &out->values[st.alphaIn[j]];
            st.textureAlpha = st.textureAlpha || st.colourIn[j] == kTevTextureAlpha;
            st.rasterisedAlpha = st.rasterisedAlpha || st.colourIn[j] == kTevRasterisedAlpha;
        }
        // A register number out of range falls back to HOST_GX_TEVPREV, which keeps later writes
        // inside the value table.
        const auto reg = [](uint32_t out) {
            return static_cast<uint8_t>(out < HOST_GX_MAX_TEVREG ? out : HOST_GX_TEVPREV);
        };
        st.colourOut = reg(st.state.color.out);
        st.alphaOut = reg(st.state.alpha.out);
        st.side[0] = MakeSide(st.state.color);
        st.side[1] = MakeSide(st.state.alpha);
        // The stage's steps the ranges of its inputs allow to leave out, and what it writes.
        st.clampInputs = false, st.aZero = true, st.plain = true, st.clampResult = false;
        Range result[4];
        for (int lane = 0; lane < 4; ++lane) {
            Range in[4];
            for (int j = 0; j < 4; ++j) in[j] = range[lane < 3 ? st.colourIn[j] : st.alphaIn[j]][lane];
            result[lane] = LaneRange(lane < 3 ? st.state.color : st.state.alpha, in, st);
        }
        // Ranges are updated after all four lanes are evaluated, since a stage may read the
        // register it writes and must see the old range.
        for (int lane = 0; lane < 3; ++lane) range[kTevRegister + st.colourOut][lane] = result[lane];
        range[kTevRegister + st.alphaOut][3] = result[3];
        // The alpha copy must follow the register's alpha, as RunTev rewrites both together.
        for (int lane = 0; lane < 4; ++lane) range[kTevRegisterAlpha + st.alphaOut][lane] = result[3];
        // Reset for each stage, so what remains after the loop describes the last one, whose
        // result is the fragment's colour.
        out->clampOutput = false;
        for (const Range& r : result)
            if (!Within(r, 0, 255)) out->clampOutput = true;
    }
    const auto all = [](int v) { return TevInts{v, v, v, v}; };
    const auto same = [&all](int v) { return TevQuad{{all(v), all(v), all(v), all(v)}}; };
    for (uint32_t r = 0; r < HOST_GX_MAX_TEVREG; ++r) {
        const HostGxColor c = m.tevColor[r];
        out->registers[kTevRegister + r] = TevQuad{{all(c.r), all(c.g), all(c.b), all(c.a)}};
        out->registers[kTevRegisterAlpha + r] = same(c.a);
    }
    // RunTev reloads these from `registers` only when there is more than one stage; with a single
    // stage this copy is what it reads.
    for (int k = 0; k < 2 * static_cast<int>(HOST_GX_MAX_TEVREG); ++k) out->values[k] = out->registers[k];
    for (int k = kTevTexture; k <= kTevRasterisedAlpha; ++k) out->values[k] = same(0);
    out->values[kTevOne] = same(255);
    out->values[kTevHalf] = same(128);
    out->values[kTevZero] = same(0);
}

void ShadeTev(Tev& tev, const float* var, float out[4]) {
    if (!tev.on) {
        // Without stages the colour passes as floats, neither clamped nor rounded to bytes.
        for (int k = 0; k < 4; ++k) out[k] = var[kColor0 + k];
        return;
    }
    // The fragment in the first lane of each quad, the others 0.
    const TevInts zero = {0, 0, 0, 0};
    TevQuad rasterised[2];
    for (int c = 0; c < tev.channels; ++c) {
        const float* f = var + tev.groupVarying[c];
        // TevBytes rounds to nearest, 0.5 becoming 128; the transpose then puts red, green, blue
        // and alpha in lane 0 of their own vectors.
        rasterised[c] = TevTranspose(TevBytes(TevFloats{f[0], f[1], f[2], f[3]}), zero, zero, zero);
    }
    TevQuad tex[kMaxStages];
    for (int i = 0; i < tev.stages; ++i) {
        const Tev::Stage& st = tev.stage[i];
        // A stage without a texture has no group, and its texel is 0 in all channels.
        const float* f = st.coord >= 0 ? var + tev.groupVarying[st.coord] : nullptr;
        tex[i] = TevTranspose(f ? TevTexture(st, TevFloats{f[0], f[1], f[2], 0.0f}) : zero, zero, zero, zero);
    }
    // 0 makes RunTev take the stage count from `tev`; word 0 is the one real fragment.
    const uint32_t c = RunTev<0>(tev, rasterised, tex)[0];
    // Red is the low byte: 0xFF804000 unpacks to red 0, green 64, blue 128 and alpha 255 before
    // the division.
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>((c >> (8 * k)) & 0xFFu) / 255.0f;
}

}  // namespace hostgx
