// Particle updates over a pool of 2,000 live particles.
// - BM_PointForceRatio: a point force with linear fall-off (range 10) and the position step, beside
//   a bare loop doing the same arithmetic (the same table, the same division, the same two passes)
//   on a plain array of positions, velocities and weights; both start every iteration from the same
//   state. updates_per_s counts particle updates (one force and one position step each);
//   force_over_bare is the ratio of the two rates (goal: at least 0.67).
// - BM_PlaneBounce: a bouncing plane collision with gravity and the position step on the same pool
//   (reported: collision updates per second).
// - BM_BirthsDeathsRatio: as many births and deaths through a pool of 2,000 (and of 200) records
//   (births from the free list, deaths by age through the life update) beside the same number of
//   pops and pushes on preallocated std::vectors of indices; ns_per_op of each (birth_ns and
//   death_ns split the pool's) and pool_over_vector, the ratio of the times (goal: at most 2).
// - BM_SystemRatio: a running particle system of 2,000 live particles (a point emitter in motion
//   mode 2 under two point forces and a floor plane that kills, and a sprite emitter, 1,000 each)
//   updated and displayed once a frame on the console context (rasteriser and call log off),
//   beside the bare loop of BM_PointForceRatio on 2,000 particles in the same run. updates_per_s counts
//   particle updates of the whole system (its Update and Display timed); system_over_bare is the
//   ratio of the rates (goal: at least 0.25); update_ns and display_ns split a frame's time;
//   sprite_display_ns is the sprite emitter's display per frame; update_only_over_bare the ratio
//   for the update without the display; frame_over_bare for the whole frame, with the context's
//   BeginFrame and EndFrame and the view's BeginRender and EndRender around the display.
// - BM_OlderLoadRatio: one in-memory scene file of 100 particle systems in the older layout
//   (0x2100: a point, a line and a sprite emitter each, every channel present, some keyed)
//   loaded through the load manager with the default loaders, beside a file of the same systems
//   in the current layout (0x15000) loaded in the same run; older_ms and current_ms per file,
//   older_over_current the ratio (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_engine_start.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "particle_scenes.h"
#include "tFile.h"
#include "tLoadManager.h"
#include "gx_control.h"
#include "math/orvMath.h"
#include "tCamera.h"
#include "tContext.h"
#include "tEmitter.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"
#include "tInventory.h"
#include "tParticleSystem.h"
#include "tShader.h"
#include "tView.h"
#include "tParticle.h"
#include "tParticleCollision.h"
#include "tParticleFloatChannel.h"
#include "tParticleForce.h"

