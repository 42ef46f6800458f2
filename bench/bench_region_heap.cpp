// Region heap on a seeded, game-like allocation trace in a heap of the Temp size (921,600 bytes),
// beside glibc malloc on the same trace in the same run.
//
// The trace plays scenes of about 600 frames. Every frame makes short-lived blocks (objects of the
// program's types, strings); now and then a load buffer of 2-100 KB lives for a few dozen frames;
// each scene allocates its objects and frees them when the next scene starts, except a residue
// that stays for good, so the live set creeps up until the region can no longer serve a request.
// The trace is fixed in advance: no decision depends on what an allocator answered.
//
// Figures: operations per second of each allocator on the trace up to the region's first failure,
// their ratio, and the peak of live requested bytes before that failure as a fraction of the
// region (what fragmentation and chunk overhead leave usable).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

#include "orvMemoryDlAllocator.h"

namespace {

constexpr unsigned kRegionSize = 921600;
constexpr uint32_t kSeed = 0x5EED2026u;
constexpr size_t kMaxOps = 1500000;

struct Op {
    uint32_t slot;
    uint32_t size;   // 0 for a free
    uint32_t align;  // 0 for an ordinary block
};

struct Trace {
    std::vector<Op> ops;
    uint32_t slots = 0;
    size_t firstFailure = 0;  // ops before the first request the region cannot serve
    uint64_t peakLive = 0;    // requested bytes live at most before that
};

// Blocks of a program cluster at the sizes of its classes: most requests are objects of one of a
// few dozen types (sizes 16 bytes to 1 KiB, the small ones most used), the rest strings, arrays
// and buffers of any size.
struct ObjectTypes {
    explicit ObjectTypes(std::mt19937& rng) {
        uint32_t total = 0;
        for (int i = 0; i < 48; ++i) {
            double logSize = std::log(16.0) + (std::log(1024.0) - std::log(16.0)) * (rng() % 10000) / 10000.0;
            sizes[i] = (static_cast<uint32_t>(std::exp(logSize)) + 3) & ~3u;
            total += 10000 / (i + 1);  // popularity falls with the rank
            cumulative[i] = total;
        }
        std::sort(sizes, sizes + 48);  // so that the most used types are the small ones
    }
    uint32_t Pick(std::mt19937& rng) const {
        uint32_t r = rng() % cumulative[47];
        int i = 0;
        while (cumulative[i] <= r) ++i;
        return sizes[i];
    }
    uint32_t sizes[48];
    uint32_t cumulative[48];
};

uint32_t LogUniform(std::mt19937& rng, uint32_t lo, uint32_t hi) {
    double x = std::log(double(lo)) + (std::log(double(hi)) - std::log(double(lo))) * (rng() % 100000) / 100000.0;
    return static_cast<uint32_t>(std::exp(x));
}

uint32_t SceneObjectSize(std::mt19937& rng, const ObjectTypes& types) {
    if (rng() % 100 < 75) return types.Pick(rng);
    return LogUniform(rng, 64, 32768);  // arrays and tables
}

uint32_t TemporarySize(std::mt19937& rng, const ObjectTypes& types) {
    uint32_t k = rng() % 100;
    if (k < 70) return types.Pick(rng);
    if (k < 97) return 8 + rng() % 249;  // strings
    return 513 + rng() % 3584;
}

Trace Generate() {
    Trace t;
    std::mt19937 rng(kSeed);
    ObjectTypes types(rng);
    std::vector<uint32_t> freeSlots;
    auto take = [&] {
        if (freeSlots.empty()) return t.slots++;
        uint32_t s = freeSlots.back();
        freeSlots.pop_back();
        return s;
    };
    auto alloc = [&](uint32_t size, uint32_t align) {
        uint32_t s = take();
        t.ops.push_back({s, size, align});
        return s;
    };
    auto release = [&](uint32_t s) {
        t.ops.push_back({s, 0, 0});
        freeSlots.push_back(s);
    };
    using Due = std::pair<uint32_t, uint32_t>;  // frame, slot
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> pending;
    std::vector<uint32_t> scene;
    for (uint32_t frame = 0; t.ops.size() < kMaxOps; ++frame) {
        if (frame % 600 == 0) {
            std::shuffle(scene.begin(), scene.end(), rng);
            for (uint32_t s : scene) release(s);
            scene.clear();
            uint32_t objects = 100 + rng() % 100;
            for (uint32_t i = 0; i < objects; ++i) {
                uint32_t s = alloc(SceneObjectSize(rng, types), rng() % 10 == 0 ? 32 : 0);
                if (rng() % 5 != 0) scene.push_back(s);  // one in five stays for good
            }
        }
        for (uint32_t n = 4 + rng() % 12; n > 0; --n) pending.push({frame + rng() % 9, alloc(TemporarySize(rng, types), 0)});
        if (rng() % 100 < 4) {
            uint32_t size = 2048 + rng() % 100000;
            pending.push({frame + 1 + rng() % 40, alloc(size, rng() % 10 < 3 ? 32 : 0)});
        }
        while (!pending.empty() && pending.top().first <= frame) {
            release(pending.top().second);
            pending.pop();
        }
    }
    return t;
}

// Replays ops [0, count) into an allocator; returns the index of the first failed request (or
// count) and the peak of live requested bytes before it.
template <class Alloc, class Free>
size_t Replay(const Trace& t, size_t count, std::vector<void*>& slots, Alloc&& alloc, Free&& release,
              uint64_t* peak = nullptr) {
    uint64_t live = 0, most = 0;
    std::vector<uint32_t> sizes(peak ? t.slots : 0);
    for (size_t i = 0; i < count; ++i) {
        const Op& op = t.ops[i];
        if (op.size) {
            void* p = alloc(op.size, op.align);
            if (!p) {
                count = i;
                break;
            }
            slots[op.slot] = p;
            if (peak) {
                sizes[op.slot] = op.size;
                live += op.size;
                most = std::max(most, live);
            }
        } else {
            release(slots[op.slot]);
            if (peak) live -= sizes[op.slot];
            slots[op.slot] = nullptr;
        }
    }
    for (void*& p : slots) {
        if (p) release(p);
        p = nullptr;
    }
    if (peak) *peak = most;
    return count;
}

struct RegionHeap {
    RegionHeap() : heap(orvMemoryCreateDougLeaHeap(kRegionSize, 0)) { heap->AddRef(); }
    ~RegionHeap() { heap->Release(); }
    IOrvMemoryHeap* heap;
};

size_t ReplayRegion(const Trace& t, size_t count, std::vector<void*>& slots, uint64_t* peak = nullptr) {
    RegionHeap r;
    IOrvMemoryHeap* h = r.heap;
    return Replay(
        t, count, slots,
        [h](uint32_t size, uint32_t align) { return align ? h->GetMemoryAligned(size, align) : h->GetMemory(size); },
        [h](void* p) { h->FreeMemory(p); }, peak);
}

size_t ReplayGlibc(const Trace& t, size_t count, std::vector<void*>& slots) {
    return Replay(
        t, count, slots,
        [](uint32_t size, uint32_t align) -> void* {
            if (!align) return std::malloc(size);
            void* p = nullptr;
            return posix_memalign(&p, align, size) == 0 ? p : nullptr;
        },
        [](void* p) { std::free(p); });
}

const Trace& TheTrace() {
    static Trace t = [] {
        orvMemoryInitialize();
        Trace tr = Generate();
        std::vector<void*> slots(tr.slots);
        tr.firstFailure = ReplayRegion(tr, tr.ops.size(), slots, &tr.peakLive);
        return tr;
    }();
    return t;
}

void BM_TraceRegionHeap(benchmark::State& state) {
    const Trace& t = TheTrace();
    std::vector<void*> slots(t.slots);
    for (auto _ : state) benchmark::DoNotOptimize(ReplayRegion(t, t.firstFailure, slots));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.firstFailure));
    state.counters["usable_fraction"] = static_cast<double>(t.peakLive) / kRegionSize;
    state.counters["ops"] = static_cast<double>(t.firstFailure);
}

