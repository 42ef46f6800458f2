// The test object of the shader pictures and benchmarks: a UV sphere in a primitive buffer, each
// vertex with its normal, binormal and tangent and two texture sets, and the textures the
// shaders read (a base checker, a lightmap, a height map, an environment map, a reflection, a
// top texture, a shadow mask), written through the textures' locks.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gcContext.h"
#include "gcDevice.h"
#include "gcPrimBuffer.h"
#include "gcTexture.h"

namespace shader_object {

struct Vertex {
    mddiVector position, normal, binormal, tangent;
    mddiVector2 uv[2];
};

constexpr unsigned int kFormat = MDDI_VERTEX_NBT | 2u;

// A unit sphere of `slices` x `stacks` quads as a triangle list (2 x slices x stacks triangles),
// clockwise seen from outside in the engine's left-handed space. Set 0 runs once around (u) and
// from the top down (v); set 1 twice around and twice down. The tangent follows u, the binormal
// v.
inline std::vector<Vertex> Sphere(int slices, int stacks) {
    const float pi = 3.14159265f;
    auto at = [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(slices);
        const float v = static_cast<float>(j) / static_cast<float>(stacks);
        const float theta = 2.0f * pi * u, phi = pi * v;
        const float st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
        Vertex r;
        r.position = mddiVector(sp * ct, cp, sp * st);
        r.normal = r.position;
        r.tangent = mddiVector(-st, 0.0f, ct);
        r.binormal = mddiVector(cp * ct, -sp, cp * st);
        r.uv[0] = mddiVector2(u, v);
        r.uv[1] = mddiVector2(2.0f * u, 2.0f * v);
        return r;
    };
    std::vector<Vertex> out;
    auto triangle = [&](Vertex a, Vertex b, Vertex c) {
        // Outward-facing winding: (b - a) x (c - a) along the position.
        const mddiVector e1(b.position.x - a.position.x, b.position.y - a.position.y,
                            b.position.z - a.position.z);
        const mddiVector e2(c.position.x - a.position.x, c.position.y - a.position.y,
                            c.position.z - a.position.z);
        const mddiVector n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        const float outward = n.x * (a.position.x + b.position.x + c.position.x) +
                              n.y * (a.position.y + b.position.y + c.position.y) +
                              n.z * (a.position.z + b.position.z + c.position.z);
        if (outward < 0.0f) std::swap(b, c);
        out.insert(out.end(), {a, b, c});
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return out;
}

// The sphere in a primitive buffer of the context (the caller releases it).
inline gcPrimBuffer* SphereBuffer(gcDevice* device, gcContext* context, int slices, int stacks) {
    const std::vector<Vertex> vertices = Sphere(slices, stacks);
    auto* buffer = static_cast<gcPrimBuffer*>(device->NewPrimBuffer(context));
    buffer->Create(PRIM_TRIANGLES, kFormat, HINT_DEFAULT, static_cast<int>(vertices.size()), 0);
    mddiPrimBufferStream* w = buffer->Lock();
    for (const Vertex& v : vertices) {
        w->Normal(v.normal.x, v.normal.y, v.normal.z);
        w->Binormal(v.binormal.x, v.binormal.y, v.binormal.z);
        w->Tangent(v.tangent.x, v.tangent.y, v.tangent.z);
        w->UV(v.uv[0].u, v.uv[0].v, 0);
        w->UV(v.uv[1].u, v.uv[1].v, 1);
        w->Coord(v.position.x, v.position.y, v.position.z);
    }
    buffer->Unlock(w);
    return buffer;
}

// The scene's light: an ambient light and a warm point light up, to the left of and behind the
// eye.
inline void Lights(gcContext* context) {
    context->SetAmbientLight(0xFF303030u);
    const mddiVector lamp(-2.0f, 2.0f, -1.0f);
    context->EnableLight(0, true);
    context->SetLightType(0, LIGHT_POINT);
    context->SetLightColour(0, 0xFFFFF4E0u);
    context->SetLightPosition(0, &lamp);
}

// A texture of w x h filled by `texel(x, y)` (0xAARRGGBB, y from the top; the low byte for an
// 8-bit texture), through its lock.
template <class F>
gcTexture* Texture(gcDevice* device, gcContext* context, int w, int h, int depth, int alphaDepth,
                   mddiTextureType type, F texel) {
    auto* t = static_cast<gcTexture*>(device->NewTexture(context));
    if (!t->Create(w, h, depth, alphaDepth, 0, type, TEXTURE_USAGE_DEFAULT)) return t;
    mddiLockInfo* lock = t->Lock(0, nullptr);
    for (int r = 0; r < h; ++r) {
        const int y = lock->pitch < 0 ? h - 1 - r : r;
        unsigned char* row = lock->bits + static_cast<ptrdiff_t>(r) * lock->pitch;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y);
            if (depth == 32)
                std::memcpy(row + x * 4, &c, 4);
            else
                row[x] = static_cast<uint8_t>(c);
        }
    }
    t->Unlock(0);
    return t;
}