namespace {

using OrvanicMathLibrary::Vector;
using Clock = std::chrono::steady_clock;

constexpr int kParticles = 2000;
constexpr int kSteps = 8;  // frames per timed stretch
constexpr float kRange = 10.0f;
constexpr float kStrength = 0.002f;

tParticleFloatChannel* Constant(float value) {
    auto* channel = new tParticleFloatChannel(1, false);
    channel->SetValueOnFrame(0, 0, value);
    return channel;
}

// Where every particle starts: in a cube of side 24 around the force's centre at (1, 2, 3), so
// that about a third lie inside the range.
struct Start {
    std::vector<Vector> positions, velocities;
    std::vector<float> weights;
    Start() {
        OrvanicMathLibrary::Randomizer random(7);
        for (int i = 0; i < kParticles; ++i) {
            positions.push_back({1 + 12 * random.FloatSigned(), 2 + 12 * random.FloatSigned(), 3 + 12 * random.FloatSigned()});
            velocities.push_back({0.01f * random.FloatSigned(), 0.01f * random.FloatSigned(), 0.0f});
            weights.push_back(0.5f + random.Float());
        }
    }
};
const Start& TheStart() {
    static Start start;
    return start;
}

struct Engine {
    tPointParticleArray* pool = new tPointParticleArray();
    tParticlePointForce* force = new tParticlePointForce();
    Engine() {
        pool->AddRef();
        pool->CreateParticles(kParticles);
        for (int i = 0; i < kParticles; ++i) pool->BirthParticle();
        force->AddRef();
        force->SetDistanceFallOffType(M3D_FALLOFF_LINEAR);
        force->SetRangeChannel(Constant(kRange));
        force->SetStrengthChannel(Constant(kStrength));
        force->localMatrix.FillTranslate({1.0f, 2.0f, 3.0f});
        force->Update(&OrvanicMathLibrary::identity);
    }
    ~Engine() {
        force->Release();
        pool->Release();
    }
    void Restore() {
        const Start& s = TheStart();
        for (int i = 0; i < kParticles; ++i) {
            tParticle* p = pool->GetActive()[i];
            p->position = s.positions[static_cast<size_t>(i)];
            p->velocity = s.velocities[static_cast<size_t>(i)];
            p->weight = s.weights[static_cast<size_t>(i)];
        }
    }
    // The position step of an emitter instance whose particles feel forces.
    __attribute__((noinline)) void Step(float frames) {
        force->UpdateParticles(pool, frames);
        tParticle* const* live = pool->GetActive();
        const int n = pool->GetNumActive();
        for (int i = 0; i < n; ++i) {
            tParticle* p = live[i];
            p->previousPosition = p->position;
            p->position.x += p->velocity.x * frames;
            p->position.y += p->velocity.y * frames;
            p->position.z += p->velocity.z * frames;
        }
    }
    float Probe() const { return pool->GetActive()[kParticles / 2]->position.x; }
};

// The same arithmetic on plain arrays.
struct Bare {
    struct P {
        float x, y, z, vx, vy, vz, weight, px, py, pz;
    };
    std::vector<P> particles = std::vector<P>(kParticles);
    void Restore() {
        const Start& s = TheStart();
        for (int i = 0; i < kParticles; ++i) {
            P& p = particles[static_cast<size_t>(i)];
            const Vector& q = s.positions[static_cast<size_t>(i)];
            const Vector& v = s.velocities[static_cast<size_t>(i)];
            p = {q.x, q.y, q.z, v.x, v.y, v.z, s.weights[static_cast<size_t>(i)], q.x, q.y, q.z};
        }
    }
    __attribute__((noinline)) void Step(float frames) {
        const float cx = 1.0f, cy = 2.0f, cz = 3.0f;
        const float r2 = kRange * kRange;
        const float steps = static_cast<float>(tParticlePointForce::linearFallOffTableSize - 1);
        const float* table = tParticlePointForce::linearFallOffTable.data();
        for (P& p : particles) {
            const float dx = cx - p.x, dy = cy - p.y, dz = cz - p.z;
            const float q = dx * dx + dy * dy + dz * dz;
            if (!(q < r2)) continue;
            const float s = frames * p.weight * kStrength * table[static_cast<int>(steps * q / r2)];
            p.vx += dx * s;
            p.vy += dy * s;
            p.vz += dz * s;
        }
        for (P& p : particles) {
            p.px = p.x;
            p.py = p.y;
            p.pz = p.z;
            p.x += p.vx * frames;
            p.y += p.vy * frames;
            p.z += p.vz * frames;
        }
    }
    float Probe() const { return particles[kParticles / 2].x; }
};

void BM_PointForceRatio(benchmark::State& state) {
    Engine engine;
    Bare bare;
    double engineTime = 0, bareTime = 0;
    for (auto _ : state) {
        engine.Restore();
        bare.Restore();
        const auto a = Clock::now();
        for (int i = 0; i < kSteps; ++i) engine.Step(1.0f);
        const auto b = Clock::now();
        for (int i = 0; i < kSteps; ++i) bare.Step(1.0f);
        const auto c = Clock::now();
        benchmark::DoNotOptimize(engine.Probe());
        benchmark::DoNotOptimize(bare.Probe());
        engineTime += std::chrono::duration<double>(b - a).count();
        bareTime += std::chrono::duration<double>(c - b).count();
    }
    const double updates = static_cast<double>(state.iterations()) * kSteps * kParticles;
    state.counters["updates_per_s"] = updates / engineTime;
    state.counters["bare_updates_per_s"] = updates / bareTime;
    state.counters["force_over_bare"] = bareTime / engineTime;
}

void BM_PlaneBounce(benchmark::State& state) {
    Engine engine;
    tParticlePlaneCollision* floor = new tParticlePlaneCollision();
    floor->AddRef();
    floor->response = tParticleCollision::RESPONSE_BOUNCE;
    floor->bounce = 0.8f;
    floor->slide = 0.9f;
    floor->localMatrix.FillTranslate({0.0f, 2.0f, 0.0f});  // the plane y = 2 cuts the cube
    floor->Update(&OrvanicMathLibrary::identity);
    double time = 0;
    for (auto _ : state) {
        engine.Restore();
        const auto a = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            tParticle* const* live = engine.pool->GetActive();
            for (int k = 0; k < kParticles; ++k) {
                tParticle* p = live[k];
                p->velocity.y -= 0.05f;
                p->previousPosition = p->position;
                p->position.x += p->velocity.x;
                p->position.y += p->velocity.y;
                p->position.z += p->velocity.z;
            }
            floor->UpdateParticles(engine.pool, 1.0f);
        }
        const auto b = Clock::now();
        benchmark::DoNotOptimize(engine.Probe());
        time += std::chrono::duration<double>(b - a).count();
    }
    state.counters["collision_updates_per_s"] = static_cast<double>(state.iterations()) * kSteps * kParticles / time;
    floor->Release();
}

