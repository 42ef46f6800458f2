// Texture-coordinate generation and the TEV stages of the host rasteriser.
#include "gx_tev.h"

#include <cmath>

namespace hostgx {

void TexGens(const HostGxState& m, const TexGenInput& v, float* out) {
    const uint32_t gens = m.numTexGens < HOST_GX_MAX_TEXCOORD ? m.numTexGens : HOST_GX_MAX_TEXCOORD;
    for (uint32_t n = 0; n < gens; ++n) {
        const HostGxTexGen& g = m.texGen[n];
        float* o = out + 3 * n;
        o[0] = 0.0f, o[1] = 0.0f, o[2] = 1.0f;
        if (g.type >= HOST_GX_TG_BUMP0 && g.type <= HOST_GX_TG_BUMP7) {
            // Only an earlier coordinate can be moved; the light's position is in eye space.
            const uint32_t from = g.source - HOST_GX_TG_TEXCOORD0;
            if (g.source < HOST_GX_TG_TEXCOORD0 || from >= n) continue;
            const HostGxLightObj& l = m.light[g.type - HOST_GX_TG_BUMP0];
            float to[3] = {l.position[0] - v.eye[0], l.position[1] - v.eye[1], l.position[2] - v.eye[2]};
            const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            if (length > 0.0f)
                for (float& x : to) x = x / length;
            const float* src = out + 3 * from;
            const float q = src[2] != 0.0f ? src[2] : 1.0f;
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
            uint32_t set = 8;
            if (g.source >= HOST_GX_TG_TEX0 && g.source < HOST_GX_TG_TEX0 + 8)
                set = g.source - HOST_GX_TG_TEX0;
            if (g.source >= HOST_GX_TG_TEXCOORD0 && g.source < HOST_GX_TG_TEXCOORD0 + 8)
                set = g.source - HOST_GX_TG_TEXCOORD0;
            if (set >= 8) continue;
            in[0] = v.sets[set][0], in[1] = v.sets[set][1];
        }
        if (g.matrix >= HOST_GX_MAX_TEXMTX) {  // the identity
            o[0] = in[0], o[1] = in[1];
            if (g.type == HOST_GX_TG_MTX3x4) o[2] = in[2];
            continue;
        }
        const float(*t)[4] = m.texMtx[g.matrix];
        const int rows = g.type == HOST_GX_TG_MTX3x4 ? 3 : 2;
        for (int r = 0; r < rows; ++r) o[r] = t[r][0] * in[0] + t[r][1] * in[1] + t[r][2] * in[2] + t[r][3];
    }
}

namespace {

int ToByte(float v) {
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN gives 0
    return static_cast<int>(c * 255.0f + 0.5f);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The level of detail of a texture over a triangle: log2 of texels per pixel along one side.
float LevelOfDetail(const HostGxTexObj& t, const float* const var[3], int coord, double pixelArea) {
    if (!(pixelArea > 0.0) || coord < 0) return 0.0f;
    double s[3], u[3];
    for (int i = 0; i < 3; ++i) {
        const float* c = var[i] + coord;
        const double q = c[2] != 0.0f ? c[2] : 1.0f;
        s[i] = c[0] / q * t.width;
        u[i] = c[1] / q * t.height;
    }
    const double texels = std::fabs((s[1] - s[0]) * (u[2] - u[0]) - (s[2] - s[0]) * (u[1] - u[0])) * 0.5;
    if (!(texels > 0.0) || !std::isfinite(texels)) return 0.0f;
    return static_cast<float>(0.5 * std::log2(texels / pixelArea));
}

// One TEV side: d op ((256 - c) a + c b) / 256, with bias and scale, clamped; the comparison
// d + (a > b ? c : 0) for HOST_GX_TEV_COMP_A8_GT.
[[gnu::always_inline]] inline int Combine(const HostGxTevCombiner& k, const int in[4]) {
    const int a = Clamp(in[0], 0, 255), b = Clamp(in[1], 0, 255), c = Clamp(in[2], 0, 255);
    int v;
    if (k.op == HOST_GX_TEV_COMP_A8_GT) {
        v = in[3] + (a > b ? c : 0);
    } else {
        const int cc = c + (c >> 7);
        const int lerp = (a * (256 - cc) + b * cc) >> 8;
        v = k.op == HOST_GX_TEV_SUB ? in[3] - lerp : in[3] + lerp;
    }
    if (k.bias == 1)
        v += 128;
    else if (k.bias == 2)
        v -= 128;
    switch (k.scale) {
        case HOST_GX_CS_SCALE_2:
            v *= 2;
            break;
        case 2:  // scale 4
            v *= 4;
            break;
        case 3:  // divide by 2
            v /= 2;
            break;
        default:
            break;
    }
    return k.clamp ? Clamp(v, 0, 255) : Clamp(v, -1024, 1023);
}

}  // namespace

namespace {

// Where a stage's inputs come from: a fragment's values are laid out as the four registers
// (red, green, blue, alpha each), the texture, the rasterised colour, then one, half and zero.
constexpr int kRegisters = 0;
constexpr int kTexture = 16;
constexpr int kRasterised = 20;
constexpr int kOne = 24;
constexpr int kHalf = 28;
constexpr int kZero = 32;
constexpr int kValues = 36;

// Component k of colour input `code`.
uint8_t ColourSource(uint32_t code, int k) {
    if (code <= HOST_GX_CC_A2)
        return static_cast<uint8_t>(kRegisters + 4 * (code >> 1) + (code & 1u ? 3 : k));
    switch (code) {
        case HOST_GX_CC_TEXC:
            return static_cast<uint8_t>(kTexture + k);
        case HOST_GX_CC_TEXA:
            return kTexture + 3;
        case HOST_GX_CC_RASC:
            return static_cast<uint8_t>(kRasterised + k);
        case HOST_GX_CC_RASA:
            return kRasterised + 3;
        case HOST_GX_CC_ONE:
            return kOne;
        case HOST_GX_CC_HALF:
            return kHalf;
        default:  // konstant (never read by the device) and zero
            return kZero;
    }
}

uint8_t AlphaSource(uint32_t code) {
    if (code <= HOST_GX_CA_A2) return static_cast<uint8_t>(kRegisters + 4 * code + 3);
    switch (code) {
        case HOST_GX_CA_TEXA:
            return kTexture + 3;
        case HOST_GX_CA_RASA:
            return kRasterised + 3;
        default:
            return kZero;
    }
}

}  // namespace

void PrepareTev(const HostGxState& m, const float* const var[3], double pixelArea, Tev* out) {
    out->on = m.numTevStages > 0;
    if (!out->on) return;
    out->stages = static_cast<int>(m.numTevStages < kMaxStages ? m.numTevStages : kMaxStages);
    const uint32_t gens = m.numTexGens;
    for (int i = 0; i < out->stages; ++i) {
        Tev::Stage& st = out->stage[i];
        st.state = m.tev[i];
        st.coord = st.state.texCoord < gens && st.state.texCoord < HOST_GX_MAX_TEXCOORD
                       ? kTex + 3 * static_cast<int>(st.state.texCoord)
                       : -1;
        st.sampler = Sampler{};
        const uint32_t map = st.state.texMap;
        if (st.coord >= 0 && map < HOST_GX_MAX_TEXMAP && (m.texMapsLoaded & (1u << map)))
            st.sampler = MakeSampler(m, map, LevelOfDetail(m.texMap[map], var, st.coord, pixelArea));
        st.rasterised = st.state.channel == HOST_GX_COLOR0A0   ? kColor0
                        : st.state.channel == HOST_GX_COLOR1A1 ? kColor1
                                                               : -1;
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 3; ++k) st.colourIn[j][k] = ColourSource(st.state.color.in[j], k);
            st.alphaIn[j] = AlphaSource(st.state.alpha.in[j]);
        }
        st.colourOut = st.state.color.out < HOST_GX_MAX_TEVREG ? st.state.color.out : HOST_GX_TEVPREV;
        st.alphaOut = st.state.alpha.out < HOST_GX_MAX_TEVREG ? st.state.alpha.out : HOST_GX_TEVPREV;
    }
    for (uint32_t r = 0; r < HOST_GX_MAX_TEVREG; ++r) {
        const HostGxColor c = m.tevColor[r];
        out->registers[r][0] = c.r, out->registers[r][1] = c.g, out->registers[r][2] = c.b,
        out->registers[r][3] = c.a;
    }
}

