// Fixed-size pool against glibc malloc for the same take-and-give-back pattern.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "orvMemory.h"
#include "orvMemoryPool.h"

namespace {

// Number of blocks held at once in both benchmarks, and also passed to the pool's creation, so
// changing it alters both.
constexpr int kBatch = 64;

void BM_PoolGetFree(benchmark::State& state) {
    orvMemoryInitialize();
    IOrvMemoryPool* pool = nullptr;
    orvMemoryCreatePool(&pool, 48, kBatch, 0, false, orvMemoryDebugLevel_None, 0);
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& p : held) p = pool->GetMemory();
        benchmark::DoNotOptimize(held);
        for (void* p : held) pool->FreeMemory(p);
    }
    // One item is a take and its matching give-back, so 1,000 iterations count as 64,000 items.
    state.SetItemsProcessed(state.iterations() * kBatch);
    pool->Release();
}
BENCHMARK(BM_PoolGetFree);

void BM_MallocFree(benchmark::State& state) {
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& p : held) p = std::malloc(48);
        // Makes the pointers observable; otherwise the compiler may drop the paired malloc and
        // free calls altogether.
        benchmark::DoNotOptimize(held);
        for (void* p : held) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocFree);

}  // namespace