void BM_BirthsDeathsRatio(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    tPointParticleArray* pool = new tPointParticleArray();
    pool->AddRef();
    pool->CreateParticles(count);
    // Every record is past its life: each life update kills every particle born since the last.
    // Births only take records (an emitter instance initialises them, which is not timed here).
    for (int i = 0; i < count; ++i) (*pool)[i]->life = -1.0f;
    std::vector<int> freeList, liveList;
    freeList.reserve(static_cast<size_t>(count));
    liveList.reserve(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i) freeList.push_back(i);
    double birthTime = 0, deathTime = 0, vectorTime = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        while (pool->BirthParticle()) {
        }
        const auto m = Clock::now();
        pool->UpdateParticleLife(1.0f);
        const auto b = Clock::now();
        while (!freeList.empty()) {
            liveList.push_back(freeList.back());
            freeList.pop_back();
        }
        for (int index : liveList) freeList.push_back(index);
        liveList.clear();
        const auto c = Clock::now();
        if (pool->GetNumFree() != count) state.SkipWithError("a particle outlived its life");
        benchmark::DoNotOptimize(freeList.data());
        birthTime += std::chrono::duration<double>(m - a).count();
        deathTime += std::chrono::duration<double>(b - m).count();
        vectorTime += std::chrono::duration<double>(c - b).count();
    }
    const double operations = static_cast<double>(state.iterations()) * 2 * count;
    const double poolTime = birthTime + deathTime;
    state.counters["birth_ns"] = birthTime * 2e9 / operations;
    state.counters["death_ns"] = deathTime * 2e9 / operations;
    state.counters["pool_ns_per_op"] = poolTime * 1e9 / operations;
    state.counters["vector_ns_per_op"] = vectorTime * 1e9 / operations;
    state.counters["pool_over_vector"] = poolTime / vectorTime;
    pool->Release();
}

}  // namespace

// One emitter of 1,000 live particles once running: 20 births a frame living 50 frames.
template <class Emitter, class State>
Emitter* MakeEmitter(tParticleSystem* system, const char* name, int mode, tShader* shader) {
    auto* e = new Emitter(system, name);
    e->motionMode = mode;
    e->maxParticles = 1000;
    auto* state = new State();
    state->life = Constant(50.0f);
    state->lifeVariance = Constant(0.0f);
    state->speed = Constant(0.05f);
    state->speedVariance = Constant(0.01f);
    state->weight = Constant(1.0f);
    state->weightVariance = Constant(0.2f);
    state->maxParticles = Constant(1000.0f);
    state->emissionRate = Constant(20.0f);
    state->gravity = Constant(-0.002f);
    state->drag = Constant(0.01f);
    if constexpr (std::is_same_v<State, tSpriteEmitterBlendData>) {
        state->size = Constant(0.1f);
        state->sizeVariance = Constant(0.0f);
        state->spin = Constant(0.05f);
        state->spinVariance = Constant(0.0f);
    }
    e->AddBlendState(state);
    auto* generator = new tPointGenerator();
    generator->SetThetaSpreadChannel(Constant(0.8f));
    generator->SetPhiSpreadChannel(Constant(0.8f));
    e->SetGenerator(generator);
    e->SetShader(shader);
    e->AddRef();
    return e;
}

