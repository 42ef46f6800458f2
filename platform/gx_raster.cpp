// Host rasteriser: vertex decoding, transform and lighting, primitive assembly, clipping in
// homogeneous space, coverage by edge functions, the pixel pipeline, and the display copy.
//
// Conventions: clip space is the processor's, z running from -w at the near plane to 0 at the
// far plane; the viewport maps it to depth near..far of the 24-bit range. Samples sit at pixel
// centres. A triangle that runs clockwise on the screen (y down) faces the viewer. Colour comes
// from the TEV stages (gx_tev.h) over both colour channels and the textures, or from colour
// channel 0 while no stage is set.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "byte_order.h"
#include "gx_internal.h"

namespace hostgx {
namespace {

// ---- Vertices ----------------------------------------------------------------------------------

// The order of the attributes in a vertex: matrix indices, position, normal (or the triple),
// colours, texture coordinates, then the codes without a name.
constexpr uint8_t kOrder[HOST_GX_MAX_ATTR] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 25, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

struct Decoded {
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float binormal[3] = {0.0f, 0.0f, 0.0f};
    float tangent[3] = {0.0f, 0.0f, 0.0f};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // white where the vertex has none
    float color1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float tex[8][2] = {};
};

float Component(const uint8_t* p, uint32_t type, float scale) {
    switch (type) {
        case HOST_GX_U8:
            return static_cast<float>(p[0]) * scale;
        case HOST_GX_S8:
            return static_cast<float>(static_cast<int8_t>(p[0])) * scale;
        case HOST_GX_U16:
            return static_cast<float>(ReadBE16(p)) * scale;
        case HOST_GX_S16:
            return static_cast<float>(static_cast<int16_t>(ReadBE16(p))) * scale;
        case HOST_GX_F32:
            return ReadBEFloat(p);
        default:
            return 0.0f;
    }
}

void Components(const uint8_t* p, const HostGxAttrFmt& f, int n, float* out) {
    const uint32_t size = ComponentBytes(f.type);
    // Integer components carry `frac` fraction bits (five bits on the processor).
    const float scale = std::ldexp(1.0f, -static_cast<int>(f.frac & 31u));
    for (int i = 0; i < n; ++i) out[i] = Component(p + i * size, f.type, scale);
}

// One attribute's value from its bytes (in the vertex or an array element); `vector` is which
// vector of the normal triple an index selected.
void Take(uint32_t attribute, const HostGxAttrFmt& f, const uint8_t* p, uint32_t vector, Decoded& d) {
    switch (attribute) {
        case HOST_GX_VA_POS:
            Components(p, f, f.count == HOST_GX_POS_XY ? 2 : 3, d.pos);
            break;
        case HOST_GX_VA_NRM:
        case HOST_GX_VA_NBT:
            // The normal, or the triple: normal, binormal, tangent, one vector an index when
            // indexed by three.
            if (f.count == HOST_GX_NRM_NBT3) {
                Components(p, f, 3, vector == 0 ? d.normal : (vector == 1 ? d.binormal : d.tangent));
            } else {
                Components(p, f, 3, d.normal);
                if (f.count == HOST_GX_NRM_NBT) {
                    const uint32_t size = 3 * ComponentBytes(f.type);
                    Components(p + size, f, 3, d.binormal);
                    Components(p + 2 * size, f, 3, d.tangent);
                }
            }
            break;
        case HOST_GX_VA_CLR0:
            for (int k = 0; k < 4; ++k) d.color[k] = static_cast<float>(p[k]) / 255.0f;
            break;
        case HOST_GX_VA_CLR1:
            for (int k = 0; k < 4; ++k) d.color1[k] = static_cast<float>(p[k]) / 255.0f;
            break;
        default:
            if (attribute >= HOST_GX_VA_TEX0 && attribute < HOST_GX_VA_TEX0 + 8)
                Components(p, f, f.count == HOST_GX_TEX_S ? 1 : 2, d.tex[attribute - HOST_GX_VA_TEX0]);
            break;  // matrix indices reach no stage
    }
}

void Decode(const HostGxState& m, const uint8_t* v, uint32_t format, Decoded& d) {
    const HostGxAttrFmt* formats = m.vtxAttrFmt[format];
    for (const uint8_t a : kOrder) {
        const uint32_t desc = m.vtxDesc[a];
        if (desc == HOST_GX_NONE) continue;
        const HostGxAttrFmt& f = formats[a];
        if (desc == HOST_GX_DIRECT) {
            Take(a, f, v, 0, d);
            v += AttributeBytes(a, f);
            continue;
        }
        const uint32_t indices = IndexCount(a, f);
        const uint32_t element = AttributeBytes(a, f) / indices;
        const auto* base = static_cast<const uint8_t*>(m.arrayBase[a]);
        for (uint32_t k = 0; k < indices; ++k) {
            const uint32_t index = desc == HOST_GX_INDEX16 ? ReadBE16(v) : v[0];
            v += desc == HOST_GX_INDEX16 ? 2 : 1;
            if (a < HOST_GX_VA_POS || !base || element == 0) continue;
            Take(a, f, base + static_cast<size_t>(index) * m.arrayStride[a] + k * element, k, d);
        }
    }
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Clamp01(float v) {
    const float low = v > 0.0f ? v : 0.0f;  // NaN gives 0
    return low < 1.0f ? low : 1.0f;
}

// How much of a hardware light reaches a vertex through a channel: the diffuse term times the
// attenuation, by the channel's functions.
float LightAmount(const HostGxLightObj& l, const HostGxChannel& c, const float* eye, const float* n) {
    float to[3] = {l.position[0] - eye[0], l.position[1] - eye[1], l.position[2] - eye[2]};
    const float distance = std::sqrt(Dot(to, to));
    if (distance > 0.0f)
        for (float& t : to) t = t / distance;
    const float nl = Dot(n, to);
    float diffuse = 1.0f;
    if (c.diffuse == HOST_GX_DF_CLAMP)
        diffuse = nl > 0.0f ? nl : 0.0f;
    else if (c.diffuse != HOST_GX_DF_NONE)
        diffuse = nl;  // the signed form
    float attenuation = 1.0f;
    if (c.attenuation == HOST_GX_AF_SPOT) {
        // The angle between the light's direction and the direction to the vertex, and the
        // distance.
        const float cosine = -Dot(to, l.direction);
        const float angular = l.angular[0] + l.angular[1] * cosine + l.angular[2] * cosine * cosine;
        const float falloff = l.distance[0] + l.distance[1] * distance + l.distance[2] * distance * distance;
        attenuation = angular > 0.0f && falloff > 0.0f ? angular / falloff : 0.0f;
    } else if (c.attenuation == HOST_GX_AF_SPEC) {
        // Both polynomials in the cosine between the normal and the light's half-angle
        // direction; nothing where the surface faces away from the light.
        float h[3] = {-l.specularDirection[0], -l.specularDirection[1], -l.specularDirection[2]};
        const float length = std::sqrt(Dot(h, h));
        if (length > 0.0f)
            for (float& x : h) x = x / length;
        const float nh = Dot(n, h);
        const float cosine = nl > 0.0f && nh > 0.0f ? nh : 0.0f;
        const float top = l.angular[0] + l.angular[1] * cosine + l.angular[2] * cosine * cosine;
        const float bottom = l.distance[0] + l.distance[1] * cosine + l.distance[2] * cosine * cosine;
        attenuation = top > 0.0f && bottom > 0.0f ? top / bottom : 0.0f;
    }
    return diffuse * attenuation;
}

float Byte(uint8_t b) {
    return static_cast<float>(b) / 255.0f;
}

// Components [first, last) of the vertex colour through one channel (colour 0 or 1, alpha 0 or
// 1, with its own registers and vertex colour): the material, or when lit the material times
// the clamped sum of ambient and lights.
void LightChannel(const HostGxState& m, uint32_t channel, int first, int last, const float* eye,
                  const float* n, const Decoded& d, float* out) {
    const HostGxChannel& c = m.channel[channel];
    const uint32_t pair = channel & 1u;
    const HostGxColor matReg = m.matColor[pair];
    const HostGxColor ambReg = m.ambColor[pair];
    const float matRegister[4] = {Byte(matReg.r), Byte(matReg.g), Byte(matReg.b), Byte(matReg.a)};
    const float ambRegister[4] = {Byte(ambReg.r), Byte(ambReg.g), Byte(ambReg.b), Byte(ambReg.a)};
    const float* vertex = pair ? d.color1 : d.color;
    const float* material = c.matSource == HOST_GX_SRC_VTX ? vertex : matRegister;
    if (!c.enable) {
        for (int k = first; k < last; ++k) out[k] = material[k];
        return;
    }
    const float* ambient = c.ambSource == HOST_GX_SRC_VTX ? vertex : ambRegister;
    float sum[4] = {ambient[0], ambient[1], ambient[2], ambient[3]};
    for (uint32_t i = 0; i < HOST_GX_MAX_LIGHT; ++i) {
        if (!(c.lights & (1u << i))) continue;
        const HostGxLightObj& l = m.light[i];
        const float amount = LightAmount(l, c, eye, n);
        const float color[4] = {Byte(l.color.r), Byte(l.color.g), Byte(l.color.b), Byte(l.color.a)};
        for (int k = first; k < last; ++k) sum[k] = sum[k] + color[k] * amount;
    }
    for (int k = first; k < last; ++k) out[k] = material[k] * Clamp01(sum[k]);
}

void Transform(const HostGxState& m, const Decoded& d, RasterVertex& out) {
    const uint32_t id = m.currentMtx < HOST_GX_MAX_PNMTX ? m.currentMtx : 0;
    const float(*p)[4] = m.posMtx[id];
    const float(*nm)[4] = m.nrmMtx[id];
    float eye[3], normal[3], binormal[3], tangent[3];
    for (int r = 0; r < 3; ++r) {
        eye[r] = p[r][0] * d.pos[0] + p[r][1] * d.pos[1] + p[r][2] * d.pos[2] + p[r][3];
        normal[r] = nm[r][0] * d.normal[0] + nm[r][1] * d.normal[1] + nm[r][2] * d.normal[2];
        binormal[r] = nm[r][0] * d.binormal[0] + nm[r][1] * d.binormal[1] + nm[r][2] * d.binormal[2];
        tangent[r] = nm[r][0] * d.tangent[0] + nm[r][1] * d.tangent[1] + nm[r][2] * d.tangent[2];
    }
    // Lighting takes a normal that a scaled normal matrix (which scales the bump offsets)
    // lengthened or shortened back to unit length; one of about unit length is taken as it is.
    const float squared = Dot(normal, normal);
    if (squared > 0.0f && std::fabs(squared - 1.0f) > 0.015625f) {
        const float length = std::sqrt(squared);
        for (float& x : normal) x = x / length;
    }
    const float(*pr)[4] = m.projection;
    for (int r = 0; r < 4; ++r)
        out.clip[r] = pr[r][0] * eye[0] + pr[r][1] * eye[1] + pr[r][2] * eye[2] + pr[r][3];
    out.var[kEye] = -eye[2];
    LightChannel(m, HOST_GX_COLOR0, 0, 3, eye, normal, d, out.var + kColor0);
    LightChannel(m, HOST_GX_ALPHA0, 3, 4, eye, normal, d, out.var + kColor0);
    LightChannel(m, HOST_GX_COLOR1, 0, 3, eye, normal, d, out.var + kColor1);
    LightChannel(m, HOST_GX_ALPHA1, 3, 4, eye, normal, d, out.var + kColor1);
    const TexGenInput in{d.pos, d.normal, d.tex, eye, binormal, tangent};
    TexGens(m, in, out.var + kTex);
}

// ---- Clipping ----------------------------------------------------------------------------------

// Beyond near and far, every primitive is cut to a guard band of 1,024 times the viewport on x
// and y and to a positive w, so screen positions stay well inside the fixed-point range.
constexpr float kGuard = 1024.0f;
constexpr float kMinW = 1e-6f;
constexpr int kPlanes = 7;  // near, far, w, then the four guard planes
constexpr int kMaxPolygon = 3 + kPlanes;

float Distance(const RasterVertex& v, int plane) {
    const float* c = v.clip;
    switch (plane) {
        case 0:
            return c[2] + c[3];
        case 1:
            return -c[2];
        case 2:
            return c[3] - kMinW;
        case 3:
            return kGuard * c[3] - c[0];
        case 4:
            return kGuard * c[3] + c[0];
        case 5:
            return kGuard * c[3] - c[1];
        default:
            return kGuard * c[3] + c[1];
    }
}

RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
    RasterVertex r;
    for (int k = 0; k < 4; ++k) r.clip[k] = a.clip[k] + (b.clip[k] - a.clip[k]) * t;
    for (int k = 0; k < kVaryings; ++k) r.var[k] = a.var[k] + (b.var[k] - a.var[k]) * t;
    return r;
}

bool Finite(const RasterVertex& v) {
    return std::isfinite(v.clip[0]) && std::isfinite(v.clip[1]) && std::isfinite(v.clip[2]) &&
           std::isfinite(v.clip[3]);
}

// The planes that apply: near and far only while clipping is on.
int FirstPlane(const HostGxState& m) {
    return m.clipMode == HOST_GX_CLIP_ENABLE ? 0 : 2;
}

// Cuts the polygon in `poly` (n vertices) to every plane; returns the vertices left.
int ClipPolygon(const HostGxState& m, RasterVertex* poly, int n) {
    RasterVertex other[kMaxPolygon];
    RasterVertex* in = poly;
    RasterVertex* out = other;
    for (int plane = FirstPlane(m); plane < kPlanes && n > 0; ++plane) {
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            const RasterVertex& a = in[i];
            const RasterVertex& b = in[(i + 1) % n];
            const float da = Distance(a, plane);
            const float db = Distance(b, plane);
            if (da >= 0.0f) out[kept++] = a;
            if ((da >= 0.0f) != (db >= 0.0f)) out[kept++] = Lerp(a, b, da / (da - db));
        }
        n = kept;
        RasterVertex* t = in;
        in = out;
        out = t;
    }
    if (in != poly)
        for (int i = 0; i < n; ++i) poly[i] = in[i];
    return n;
}

// ---- Screen space ------------------------------------------------------------------------------

struct Screen {
    int32_t x, y;  // 28.4 fixed point
    double z;      // 0 .. kMaxDepth
    float q;       // 1 / w
    float var[kVaryings];
};

bool ToScreen(const HostGxState& m, const RasterVertex& v, Screen& s) {
    const float q = 1.0f / v.clip[3];
    const float nx = v.clip[0] * q;
    const float ny = v.clip[1] * q;
    const float nz = v.clip[2] * q;
    const float* vp = m.viewport;  // left, top, width, height, near, far
    const float sx = vp[0] + (nx + 1.0f) * 0.5f * vp[2];
    const float sy = vp[1] + (1.0f - ny) * 0.5f * vp[3];
    if (!(std::fabs(sx) < 8388608.0f && std::fabs(sy) < 8388608.0f)) return false;
    const double depth = (double{vp[5]} + double{nz} * (double{vp[5]} - double{vp[4]})) * kMaxDepth;
    if (!std::isfinite(depth)) return false;
    s.x = static_cast<int32_t>(std::floor(sx * 16.0f + 0.5f));
    s.y = static_cast<int32_t>(std::floor(sy * 16.0f + 0.5f));
    s.z = depth;
    s.q = q;
    for (int k = 0; k < kVaryings; ++k) s.var[k] = v.var[k];
    return true;
}

// ---- The pixel pipeline ------------------------------------------------------------------------

using Pipe = RasterPipe;

// The processor's comparison codes are three bits: less, equal, greater.
inline bool Compare(uint32_t code, uint32_t value, uint32_t reference) {
    const uint32_t bit = (value > reference ? 2u : 0u) + (value == reference ? 1u : 0u);
    return (code >> bit) & 1u;
}

// The alpha test: two comparisons joined by the operation.
bool AlphaTest(const HostGxState& m, uint32_t a) {
    const bool first = Compare(m.alphaComp0 & 7u, a, m.alphaRef0);
    const bool second = Compare(m.alphaComp1 & 7u, a, m.alphaRef1);
    switch (m.alphaOp) {
        case HOST_GX_AOP_AND:
            return first && second;
        case HOST_GX_AOP_OR:
            return first || second;
        case 2:  // exclusive or
            return first != second;
        default:  // its negation
            return first == second;
    }
}

Pipe MakePipe(const HostGxState& m) {
    Pipe p;
    const uint64_t left = m.scissor[0], top = m.scissor[1];
    const uint64_t right = left + m.scissor[2], bottom = top + m.scissor[3];
    auto cut = [](uint64_t v, uint32_t limit) { return static_cast<int32_t>(v < limit ? v : limit); };
    p.left = cut(left, kEfbWidth), p.top = cut(top, kEfbHeight);
    p.right = cut(right, kEfbWidth), p.bottom = cut(bottom, kEfbHeight);
    p.zTest = m.zEnable;
    p.zCompare = m.zCompare & 7u;
    p.zWriteEarly = m.zEnable && m.zUpdate && m.zCompBeforeTexture;
    p.zWriteLate = m.zEnable && m.zUpdate && !m.zCompBeforeTexture;
    p.alphaAlways = true;
    for (uint32_t a = 0; a < 256; ++a) {
        const bool pass = AlphaTest(m, a);
        p.alphaPass[a >> 5] |= static_cast<uint32_t>(pass) << (a & 31);
        p.alphaAlways = p.alphaAlways && pass;
    }
    p.fog = m.fogType == HOST_GX_FOG_LIN;
    p.fogStart = m.fogStart;
    p.fogRange = m.fogEnd - m.fogStart;
    p.fogColor[0] = Byte(m.fogColor.r);
    p.fogColor[1] = Byte(m.fogColor.g);
    p.fogColor[2] = Byte(m.fogColor.b);
    p.blendType = m.blendType;
    p.blendSource = m.blendSource;
    p.blendDestination = m.blendDestination;
    p.writeMask = (m.colorUpdate ? 0x00FFFFFFu : 0u) | (m.alphaUpdate ? 0xFF000000u : 0u);
    p.writes = p.writeMask != 0;
    return p;
}

int Quantize(float v) {
    return static_cast<int>(Clamp01(v) * 255.0f + 0.5f);
}

// A blend factor (0..255) of one component: `src` and `dst` are that component of the two
// colours, `srcAlpha` the source alpha. Code 2 is the other colour as either factor.
int Factor(uint32_t code, bool source, int src, int dst, int srcAlpha) {
    switch (code) {
        case HOST_GX_BL_ONE:
            return 255;
        case HOST_GX_BL_SRCCLR:
            return source ? dst : src;
        case HOST_GX_BL_SRCALPHA:
            return srcAlpha;
        case HOST_GX_BL_INVSRCALPHA:
            return 255 - srcAlpha;
        default:  // zero; factors outside the device's blend table are taken as zero
            return 0;
    }
}

int BlendComponent(const Pipe& p, int src, int dst, int srcAlpha) {
    if (p.blendType == HOST_GX_BM_BLEND) {
        const int fs = Factor(p.blendSource, true, src, dst, srcAlpha);
        const int fd = Factor(p.blendDestination, false, src, dst, srcAlpha);
        const int v = (src * fs + dst * fd + 127) / 255;
        return v < 255 ? v : 255;
    }
    return dst > src ? dst - src : 0;  // subtract
}

// Four floats (red, green, blue, alpha) worked on together; each lane is computed as the same
// operation on one float would be, so the results are those of scalar code.
using Rgba = TevFloats;
using Rgba32 = TevInts;

// The colour update of a fragment that passed the alpha test: `word` its red, green, blue and
// alpha bytes (red in the low byte); blending (none, blend or subtract; logic operations, which
// the device never asks for, replace), and the write masks.
[[gnu::always_inline]] inline void Write(const Pipe& p, uint32_t* color, uint32_t word) {
    uint32_t out = word;
    if (p.blendType == HOST_GX_BM_BLEND || p.blendType == HOST_GX_BM_SUBTRACT) {
        const uint32_t old = *color;
        const int alpha = static_cast<int>(word >> 24);
        out = 0;
        for (int k = 0; k < 4; ++k)
            out |= static_cast<uint32_t>(BlendComponent(p, static_cast<int>((word >> (8 * k)) & 0xFF),
                                                        static_cast<int>((old >> (8 * k)) & 0xFF), alpha))
                   << (8 * k);
    }
    *color = (out & p.writeMask) | (*color & ~p.writeMask);
}

// Four bytes (red, green, blue, alpha lanes) in a word, red in the low byte.
[[gnu::always_inline]] inline uint32_t Pack(Rgba32 q) {
    const auto shifted = reinterpret_cast<TevWords>(q) << TevWords{0, 8, 16, 24};
    return shifted[0] | shifted[1] | shifted[2] | shifted[3];
}

// A fragment that passed the depth test: its depth written before the alpha test or after it,
// as the depth-compare location says; fog, the alpha test, and the colour update.
[[gnu::always_inline]] inline void Shade(const Pipe& p, uint32_t* color, uint32_t* depth, uint32_t z, Rgba c,
                                         float eye) {
    if (p.zWriteEarly) *depth = z;
    const int alpha = Quantize(c[3]);
    if (!p.alphaAlways && !((p.alphaPass[alpha >> 5] >> (alpha & 31)) & 1u)) return;
    if (p.zWriteLate) *depth = z;
    if (!p.writes) return;
    if (p.fog) {
        float f = p.fogRange != 0.0f ? (eye - p.fogStart) / p.fogRange : (eye >= p.fogStart ? 1.0f : 0.0f);
        f = Clamp01(f);
        const Rgba fog = {p.fogColor[0], p.fogColor[1], p.fogColor[2], c[3]};
        c = c + (fog - c) * f;
    }
    // Each component held to 0..1 (NaN gives 0), then to the nearest of 0..255; alpha as tested.
    Write(p, color, (Pack(TevBytes(c)) & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24);
}

// A byte n taken to n / 255 and back to the nearest of 0..255 is n again: so a fragment whose
// colour is in whole bytes (the stages' output) is shaded without the float round trip where
// no fog changes it.
constexpr bool BytesRoundTrip() {
    for (int n = 0; n < 256; ++n) {
        const float c = static_cast<float>(n) / 255.0f;
        if (static_cast<int>(c * 255.0f + 0.5f) != n) return false;
    }
    return true;
}
static_assert(BytesRoundTrip());

// Shade for a colour in bytes (red, green, blue, alpha in a word, red in the low byte): the same
// pixels as Shade given each byte / 255. `kPlain` where the pipeline is known to have no fog, no
// blend or subtract, and colour or alpha updates on (Plain).
template <bool kPlain = false>
[[gnu::always_inline]] inline void ShadeBytes(const Pipe& p, uint32_t* color, uint32_t* depth, uint32_t z,
                                              uint32_t word, float eye) {
    if (!kPlain && p.fog) {
        const Rgba32 c = {static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
                          static_cast<int>((word >> 16) & 0xFF), static_cast<int>(word >> 24)};
        Shade(p, color, depth, z, __builtin_convertvector(c, Rgba) / Rgba{255.0f, 255.0f, 255.0f, 255.0f}, eye);
        return;
    }
    if (p.zWriteEarly) *depth = z;
    const uint32_t alpha = word >> 24;
    if (!p.alphaAlways && !((p.alphaPass[alpha >> 5] >> (alpha & 31)) & 1u)) return;
    if (p.zWriteLate) *depth = z;
    if (kPlain) {
        *color = (word & p.writeMask) | (*color & ~p.writeMask);
        return;
    }
    if (!p.writes) return;
    Write(p, color, word);
}
bool Plain(const Pipe& p) {
    return !p.fog && p.writes && p.blendType != HOST_GX_BM_BLEND &&
           p.blendType != HOST_GX_BM_SUBTRACT;
}

uint32_t DepthOf(double z) {
    if (!(z > 0.0)) return 0;
    if (z >= kMaxDepth) return kMaxDepth;
    return static_cast<uint32_t>(z + 0.5);
}

// Depth in 24.16 fixed point for stepping along a span. The start is held within 2^50 and the
// step within 2^40 (far beyond the range's 2^40), so 640 steps cannot overflow.
constexpr int64_t kMaxFixedDepth = int64_t{kMaxDepth} << 16;
int64_t FixedDepth(double z) {
    constexpr double kLimit = 1125899906842624.0;  // 2^50
    const double f = z * 65536.0;
    if (!(f > -kLimit)) return -static_cast<int64_t>(kLimit);
    if (f > kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(std::floor(f));
}
int64_t FixedStep(double dz) {
    constexpr double kLimit = 1099511627776.0;  // 2^40
    const double f = dz * 65536.0;
    if (!(f > -kLimit)) return -static_cast<int64_t>(kLimit);
    if (f > kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(std::floor(f + 0.5));
}

// ---- Spans -------------------------------------------------------------------------------------

// Depth (24.16), 1 / w, colour and eye distance (divided by w when perspective) at a span's first
// pixel, or their steps from one pixel to the next.
struct SpanValues {
    int64_t z;
    float q, eye;
    Rgba color;
};

// One span of `n` pixels, for a depth comparison code, depth that may leave its range, and
// perspective-correct attributes, each known when the code is compiled.
template <bool kPerspective, bool kClamp, uint32_t kCompare>
void Span(const Pipe& pipe, uint32_t* pixel, int32_t n, SpanValues v, const SpanValues& d) {
    for (int32_t i = 0; i < n; ++i, pixel += 2) {
        uint32_t* const color = pixel;
        uint32_t* const depth = pixel + 1;
        const uint32_t zi = !kClamp ? static_cast<uint32_t>((v.z + 0x8000) >> 16)
                                    : (v.z <= 0 ? 0u
                                                : (v.z >= kMaxFixedDepth ? kMaxDepth
                                                                         : static_cast<uint32_t>((v.z + 0x8000) >> 16)));
        if (Compare(kCompare, zi, *depth)) {
            if (kPerspective) {
                const float inv = 1.0f / v.q;
                Shade(pipe, color, depth, zi, v.color * inv, v.eye * inv);
            } else {
                Shade(pipe, color, depth, zi, v.color, v.eye);
            }
        }
        v.z += d.z;
        v.q += d.q, v.eye += d.eye, v.color += d.color;
    }
}

using SpanFn = void (*)(const Pipe&, uint32_t*, int32_t, SpanValues, const SpanValues&);

template <bool kPerspective, bool kClamp, uint32_t... kCodes>
constexpr std::array<SpanFn, 8> SpanTable(std::integer_sequence<uint32_t, kCodes...>) {
    return {Span<kPerspective, kClamp, kCodes>...};
}
constexpr std::array<std::array<std::array<SpanFn, 8>, 2>, 2> kSpans = {{
    {{SpanTable<false, false>(std::make_integer_sequence<uint32_t, 8>{}),
      SpanTable<false, true>(std::make_integer_sequence<uint32_t, 8>{})}},
    {{SpanTable<true, false>(std::make_integer_sequence<uint32_t, 8>{}),
      SpanTable<true, true>(std::make_integer_sequence<uint32_t, 8>{})}},
}};

// Lanes i and j of a, then lanes i and j of b.
template <int i, int j>
[[gnu::always_inline]] inline Rgba TevPair(Rgba a, Rgba b) {
#if defined(__SSE2__)
    return reinterpret_cast<Rgba>(_mm_shuffle_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b),
                                                 _MM_SHUFFLE(j, i, j, i)));
#else
    return Rgba{a[i], a[j], b[i], b[j]};
#endif
}

// The varyings a span with TEV stages steps: depth (24.16), 1 / w, the eye distance and the
// groups the stages read (gx_tev.h), at its first pixel or their steps from one pixel to the next;
// all but depth divided by w when perspective.
struct TevValues {
    int64_t z;
    float q, eye;
    Rgba group[Tev::kMaxGroups];
};

// A span with TEV stages on, for perspective, a count of stages and of groups (0: any) known
// when the code is compiled, and optionally the depth comparison code (-1: `compare`), that
// the span's depth stays in its range and that the pipeline is plain (Plain: no fog, so no eye
// distance): each fragment's colour from the stages; depth as in the spans above, held in its
// range. The span is worked in runs of pixels, each in three passes: the depth test and the
// varyings of the fragments that pass it, then each stage's texture over them, then the stages
// and the pixel pipeline; short loops whose iterations the processor can overlap.
template <bool kPerspective, int kStages, int kGroupCount, int kCompare = -1, bool kHold = true,
          bool kPlain = false>
void TevSpan(const Pipe& pipe, Tev& tev, uint32_t compare, uint32_t* pixel, int32_t n, TevValues v,
             const TevValues& d) {
    constexpr int kRun = 32;
    const uint32_t code = kCompare >= 0 ? static_cast<uint32_t>(kCompare) : compare;
    // One stage reads at most a channel and a coordinate: loops over the groups bounded when
    // the code is compiled. One stage with two groups reads one channel.
    constexpr int kGroups = kGroupCount > 0 ? kGroupCount : (kStages == 1 ? 2 : Tev::kMaxGroups);
    const int groups = kGroupCount > 0 ? kGroupCount : tev.groups;
    const int channels = kStages == 1 && kGroupCount == 2 ? 1 : tev.channels;
    const int stages = kStages > 0 ? kStages : tev.stages;
    const bool plain = kPlain || Plain(pipe);
    for (int32_t start = 0; start < n; start += kRun) {
        const int run = n - start < kRun ? static_cast<int>(n - start) : kRun;
        uint32_t* const first = pixel + 2 * start;
        int count = 0;
        int at[kRun];
        uint32_t zs[kRun];
        float eyes[kRun];
        // The fragments' groups and textures, with room for a last quad's unused lanes.
        Rgba f[kRun + 3][Tev::kMaxGroups];
        TevInts tex[kRun + 3][kMaxStages];
        for (int i = 0; i < run; ++i) {
            // Rounded, then held in the range: the same as rounding within it, 0 at or below
            // 0 and the largest depth at or above it.
            const int64_t rounded = (v.z + 0x8000) >> 16;
            const uint32_t zi = kHold ? static_cast<uint32_t>(std::clamp<int64_t>(rounded, 0, kMaxDepth))
                                      : static_cast<uint32_t>(rounded);
            if (Compare(code, zi, first[2 * i + 1])) {
                at[count] = i;
                zs[count] = zi;
                if (kPerspective) {
                    const float inv = 1.0f / v.q;
                    for (int g = 0; g < kGroups && g < groups; ++g) f[count][g] = v.group[g] * inv;
                    if (!kPlain) eyes[count] = v.eye * inv;  // only fog reads it
                } else {
                    for (int g = 0; g < kGroups && g < groups; ++g) f[count][g] = v.group[g];
                    if (!kPlain) eyes[count] = v.eye;
                }
                ++count;
            }
            v.z += d.z;
            v.q += d.q;
            if (!kPlain) v.eye += d.eye;
            for (int g = 0; g < kGroups && g < groups; ++g) v.group[g] += d.group[g];
        }
        for (int k = count; k < count + 3; ++k) {
            for (int g = 0; g < kGroups && g < groups; ++g) f[k][g] = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
            for (int s = 0; s < stages; ++s) tex[k][s] = TevInts{0, 0, 0, 0};
        }
        for (int s = 0; s < stages; ++s) {
            const Tev::Stage& st = tev.stage[s];
            if (st.coord < 0) {
                for (int k = 0; k < count; ++k) tex[k][s] = TevInts{0, 0, 0, 0};
                continue;
            }
            if (!st.rgba8) {
                for (int k = 0; k < count; ++k) tex[k][s] = TevTexture(st, f[k][st.coord]);
                continue;
            }
            // Where each sample reads first, its texels fetched meanwhile, then the samples.
            const uint8_t* const base = st.sampler.level[0].base;
            Rgba8Taps taps[kRun + 1];
            const auto prefetch = [base](const Rgba8Taps& t) {
                __builtin_prefetch(base + t.offset[0]);
                __builtin_prefetch(base + t.offset[3] + 33);
            };
            for (int k = 0; k < count; ++k) {
                if (st.repeat) {
                    // Two at a time (the one after the last is a spare).
                    // s and t of both over their q (1 where q is 0), as TevProject gives them.
                    const Rgba a = f[k][st.coord], b = f[k + 1][st.coord];
                    Rgba q = TevPair<2, 2>(a, b);
                    q = q != Rgba{0.0f, 0.0f, 0.0f, 0.0f} ? q : Rgba{1.0f, 1.0f, 1.0f, 1.0f};
                    if (Rgba8LocateRepeat2(st.repeating, TevPair<0, 1>(a, b) / q, &taps[k])) {
                        prefetch(taps[k]);
                        prefetch(taps[++k]);
                        continue;
                    }
                }
                const Rgba c = TevProject(f[k][st.coord]);
                taps[k] = st.repeat ? Rgba8LocateRepeat(st.repeating, c[0], c[1])
                                    : Rgba8Locate(st.sampler.level[0], st.sampler.wrapS, st.sampler.wrapT, c[0], c[1]);
                prefetch(taps[k]);
            }
            for (int k = 0; k < count; ++k) tex[k][s] = Rgba8MixLanes(base, taps[k]);
        }
        // The stages four fragments at a time, then the pixel pipeline fragment by fragment.
        uint32_t words[kRun + 3];
        for (int k = 0; k < count; k += 4) {
            TevQuad rasterised[2], texture[kMaxStages];
            for (int c = 0; c < channels; ++c)
                rasterised[c] = TevTranspose(TevBytes(f[k][c]), TevBytes(f[k + 1][c]), TevBytes(f[k + 2][c]),
                                             TevBytes(f[k + 3][c]));
            for (int s = 0; s < stages; ++s)
                texture[s] = TevTranspose(tex[k][s], tex[k + 1][s], tex[k + 2][s], tex[k + 3][s]);
            const TevWords quad = RunTev<kStages>(tev, rasterised, texture);
            std::memcpy(words + k, &quad, sizeof quad);
        }
        const auto shade = [&](auto plain) {
            for (int k = 0; k < count; ++k) {
                uint32_t* const color = first + 2 * at[k];
                ShadeBytes<decltype(plain)::value>(pipe, color, color + 1, zs[k], words[k], kPlain ? 0.0f : eyes[k]);
            }
        };
        if (plain)
            shade(std::true_type{});
        else
            shade(std::false_type{});
    }
}

using TevSpanFn = void (*)(const Pipe&, Tev&, uint32_t, uint32_t*, int32_t, TevValues, const TevValues&);

// By perspective, then one stage reading a channel and a coordinate, one, two or any number of
// stages.
constexpr TevSpanFn kTevSpans[2][4] = {
    {TevSpan<false, 1, 2>, TevSpan<false, 1, 0>, TevSpan<false, 2, 0>, TevSpan<false, 0, 0>},
    {TevSpan<true, 1, 2>, TevSpan<true, 1, 0>, TevSpan<true, 2, 0>, TevSpan<true, 0, 0>},
};
// The first kind for the usual depth test (less or equal) and a plain pipeline, over a span
// whose depth stays in its range, by perspective.
constexpr TevSpanFn kTevSpansLequalInside[2] = {TevSpan<false, 1, 2, HOST_GX_LEQUAL, false, true>,
                                                TevSpan<true, 1, 2, HOST_GX_LEQUAL, false, true>};

// ---- Triangles ---------------------------------------------------------------------------------

// a / b rounded down, for a >= 0 and b > 0.
int64_t FloorDivide(int64_t a, int64_t b) {
    return a / b;
}

// Twice the signed area of (a, b, p) in 1/256 pixel units: positive when p lies to the right of
// a -> b on the screen, so clockwise triangles are positive.
int64_t EdgeValue(const Screen& a, const Screen& b, int64_t px, int64_t py) {
    return (int64_t{b.x} - a.x) * (py - a.y) - (int64_t{b.y} - a.y) * (px - a.x);
}

struct EdgeStep {
    int64_t dx, dy;  // b - a
    int64_t ax, ay;
    int64_t bias;  // 0 on top and left edges, -1 elsewhere: a sample on the edge belongs to it
                   // only when the edge is a top or a left one
};

EdgeStep MakeEdge(const Screen& a, const Screen& b) {
    EdgeStep e{int64_t{b.x} - a.x, int64_t{b.y} - a.y, a.x, a.y, 0};
    const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : -1;
    return e;
}

void RasterTriangle(State& s, const Screen* v0, const Screen* v1, const Screen* v2) {
    const Pipe pipe = s.raster.pipe;  // a copy the pixel writes cannot alias
    HostGxState& m = s.mirror;
    int64_t area = EdgeValue(*v0, *v1, v2->x, v2->y);
    if (area == 0) return;
    const bool front = area > 0;
    const uint32_t cull = m.cullMode;
    if (cull != HOST_GX_CULL_NONE && (cull > HOST_GX_CULL_BACK || (cull == HOST_GX_CULL_FRONT) == front)) {
        ++m.culledTriangles;
        return;
    }
    if (area < 0) {
        const Screen* t = v1;
        v1 = v2;
        v2 = t;
        area = -area;
    }
    ++m.rasterTriangles;

    // The texture stages, with each texture's level of detail over this triangle (the area is
    // twice the screen area in 1/256 pixels).
    Tev tev;
    const float* const vars[3] = {v0->var, v1->var, v2->var};
    PrepareTev(m, vars, static_cast<double>(area) / 512.0, &tev);

    const int32_t minX = std::min({v0->x, v1->x, v2->x}), maxX = std::max({v0->x, v1->x, v2->x});
    const int32_t minY = std::min({v0->y, v1->y, v2->y}), maxY = std::max({v0->y, v1->y, v2->y});
    // Pixels whose centre (16 p + 8) can lie in the box.
    const int32_t x0 = std::max(pipe.left, (minX - 8 + 15) >> 4);
    const int32_t x1 = std::min(pipe.right - 1, (maxX - 8) >> 4);
    const int32_t y0 = std::max(pipe.top, (minY - 8 + 15) >> 4);
    const int32_t y1 = std::min(pipe.bottom - 1, (maxY - 8) >> 4);
    if (x0 > x1 || y0 > y1) return;

    // Edge i is opposite vertex i; its value is vertex i's barycentric weight times the area.
    const EdgeStep e[3] = {MakeEdge(*v1, *v2), MakeEdge(*v2, *v0), MakeEdge(*v0, *v1)};

    // Attributes: depth in screen space; the varyings divided by w (with 1 / w) when the w
    // differ, so they come out perspective-correct. Without stages only channel 0 and the eye
    // distance: q, red, green, blue, alpha, eye.
    const bool perspective = !(v0->q == v1->q && v1->q == v2->q);
    const int kAttr = tev.on ? 1 + ActiveVaryings(m) : 6;
    float a[3][1 + kVaryings + 1];  // a spare last value, for the unused lane of the last coordinate
    const Screen* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        const float q = perspective ? v[i]->q : 1.0f;
        a[i][0] = q;
        for (int k = 1; k < kAttr; ++k) a[i][k] = v[i]->var[k - 1] * q;
        a[i][kAttr] = 0.0f;
    }
    const double invArea = 1.0 / static_cast<double>(area);
    const double dz1 = v1->z - v0->z, dz2 = v2->z - v0->z;
    float d1[1 + kVaryings + 1], d2[1 + kVaryings + 1];
    for (int k = 0; k <= kAttr; ++k) {
        d1[k] = a[1][k] - a[0][k];
        d2[k] = a[2][k] - a[0][k];
    }
    // Weights 1 and 2 per pixel to the right.
    const double l1x = static_cast<double>(-e[1].dy * 16) * invArea;
    const double l2x = static_cast<double>(-e[2].dy * 16) * invArea;
    const int64_t dzx = FixedStep(l1x * dz1 + l2x * dz2);
    float dax[1 + kVaryings + 1];
    for (int k = 0; k <= kAttr; ++k)
        dax[k] = static_cast<float>(l1x) * d1[k] + static_cast<float>(l2x) * d2[k];

    const uint32_t compare = pipe.zTest ? pipe.zCompare : HOST_GX_ALWAYS;
    const SpanFn spans[2] = {kSpans[perspective][0][compare], kSpans[perspective][1][compare]};
    const int tevKind = tev.stages == 1 ? (tev.groups == 2 ? 0 : 1) : (tev.stages == 2 ? 2 : 3);
    const TevSpanFn tevSpan = kTevSpans[perspective][tevKind];
    const TevSpanFn tevSpanInside =
        tevKind == 0 && compare == HOST_GX_LEQUAL && Plain(pipe) ? kTevSpansLequalInside[perspective] : tevSpan;
    // The values the spans step, four lanes at a time: with stages the groups they read (the
    // unused lane of a coordinate 0), else channel 0. At vertex 0, and their differences to
    // vertices 1 and 2 and from one pixel to the next.
    static constexpr int kChannel0[1] = {kColor0};
    const int* const groupVarying = tev.on ? tev.groupVarying : kChannel0;
    const int groups = tev.on ? tev.groups : 1, channels = tev.on ? tev.channels : 1;
    auto linear = [&](const float* from) {
        TevValues l{0, from[0], from[1 + kEye], {}};
        for (int g = 0; g < groups; ++g) {
            const int k = 1 + groupVarying[g];
            l.group[g] = Rgba{from[k], from[k + 1], from[k + 2], g < channels ? from[k + 3] : from[kAttr]};
        }
        return l;
    };
    const TevValues origin = linear(a[0]), across1 = linear(d1), across2 = linear(d2);
    TevValues step = linear(dax);
    step.z = dzx;
    const SpanValues plainStep{dzx, step.q, step.eye, step.group[0]};
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t py = int64_t{y} * 16 + 8;
        const int64_t px = int64_t{x0} * 16 + 8;
        int64_t lo = 0, hi = x1 - x0;
        int64_t w[3] = {0, 0, 0};
        for (int i = 0; i < 3 && lo <= hi; ++i) {
            w[i] = e[i].dx * (py - e[i].ay) - e[i].dy * (px - e[i].ax);
            const int64_t value = w[i] + e[i].bias;
            const int64_t step = -e[i].dy * 16;
            if (step == 0) {
                if (value < 0) hi = -1;
            } else if (step > 0) {
                if (value < 0) lo = std::max(lo, FloorDivide(-value + step - 1, step));
            } else if (value < 0) {
                hi = -1;
            } else {
                hi = std::min(hi, FloorDivide(value, -step));
            }
        }
        if (lo > hi) continue;

        // Attributes at the span's first pixel, then stepped pixel by pixel; depth in 24.16 fixed
        // point.
        const double l1 = static_cast<double>(w[1] + lo * -e[1].dy * 16) * invArea;
        const double l2 = static_cast<double>(w[2] + lo * -e[2].dy * 16) * invArea;
        const int64_t z = FixedDepth(v0->z + l1 * dz1 + l2 * dz2);
        const float f1 = static_cast<float>(l1), f2 = static_cast<float>(l2);
        TevValues start{z, origin.q + f1 * across1.q + f2 * across2.q,
                        origin.eye + f1 * across1.eye + f2 * across2.eye, {}};
        for (int g = 0; g < groups; ++g)
            start.group[g] = origin.group[g] + f1 * across1.group[g] + f2 * across2.group[g];
        const int32_t first = x0 + static_cast<int32_t>(lo);
        const int32_t n = static_cast<int32_t>(hi - lo) + 1;
        m.fragments += n;
        if (y < y1) {
            // The next row's span lies about under this one: its pixels are fetched while this
            // one is shaded.
            const uint32_t* next = &s.raster.Color(size_t{kEfbWidth} * static_cast<size_t>(y + 1) + first);
            const int32_t count = std::min<int32_t>(n + 8, static_cast<int32_t>(kEfbWidth) - first);
            for (int32_t k = 0; k < count; k += 8) __builtin_prefetch(next + 2 * k, 1);
        }
        const size_t at0 = static_cast<size_t>(y) * kEfbWidth + static_cast<size_t>(first);
        // Depth held in its range only where the span may leave it.
        const int64_t end = z + dzx * (n - 1);
        const bool inside = z >= 0 && z < kMaxFixedDepth && end >= 0 && end < kMaxFixedDepth;
        if (tev.on) {
            (inside ? tevSpanInside : tevSpan)(pipe, tev, compare, &s.raster.Color(at0), n, start, step);
            continue;
        }
        spans[inside ? 0 : 1](pipe, &s.raster.Color(at0), n, SpanValues{z, start.q, start.eye, start.group[0]},
                              plainStep);
    }
}

