// Once a headless game is warm, a rule-engine step takes no heap block: messages, polymino
// records and work lists reuse the storage they already have. Every named allocation of the game
// goes through a counting allocator for the whole run, so this executable holds only this check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BAppMemory.h"
#include "bench_counting_allocator.h"
#include "guMemory.h"
#include "headless_game.h"
#include "orvMemory.h"

namespace {

typedef BenchCountingAllocator CountingAllocator;

constexpr int kCountingAllocator = 21;
CountingAllocator g_Counter;

void CountAllocations() { BenchCountAllGameAllocations(kCountingAllocator, &g_Counter); }

zvplay::Options BotGame(const char* variant, int players) {
    zvplay::Options options;
    std::string error;
    const char* argv[] = {"zvplay", variant};
    EXPECT_TRUE(zvplay::ParseOptions(2, argv, &options, &error)) << error;
    options.players = players;
    options.input = zvplay::InputKind::Bot;
    options.botSeed = 11;
    options.seed = 3;
    options.restart = true;
    options.maxSteps = ~0ull >> 1;
    options.disc = ZV_DISC_DIR;
    return options;
}

// A line-clear script and a cascade script (falling groups after clears), one and four players.
TEST(HeadlessAllocations, AWarmStepTakesNoHeapBlock) {
    CountAllocations();
    const std::pair<const char*, int> games[] = {{"original", 1}, {"cascade", 1}, {"mcascade", 4}};
    for (const auto& [variant, players] : games) {
        SCOPED_TRACE(std::string(variant) + " x" + std::to_string(players));
        zvplay::HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(BotGame(variant, players), &error)) << error;
        // Warm-up long enough for every storage the seeded games use to reach its largest size
        // (the placing bots clear rows, so groups and messages grow later than blind play).
        for (int i = 0; i < 60000; ++i) {
            if (game.IsOver()) game.Restart();
            game.RunFrame();
        }
        const unsigned long long before = g_Counter.allocations;
        const uint64_t stepsBefore = game.GetSteps();
        for (int i = 0; i < 3000; ++i) {
            if (game.IsOver()) game.Restart();
            game.RunFrame();
        }
        EXPECT_GT(game.GetSteps(), stepsBefore);
        EXPECT_EQ(g_Counter.allocations - before, 0u);
    }
}

}  // namespace
