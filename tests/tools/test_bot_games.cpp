// The golden bot games: every script's seeded bot game ends on its digest (grids, properties,
// queues and every message delivered), so a change of the rule engine's or the bots' results
// shows here; and a game replayed from the input its bots gave ends on the same digest.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "bot_games.h"
#include "headless_game.h"

namespace {

using bot_games::BotGame;
using bot_games::kBotGames;
using bot_games::kBotGameSteps;

}  // namespace

namespace bot_games {
void PrintTo(const BotGame& game, std::ostream* out) { *out << Name(game); }
}  // namespace bot_games

namespace {

class GoldenBotGame : public ::testing::TestWithParam<BotGame> {};

TEST_P(GoldenBotGame, EndsOnItsDigest) {
    const BotGame& golden = GetParam();
    zvplay::HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(bot_games::Options(golden, ZV_DISC_DIR), &error)) << error;
    bot_games::PlayTo(game, kBotGameSteps);
    EXPECT_EQ(game.GetSteps(), kBotGameSteps);
    char now[40];
    std::snprintf(now, sizeof now, "0x%016" PRIx64 "ull", game.Digest());
    EXPECT_EQ(game.Digest(), golden.digest) << "digest now " << now;
}

INSTANTIATE_TEST_SUITE_P(HeadlessGame, GoldenBotGame, ::testing::ValuesIn(kBotGames),
                         [](const ::testing::TestParamInfo<BotGame>& info) { return bot_games::Name(info.param); });

TEST(HeadlessGame, ABotGameReplayedFromItsBotsInputEndsOnTheSameDigest) {
    const BotGame& golden = kBotGames[sizeof kBotGames / sizeof kBotGames[0] - 3];
    ASSERT_EQ(golden.players, 4);
    bot_games::InputTape tape;
    tape.Record();
    uint64_t recorded = 0;
    {
        zvplay::HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(bot_games::Options(golden, ZV_DISC_DIR), &error)) << error;
        game.SetInputHook(&tape);
        bot_games::PlayTo(game, 3000);
        recorded = game.Digest();
    }
    EXPECT_EQ(tape.GetSize(), 4u * 3000u);
    tape.Replay();
    zvplay::Options options = bot_games::Options(golden, ZV_DISC_DIR);
    options.input = zvplay::InputKind::Idle;
    zvplay::HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    game.SetInputHook(&tape);
    bot_games::PlayTo(game, 3000);
    EXPECT_EQ(game.Digest(), recorded);
}

}  // namespace
