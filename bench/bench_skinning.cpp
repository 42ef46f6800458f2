// Skinned vertices per second of the two skin buffers of the hardware-skinning extension, each
// drawn through DrawSkin on a 5,000-vertex skin over a 64-matrix palette with normals (four
// influences a vertex for the buffer written vertex by vertex, three for the matrix-indexed
// image), beside a plain blend of the same vertices with the same influences written here (native
// floats in, floats out). Each iteration times the four alternately, so the ratios hold on a
// noisy machine. The host rasteriser and the call log are off; the ring holds 16,384 entries, so
// the draws go through the ring's ordinary reservation and draw-sync tokens.
//
// Figures: plain4_vertices_per_s, plain3_vertices_per_s (baselines), skin_vertices_per_s,
// image_vertices_per_s, skin_over_plain4 and image_over_plain3 (goal: each at least 0.67).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "gcContext.h"
#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcExtHardwareSkinning.h"
#include "gcMISkinBuffer.h"
#include "gcSkinBuffer.h"
#include "gcVertexTables.h"
#include "byte_order.h"
#include "gx_control.h"
#include "mem_image_writer.h"
#include "os_control.h"

namespace {

constexpr int kVertices = 5000;

struct Vertex {
    float p[3];
    uint8_t normal;  // index into the built-in normal table
    uint8_t index[4];
    float w[4];  // four weights summing to 1; the image takes the first three, its third the rest
};

// The plain blend's own inputs and outputs: native floats, the normals already looked up.
struct Plain {
    std::vector<float> positions, normals, weights;
    std::vector<uint8_t> indices;
    std::vector<float> out;
};

// out = sum of w x (p x M) and of w x (n x M) (directions), `influences` a vertex.
template <int influences>
__attribute__((noinline)) void PlainBlend(Plain& s, const std::array<std::array<float, 16>, 64>& palette) {
    const float* p = s.positions.data();
    const float* n = s.normals.data();
    const float* w = s.weights.data();
    const uint8_t* idx = s.indices.data();
    float* out = s.out.data();
    for (int v = 0; v < kVertices; ++v, p += 3, n += 3, w += 4, idx += 4, out += 6) {
        float q[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        for (int j = 0; j < influences; ++j) {
            const float* m = palette[idx[j]].data();
            const float k = w[j];
            for (int c = 0; c < 3; ++c) {
                q[c] += k * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
                d[c] += k * (n[0] * m[c] + n[1] * m[4 + c] + n[2] * m[8 + c]);
            }
        }
        std::memcpy(out, q, sizeof q);
        std::memcpy(out + 3, d, sizeof d);
    }
    benchmark::DoNotOptimize(s.out.data());
    benchmark::ClobberMemory();
}

struct Scene {
    gcContext* context = nullptr;
    gcExtHardwareSkinning* skinning = nullptr;
    gcSkinBuffer* skin = nullptr;
    gcMISkinBuffer* image = nullptr;
    std::vector<mddiMatrix> palette;
    std::array<std::array<float, 16>, 64> plainPalette{};
    Plain plain4, plain3;
};

Scene Make() {
    Scene s;
    hostOsControlSetVirtualTime(true);
    mddiDevice* d = nullptr;
    mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &d);
    auto* device = static_cast<gcDevice*>(d);
    auto* display = static_cast<gcDisplay*>(device->NewDisplay(0));
    display->InitDisplay(640, 480, 32, DISPLAY_NTSC, 2, 1, 0);
    s.context = static_cast<gcContext*>(device->NewRenderContext(display));
    hostGxControlSetRasterizer(false);
    hostGxControlSetLogging(false);
    s.skinning = static_cast<gcExtHardwareSkinning*>(s.context->GetExtension(MDDI_EXT_HARDWARE_SKINNING));
    s.skinning->SetVertexBufferSize(16384);

    std::mt19937 random(5000);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (int i = 0; i < 64; ++i) {
        const float a = uniform(-3, 3), c = std::cos(a), sn = std::sin(a);
        s.palette.emplace_back(c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, uniform(-5, 5), uniform(-5, 5), uniform(-5, 5), 1);
    }
    std::vector<Vertex> vertices;
    for (int v = 0; v < kVertices; ++v) {
        Vertex x{};
        for (float& c : x.p) c = static_cast<float>(std::uniform_int_distribution<int>(-4096, 4096)(random)) / 256.0f;
        x.normal = static_cast<uint8_t>(random() & 0xFF);
        for (uint8_t& i : x.index) i = static_cast<uint8_t>(random() % 64);
        float sum = 0;
        for (float& w : x.w) sum += (w = uniform(0.1f, 1.0f));
        for (float& w : x.w) w /= sum;
        vertices.push_back(x);
    }
    std::vector<uint16_t> indices;
    for (int i = 0; i + 2 < kVertices; i += 3)
        indices.insert(indices.end(), {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});

    // Four influences, written vertex by vertex.
    s.skin = static_cast<gcSkinBuffer*>(s.skinning->NewPrimBuffer(MDDI_VERTEX_NORMAL, HINT_DEFAULT));
    s.skin->Create(PRIM_TRIANGLES, MDDI_VERTEX_NORMAL, HINT_DEFAULT, kVertices, static_cast<int>(indices.size()));
    mddiPrimBufferStream* w = s.skin->Lock();
    for (const Vertex& x : vertices) {
        w->SkinIndices(x.index[0], x.index[1], x.index[2], x.index[3]);
        w->SkinWeights(x.w[0], x.w[1], x.w[2]);
        const uint8_t* n = gcNormalPorcupine.data() + 12 * x.normal;
        const mddiVector p{x.p[0], x.p[1], x.p[2]}, nv{ReadBEFloat(n), ReadBEFloat(n + 4), ReadBEFloat(n + 8)};
        w->Vertex(&p, &nv);
    }
    s.skin->Unlock(w);
    s.skin->SetIndices(indices.data(), static_cast<int>(indices.size()));

    // Three influences, from an image (the third weight is what the first two leave).
    zvtools::SkinImage image;
    for (const Vertex& x : vertices) {
        const auto w1 = static_cast<uint16_t>(std::lround(x.w[0] * 65536)), w2 = static_cast<uint16_t>(std::lround(x.w[1] * 65536));
        const zvtools::SkinInfluence f{3, {x.index[0], x.index[1], x.index[2]}, w1, w2};
        image.positionInfluences.push_back(f);
        image.normalInfluences.push_back(f);
        for (float c : x.p) image.positions.push_back(static_cast<int16_t>(std::lround(c * 256)));
        image.normalIndices.push_back(x.normal);
    }
    image.positionFrac = 8;
    image.indices = indices;
    const zvtools::MemImage m = image.Build();
    s.image = static_cast<gcMISkinBuffer*>(s.skinning->NewPrimBuffer(0, static_cast<mddiHint>(1)));
    std::vector<uint8_t> table = m.descriptors();
    s.image->Create(static_cast<int>(table.size()), reinterpret_cast<char*>(table.data()));
    w = s.image->Lock();
    w->SetMemImageParam(static_cast<unsigned int>(m.data().size()));
    std::memcpy(w->GetMemImagePtr(), m.data().data(), m.data().size());
    s.image->Unlock(w);
    const std::vector<uint8_t> list = m.PaddedList();
    s.image->SetIndexBufferSize(static_cast<int>(list.size()));
    std::memcpy(s.image->LockIndexBuffer(), list.data(), list.size());
    s.image->UnlockIndexBuffer(0);
    if (s.skin->IsRefused() || !s.image->IsChecked()) std::abort();

    // The plain blends: the same vertices; four influences, and three with the image's weights.
    for (int i = 0; i < 64; ++i) std::memcpy(s.plainPalette[static_cast<size_t>(i)].data(), s.palette[static_cast<size_t>(i)].m, 64);
    for (Plain* p : {&s.plain4, &s.plain3}) {
        for (const Vertex& x : vertices) {
            p->positions.insert(p->positions.end(), x.p, x.p + 3);
            const uint8_t* n = gcNormalPorcupine.data() + 12 * x.normal;
            p->normals.insert(p->normals.end(), {ReadBEFloat(n), ReadBEFloat(n + 4), ReadBEFloat(n + 8)});
            p->indices.insert(p->indices.end(), x.index, x.index + 4);
            if (p == &s.plain4) {
                p->weights.insert(p->weights.end(), x.w, x.w + 4);
            } else {
                p->weights.insert(p->weights.end(), {x.w[0], x.w[1], 1 - x.w[0] - x.w[1], 0});
            }
        }
        p->out.resize(6 * kVertices);
    }
    return s;
}

void Draw(Scene& s, mddiPrimBuffer* buffer) {
    s.skinning->Begin();
    for (unsigned int i = 0; i < 64; ++i) s.skinning->SetMatrix(i, &s.palette[i]);
    s.skinning->DrawSkin(nullptr, buffer);
    s.skinning->End();
}

void BM_SkinningRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    static Scene scene = Make();
    double skin = 0, image = 0, plain4 = 0, plain3 = 0;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        const auto a = Clock::now();
        Draw(scene, scene.skin);
        const auto b = Clock::now();
        PlainBlend<4>(scene.plain4, scene.plainPalette);
        const auto c = Clock::now();
        Draw(scene, scene.image);
        const auto d = Clock::now();
        PlainBlend<3>(scene.plain3, scene.plainPalette);
        const auto e = Clock::now();
        skin += seconds(a, b), plain4 += seconds(b, c), image += seconds(c, d), plain3 += seconds(d, e);
    }
    const double vertices = static_cast<double>(kVertices) * static_cast<double>(state.iterations());
    state.counters["plain4_vertices_per_s"] = vertices / plain4;
    state.counters["plain3_vertices_per_s"] = vertices / plain3;
    state.counters["skin_vertices_per_s"] = vertices / skin;
    state.counters["image_vertices_per_s"] = vertices / image;
    state.counters["skin_over_plain4"] = plain4 / skin;
    state.counters["image_over_plain3"] = plain3 / image;
}
BENCHMARK(BM_SkinningRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