// ---- Lines and points --------------------------------------------------------------------------

void Plot(State& s, Tev& tev, int32_t x, int32_t y, double z, const float* var) {
    const Pipe& pipe = s.raster.pipe;
    if (x < pipe.left || x >= pipe.right || y < pipe.top || y >= pipe.bottom) return;
    ++s.mirror.fragments;
    const size_t at = static_cast<size_t>(y) * kEfbWidth + static_cast<size_t>(x);
    const uint32_t zi = DepthOf(z);
    uint32_t* const color = &s.raster.Color(at);
    uint32_t* const depth = &s.raster.Depth(at);
    if (pipe.zTest && !Compare(pipe.zCompare, zi, *depth)) return;
    float c[4];
    ShadeTev(tev, var, c);
    Shade(pipe, color, depth, zi, Rgba{c[0], c[1], c[2], c[3]}, var[kEye]);
}

// A line by an integer stepper from the first end's pixel, one pixel a step along the longer
// axis, the last pixel left to the next line; attributes linear along it.
void RasterLine(State& s, Tev& tev, const Screen& a, const Screen& b) {
    const int32_t xa = a.x >> 4, ya = a.y >> 4, xb = b.x >> 4, yb = b.y >> 4;
    const int32_t dx = std::abs(xb - xa), dy = std::abs(yb - ya);
    const int32_t sx = xb < xa ? -1 : 1, sy = yb < ya ? -1 : 1;
    const int32_t steps = std::max(dx, dy);
    if (steps == 0) return;
    int32_t x = xa, y = ya;
    int32_t error = (dx >= dy ? dx : dy) / 2;
    for (int32_t i = 0; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        float var[kVaryings];
        for (int k = 0; k < kVaryings; ++k) var[k] = a.var[k] + (b.var[k] - a.var[k]) * t;
        const double z = a.z + (b.z - a.z) * static_cast<double>(t);
        Plot(s, tev, x, y, z, var);
        if (dx >= dy) {
            x += sx;
            error -= dy;
            if (error < 0) y += sy, error += dx;
        } else {
            y += sy;
            error -= dx;
            if (error < 0) x += sx, error += dy;
        }
    }
}

