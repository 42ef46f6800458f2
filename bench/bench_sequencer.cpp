// Sequencer files and event firing, each beside its baseline in the same run.
// - Loading: a generated 1 MB sequencer text (many sequencers and event animations) loaded
//   through the file handler into a store, beside a plain whitespace tokenizer over the same
//   bytes; MB/s of each and load_over_tokenizer, their ratio (goal: at least 0.3).
// - Firing: an event controller over 1,000 events advanced across the whole animation, beside a
//   loop over the sorted event times; events fired per second and fire_over_baseline (goal: at
//   least 0.5).
// - Optics: 64 optic effects (coronas and three-flare lens flares, half of them fading) advanced
//   and displayed per frame inside a view's rendering on the console context with the processor's
//   call log on; microseconds per frame (reported, no goal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_engine_start.h"
#include "math/orvMath.h"
#include "sequencer_texts.h"
#include "tCamera.h"
#include "tContext.h"
#include "tFile.h"
#include "tInventory.h"
#include "tMatrixStack.h"
#include "tOpticEffect.h"
#include "tSequencer.h"
#include "tShader.h"
#include "tView.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps what is stored by UID until cleared.
struct MapStore final : tEntityStore {
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override {
        auto [first, last] = kept.equal_range(uid);
        for (auto it = first; it != last; ++it)
            if (caster.safe_cast(it->second)) return it->second;
        return nullptr;
    }
    void Store(tEntity* entity) override {
        entity->AddRef();
        kept.emplace(entity->GetUID(), entity);
    }
    void Clear() {
        for (auto& [uid, e] : kept) e->Release();
        kept.clear();
    }
    std::unordered_multimap<uint64_t, tEntity*> kept;
};

// Tokens separated by the bytes a sequencer text separates with, counted.
__attribute__((noinline)) size_t PlainTokens(const std::string& text) {
    size_t tokens = 0;
    bool in = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!space && !in) ++tokens;
        in = !space;
    }
    return tokens;
}

void BM_LoadRatio(benchmark::State& state) {
    const std::string text = zvtools::GenerateSequencerText(1 << 20);
    tSEQFileHandler handler;
    handler.AddRef();
    SetSequencerPrintHook([](const char*) {});
    MapStore store;
    store.AddRef();
    double load = 0, plain = 0;
    for (auto _ : state) {
        auto* bytes = new unsigned char[text.size()];
        std::memcpy(bytes, text.data(), text.size());
        tFile* file = new tFileMem(bytes, static_cast<unsigned int>(text.size()), true);
        file->AddRef();
        auto a = Clock::now();
        handler.Load(file, &store);
        auto b = Clock::now();
        benchmark::DoNotOptimize(PlainTokens(text));
        auto c = Clock::now();
        file->Release();
        store.Clear();
        load += std::chrono::duration<double>(b - a).count();
        plain += std::chrono::duration<double>(c - b).count();
    }
    SetSequencerPrintHook(nullptr);
    const double mb = static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6;
    state.counters["load_MB_per_s"] = mb / load;
    state.counters["tokenizer_MB_per_s"] = mb / plain;
    state.counters["load_over_tokenizer"] = plain / load;
}

struct Counter final : tEventRecipient {
    void OnEvent(tEvent* event, tEventOrigin*) override { sum += event->GetParameter(); }
    unsigned sum = 0;
};

constexpr int kEvents = 1000;
constexpr int kFrames = 2000;

__attribute__((noinline)) unsigned BaselineFire(const std::vector<float>& times, const std::vector<unsigned>& params,
                                                float lo, float hi) {
    unsigned sum = 0;
    auto it = std::upper_bound(times.begin(), times.end(), lo);
    for (; it != times.end() && *it <= hi; ++it) sum += params[static_cast<size_t>(it - times.begin())];
    return sum;
}