void BM_TraceGlibcMalloc(benchmark::State& state) {
    const Trace& t = TheTrace();
    std::vector<void*> slots(t.slots);
    for (auto _ : state) benchmark::DoNotOptimize(ReplayGlibc(t, t.firstFailure, slots));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.firstFailure));
}

// Both allocators alternately in each iteration, so the ratio holds on a noisy machine.
void BM_TraceRatio(benchmark::State& state) {
    const Trace& t = TheTrace();
    std::vector<void*> slots(t.slots);
    using Clock = std::chrono::steady_clock;
    double region = 0, glibc = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        benchmark::DoNotOptimize(ReplayRegion(t, t.firstFailure, slots));
        auto b = Clock::now();
        benchmark::DoNotOptimize(ReplayGlibc(t, t.firstFailure, slots));
        auto c = Clock::now();
        region += std::chrono::duration<double, std::nano>(b - a).count();
        glibc += std::chrono::duration<double, std::nano>(c - b).count();
    }
    double ops = static_cast<double>(state.iterations()) * static_cast<double>(t.firstFailure);
    state.counters["region_ns_per_op"] = region / ops;
    state.counters["glibc_ns_per_op"] = glibc / ops;
    state.counters["region_over_glibc"] = region / glibc;
    state.counters["usable_fraction"] = static_cast<double>(t.peakLive) / kRegionSize;
}

}  // namespace

BENCHMARK(BM_TraceRegionHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceGlibcMalloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceRatio)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
