// Animation channel sampling and controller advances.
// - Channels: 100 3DOF vector and 100 3DOF Euler channels of 200 keys each, each sampled at a
//   random frame, beside a plain binary search (std::upper_bound) with a lerp that divides by the
//   key gap, over the same keys and frames. Both sides reach each channel's keys through a
//   pointer to a heap object and make one call per evaluation, as the engine does.
//   BM_ChannelRatio times both alternately in one run; eval_per_s is channel evaluations per
//   second and channels_over_baseline the ratio of the two rates (goal: at least 1).
// - Controllers: a blend controller's Advance with five slots playing beside one simple
//   controller's Advance (goal: at most 6 times the time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "math/orvMath.h"
#include "tBlendFrameController.h"
#include "tRotationChannel.h"
#include "tSimpleFrameController.h"
#include "tVectorChannel.h"

namespace {

using OrvanicMathLibrary::Vector;

constexpr int kChannels = 100;
constexpr int kKeys = 200;
constexpr int kFrameSets = 64;

// The keys of one channel, kept for the baseline too.
struct Keys {
    std::vector<uint16_t> frames;
    std::vector<tKey3DOF> vectors;
    std::vector<tKey3DOFAngle> angles;
};

struct Baseline {
    // Plain search and a lerp with a division; frames past the last key hold it.
    __attribute__((noinline)) static void Vector3(const Keys& k, float frame, float* out) {
        const auto it = std::upper_bound(k.frames.begin(), k.frames.end(), static_cast<uint16_t>(frame));
        const size_t i = it == k.frames.begin() ? 0 : static_cast<size_t>(it - k.frames.begin()) - 1;
        if (i + 1 >= k.frames.size()) {
            out[0] = k.vectors[i].x;
            out[1] = k.vectors[i].y;
            out[2] = k.vectors[i].z;
            return;
        }
        const float t = (frame - k.frames[i]) / static_cast<float>(k.frames[i + 1] - k.frames[i]);
        const tKey3DOF& a = k.vectors[i];
        const tKey3DOF& b = k.vectors[i + 1];
        out[0] = a.x + t * (b.x - a.x);
        out[1] = a.y + t * (b.y - a.y);
        out[2] = a.z + t * (b.z - a.z);
    }
    __attribute__((noinline)) static void Euler(const Keys& k, float frame, Vector* out) {
        const auto it = std::upper_bound(k.frames.begin(), k.frames.end(), static_cast<uint16_t>(frame));
        const size_t i = it == k.frames.begin() ? 0 : static_cast<size_t>(it - k.frames.begin()) - 1;
        const size_t j = i + 1 < k.frames.size() ? i + 1 : i;
        const float t = j == i ? 0.0f : (frame - k.frames[i]) / static_cast<float>(k.frames[j] - k.frames[i]);
        const uint32_t a = k.angles[i], b = k.angles[j];
        const uint16_t ax = static_cast<uint16_t>((a & 0x7FF) << 5), bx = static_cast<uint16_t>((b & 0x7FF) << 5);
        const uint16_t ay = static_cast<uint16_t>(((a >> 11) & 0x7FF) << 5), by = static_cast<uint16_t>(((b >> 11) & 0x7FF) << 5);
        const uint16_t az = static_cast<uint16_t>(((a >> 22) & 0x3FF) << 6), bz = static_cast<uint16_t>(((b >> 22) & 0x3FF) << 6);
        auto lerp = [t](uint16_t from, uint16_t to) {
            return tRotationChannel::ANGLE_UNIT *
                   (static_cast<int16_t>(from) + t * static_cast<int16_t>(static_cast<uint16_t>(to - from)));
        };
        out->x = lerp(ax, bx);
        out->y = lerp(ay, by);
        out->z = lerp(az, bz);
    }
};

struct Scene {
    std::vector<std::unique_ptr<Keys>> vectorKeys, eulerKeys;
    std::vector<std::unique_ptr<tVectorChannel3DOF>> vectors;
    std::vector<std::unique_ptr<tEulerChannel3DOF>> eulers;
    // kFrameSets rows of one random frame per channel (vector channels first).
    std::vector<float> frames;