// The base: an orange and teal checker of 8 x 8 squares with a vertical gradient, opaque.
inline gcTexture* Base(gcDevice* d, gcContext* c) {
    return Texture(d, c, 64, 64, 32, 8, TEXTURE_RGB, [](int x, int y) {
        const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
        const uint32_t shade = static_cast<uint32_t>(160 + y * 95 / 63);
        return odd ? 0xFF000000u | (shade * 230 / 255) << 16 | (shade * 120 / 255) << 8 | 40u
                   : 0xFF000000u | 40u << 16 | (shade * 200 / 255) << 8 | (shade * 190 / 255);
    });
}
// A lightmap: bright round spots on a dim ground (luminance).
inline gcTexture* LightMap(gcDevice* d, gcContext* c) {
    return Texture(d, c, 32, 32, 8, 8, TEXTURE_LUMINANCE, [](int x, int y) {
        const float dx = static_cast<float>(x % 16) - 7.5f, dy = static_cast<float>(y % 16) - 7.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        return static_cast<uint32_t>(r < 6.0f ? 255 - static_cast<int>(r * 20.0f) : 90);
    });
}
// A height map: raised bricks with mortar lines (luminance).
inline gcTexture* Height(gcDevice* d, gcContext* c) {
    return Texture(d, c, 64, 64, 8, 8, TEXTURE_LUMINANCE, [](int x, int y) {
        const int shift = (y / 8) % 2 ? 8 : 0;
        const bool mortar = y % 8 < 2 || (x + shift) % 16 < 2;
        return mortar ? 20u : 200u;
    });
}
// An environment map: a sky gradient over a dark horizon band (colour).
inline gcTexture* Environment(gcDevice* d, gcContext* c) {
    return Texture(d, c, 32, 32, 32, 8, TEXTURE_RGB, [](int, int y) {
        const uint32_t sky = static_cast<uint32_t>(30 + y * 3);
        return y > 20 && y < 24 ? 0xFF101010u : 0xFF000000u | (sky / 3) << 16 | (sky / 2) << 8 | sky;
    });
}
// A reflection: soft diagonal highlights (colour).
inline gcTexture* Reflection(gcDevice* d, gcContext* c) {
    return Texture(d, c, 32, 32, 32, 8, TEXTURE_RGB, [](int x, int y) {
        const uint32_t v = (x + y) % 16 < 4 ? 110u : 10u;
        return 0xFF000000u | v << 16 | v << 8 | v;
    });
}
// A top texture: white and violet stripes (colour).
inline gcTexture* Top(gcDevice* d, gcContext* c) {
    return Texture(d, c, 32, 32, 32, 8, TEXTURE_RGB,
                   [](int x, int) { return x % 8 < 4 ? 0xFFFFFFFFu : 0xFFB070F0u; });
}
// A shadow mask: clear but for a disc in each 32-texel square (colour with alpha).
inline gcTexture* ShadowMask(gcDevice* d, gcContext* c) {
    return Texture(d, c, 64, 64, 32, 8, TEXTURE_RGB, [](int x, int y) {
        const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
        return dx * dx + dy * dy < 100.0f ? 0xFF000000u : 0x00FFFFFFu;
    });
}

}  // namespace shader_object
