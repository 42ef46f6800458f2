// Skinned meshes: a 40-joint skin of 3,000 vertices (the grid fixture, two influences a vertex but
// the last row's) displayed in a pose that changes every frame (pose evaluation, the palette, the
// skinned display) on the console device over the host graphics processor (call log and
// rasteriser off), skinned on the processor and by the hardware-skinning extension, beside a
// plain loop of the processor's vertex blend over the same vertices and palette writing the same
// buffer, all timed alternately in one loop.
// cpu_vertices_per_s, hw_vertices_per_s, bare_vertices_per_s; cpu_over_bare (goal at least 0.77)
// and hw_over_cpu (goal at least 1), both as rates.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_engine_start.h"
#include "character_drawables.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "mddiPrimBuffer.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tPolySkin.h"
#include "tPose.h"
#include "tPrimGroup.h"
#include "tSkeleton.h"

namespace {

using Clock = std::chrono::steady_clock;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using bench_engine::Nanoseconds;

constexpr int kJoints = 40;
constexpr int kColumns = 30, kRows = 100;  // 3,000 vertices

tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

// The skeleton and two skins of the grid: "hw" through the default loaders (the extension's form),
// "cpu" through a loader told not to optimise.
bool Load(tContext* context) {
    std::vector<zvtools::CharacterJoint> chain;
    for (int j = 0; j < kJoints; ++j)
        chain.push_back({"j" + std::to_string(j), j - 1, {0, j ? 0.0625f : 0, 0}, {0, 0, 0}});
    const zvtools::SceneChunk group = zvtools::SkinPrimGroup(zvtools::GridSkinMesh(kJoints, kColumns, kRows), true);
    zvtools::SceneChunk root;
    root.Add(zvtools::SkeletonChunk("chain", chain));
    root.Add(zvtools::SkinChunk("hw", "chain", {group}));
    if (context->GetLoadManager()->Load(InMemory(zvtools::WriteScene(root))) != LOAD_OK) return false;
    zvtools::SceneChunk cpu;
    cpu.Add(zvtools::SkinChunk("cpu", "chain", {group}));
    tFile* file = InMemory(zvtools::WriteScene(cpu));
    file->AddRef();
    tChunkFile chunks(file);
    chunks.BeginChunk();
    tPolySkinLoader loader;
    loader.SetOptimise(false);
    const tLoadStatus status = loader.Load(&chunks, context->GetInventory());
    chunks.EndChunk();
    file->Release();
    return status == LOAD_OK;
}

tPolySkin* Find(tContext* context, const char* name) {
    tSafeEntityCaster<tPolySkin> caster;
    return tSafeEntityCaster<tPolySkin>::As(context->GetInventory()->Find(caster, tEntity::MakeUID(name)));
}

tContext* Start() {
    static const bool ready = [] {
        if (!bench_engine::StartEngine()) return false;
        m3d::SetAnimationLoaderMakers();
        m3d::InstallDefaultLoaders();
        return Load(tPlatform::GetPlatform()->GetContext());
    }();
    hostGxControlSetLogging(false);
    hostGxControlSetRasterizer(false);
    return ready ? tPlatform::GetPlatform()->GetContext() : nullptr;
}

// The pose moved a little each frame, to be evaluated again.
void Bend(tPose* pose, float phase) {
    for (int j = 0; j < pose->GetNumJoints(); ++j) {
        Matrix turn = OrvanicMathLibrary::identity;
        turn.FillRotateYZX(0.01f * phase, 0.02f * phase, 0.0f);
        pose->GetJoint(j).local.Mult(turn, pose->GetSkeleton()->GetJoint(j).restMatrix);
    }
    pose->SetEvaluated(false);
}

// The processor's blend written into the group's buffer, without the skin around it.
void BareBlend(tPrimGroupSkinnedStreamed* group) {
    mddiPrimBufferStream* stream = group->GetBuffer()->Lock();
    Matrix* const* palette = group->GetPalette();
    const tPrimGroupSkinnedStreamed::SkinVertex* vertices = group->GetSkinVertices();
    for (int i = 0; i < group->GetVertexCount(); ++i) {
        const tPrimGroupSkinnedStreamed::SkinVertex& v = vertices[i];
        Vector p, n;
        tPrimGroupSkinnedStreamed::Blend(v, palette, &p);
        palette[v.index[0]]->RotateVector(v.normal, &n);
        stream->Vertex(&p, &n);
    }
    group->GetBuffer()->Unlock(stream);
}

void BM_SkinnedMeshRatio(benchmark::State& state) {
    tContext* context = Start();
    tPolySkin* cpu = context ? Find(context, "cpu") : nullptr;
    tPolySkin* hw = context ? Find(context, "hw") : nullptr;
    auto* group = cpu ? dynamic_cast<tPrimGroupSkinnedStreamed*>(cpu->GetPrimGroup(0)) : nullptr;
    if (!group || !hw || !dynamic_cast<tPrimGroupSkinnedOptimised*>(hw->GetPrimGroup(0)))
        return state.SkipWithError("the skins did not load in their two forms");
    tPose* pose = cpu->GetSkeleton()->NewPose();
    cpu->SetPose(pose);
    hw->SetPose(pose);
    hw->Display();  // the ring grows to the skin once
    double cpuNs = 0, hwNs = 0, bareNs = 0;
    float phase = 0;
    for (auto _ : state) {
        Bend(pose, phase += 1.0f);
        const auto a = Clock::now();
        cpu->Display();
        const auto b = Clock::now();
        Bend(pose, phase);
        const auto c = Clock::now();
        hw->Display();
        const auto d = Clock::now();
        BareBlend(group);
        const auto e = Clock::now();
        cpuNs += Nanoseconds(a, b);
        hwNs += Nanoseconds(c, d);
        bareNs += Nanoseconds(d, e);
    }
    const double vertices = static_cast<double>(state.iterations()) * group->GetVertexCount();
    state.counters["cpu_vertices_per_s"] = vertices / cpuNs * 1e9;
    state.counters["hw_vertices_per_s"] = vertices / hwNs * 1e9;
    state.counters["bare_vertices_per_s"] = vertices / bareNs * 1e9;
    state.counters["cpu_over_bare"] = bareNs / cpuNs;
    state.counters["hw_over_cpu"] = cpuNs / hwNs;
}
BENCHMARK(BM_SkinnedMeshRatio);

}  // namespace

BENCHMARK_MAIN();
