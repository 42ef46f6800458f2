// Texture swizzles beside memcpy of the same bytes: a 1024 x 1024 RGBA8 level and a 512 x 512 C8
// level rearranged in place into tiles. The goal is at least 0.2 x the memcpy rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gcTexture.h"

namespace {

void Fill(std::vector<uint8_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
}

void BM_Swizzle32Bit(benchmark::State& state) {
    std::vector<uint8_t> level(1024 * 1024 * 4);
    Fill(level);
    for (auto _ : state) {
        gcTexture::Swizzle32Bit(level.data(), 1024, 1024);
        benchmark::DoNotOptimize(level.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(level.size()));
}
BENCHMARK(BM_Swizzle32Bit);

void BM_Swizzle8Bit(benchmark::State& state) {
    std::vector<uint8_t> level(512 * 512);
    Fill(level);
    for (auto _ : state) {
        gcTexture::Swizzle8Bit(level.data(), 512, 512);
        benchmark::DoNotOptimize(level.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(level.size()));
}
BENCHMARK(BM_Swizzle8Bit);

// The baseline: copying the same bytes.
void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(static_cast<size_t>(state.range(0))), to(from.size());
    Fill(from);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(1024 * 1024 * 4)->Arg(512 * 512);

}  // namespace

BENCHMARK_MAIN();