// ---- Primitives --------------------------------------------------------------------------------

void DrawTriangle(State& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    const HostGxState& m = s.mirror;
    if (!Finite(a) || !Finite(b) || !Finite(c)) return;
    // A triangle inside every plane is the one clipping would give back: drawn as it is.
    bool inside = true;
    for (int plane = FirstPlane(m); plane < kPlanes && inside; ++plane)
        inside = Distance(a, plane) >= 0.0f && Distance(b, plane) >= 0.0f && Distance(c, plane) >= 0.0f;
    Screen screen[kMaxPolygon];
    if (inside) {
        if (ToScreen(m, a, screen[0]) && ToScreen(m, b, screen[1]) && ToScreen(m, c, screen[2]))
            RasterTriangle(s, &screen[0], &screen[1], &screen[2]);
        return;
    }
    RasterVertex poly[kMaxPolygon] = {a, b, c};
    const int n = ClipPolygon(m, poly, 3);
    if (n < 3) return;
    for (int i = 0; i < n; ++i)
        if (!ToScreen(m, poly[i], screen[i])) return;
    for (int i = 1; i + 1 < n; ++i) RasterTriangle(s, &screen[0], &screen[i], &screen[i + 1]);
}

void DrawLine(State& s, const RasterVertex& a, const RasterVertex& b) {
    const HostGxState& m = s.mirror;
    if (!Finite(a) || !Finite(b)) return;
    // The part of the segment inside every plane, as [t0, t1] along it.
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = FirstPlane(m); plane < kPlanes; ++plane) {
        const float da = Distance(a, plane), db = Distance(b, plane);
        if (da < 0.0f && db < 0.0f) return;
        if (da < 0.0f) t0 = std::max(t0, da / (da - db));
        if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1) return;
    Screen sa, sb;
    if (!ToScreen(m, t0 > 0.0f ? Lerp(a, b, t0) : a, sa) || !ToScreen(m, t1 < 1.0f ? Lerp(a, b, t1) : b, sb)) return;
    Tev tev;
    PrepareTev(m, nullptr, 0.0, &tev);  // textures at their largest level
    RasterLine(s, tev, sa, sb);
}