void BM_SystemRatio(benchmark::State& state) {
    if (!bench_engine::StartEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    hostGxControlSetLogging(false);
    hostGxControlSetRasterizer(false);
    tContext* context = tPlatform::GetPlatform()->GetContext();
    tShader* shader = m3d::FindShader(context->GetInventory(), tEntity::MakeUID("m3d_default"));
    auto* system = new tParticleSystem();
    system->AddRef();
    system->SetName("bench");
    system->numFrames = 100;
    system->cyclic = true;
    auto** emitters = new tEmitter*[2];
    auto* sprays = MakeEmitter<tPointEmitter, tPointEmitterBlendData>(system, "spray", 2, shader);
    sprays->SetNumForces(2);
    for (int i = 0; i < 2; ++i) {
        auto* force = new tParticlePointForce();
        force->SetDistanceFallOffType(M3D_FALLOFF_LINEAR);
        force->SetRangeChannel(Constant(kRange));
        force->SetStrengthChannel(Constant(kStrength));
        force->localMatrix.FillTranslate({i ? 1.0f : -1.0f, 2.0f, 3.0f});
        force->Update(&OrvanicMathLibrary::identity);
        sprays->SetForce(i, force);
    }
    sprays->SetNumCollisions(1);
    auto* floor = new tParticlePlaneCollision();
    floor->localMatrix.FillTranslate({0.0f, -1.0f, 0.0f});
    floor->Update(&OrvanicMathLibrary::identity);
    sprays->SetCollision(0, floor);
    emitters[0] = sprays;
    emitters[1] = MakeEmitter<tSpriteEmitter, tSpriteEmitterBlendData>(system, "sprites", 0, shader);
    system->SetEmitters(emitters, 2);
    auto* instance = new tParticleSystemInstance(system, nullptr);
    instance->AddRef();
    tView* view = new tView();
    view->AddRef();
    auto* camera = new tVectorCamera();
    camera->SetPosition({0.0f, 0.0f, -10.0f});
    view->SetCamera(camera);
    const OrvanicMathLibrary::Matrix world = OrvanicMathLibrary::identity;
    double updateNs = 0, displayNs = 0;
    auto frame = [&](double* spriteNs) {
        instance->Advance(instance->framePeriod);
        const auto u = Clock::now();
        instance->Update(&world);
        updateNs += bench_engine::Nanoseconds(u, Clock::now());
        context->BeginFrame();
        view->BeginRender();
        const auto d = Clock::now();
        instance->Display();
        if (!spriteNs) displayNs += bench_engine::Nanoseconds(d, Clock::now());
        // The sprite emitter drawn once more on its own, timed.
        if (spriteNs) {
            const auto c = Clock::now();
            instance->GetEmitterInstance(1)->Display();
            *spriteNs += bench_engine::Nanoseconds(c, Clock::now());
        }
        view->EndRender();
        context->EndFrame(false);
    };
    for (int i = 0; i < 60; ++i) frame(nullptr);  // until 1,000 of each are alive
    updateNs = 0, displayNs = 0;

    Bare bare;
    bare.Restore();
    double frameTime = 0, bareTime = 0, spriteNs = 0;
    int live = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kSteps; ++i) frame(nullptr);
        const auto b = Clock::now();
        bare.Restore();
        for (int i = 0; i < kSteps; ++i) bare.Step(1.0f);
        const auto c = Clock::now();
        frame(&spriteNs);
        frameTime += std::chrono::duration<double>(b - a).count();
        bareTime += std::chrono::duration<double>(c - b).count();
        live = instance->GetEmitterInstance(0)->GetNumLive() + instance->GetEmitterInstance(1)->GetNumLive();
        benchmark::DoNotOptimize(bare.Probe());
    }
    const double steps = static_cast<double>(state.iterations()) * kSteps;
    // The system's time: its update and its display (the update over every frame, the display
    // over the frames without the extra sprite draw).
    const double updateSeconds = updateNs * 1e-9 * kSteps / (kSteps + 1);
    const double systemTime = updateSeconds + displayNs * 1e-9;
    const double bareRate = steps * kParticles / bareTime;
    state.counters["live"] = live;
    state.counters["updates_per_s"] = steps * live / systemTime;
    state.counters["bare_updates_per_s"] = bareRate;
    state.counters["system_over_bare"] = (steps * live / systemTime) / bareRate;
    state.counters["update_ns"] = updateSeconds * 1e9 / steps;
    state.counters["display_ns"] = displayNs / steps;
    state.counters["sprite_display_ns"] = spriteNs / static_cast<double>(state.iterations());
    // The update alone (births, ages, colours, forces, motion, collisions), without drawing.
    state.counters["update_only_over_bare"] = (steps * live / updateSeconds) / bareRate;
    // The whole frame as the program runs it: also the context's frame and the view around the
    // display.
    state.counters["frame_over_bare"] = (steps * live / frameTime) / bareRate;
    view->Release();
    instance->Release();
    system->Release();
}

