// Headless games of the rule engine on the sample disc: the golden bot games of the tests
// (tests/tools/bot_games.h: every script with one player, every multi-player script with four in
// a race and in a knock-out), timed, and checked to end on the digests the tests hold.
//
// BM_BotGame/<game>: each iteration plays the game's 10,000 steps from its start twice: with its
// bots, and again from the input those bots gave, recorded once before timing, with no bot
// running. Figures: x_real_time (game time over processor time, bots included),
// x_real_time_no_bot (the replay) and bot_share (the part of the bot game's time the bots
// take), beside the goal (10,000 times real time for one player, 5,000 for four). Time is the
// thread's processor time, so other work on the machine does not count against the game.
//
// BM_WarmAllocations/<game>: the game's 10,000 steps warm it up, then 1,000,000 more frames run
// with every allocation of the process counted. Figures: allocs_per_step (goal 0), the blocks
// taken, the step of the busiest frame and its blocks, and x_real_time over the long run.
//
// BM_PeakMessages: the most messages of each class alive at once against the class's pool, in
// the busiest scenes the scripts make; it fails when a message could not be made because its
// class's pool was full.
//
// A game whose digest differs from the tests' fails its benchmark.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BAppMemory.h"
#include "bench_counting_allocator.h"
#include "bot_games.h"
#include "BErrHandler.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "headless_game.h"
#include "orvMemory.h"

namespace {

using bot_games::BotGame;
using bot_games::InputTape;
using bot_games::kBotGameSteps;

typedef BenchCountingAllocator CountingAllocator;

constexpr int kCountingAllocator = 21;
CountingAllocator g_Counter;
constexpr double kStepSeconds = 0.016;
constexpr uint64_t kWarmFrames = 1000000;

// Every named allocation of the game (main, static, temporary, plain new) goes through the counter.
void CountAllocations() { BenchCountAllGameAllocations(kCountingAllocator, &g_Counter); }

double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Goal(const BotGame& game) { return game.players > 1 ? 5000 : 10000; }

// "" when the game ends on the digest the tests hold, else what it ended on.
std::string CheckDigest(const zvplay::HeadlessGame& game, const BotGame& golden) {
    if (game.Digest() == golden.digest) return std::string();
    char text[96];
    std::snprintf(text, sizeof text, "digest %016" PRIx64 " after %" PRIu64 " steps, the tests hold %016" PRIx64,
                  game.Digest(), game.GetSteps(), golden.digest);
    return text;
}

// Plays the golden game from its start (with its bots, or from the tape); the processor seconds
// its steps took, or below 0 with *error set.
double PlayGolden(const BotGame& golden, InputTape* tape, std::string* error) {
    zvplay::Options options = bot_games::Options(golden, ZV_DISC_DIR);
    if (tape) options.input = zvplay::InputKind::Idle;
    zvplay::HeadlessGame game;
    if (!game.Start(options, error)) return -1;
    if (tape) {
        tape->Replay();
        game.SetInputHook(tape);
    }
    const double start = ThreadSeconds();
    bot_games::PlayTo(game, kBotGameSteps);
    const double seconds = ThreadSeconds() - start;
    *error = CheckDigest(game, golden);
    return error->empty() ? seconds : -1;
}

void BM_BotGame(benchmark::State& state, const BotGame* golden) {
    CountAllocations();
    std::string error;
    InputTape tape;
    {
        zvplay::HeadlessGame game;
        if (!game.Start(bot_games::Options(*golden, ZV_DISC_DIR), &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        tape.Record();
        game.SetInputHook(&tape);
        bot_games::PlayTo(game, kBotGameSteps);
        error = CheckDigest(game, *golden);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    double withBots = 0, replayed = 0;
    for (auto _ : state) {
        const double a = PlayGolden(*golden, nullptr, &error);
        const double b = a < 0 ? -1 : PlayGolden(*golden, &tape, &error);
        if (b < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        withBots += a;
        replayed += b;
    }
    const double gameSeconds = static_cast<double>(state.iterations()) * kBotGameSteps * kStepSeconds;
    state.counters["x_real_time"] = gameSeconds / withBots;
    state.counters["x_real_time_no_bot"] = gameSeconds / replayed;
    state.counters["bot_share"] = 1.0 - replayed / withBots;
    state.counters["goal_x_real_time"] = Goal(*golden);
}

void BM_WarmAllocations(benchmark::State& state, const BotGame* golden) {
    CountAllocations();
    for (auto _ : state) {
        zvplay::HeadlessGame game;
        std::string error;
        if (!game.Start(bot_games::Options(*golden, ZV_DISC_DIR), &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bot_games::PlayTo(game, kBotGameSteps);
        error = CheckDigest(game, *golden);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const unsigned long long before = g_Counter.allocations;
        const uint64_t stepsBefore = game.GetSteps();
        unsigned long long worst = 0;
        uint64_t worstStep = 0;
        const double start = ThreadSeconds();
        for (uint64_t frame = 0; frame < kWarmFrames; ++frame) {
            const unsigned long long frameStart = g_Counter.allocations;
            if (game.IsOver()) game.Restart();
            game.RunFrame();
            if (g_Counter.allocations - frameStart > worst) {
                worst = g_Counter.allocations - frameStart;
                worstStep = game.GetSteps();
            }
        }
        const double seconds = ThreadSeconds() - start;
        const double steps = static_cast<double>(game.GetSteps() - stepsBefore);
        const double blocks = static_cast<double>(g_Counter.allocations - before);
        state.counters["allocs_per_step"] = steps > 0 ? blocks / steps : 0.0;
        state.counters["goal_allocs_per_step"] = 0;
        state.counters["blocks"] = blocks;
        state.counters["busiest_frame_blocks"] = static_cast<double>(worst);
        state.counters["busiest_frame_step"] = static_cast<double>(worstStep);
        state.counters["x_real_time"] = steps * kStepSeconds / seconds;
    }
}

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
        for (const BotGame scene : {BotGame{"cascade", 1, false, 0}, BotGame{"mcascade", 4, false, 0},
                                    BotGame{"mzentri", 4, false, 0}, BotGame{"msticky", 4, false, 0}}) {
            BErrHandler::GetInstance()->ClearErrors();
            zvplay::HeadlessGame game;
            std::string error;
            if (!game.Start(bot_games::Options(scene, ZV_DISC_DIR), &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            while (game.GetSteps() < 20000) {
                if (game.IsOver()) game.Restart();
                game.RunFrame();
                // A message the factory could not make is reported as a soft error.
                BErrHandler* errors = BErrHandler::GetInstance();
                if (errors->HasSoftError() && std::strstr(errors->GetMessage(), "Message pool full")) {
                    refused = std::string(scene.variant) + ": " + errors->GetMessage();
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

}  // namespace

int main(int argc, char** argv) {
    for (const BotGame& game : bot_games::kBotGames)
        benchmark::RegisterBenchmark(("BM_BotGame/" + bot_games::Name(game)).c_str(), BM_BotGame, &game)
            ->Unit(benchmark::kMillisecond);
    for (const BotGame& game : bot_games::kBotGames)
        benchmark::RegisterBenchmark(("BM_WarmAllocations/" + bot_games::Name(game)).c_str(), BM_WarmAllocations,
                                     &game)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PeakMessages", BM_PeakMessages)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