void DrawPoint(State& s, const RasterVertex& a) {
    const HostGxState& m = s.mirror;
    if (!Finite(a)) return;
    for (int plane = FirstPlane(m); plane < kPlanes; ++plane)
        if (Distance(a, plane) < 0.0f) return;
    Screen sa;
    if (!ToScreen(m, a, sa)) return;
    Tev tev;
    PrepareTev(m, nullptr, 0.0, &tev);
    Plot(s, tev, sa.x >> 4, sa.y >> 4, sa.z, sa.var);
}

// ---- The display copy --------------------------------------------------------------------------

uint8_t ClampByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Full-range luminance of an embedded-buffer pixel (red in the low byte).
inline uint32_t Luminance(uint32_t p) {
    return (77 * (p & 0xFF) + 150 * ((p >> 8) & 0xFF) + 29 * ((p >> 16) & 0xFF) + 128) >> 8;
}

// Writes texel (x, y) of a copy in `format` from pixel `p` (colour word) and depth `z`; tiles
// `tilesWide` across; a format the copy does not know is left alone.
inline void CopyTexel(uint8_t* out, uint32_t format, uint32_t tilesWide, uint32_t x, uint32_t y, uint32_t p,
                      uint32_t z) {
    switch (format) {
        case HOST_GX_TF_RGBA8:
        case HOST_GX_TF_Z24X8: {
            uint8_t* t = out + (size_t{y >> 2} * tilesWide + (x >> 2)) * 64 + ((y & 3) * 4 + (x & 3)) * 2;
            if (format == HOST_GX_TF_RGBA8) {
                t[0] = static_cast<uint8_t>(p >> 24), t[1] = static_cast<uint8_t>(p);
                t[32] = static_cast<uint8_t>(p >> 8), t[33] = static_cast<uint8_t>(p >> 16);
            } else {
                t[0] = 0xFF, t[1] = static_cast<uint8_t>(z >> 16);
                t[32] = static_cast<uint8_t>(z >> 8), t[33] = static_cast<uint8_t>(z);
            }
            return;
        }
        case HOST_GX_TF_IA8:
        case HOST_GX_TF_Z16: {
            uint8_t* t = out + (size_t{y >> 2} * tilesWide + (x >> 2)) * 32 + ((y & 3) * 4 + (x & 3)) * 2;
            if (format == HOST_GX_TF_IA8)
                t[0] = static_cast<uint8_t>(p >> 24), t[1] = static_cast<uint8_t>(Luminance(p));
            else
                t[0] = static_cast<uint8_t>(z >> 16), t[1] = static_cast<uint8_t>(z >> 8);
            return;
        }
        case HOST_GX_TF_I8:
        case HOST_GX_TF_A8:
        case HOST_GX_TF_Z8:
        case HOST_GX_TF_IA4: {
            uint8_t* t = out + (size_t{y >> 2} * tilesWide + (x >> 3)) * 32 + (y & 3) * 8 + (x & 7);
            const uint32_t a = p >> 24;
            *t = static_cast<uint8_t>(format == HOST_GX_TF_I8   ? Luminance(p)
                                      : format == HOST_GX_TF_A8 ? a
                                      : format == HOST_GX_TF_Z8 ? z >> 16
                                                                : (a & 0xF0u) | Luminance(p) >> 4);
            return;
        }
        case HOST_GX_TF_I4: {
            uint8_t* t = out + (size_t{y >> 3} * tilesWide + (x >> 3)) * 32 + (y & 7) * 4 + ((x & 7) >> 1);
            const uint32_t v = Luminance(p) >> 4;
            *t = static_cast<uint8_t>(x & 1 ? (*t & 0xF0u) | v : (*t & 0x0Fu) | v << 4);
            return;
        }
        default:
            return;
    }
}