    Scene() {
        OrvanicMathLibrary::Randomizer random(2024);
        auto makeKeys = [&random]() {
            auto keys = std::make_unique<Keys>();
            Keys& k = *keys;
            int frame = 0;
            for (int i = 0; i < kKeys; ++i) {
                k.frames.push_back(static_cast<uint16_t>(frame));
                k.vectors.push_back({random.FloatSigned() * 10, random.FloatSigned() * 10, random.FloatSigned() * 10});
                k.angles.push_back(random.IntRanged(1u << 16) | (random.IntRanged(1u << 16) << 16));
                frame += 1 + static_cast<int>(random.IntRanged(63));
            }
            return keys;
        };
        for (int c = 0; c < kChannels; ++c) {
            vectorKeys.push_back(makeKeys());
            eulerKeys.push_back(makeKeys());
            auto v = std::make_unique<tVectorChannel3DOF>(kKeys);
            auto e = std::make_unique<tEulerChannel3DOF>(kKeys);
            for (int i = 0; i < kKeys; ++i) {
                v->SetValue(i, vectorKeys.back()->frames[i], vectorKeys.back()->vectors[i]);
                e->SetValue(i, eulerKeys.back()->frames[i], eulerKeys.back()->angles[i]);
            }
            vectors.push_back(std::move(v));
            eulers.push_back(std::move(e));
        }
        for (int s = 0; s < kFrameSets; ++s) {
            for (int c = 0; c < 2 * kChannels; ++c) {
                const Keys& k = c < kChannels ? *vectorKeys[c] : *eulerKeys[c - kChannels];
                frames.push_back(random.Float() * (k.frames.back() + 10.0f));
            }
        }
    }

    float SampleChannels(int set) {
        const float* f = &frames[static_cast<size_t>(set) * 2 * kChannels];
        float sum = 0.0f;
        float v[3];
        Vector e;
        for (int c = 0; c < kChannels; ++c) {
            vectors[c]->GetValue(f[c], v);
            sum += v[0] + v[1] + v[2];
        }
        for (int c = 0; c < kChannels; ++c) {
            eulers[c]->GetEuler(f[kChannels + c], &e);
            sum += e.x + e.y + e.z;
        }
        return sum;
    }

    float SampleBaseline(int set) {
        const float* f = &frames[static_cast<size_t>(set) * 2 * kChannels];
        float sum = 0.0f;
        float v[3];
        Vector e;
        for (int c = 0; c < kChannels; ++c) {
            Baseline::Vector3(*vectorKeys[c], f[c], v);
            sum += v[0] + v[1] + v[2];
        }
        for (int c = 0; c < kChannels; ++c) {
            Baseline::Euler(*eulerKeys[c], f[kChannels + c], &e);
            sum += e.x + e.y + e.z;
        }
        return sum;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void Evaluations(benchmark::State& state) {
    state.counters["eval_per_s"] =
        benchmark::Counter(2.0 * kChannels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Channels(benchmark::State& state) {
    Scene& scene = TheScene();
    int set = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.SampleChannels(set));
        set = (set + 1) % kFrameSets;
    }
    Evaluations(state);
}

void BM_ChannelBaseline(benchmark::State& state) {
    Scene& scene = TheScene();
    int set = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.SampleBaseline(set));
        set = (set + 1) % kFrameSets;
    }
    Evaluations(state);
}

void BM_ChannelRatio(benchmark::State& state) {
    Scene& scene = TheScene();
    using Clock = std::chrono::steady_clock;
    double channels = 0, baseline = 0;
    int set = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        benchmark::DoNotOptimize(scene.SampleChannels(set));
        auto b = Clock::now();
        benchmark::DoNotOptimize(scene.SampleBaseline(set));
        auto c = Clock::now();
        channels += std::chrono::duration<double>(b - a).count();
        baseline += std::chrono::duration<double>(c - b).count();
        set = (set + 1) % kFrameSets;
    }
    const double evaluations = static_cast<double>(state.iterations()) * 2.0 * kChannels;
    state.counters["channel_eval_per_s"] = evaluations / channels;
    state.counters["baseline_eval_per_s"] = evaluations / baseline;
    state.counters["channels_over_baseline"] = baseline / channels;
}

