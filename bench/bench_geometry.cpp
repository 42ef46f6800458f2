// Geometry figures beside baselines timed alternately in the same loop, on the console device over
// the host graphics processor (call log off):
// - Skinning: a processor-skinned prim group of 10,000 vertices, each blended with four palette
//   matrices and written into its vertex buffer, then drawn (Display), beside a plain 4 x 4
//   transform of the same positions by one matrix written into the same buffer.
//   skin_ns_per_vertex, transform_ns_per_vertex, skin_over_transform (goal at most 6).
// - Frame: a geometry of 300 optimised prim groups displayed, beside 300 bare DrawPrimBuffer
//   calls on the render context with the same buffers and shader. frame_us, bare_us,
//   frame_over_bare (goal at most 1.5).
// - Load: a scene file of version-2 geometry (optimised groups: positions, normals, colours, a
//   texture set and indices) loaded through tLoadManager::Load into a section that is then
//   emptied, beside the bare chunk walk of the same file (every chunk begun and ended, leaf data
//   read as 32-bit words in the file's byte order). load_ms_per_MiB, walk_ms_per_MiB,
//   load_over_walk (goal at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_engine_start.h"
#include "geometry_scenes.h"
#include "gx_control.h"
#include "m3dDefaultLoaders.h"
#include "math/orvMath.h"
#include "mddiDevice.h"
#include "mddiPrimBuffer.h"
#include "mddiRenderContext.h"
#include "scene_writer.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tFile.h"
#include "tGeometry.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tPrimGroup.h"
#include "tShader.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using Clock = std::chrono::steady_clock;

constexpr int kSkinVertices = 10000;
constexpr int kGroups = 300;

using bench_engine::Nanoseconds;

// The shared start-up with the default loaders installed, the call log off; the render context.
tContext* StartEngine() {
    static const bool loaders = [] {
        if (!bench_engine::StartEngine()) return false;
        m3d::InstallDefaultLoaders();
        return true;
    }();
    hostGxControlSetLogging(false);
    return loaders ? tPlatform::GetPlatform()->GetContext() : nullptr;
}

mddiPrimBuffer* NewBuffer(tContext* context) {
    mddiPrimBuffer* buffer = context->GetDevice()->NewPrimBuffer(context->GetRenderContext());
    if (buffer) buffer->AddRef();
    return buffer;
}

// ---- Skinning ----

struct Skin {
    explicit Skin(tContext* context) {
        OrvanicMathLibrary::Randomizer random(5);
        for (Matrix& m : matrices) {
            m.Identity();
            m.FillRotateYZX(random.FloatSigned(), random.FloatSigned(), random.FloatSigned());
            m.FillTranslate(Vector(random.FloatSigned() * 10, random.FloatSigned() * 10, random.FloatSigned() * 10));
        }
        auto* vertices = new tPrimGroupSkinnedStreamed::SkinVertex[kSkinVertices];
        for (int i = 0; i < kSkinVertices; ++i) {
            tPrimGroupSkinnedStreamed::SkinVertex& v = vertices[i];
            v.position = Vector(random.FloatSigned() * 5, random.FloatSigned() * 5, random.FloatSigned() * 5);
            v.w0 = 0.4f, v.w1 = 0.3f, v.w2 = 0.2f;
            for (int k = 0; k < 4; ++k) v.index[k] = static_cast<uint8_t>((i + k) & 3);
            positions.push_back(v.position);
        }
        buffer = NewBuffer(context);
        buffer->Create(PRIM_POINTS, 0, HINT_DEFAULT, kSkinVertices, 0);
        group = new tPrimGroupSkinnedStreamed(nullptr, PRIM_POINTS, 0, kSkinVertices, buffer, vertices);
        group->AddRef();
        auto** palette = new Matrix*[4];
        for (int k = 0; k < 4; ++k) palette[k] = &matrices[k];
        group->SetPalette(palette, 4);
    }
    ~Skin() {
        group->Release();
        buffer->Release();
    }
    // The baseline: each position through one matrix into the same buffer.
    void Transform() {
        mddiPrimBufferStream* stream = buffer->Lock();
        const Matrix& m = matrices[0];
        for (const Vector& p : positions) {
            Vector out;
            m.Transform(p, &out);
            stream->Coord(out.x, out.y, out.z);
        }
        buffer->Unlock(stream);
    }

    Matrix matrices[4];
    std::vector<Vector> positions;
    mddiPrimBuffer* buffer = nullptr;
    tPrimGroupSkinnedStreamed* group = nullptr;
};

void BM_SkinningRatio(benchmark::State& state) {
    tContext* context = StartEngine();
    if (!context) return state.SkipWithError("no render context");
    Skin skin(context);
    double skinned = 0, transformed = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        skin.group->Display();
        const auto b = Clock::now();
        skin.Transform();
        const auto c = Clock::now();
        skinned += Nanoseconds(a, b);
        transformed += Nanoseconds(b, c);
    }
    const double n = static_cast<double>(state.iterations()) * kSkinVertices;
    state.counters["skin_ns_per_vertex"] = skinned / n;
    state.counters["transform_ns_per_vertex"] = transformed / n;
    state.counters["skin_over_transform"] = skinned / transformed;
}
BENCHMARK(BM_SkinningRatio);

// ---- A frame of optimised groups ----