bool CopyFormat(uint32_t format) {
    switch (format) {
        case HOST_GX_TF_RGBA8:
        case HOST_GX_TF_Z24X8:
        case HOST_GX_TF_IA8:
        case HOST_GX_TF_Z16:
        case HOST_GX_TF_I8:
        case HOST_GX_TF_A8:
        case HOST_GX_TF_Z8:
        case HOST_GX_TF_IA4:
        case HOST_GX_TF_I4:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool RasterSwitch(State& s, bool on) {
    RasterState& r = s.raster;
    if (!on) {
        r.on = false;
        return true;
    }
    const size_t pixels = size_t{kEfbWidth} * kEfbHeight;
    if (!r.efb) r.efb = static_cast<uint32_t*>(std::malloc(pixels * 2 * sizeof(uint32_t)));
    if (!r.efb) {
        RasterFree(s);
        return false;
    }
    for (size_t i = 0; i < pixels; ++i) r.Color(i) = 0, r.Depth(i) = kMaxDepth;
    r.primitive = 0;
    r.received = 0;
    r.on = true;
    return true;
}

void RasterFree(State& s) {
    RasterState& r = s.raster;
    std::free(r.efb);
    std::free(r.copy);
    r = RasterState{};
}

void RasterBegin(State& s, uint32_t primitive) {
    s.raster.primitive = primitive;
    s.raster.received = 0;
    s.raster.pipe = MakePipe(s.mirror);
}

void RasterVertexIn(State& s, const uint8_t* vertex, uint32_t format) {
    RasterState& r = s.raster;
    Decoded d;
    Decode(s.mirror, vertex, format, d);
    RasterVertex v;
    Transform(s.mirror, d, v);
    const uint32_t n = r.received++;
    switch (r.primitive) {
        case HOST_GX_TRIANGLES:
            if (n % 3 == 2)
                DrawTriangle(s, r.held[0], r.held[1], v);
            else
                r.held[n % 3] = v;
            break;
        case HOST_GX_TRIANGLESTRIP:
            // Every vertex from the third on closes a triangle with the two before it; every
            // other one is taken in the other order, so all keep the first one's winding.
            if (n >= 2) {
                if (n % 2 == 0)
                    DrawTriangle(s, r.held[0], r.held[1], v);
                else
                    DrawTriangle(s, r.held[1], r.held[0], v);
            }
            r.held[0] = n >= 1 ? r.held[1] : v;
            r.held[1] = v;
            break;
        case HOST_GX_LINES:
            if (n % 2 == 1)
                DrawLine(s, r.held[0], v);
            else
                r.held[0] = v;
            break;
        case HOST_GX_LINESTRIP:
            if (n >= 1) DrawLine(s, r.held[0], v);
            r.held[0] = v;
            break;
        case HOST_GX_POINTS:
            DrawPoint(s, v);
            break;
        default:
            break;  // quads and fans: the device never draws them
    }
}

void RasterCopyDisplay(State& s, void* destination, bool clear) {
    RasterState& r = s.raster;
    const HostGxState& m = s.mirror;
    const uint32_t left = std::min<uint32_t>(m.dispCopySrc[0], kEfbWidth);
    const uint32_t top = std::min<uint32_t>(m.dispCopySrc[1], kEfbHeight);
    const uint32_t width = std::min<uint32_t>(m.dispCopySrc[2], kEfbWidth - left);
    const uint32_t height = std::min<uint32_t>(m.dispCopySrc[3], kEfbHeight - top);

    // The RGB copy that tests and tools read back.
    auto* copy = static_cast<uint8_t*>(std::realloc(r.copy, size_t{width} * height * 3 + 1));
    if (copy) {
        r.copy = copy;
        r.copyWidth = width;
        r.copyHeight = height;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = r.Color(size_t{top + y} * kEfbWidth + left + x);
                uint8_t* o = copy + (size_t{y} * width + x) * 3;
                o[0] = static_cast<uint8_t>(p), o[1] = static_cast<uint8_t>(p >> 8), o[2] = static_cast<uint8_t>(p >> 16);
            }
    }

    // The external frame buffer: two bytes a pixel (Y0 U Y1 V for each pair), the destination's
    // width a row, never more than its width x height.
    const uint32_t dstWidth = m.dispCopyDst[0];
    const uint32_t rows = std::min<uint32_t>(height, m.dispCopyDst[1]);
    const uint32_t columns = std::min(width, dstWidth) & ~1u;
    if (auto* out = static_cast<uint8_t*>(destination)) {
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; x += 2) {
                int yy[2], u = 0, v = 0;
                for (int k = 0; k < 2; ++k) {
                    const uint32_t p = r.Color(size_t{top + y} * kEfbWidth + left + x + k);
                    const int R = p & 0xFF, G = (p >> 8) & 0xFF, B = (p >> 16) & 0xFF;
                    yy[k] = ((66 * R + 129 * G + 25 * B + 128) >> 8) + 16;
                    u += ((-38 * R - 74 * G + 112 * B + 128) >> 8) + 128;
                    v += ((112 * R - 94 * G - 18 * B + 128) >> 8) + 128;
                }
                uint8_t* o = out + (size_t{y} * dstWidth + x) * 2;
                o[0] = ClampByte(yy[0]), o[1] = ClampByte(u / 2), o[2] = ClampByte(yy[1]), o[3] = ClampByte(v / 2);
            }
    }

    if (!clear) return;
    const HostGxColor c = m.copyClearColor;
    const uint32_t packed = uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
    const uint32_t z = m.copyClearZ & kMaxDepth;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t{top + y} * kEfbWidth + left + x;
            r.Color(at) = packed;
            r.Depth(at) = z;
        }
}

