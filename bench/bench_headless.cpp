// Headless games of the rule engine: simulated game time per wall-clock second for seeded bot
// games, heap allocations per step once the game is warm, and the most messages of each class
// alive at once against the class's pool, in the busiest scenes the sample scripts make.
//
// Reported beside each game figure is its goal (game-seconds per second: 5,000 times real time on
// one core; allocations per step: 0). The pool check fails the benchmark when a message could not
// be made because its class's pool was full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BAppMemory.h"
#include "bench_counting_allocator.h"
#include "BErrHandler.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "headless_game.h"
#include "orvMemory.h"

namespace {

typedef BenchCountingAllocator CountingAllocator;

constexpr int kCountingAllocator = 21;
CountingAllocator g_Counter;

// Every named allocation of the game (main, static, temporary, plain new) goes through the counter.
void CountAllocations() { BenchCountAllGameAllocations(kCountingAllocator, &g_Counter); }

zvplay::Options BotGame(const char* variant, int players) {
    zvplay::Options options;
    std::string error;
    const char* argv[] = {"zvplay", variant};
    zvplay::ParseOptions(2, argv, &options, &error);
    options.players = players;
    options.input = zvplay::InputKind::Bot;
    options.botSeed = 11;
    options.seed = 3;
    options.restart = true;
    options.maxSteps = ~0ull >> 1;
    options.disc = ZV_DISC_DIR;
    return options;
}

// One iteration is one simulated frame of 16 ms (one rule-engine step per player).
void BM_BotGame(benchmark::State& state, const char* variant, int players) {
    CountAllocations();
    zvplay::HeadlessGame game;
    std::string error;
    if (!game.Start(BotGame(variant, players), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 20000; ++i) {
        if (game.IsOver()) game.Restart();
        game.RunFrame();
    }
    const unsigned long long allocationsBefore = g_Counter.allocations;
    const uint64_t stepsBefore = game.GetSteps();
    for (auto _ : state) {
        if (game.IsOver()) game.Restart();
        game.RunFrame();
    }
    const double steps = static_cast<double>(game.GetSteps() - stepsBefore);
    state.counters["game_s_per_s"] = benchmark::Counter(steps * 0.016, benchmark::Counter::kIsRate);
    state.counters["goal_game_s_per_s"] = 5000;
    state.counters["allocs_per_step"] =
        steps > 0 ? static_cast<double>(g_Counter.allocations - allocationsBefore) / steps : 0.0;
    state.counters["goal_allocs_per_step"] = 0;
}
BENCHMARK_CAPTURE(BM_BotGame, original, "original", 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BotGame, cascade, "cascade", 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BotGame, mcascade_4, "mcascade", 4)->Unit(benchmark::kMicrosecond);

struct PoolUse {
    const char* name;
    const BMsgPool* pool;
};

// Plays long bot games in the scenes that send the most: chains of clears with falling groups,
// and four players sending attacks; then compares each class's peak with its pool.
void BM_PeakMessages(benchmark::State& state) {
    CountAllocations();
    std::string refused;
    for (auto _ : state) {
        for (const auto& [variant, players] : {std::pair{"cascade", 1}, std::pair{"mcascade", 4},
                                               std::pair{"mzentri", 4}, std::pair{"msticky", 4}}) {
            BErrHandler::GetInstance()->ClearErrors();
            zvplay::HeadlessGame game;
            std::string error;
            if (!game.Start(BotGame(variant, players), &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            while (game.GetSteps() < 20000) {
                if (game.IsOver()) game.Restart();
                game.RunFrame();
                // A message the factory could not make is reported as a soft error.
                BErrHandler* errors = BErrHandler::GetInstance();
                if (errors->HasSoftError() && std::strstr(errors->GetMessage(), "Message pool full")) {
                    refused = std::string(variant) + ": " + errors->GetMessage();
                    errors->ClearErrors();
                }
            }
        }
    }
    const PoolUse pools[] = {
        {"BMsgPlayframeSetup", &BMsgPlayframeSetup::s_Msgs},
        {"BMsgPlayframeCreate", &BMsgPlayframeCreate::s_Msgs},
        {"BMsgPlayframeSetPos", &BMsgPlayframeSetPos::s_Msgs},
        {"BMsgPlayframeMoveToPos", &BMsgPlayframeMoveToPos::s_Msgs},
        {"BMsgPlayframeMoveGrpRelative", &BMsgPlayframeMoveGrpRelative::s_Msgs},
        {"BMsgPlayframeClear", &BMsgPlayframeClear::s_Msgs},
        {"BMsgPlayframeDestroyAll", &BMsgPlayframeDestroyAll::s_Msgs},
        {"BMsgZentriCustomEvent", &BMsgZentriCustomEvent::s_Msgs},
        {"BMsgPlayframeListPushPiece", &BMsgPlayframeListPushPiece::s_Msgs},
        {"BMsgPlayframeListPopPiece", &BMsgPlayframeListPopPiece::s_Msgs},
        {"BMsgPlayframeSetVisible", &BMsgPlayframeSetVisible::s_Msgs},
        {"BMsgWorldGameOver", &BMsgWorldGameOver::s_Msgs},
        {"BMsgUserInput", &BMsgUserInput::s_Msgs},
        {"BMsgSound", &BMsgSound::s_Msgs},
        {"BMsgMoodMessage", &BMsgMoodMessage::s_Msgs},
        {"BMsgIntensityMessage", &BMsgIntensityMessage::s_Msgs},
    };
    for (const PoolUse& use : pools) {
        state.counters[std::string(use.name) + "_peak"] = use.pool->GetHighWater();
        state.counters[std::string(use.name) + "_pool"] = use.pool->GetSize();
    }
    if (!refused.empty()) state.SkipWithError(refused.c_str());
}
BENCHMARK(BM_PeakMessages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
