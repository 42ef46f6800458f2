// Pooled strings against std::string in the same run: making, copying and dropping the short
// names the game handles every frame (message and sound names), with a number of strings already
// alive, since the pools search their use flags from slot 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BUtlString.h"

namespace {

const char* const kNames[] = {"BMsgUserInput", "BMsgPlayframeSetPos", "BMsgSound", "VO_WONDR",
                              "BMsgPlayframeMoveToPos", "Main Message Handler", "FE_Select", "zentri"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

template <class S>
void MakeAndDrop(benchmark::State& state) {
    std::vector<S> alive;
    for (int i = 0; i < state.range(0); ++i) alive.emplace_back(kNames[i % kNameCount]);
    int i = 0;
    for (auto _ : state) {
        S name(kNames[i++ % kNameCount]);
        S copy(name);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_BUtlString(benchmark::State& state) { MakeAndDrop<BUtlString>(state); }
void BM_StdString(benchmark::State& state) { MakeAndDrop<std::string>(state); }

BENCHMARK(BM_BUtlString)->Arg(0)->Arg(500)->Arg(1500);
BENCHMARK(BM_StdString)->Arg(0)->Arg(500)->Arg(1500);

}  // namespace