void RasterCopyTexture(State& s, void* destination, bool clear) {
    RasterState& r = s.raster;
    const HostGxState& m = s.mirror;
    const uint32_t format = m.texCopyFormat;
    const uint32_t left = std::min<uint32_t>(m.texCopySrc[0], kEfbWidth);
    const uint32_t top = std::min<uint32_t>(m.texCopySrc[1], kEfbHeight);
    // The source cut to the buffer; texels of the destination beyond it keep their values.
    const uint32_t width = std::min<uint32_t>(std::min<uint32_t>(m.texCopySrc[2], kEfbWidth - left), m.texCopyDst[0]);
    const uint32_t height =
        std::min<uint32_t>(std::min<uint32_t>(m.texCopySrc[3], kEfbHeight - top), m.texCopyDst[1]);
    auto* out = static_cast<uint8_t*>(destination);
    if (out && CopyFormat(format)) {
        const Tile tile = TileOf(format);
        const uint32_t tilesWide = (m.texCopyDst[0] + tile.width - 1) / tile.width;
        if (format == HOST_GX_TF_RGBA8) {
            // The common colour copy, a tile row of four pixel rows at a time.
            for (uint32_t y = 0; y < height; ++y) {
                const uint32_t* row = &r.Color(size_t{top + y} * kEfbWidth + left);
                uint8_t* strip = out + size_t{y >> 2} * tilesWide * 64 + (y & 3) * 8;
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t p = row[2 * x];
                    uint8_t* t = strip + size_t{x >> 2} * 64 + (x & 3) * 2;
                    t[0] = static_cast<uint8_t>(p >> 24), t[1] = static_cast<uint8_t>(p);
                    t[32] = static_cast<uint8_t>(p >> 8), t[33] = static_cast<uint8_t>(p >> 16);
                }
            }
        } else {
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const size_t at = size_t{top + y} * kEfbWidth + left + x;
                    CopyTexel(out, format, tilesWide, x, y, r.Color(at), r.Depth(at));
                }
        }
    }
    if (!clear) return;
    const HostGxColor c = m.copyClearColor;
    const uint32_t packed = uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
    const uint32_t z = m.copyClearZ & kMaxDepth;
    const uint32_t clearWidth = std::min<uint32_t>(m.texCopySrc[2], kEfbWidth - left);
    const uint32_t clearHeight = std::min<uint32_t>(m.texCopySrc[3], kEfbHeight - top);
    for (uint32_t y = 0; y < clearHeight; ++y)
        for (uint32_t x = 0; x < clearWidth; ++x) {
            const size_t at = size_t{top + y} * kEfbWidth + left + x;
            r.Color(at) = packed;
            r.Depth(at) = z;
        }
}

}  // namespace hostgx