// ---- Loading older and current systems ----

zvtools::ParticleSystemV13Fields OlderSystem(int index) {
    using zvtools::FloatKeys;
    zvtools::ParticleSystemV13Fields f;
    f.name = "system" + std::to_string(index);
    f.cyclic = 1;
    for (uint32_t type = 0; type < 3; ++type) {
        zvtools::EmitterV13Fields e = zvtools::EmitterV13("emitter" + std::to_string(type), type, static_cast<uint16_t>(type));
        e.emissionRate = FloatKeys{{0, 1.0f}, {30, 3.0f}, {60, 0.5f}};
        e.speed = FloatKeys{{0, 0.1f}, {50, 0.2f}};
        e.speedLife = FloatKeys{{0, 1.0f}, {30, 0.5f}};
        e.weightLife = FloatKeys{{0, 1.0f}, {30, 2.0f}};
        e.opacityLife = FloatKeys{{0, 1.0f}, {30, 0.0f}};
        e.colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFFFFFFFFu}, {30, 0x00FF0000u}};
        e.spin = zvtools::Key(0.1f), e.spinVariance = zvtools::Key(0.02f);
        e.sizeLife = FloatKeys{{0, 0.5f}, {30, 2.0f}}, e.spinLife = FloatKeys{{0, 1.0f}, {30, 0.0f}};
        e.numTexFrames = 4, e.framesPerTexFrame = 2.0f;
        e.generators[0].kind = type == 0 ? zvtools::kPointGeneratorChunk
                                         : type == 1 ? zvtools::kPlaneGeneratorChunk : zvtools::kSphereGeneratorChunk;
        f.emitters.push_back(e);
    }
    return f;
}

tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

void BM_OlderLoadRatio(benchmark::State& state) {
    static const bool loaders = [] {
        if (!bench_engine::StartEngine()) return false;
        m3d::SetAnimationLoaderMakers();
        m3d::InstallDefaultLoaders();
        return true;
    }();
    if (!loaders) return state.SkipWithError("no engine");
    hostGxControlSetLogging(false);
    tContext* context = tPlatform::GetPlatform()->GetContext();
    zvtools::SceneChunk older, current;
    for (int i = 0; i < 100; ++i) {
        const zvtools::ParticleSystemV13Fields f = OlderSystem(i);
        older.Add(zvtools::ParticleSystemV13Chunk(f));
        current.Add(zvtools::ParticleSystemChunk(zvtools::CurrentLayoutTwin(f)));
    }
    const std::string files[2] = {zvtools::WriteScene(older), zvtools::WriteScene(current)};
    tInventory* inventory = context->GetInventory();
    inventory->AddSection("bench");
    double ns[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            inventory->PushSection("bench");
            tFile* file = InMemory(files[k]);
            const auto a = Clock::now();
            if (context->GetLoadManager()->Load(file) != LOAD_OK) state.SkipWithError("the load failed");
            const auto b = Clock::now();
            tSafeEntityCaster<tParticleSystem> systems;
            if (!inventory->Find(systems, tEntity::MakeUID("system99"))) state.SkipWithError("no system loaded");
            inventory->PopSection();
            inventory->RemoveSectionElements("bench");
            ns[k] += bench_engine::Nanoseconds(a, b);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["older_ms"] = ns[0] / n / 1e6;
    state.counters["current_ms"] = ns[1] / n / 1e6;
    state.counters["older_over_current"] = ns[0] / ns[1];
}

BENCHMARK(BM_PointForceRatio);
BENCHMARK(BM_SystemRatio);
BENCHMARK(BM_PlaneBounce);
BENCHMARK(BM_BirthsDeathsRatio)->Arg(kParticles)->Arg(200);
BENCHMARK(BM_OlderLoadRatio)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