void BM_OptimisedFrameRatio(benchmark::State& state) {
    tContext* context = StartEngine();
    if (!context) return state.SkipWithError("no render context");
    auto* shader = new tShader();
    shader->AddRef();
    auto* geometry = new tGeometry(kGroups);
    geometry->AddRef();
    std::vector<mddiPrimBuffer*> buffers;
    const zvtools::QuadMesh quad = zvtools::Quad(1.0f, {0, 0, -5});
    for (int i = 0; i < kGroups; ++i) {
        mddiPrimBuffer* buffer = NewBuffer(context);
        buffer->Create(PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR, HINT_DEFAULT, 4, 0);
        mddiPrimBufferStream* stream = buffer->Lock();
        for (int v = 0; v < 4; ++v) {
            const mddiVector p(quad.positions[v][0], quad.positions[v][1], quad.positions[v][2]);
            stream->Vertex(&p, mddiColour(quad.colours[v]));
        }
        buffer->Unlock(stream);
        geometry->SetPrimGroup(i, new tPrimGroupOptimised(shader, PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR, buffer));
        buffers.push_back(buffer);
    }
    mddiRenderContext* device = context->GetRenderContext();
    double frame = 0, bare = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        geometry->Display();
        const auto b = Clock::now();
        for (mddiPrimBuffer* buffer : buffers) device->DrawPrimBuffer(shader->GetShader(), buffer);
        const auto c = Clock::now();
        frame += Nanoseconds(a, b);
        bare += Nanoseconds(b, c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame / n / 1000;
    state.counters["bare_us"] = bare / n / 1000;
    state.counters["frame_over_bare"] = frame / bare;
    geometry->Release();
    for (mddiPrimBuffer* buffer : buffers) buffer->Release();
    shader->Release();
}
BENCHMARK(BM_OptimisedFrameRatio);

// ---- Loading ----

// About 2 MiB of version-2 geometry: 40 geometries of 4 groups of 1,500 vertices each.
std::string GeometryFile() {
    zvtools::SceneChunk root;
    OrvanicMathLibrary::Randomizer random(9);
    for (int g = 0; g < 40; ++g) {
        std::vector<zvtools::SceneChunk> groups;
        for (int k = 0; k < 4; ++k) {
            const uint32_t n = 1500;
            zvtools::SceneChunk group = zvtools::PrimGroupChunk({0, "m3d_default", 0, 0x31, n, n * 3, 0});
            std::vector<zvtools::Vec3> positions(n), normals(n);
            std::vector<uint32_t> colours(n), indices(n * 3);
            std::vector<zvtools::Vec2> uvs(n);
            for (uint32_t i = 0; i < n; ++i) {
                positions[i] = {random.FloatSigned(), random.FloatSigned(), random.FloatSigned()};
                normals[i] = {0, 0, 1};
                colours[i] = 0xFF000000u | i;
                uvs[i] = {random.Float(), random.Float()};
            }
            for (uint32_t i = 0; i < n * 3; ++i) indices[i] = (i * 7) % n;
            zvtools::AddVectors(group, zvtools::kPositionsChunk, positions);
            zvtools::AddVectors(group, zvtools::kNormalsChunk, normals);
            zvtools::AddColours(group, colours);
            zvtools::AddUVs(group, 0, uvs);
            zvtools::AddIndices(group, indices);
            groups.push_back(std::move(group));
        }
        root.Add(zvtools::GeometryChunk("geometry" + std::to_string(g), 2, groups));
    }
    return zvtools::WriteScene(root);
}

tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

// The current chunk's sub-chunks, recursively; a leaf's data is read whole.
void Walk(tChunkFile& chunks, std::vector<uint32_t>& scratch) {
    while (chunks.ChunksRemaining()) {
        chunks.BeginChunk();
        if (chunks.GetCurrentChunkLength() == chunks.GetCurrentDataLength()) {
            const uint32_t words = chunks.GetCurrentDataRemaining() / 4;
            if (scratch.size() < words) scratch.resize(words);
            chunks.GetFile()->GetData(scratch.data(), words, tFile::DWORD);
            benchmark::DoNotOptimize(scratch.data());
        } else {
            Walk(chunks, scratch);
        }
        chunks.EndChunk();
    }
}

void BM_GeometryLoadRatio(benchmark::State& state) {
    tContext* context = StartEngine();
    if (!context) return state.SkipWithError("no render context");
    const std::string bytes = GeometryFile();
    tInventory* inventory = context->GetInventory();
    inventory->AddSection("bench");
    std::vector<uint32_t> scratch;
    double load = 0, walk = 0;
    for (auto _ : state) {
        inventory->PushSection("bench");
        tFile* loaded = InMemory(bytes);
        const auto a = Clock::now();
        if (context->GetLoadManager()->Load(loaded) != LOAD_OK) state.SkipWithError("the load failed");
        const auto b = Clock::now();
        tSafeEntityCaster<tGeometry> geometries;
        if (!inventory->Find(geometries, tEntity::MakeUID("geometry39"))) state.SkipWithError("no geometry loaded");
        inventory->PopSection();
        inventory->RemoveSectionElements("bench");
        tFile* file = InMemory(bytes);
        file->AddRef();
        const auto c = Clock::now();
        {
            tChunkFile chunks(file);
            Walk(chunks, scratch);
        }
        const auto d = Clock::now();
        file->Release();
        load += Nanoseconds(a, b);
        walk += Nanoseconds(c, d);
    }
    const double mib = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["load_ms_per_MiB"] = load / 1e6 / mib;
    state.counters["walk_ms_per_MiB"] = walk / 1e6 / mib;
    state.counters["load_over_walk"] = load / walk;
}
BENCHMARK(BM_GeometryLoadRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
