// Engine core figures beside baselines from the same run:
// - inventory Find, hit and miss, at 1,600 entities a section across 8 sections (searched from
//   section 0, so a hit in section k first misses in the sections before it), beside
//   std::unordered_map<uint64_t, T*> lookups of the same keys; per_op is one lookup; a variant
//   stores every key a second time, in the next section, so that each name is held twice;
// - the CycleTasks round trip with a task waiting (main -> task -> main), beside the bare
//   condition-variable hand-over of two threads; per_op is one round trip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tInventory.h"
#include "tPlatform.h"

namespace {

constexpr int kSections = 8;
constexpr int kPerSection = 1600;

struct Texture final : tEntity {};

void PerOp(benchmark::State& state, int perIteration) {
    state.counters["per_op"] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The stored keys (section by section) and as many keys stored nowhere, each in a shuffled order.
struct Keys {
    std::vector<uint64_t> hits;
    std::vector<uint64_t> misses;
};

const Keys& TheKeys() {
    static const Keys keys = [] {
        Keys k;
        std::mt19937_64 random(20);
        for (int i = 0; i < kSections * kPerSection; ++i) k.hits.push_back(random());
        for (int i = 0; i < kSections * kPerSection; ++i) k.misses.push_back(random());
        return k;
    }();
    return keys;
}

// Section s holds the keys of section s; with shared names also those of section s - 1.
tInventory* MakeInventory(bool sharedNames) {
    tInventory* inv = new tInventory();
    inv->AddRef();
    const Keys& keys = TheKeys();
    char name[16];
    for (int s = 0; s < kSections; ++s) {
        std::snprintf(name, sizeof name, "S%d", s);
        const int index = s == 0 ? 0 : inv->AddSection(name);
        inv->SelectSection(inv->GetSection(index)->GetUID());
        for (int from : {s, sharedNames ? (s + kSections - 1) % kSections : -1}) {
            for (int i = 0; from >= 0 && i < kPerSection; ++i) {
                Texture* t = new Texture();
                t->SetUID(keys.hits[static_cast<size_t>(from * kPerSection + i)]);
                inv->Store(t);
            }
        }
    }
    inv->SelectSection(tEntity::MakeUID("default"));
    return inv;
}

tInventory* TheInventory() {
    static tInventory* inventory = MakeInventory(false);
    return inventory;
}

std::vector<uint64_t> Shuffled(std::vector<uint64_t> keys) {
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(5));
    return keys;
}

template <class T>
void FindInInventory(benchmark::State& state, bool hit, tInventory* inventory = TheInventory()) {
    const std::vector<uint64_t> keys = Shuffled(hit ? TheKeys().hits : TheKeys().misses);
    tSafeEntityCaster<T> textures;
    for (auto _ : state) {
        int found = 0;
        for (uint64_t key : keys) found += inventory->Find(textures, key) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    PerOp(state, static_cast<int>(keys.size()));
}

void FindInMap(benchmark::State& state, bool hit) {
    std::unordered_map<uint64_t, Texture*> map;
    static Texture one;
    for (uint64_t key : TheKeys().hits) map[key] = &one;
    const std::vector<uint64_t> keys = Shuffled(hit ? TheKeys().hits : TheKeys().misses);
    for (auto _ : state) {
        int found = 0;
        for (uint64_t key : keys) {
            auto it = map.find(key);
            found += it != map.end() && it->second;
        }
        benchmark::DoNotOptimize(found);
    }
    PerOp(state, static_cast<int>(keys.size()));
}

// Through a class filter (as loaders look objects up), and through the filter that passes any
// entity (the table's own cost).
void BM_InventoryFindHit(benchmark::State& state) { FindInInventory<Texture>(state, true); }
void BM_InventoryFindHitAnyClass(benchmark::State& state) { FindInInventory<tEntity>(state, true); }

void BM_InventoryFindHitSharedNames(benchmark::State& state) {
    static tInventory* shared = MakeInventory(true);
    FindInInventory<Texture>(state, true, shared);
}

void BM_UnorderedMapFindHit(benchmark::State& state) { FindInMap(state, true); }
void BM_InventoryFindMiss(benchmark::State& state) { FindInInventory<Texture>(state, false); }
void BM_UnorderedMapFindMiss(benchmark::State& state) { FindInMap(state, false); }
BENCHMARK(BM_InventoryFindHit);
BENCHMARK(BM_InventoryFindHitAnyClass);
BENCHMARK(BM_InventoryFindHitSharedNames);
BENCHMARK(BM_UnorderedMapFindHit);
BENCHMARK(BM_InventoryFindMiss);
BENCHMARK(BM_UnorderedMapFindMiss);

// A task that lends the mutex straight back until it is told to stop.
struct Echo : tTask {
    void Run() override {
        while (!stop) tPlatform::GetPlatform()->CycleTasks();
    }
    bool stop = false;
};

constexpr int kRoundTrips = 1000;

void BM_CycleTasksRoundTrip(benchmark::State& state) {
    tPlatform* platform = tPlatform::Create();
    Echo* echo = new Echo();
    echo->AddRef();
    platform->AddTask(echo);
    platform->CycleTasks();  // the task starts and waits
    for (auto _ : state)
        for (int i = 0; i < kRoundTrips; ++i) platform->CycleTasks();
    echo->stop = true;
    platform->CycleTasks();  // it ends and is joined
    echo->Release();
    PerOp(state, kRoundTrips);
}
BENCHMARK(BM_CycleTasksRoundTrip)->UseRealTime();

// Baseline: two threads hand a turn back and forth under one mutex, each waiting on a condition
// variable of its own, notified after the turn is set and the mutex let go.
void BM_ConditionVariableHandOver(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable mainTurn, otherTurn;
    int turn = 0;  // 0 main, 1 the other thread, -1 stop
    std::thread other([&] {
        for (;;) {
            std::unique_lock<std::mutex> held(lock);
            otherTurn.wait(held, [&] { return turn != 0; });
            if (turn < 0) return;
            turn = 0;
            held.unlock();
            mainTurn.notify_one();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            {
                std::lock_guard<std::mutex> held(lock);
                turn = 1;
            }
            otherTurn.notify_one();
            std::unique_lock<std::mutex> held(lock);
            mainTurn.wait(held, [&] { return turn == 0; });
        }
    }
    {
        std::lock_guard<std::mutex> held(lock);
        turn = -1;
    }
    otherTurn.notify_one();
    other.join();
    PerOp(state, kRoundTrips);
}
BENCHMARK(BM_ConditionVariableHandOver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
