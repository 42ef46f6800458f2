// Timing a batch of the project's work beside a batch of its baseline in each iteration, so both
// see the same machine; and the random joint transforms the pose benchmarks build on.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

#include "math/orvMath.h"

namespace bench {

constexpr int kBatch = 64;

// Times kBatch runs of project() and then of baseline() per iteration; counters per batch
// element: ns (the project), base_ns (the baseline) and ratio (ns / base_ns).
template <class Project, class Baseline>
void RunRatio(benchmark::State& state, Project project, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    double projectNs = 0, baselineNs = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        for (int i = 0; i < kBatch; ++i) project();
        auto b = Clock::now();
        for (int i = 0; i < kBatch; ++i) baseline();
        auto c = Clock::now();
        projectNs += std::chrono::duration<double, std::nano>(b - a).count();
        baselineNs += std::chrono::duration<double, std::nano>(c - b).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns"] = projectNs / runs;
    state.counters["base_ns"] = baselineNs / runs;
    state.counters["ratio"] = projectNs / baselineNs;
}

// A turn of up to 3 radians about each axis and a move of up to 1 along each.
inline OrvanicMathLibrary::Matrix RandomTransform(OrvanicMathLibrary::Randomizer& random) {
    OrvanicMathLibrary::Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(random.FloatSigned() * 3, random.FloatSigned() * 3, random.FloatSigned() * 3);
    m.FillTranslate(OrvanicMathLibrary::Vector(random.FloatSigned(), random.FloatSigned(), random.FloatSigned()));
    return m;
}

}  // namespace bench