void BM_FireRatio(benchmark::State& state) {
    auto* animation = new tEventAnimation(kEvents);
    animation->AddRef();
    animation->SetNumFrames(kFrames);
    std::vector<float> times(kEvents);
    std::vector<unsigned> params(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        auto* event = new tGenericEvent();
        event->SetParameter(static_cast<unsigned>(i));
        times[i] = static_cast<float>(i) * (kFrames - 1) / kEvents + 0.5f;
        params[i] = static_cast<unsigned>(i);
        animation->SetEvent(i, event, times[i]);
    }
    Counter counter;
    tEventController controller;
    controller.AddRef();
    controller.SetRecipient(&counter);
    double fire = 0, plain = 0;
    unsigned sum = 0;
    for (auto _ : state) {
        controller.SetAnimation(animation);
        auto a = Clock::now();
        // Steps of 4 frames across the whole animation.
        for (int f = 4; f <= kFrames; f += 4) {
            controller.SetFrame(static_cast<float>(f));
            controller.Update();
        }
        auto b = Clock::now();
        for (int f = 4; f <= kFrames; f += 4)
            sum += BaselineFire(times, params, static_cast<float>(f - 4), static_cast<float>(f));
        auto c = Clock::now();
        fire += std::chrono::duration<double>(b - a).count();
        plain += std::chrono::duration<double>(c - b).count();
    }
    benchmark::DoNotOptimize(sum + counter.sum);
    const double events = static_cast<double>(state.iterations()) * kEvents;
    state.counters["fired_per_s"] = events / fire;
    state.counters["baseline_per_s"] = events / plain;
    state.counters["fire_over_baseline"] = plain / fire;
    controller.SetAnimation(nullptr);
    animation->Release();
}

constexpr int kOptics = 64;

void BM_OpticFrame(benchmark::State& state) {
    if (!bench_engine::StartEngine()) return state.SkipWithError("no render context");
    tContext* context = tPlatform::GetPlatform()->GetContext();
    tMatrixStack* stack = context->GetMatrixStack(M3D_MATRIX_WORLD);
    tShader* shader = m3d::FindShader(context->GetInventory(), tEntity::MakeUID("m3d_default"));
    tView* view = new tView();
    view->AddRef();
    auto* camera = new tVectorCamera();
    camera->SetPosition(OrvanicMathLibrary::Vector(0, 2, -20));
    view->SetCamera(camera);
    std::vector<tOpticEffect*> optics;
    OrvanicMathLibrary::Randomizer random(7);
    for (int i = 0; i < kOptics; ++i) {
        tOpticEffect* optic;
        if (i % 2) {
            auto* flare = new tLensFlare(3);
            for (unsigned k = 0; k < 3; ++k) {
                flare->SetShader(k, shader);
                flare->SetDistance(k, 0.6f * static_cast<float>(k + 1));
                flare->SetWidth(k, 0.1f);
                flare->SetHeight(k, 0.1f);
            }
            optic = flare;
        } else {
            auto* corona = new tCorona();
            corona->SetShader(shader);
            corona->numCells = 4;
            corona->orientation = i % 4 == 2 ? tCorona::HEADING_XZ : tCorona::FACE_CAMERA;
            optic = corona;
        }
        optic->AddRef();
        optic->edgeFade = 0.2f;
        optic->fadeRate = i % 4 < 2 ? 0.05f : 0.0f;
        optic->position = OrvanicMathLibrary::Vector(random.FloatSigned() * 15, random.FloatSigned() * 10, random.Float() * 40);
        optics.push_back(optic);
    }
    int frame = 0;
    double spent = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        context->BeginFrame();
        view->BeginRender();
        for (tOpticEffect* optic : optics) {
            // Every optic fades out and in again now and then.
            if (++frame % 97 == 0) optic->SetVisibility(!optic->fadeOut);
            optic->Advance(33.3f);
            stack->Push();
            optic->Display();
            stack->Pop();
        }
        view->EndRender();
        context->EndFrame(false);
        spent += std::chrono::duration<double, std::micro>(Clock::now() - a).count();
        hostGxControlClearLog();
    }
    state.counters["us_per_frame"] = spent / static_cast<double>(state.iterations());
    for (tOpticEffect* optic : optics) optic->Release();
    view->Release();
}

}  // namespace

BENCHMARK(BM_LoadRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FireRatio);
BENCHMARK(BM_OpticFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