void ShadeTev(const Tev& tev, const float* var, float out[4]) {
    if (!tev.on) {
        for (int k = 0; k < 4; ++k) out[k] = var[kColor0 + k];
        return;
    }
    int v[kValues];
    for (uint32_t r = 0; r < HOST_GX_MAX_TEVREG; ++r)
        for (int k = 0; k < 4; ++k) v[kRegisters + 4 * static_cast<int>(r) + k] = tev.registers[r][k];
    for (int k = 0; k < 4; ++k) v[kOne + k] = 255, v[kHalf + k] = 128, v[kZero + k] = 0;
    uint32_t colourOut = HOST_GX_TEVPREV, alphaOut = HOST_GX_TEVPREV;
    for (int i = 0; i < tev.stages; ++i) {
        const Tev::Stage& st = tev.stage[i];
        for (int k = 0; k < 4; ++k)
            v[kRasterised + k] = st.rasterised >= 0 ? ToByte(var[st.rasterised + k]) : 0;
        if (st.sampler.valid) {
            const float* c = var + st.coord;
            const float q = c[2] != 0.0f ? c[2] : 1.0f;
            const Texel t = Sample(st.sampler, c[0] / q, c[1] / q);
            v[kTexture] = t.r, v[kTexture + 1] = t.g, v[kTexture + 2] = t.b, v[kTexture + 3] = t.a;
        } else {
            for (int k = 0; k < 4; ++k) v[kTexture + k] = 0;
        }
        int colour[3];
        for (int k = 0; k < 3; ++k) {
            const int in[4] = {v[st.colourIn[0][k]], v[st.colourIn[1][k]], v[st.colourIn[2][k]],
                               v[st.colourIn[3][k]]};
            colour[k] = Combine(st.state.color, in);
        }
        const int in[4] = {v[st.alphaIn[0]], v[st.alphaIn[1]], v[st.alphaIn[2]], v[st.alphaIn[3]]};
        const int alpha = Combine(st.state.alpha, in);
        for (int k = 0; k < 3; ++k) v[kRegisters + 4 * st.colourOut + k] = colour[k];
        v[kRegisters + 4 * st.alphaOut + 3] = alpha;
        colourOut = st.colourOut;
        alphaOut = st.alphaOut;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(Clamp(v[kRegisters + 4 * colourOut + k], 0, 255)) / 255.0f;
    out[3] = static_cast<float>(Clamp(v[kRegisters + 4 * alphaOut + 3], 0, 255)) / 255.0f;
}

}  // namespace hostgx