struct Animation final : tAnimation {
    Animation() {
        SetNumFrames(120);
        SetCyclic(1);
        AddRef();  // held by the benchmark
    }
};

struct Simple final : tSimpleFrameController {
    tFrameController* Clone() override { return nullptr; }
    void Update() override {}
    bool ValidateAnimation(tAnimation*) override { return true; }
};

struct Blend final : tBlendFrameController {
    tFrameController* Clone() override { return nullptr; }
    bool ValidateAnimation(tAnimation*) override { return true; }
    void UpdateNoBlending() override {}
    void UpdateWithBlending() override {}
};

Animation g_Animations[5];

constexpr int kRounds = 256;
constexpr float kFrameMs = 16.6667f;

void BM_SimpleAdvance(benchmark::State& state) {
    Simple c;
    c.SetAnimation(&g_Animations[0]);
    for (auto _ : state) {
        c.Advance(kFrameMs, false);
        benchmark::DoNotOptimize(c.GetFrame());
    }
    c.Reset();
}

// All five slots playing; slot 0 at weight 1, the others fading in over 1,000 frames (a
// quarter of which one run of advances covers), so that weights stay in their working range.
void FiveSlots(Blend& c) {
    c.SetAnimation(&g_Animations[0]);
    for (int i = 1; i < 5; ++i) c.SetAnimation(&g_Animations[i], 0.0f, 1000.0f);
}

void BM_BlendAdvanceFiveSlots(benchmark::State& state) {
    Blend c;
    for (auto _ : state) {
        state.PauseTiming();
        FiveSlots(c);
        state.ResumeTiming();
        for (int i = 0; i < kRounds; ++i) {
            c.Advance(kFrameMs, false);
            benchmark::DoNotOptimize(c.GetFrame());
        }
    }
    if (c.GetNumActive() != 5) state.SkipWithError("a slot was dropped");
    state.counters["per_advance"] = benchmark::Counter(
        kRounds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    c.Reset();
}

void BM_AdvanceRatio(benchmark::State& state) {
    Simple simple;
    simple.SetAnimation(&g_Animations[0]);
    Blend blend;
    using Clock = std::chrono::steady_clock;
    double simpleNs = 0, blendNs = 0;
    for (auto _ : state) {
        FiveSlots(blend);
        auto a = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            simple.Advance(kFrameMs, false);
            benchmark::DoNotOptimize(simple.GetFrame());
        }
        auto b = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            blend.Advance(kFrameMs, false);
            benchmark::DoNotOptimize(blend.GetFrame());
        }
        auto c = Clock::now();
        simpleNs += std::chrono::duration<double, std::nano>(b - a).count();
        blendNs += std::chrono::duration<double, std::nano>(c - b).count();
    }
    if (blend.GetNumActive() != 5) state.SkipWithError("a slot was dropped");
    const double advances = static_cast<double>(state.iterations()) * kRounds;
    state.counters["simple_ns"] = simpleNs / advances;
    state.counters["blend5_ns"] = blendNs / advances;
    state.counters["blend5_over_simple"] = blendNs / simpleNs;
    simple.Reset();
    blend.Reset();
}

}  // namespace

BENCHMARK(BM_Channels);
BENCHMARK(BM_ChannelBaseline);
BENCHMARK(BM_ChannelRatio);
BENCHMARK(BM_SimpleAdvance);
BENCHMARK(BM_BlendAdvanceFiveSlots);
BENCHMARK(BM_AdvanceRatio);
BENCHMARK_MAIN();
