// Headless games on the sample disc: every script parses for the players it serves and survives a
// long bot game, the demos replay to their golden digests, levels start as the worlds start them,
// races and knock-outs end as they do, multi-player attacks reach the other wells, bot seeds make
// their own games, the printed wells and the trace show what a player sees, and the playframe
// rebuilt from the messages matches the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "BErrHandler.h"
#include "BBlkBlockManager.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgWorld.h"
#include "BZynDemoData.h"
#include "BZynQEManager.h"
#include "BZynWell.h"
#include "BZynZHSParser.h"
#include "board_test_support.h"
#include "headless_game.h"
#include "shadow_playframe.h"

namespace {

using namespace zvplay;

const char* const kVariants[] = {"zentri",  "cascade",  "hotline",  "sticky",  "square",  "fusion",  "original",
                                 "mzentri", "mcascade", "mhotline", "msticky", "msquare", "mfusion", "learning"};

Options Make(const char* variant, InputKind input, int players = 0) {
    Options options;
    std::string error;
    std::vector<const char*> argv = {"zvplay", variant};
    EXPECT_TRUE(ParseOptions(2, argv.data(), &options, &error)) << error;
    options.input = input;
    if (players) options.players = players;
    options.disc = ZV_DISC_DIR;
    return options;
}

bool NoErrors(std::string* what) {
    BErrHandler* errors = BErrHandler::GetInstance();
    if (errors->HasSoftError() || errors->HasFatalError()) {
        *what = errors->GetMessage();
        return false;
    }
    return true;
}

TEST(HeadlessGame, EveryScriptParsesForThePlayersItServes) {
    for (const char* variant : kVariants) {
        Options options = Make(variant, InputKind::Idle);
        for (int players = options.alternate ? 2 : 1; players <= (options.alternate ? 4 : 1); ++players) {
            SCOPED_TRACE(std::string(variant) + " x" + std::to_string(players));
            BErrHandler::GetInstance()->ClearErrors();
            options.players = players;
            HeadlessGame game;
            std::string error;
            ASSERT_TRUE(game.Start(options, &error)) << error;
            for (int p = 0; p < players; ++p) {
                ASSERT_NE(game.GetWell(p), nullptr);
                EXPECT_EQ(game.GetWell(p)->GetPlayerID(), p);
            }
            std::string what;
            EXPECT_TRUE(NoErrors(&what)) << what;
        }
    }
}

// A script can drive a property to any float; the printed values saturate at the int limits.
TEST(HeadlessGame, PrintedPropertiesBeyondIntSaturate) {
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(Make("original", InputKind::Idle), &error)) << error;
    BZynPropertyManager& properties = game.GetWell(0)->GetProperties();
    properties.SetValue(1e30f, EXP_SCORE);
    properties.SetValue(std::numeric_limits<float>::infinity(), EXP_LINES);
    properties.SetValue(-1e30f, EXP_LEVEL);
    properties.SetValue(std::numeric_limits<float>::quiet_NaN(), EXP_GOAL);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    game.Print(out);
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_NE(printed.find("score 2147483647  lines 2147483647  level -2147483648  goal -2147483648"),
              std::string::npos)
        << printed;
}

TEST(HeadlessGame, TheLoaderParsesByEnvironmentAndList) {
    // The services (and the loader's 14 scripts) are up once a game has started.
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(Make("original", InputKind::Idle), &error)) << error;
    }
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    BZynQEManager front(0);
    qeMgr = &front;
    BErrHandler::GetInstance()->ClearErrors();
    for (const auto& [environment, alternate] : {std::pair{ENVIRONMENT_CASCADE, false}, std::pair{ENVIRONMENT_CASCADE, true},
                                                 std::pair{ENVIRONMENT_ORIGINAL, true}}) {
        front.SetWell(nullptr);
        EXPECT_TRUE(loader->ParseZHS(environment, alternate)) << environment << alternate;
        ASSERT_NE(front.GetWell(), nullptr);
        EXPECT_EQ(front.GetWell()->GetWidth(), 10);
    }
    front.SetWell(nullptr);
    EXPECT_FALSE(loader->ParseZHS(static_cast<EZentriEnvironment>(7), false));
    EXPECT_EQ(front.GetWell(), nullptr);
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());
    qeMgr = nullptr;
    // The wells built here queued their messages: delivered now, they reach no later game.
    BMsgHandler::GetInstance()->Pump();
    EXPECT_EQ(BMsgHandler::GetInstance()->GetQueuedCount(), 0);
}

TEST(HeadlessGame, SeededBotGamesOfTenThousandStepsRunCleanly) {
    for (const char* variant : kVariants) {
        SCOPED_TRACE(variant);
        BErrHandler::GetInstance()->ClearErrors();
        Options options = Make(variant, InputKind::Bot);
        options.botSeed = 17;
        options.seed = 5;
        options.maxSteps = 10000;
        options.restart = true;
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(options, &error)) << error;
        // Every player clears rows in some game of the run.
        float lines[HeadlessGame::MAX_PLAYERS] = {};
        while (game.GetSteps() < options.maxSteps) {
            if (game.IsOver()) game.Restart();
            game.RunFrame();
            for (int p = 0; p < game.GetPlayers(); ++p)
                lines[p] = std::max(lines[p], game.GetWell(p)->GetProperties().GetValue(EXP_LINES));
        }
        EXPECT_EQ(game.GetSteps(), 10000u);
        EXPECT_GT(game.GetTrace().GetCount(), 1000u);
        std::string what;
        EXPECT_TRUE(NoErrors(&what)) << what;
        for (int p = 0; p < game.GetPlayers(); ++p) EXPECT_GT(lines[p], 0.0f) << "player " << p;
    }
}

// The final digest of each demo; a change of the engine's results shows here first.
struct DemoCase {
    const char* variant;
    uint64_t digest;
};
const DemoCase kDemos[] = {
#include "demo_digests.inc"
};

uint64_t PlayDemo(const char* variant, std::string* error) {
    Options options = Make(variant, InputKind::Demo, 1);
    HeadlessGame game;
    if (!game.Start(options, error)) return 0;
    game.Run(nullptr);
    return game.Digest();
}

TEST(HeadlessGame, DemosReplayToTheirGoldenDigests) {
    for (const DemoCase& demo : kDemos) {
        SCOPED_TRACE(demo.variant);
        std::string error;
        const uint64_t first = PlayDemo(demo.variant, &error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(PlayDemo(demo.variant, &error), first);
        {
            // Another game in between changes nothing of the replay.
            Options options = Make("mcascade", InputKind::Bot, 3);
            options.maxSteps = 2000;
            HeadlessGame other;
            ASSERT_TRUE(other.Start(options, &error)) << error;
            other.Run(nullptr);
        }
        EXPECT_EQ(PlayDemo(demo.variant, &error), first);
        EXPECT_EQ(first, demo.digest) << "digest now 0x" << std::hex << first;
    }
}

// The bot places its pieces by what it sees in the well, so its games and the demos recorded
// from it complete rows.
TEST(HeadlessGame, BotGamesAndTheDemosClearRows) {
    for (const char* variant : {"zentri", "cascade", "sticky", "original"}) {
        SCOPED_TRACE(variant);
        Options options = Make(variant, InputKind::Bot);
        options.botSeed = 17;
        options.seed = 5;
        options.maxSteps = 3000;
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(options, &error)) << error;
        game.Run(nullptr);
        EXPECT_EQ(game.GetGamesStarted(), 1);
        EXPECT_GT(game.GetWell(0)->GetProperties().GetValue(EXP_LINES), 0.0f);
    }
    for (const DemoCase& demo : kDemos) {
        SCOPED_TRACE(demo.variant);
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(Make(demo.variant, InputKind::Demo, 1), &error)) << error;
        game.Run(nullptr);
        EXPECT_GT(game.GetWell(0)->GetProperties().GetValue(EXP_LINES), 0.0f);
        EXPECT_EQ(game.GetGamesStarted(), 1);
        // The hotline demo finishes its first level, so the next one's stones show.
        if (std::string(demo.variant) == "hotline") {
            EXPECT_GE(game.GetWell(0)->GetProperties().GetValue(EXP_LEVEL), 2.0f);
        }
    }
}

// Sends a message of that class from a player, as a well would, and delivers it.
template <class T>
T* Make(const char* name, uint8_t player, BUtlSmartPointer<BMsgMessage>& msg) {
    msg = BMsgFactory::GetInstance()->CreateMessage(BUtlString(name));
    if (msg.GetPtr()) msg->SetPlayerID(player);
    return static_cast<T*>(msg.GetPtr());
}

int OccupiedCells(const BZynWell* well) {
    const BZynWellGrid& grid = well->GetWellGrid();
    int cells = 0;
    for (int row = 0; row < grid.GetRows(); ++row)
        for (int column = 0; column < grid.GetColumns(); ++column) cells += grid.GetSpace(column, row)->IsOccupied();
    return cells;
}

TEST(HeadlessGame, ADemosTableAsAnInputFilePlaysTheSameGame) {
    int count = 0;
    const SZynDemoRecord* table = BZynGetDemoTable(ENVIRONMENT_HOTLINE, &count);
    const std::string path = ::testing::TempDir() + "hotline_demo_rows.txt";
    {
        std::ofstream out(path);
        out << "// the hotline demo\n";
        for (int i = 0; i < count; ++i) out << "    {" << table[i].frames << "," << table[i].pressed << "," << table[i].held << "},\n";
    }
    Options options = Make("hotline", InputKind::File, 1);
    options.inputFile = path;
    std::string error;
    uint64_t digest = 0;
    {
        HeadlessGame game;
        ASSERT_TRUE(game.Start(options, &error)) << error;
        game.Run(nullptr);
        digest = game.Digest();
    }
    std::remove(path.c_str());
    EXPECT_EQ(digest, PlayDemo("hotline", &error));

    options.inputFile = path + ".missing";
    HeadlessGame missing;
    EXPECT_FALSE(missing.Start(options, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(HeadlessGame, AnAttackSentByOnePlayerLandsInTheOtherWells) {
    Options options = Make("mzentri", InputKind::Idle, 3);
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    for (int i = 0; i < 30; ++i) game.RunFrame();
    const int before[] = {OccupiedCells(game.GetWell(0)), OccupiedCells(game.GetWell(1)), OccupiedCells(game.GetWell(2))};
    // Player 1 clears three rows: its script sends "Attack2", two garbage rows for each other player.
    BUtlSmartPointer<BMsgMessage> msg;
    BMsgZentriCustomEvent* event = Make<BMsgZentriCustomEvent>("BMsgZentriCustomEvent", 1, msg);
    ASSERT_NE(event, nullptr);
    event->name = BUtlString("Attack2");
    BMsgHandler::GetInstance()->Send(msg);
    msg = BUtlSmartPointer<BMsgMessage>();
    game.RunFrame();
    EXPECT_EQ(game.GetRelayedEvents(), 2u);
    EXPECT_GT(OccupiedCells(game.GetWell(0)), before[0]);
    EXPECT_GT(OccupiedCells(game.GetWell(2)), before[2]);
    EXPECT_LE(OccupiedCells(game.GetWell(1)), before[1] + 4);  // at most the piece it holds
}

TEST(HeadlessGame, ALostGameStopsItsPlayerAndAKnockOutEndsWithTheLastOneStanding) {
    for (bool knockOut : {true, false}) {
        SCOPED_TRACE(knockOut ? "knock-out" : "race");
        Options options = Make("mcascade", InputKind::Idle, 3);
        options.knockOut = knockOut;
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(options, &error)) << error;
        game.RunFrame();
        auto over = [&](uint8_t player, bool win) {
            BUtlSmartPointer<BMsgMessage> msg;
            BMsgWorldGameOver* end = Make<BMsgWorldGameOver>("BMsgWorldGameOver", player, msg);
            ASSERT_NE(end, nullptr);
            end->win = win;
            BMsgHandler::GetInstance()->Send(msg);
            msg = BUtlSmartPointer<BMsgMessage>();
            game.RunFrame();
        };
        over(2, false);
        EXPECT_TRUE(game.GetFront(2)->IsStopped());
        EXPECT_FALSE(game.IsOver());
        over(0, false);
        if (knockOut) {
            EXPECT_EQ(game.GetWinner(), 1);
            EXPECT_TRUE(game.IsOver());
        } else {
            // A race goes on for the one left: only finishing a level wins it.
            EXPECT_EQ(game.GetWinner(), -1);
            EXPECT_FALSE(game.GetFront(1)->IsStopped());
            over(1, true);
            EXPECT_EQ(game.GetWinner(), 1);
        }
        EXPECT_TRUE(game.IsOver());
        for (int p = 0; p < 3; ++p) EXPECT_TRUE(game.GetFront(p)->IsStopped()) << p;
    }
}

// The settled board the playframe shows, and the cells of the pieces locked but not yet settled:
// every group but the ghost, the list entries and a piece still in play.
std::vector<std::string> ShownBoard(const ShadowPlayframe& shadow, const BZynWell& well, int columns, int rows) {
    std::vector<std::string> picture(rows, std::string(columns, '.'));
    const int settled = static_cast<int>(BBlkBlockManager::SETTLED_TYPE_OFFSET);
    // A piece still falling or locking, or one that could not enter at the end of a game, is not on
    // the board yet.
    const bool inPlay = well.GetPhase() == PHASE_FALLING || well.GetPhase() == PHASE_LOCK || well.HasGameEnded();
    for (const auto& [id, group] : shadow.Groups()) {
        if (id == well.GetGhostGroupId() || !group.visible) continue;
        if (inPlay && id == well.GetActivePiece().groupId) continue;
        bool listed = false;
        for (int list = 0; list < 2; ++list)
            for (uint32_t entry : shadow.List(list)) listed |= entry == id;
        if (listed) continue;
        for (const SZynMino& cell : ShadowPlayframe::CellsOf(group)) {
            const int x = cell.position.x, y = cell.position.y;
            if (x < 0 || x >= columns || y < 0 || y >= rows) continue;
            const int type = cell.minoType >= settled ? cell.minoType - settled : cell.minoType;
            char& at = picture[rows - 1 - y][x];
            at = at == '.' ? board_test::CharOf(type) : '#';
        }
    }
    return picture;
}

TEST(HeadlessGame, ShadowPlayframeOfADemoMatchesTheGridAtEveryStep) {
    Options options = Make("sticky", InputKind::Demo, 1);
    options.frameMs = 16;  // one step a frame, so each frame's messages show one step
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    BUtlSmartPointer<ShadowPlayframe> shadow = MakeShadow(0);
    BMsgHandler::GetInstance()->AttachListener(AsListener(shadow));
    const BZynWell& well = *game.GetWell(0);
    const BZynWellGrid& grid = well.GetWellGrid();
    int compared = 0;
    while (!game.IsOver() && game.GetSteps() < 4000) {
        game.RunFrame();
        BMsgHandler::GetInstance()->Pump();
        ASSERT_EQ(ShownBoard(*shadow.GetPtr(), well, grid.GetColumns(), grid.GetRows()), board_test::DrawBoard(grid))
            << "step " << game.GetSteps();
        ++compared;
    }
    EXPECT_GT(compared, 500);
    BMsgHandler::GetInstance()->RemoveListener(AsListener(shadow));
}

float Value(const HeadlessGame& game, int player, EZynExpType number) {
    return game.GetWell(player)->GetProperties().GetValue(number);
}

TEST(HeadlessGame, AFinishedLevelStartsTheNextWithItsGoalLayoutAndBeginScript) {
    Options options = Make("hotline", InputKind::Bot);
    options.botSeed = 7;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    // The first level's begin script sets its goal: three hot rows (the game start sets four).
    EXPECT_EQ(Value(game, 0, EXP_LEVEL), 1.0f);
    EXPECT_EQ(Value(game, 0, EXP_GOAL), 3.0f);
    while (Value(game, 0, EXP_LEVEL) == 1.0f && !game.IsOver() && game.GetSteps() < 6000) game.RunFrame();
    ASSERT_EQ(Value(game, 0, EXP_LEVEL), 2.0f) << "step " << game.GetSteps();
    // The world hears of the finished level at the next delivery and starts the level: the well
    // empties and takes the level's layout, and the level's begin script sets its goal.
    BMsgHandler::GetInstance()->Pump();
    std::vector<std::string> steps(17, "..........");
    steps.insert(steps.end(), {"77777777.7", "77777.7777", "77.7777777"});
    EXPECT_EQ(board_test::DrawBoard(game.GetWell(0)->GetWellGrid()), steps);
    EXPECT_EQ(Value(game, 0, EXP_GOAL), 4.0f);
    EXPECT_FALSE(game.GetFront(0)->IsStopped());
}

TEST(HeadlessGame, OriginalPlayedByABotIsWonAtTheGoalOfLevelTen) {
    Options options = Make("original", InputKind::Bot);
    options.botSeed = 3;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    float level = 1, linesAtLevel = 0;
    while (!game.IsOver() && game.GetSteps() < 40000) {
        game.RunFrame();
        const float now = Value(game, 0, EXP_LEVEL);
        if (now == level) continue;
        // Ten rows a level; the rows of the clear that met the goal do not count for the next.
        const float lines = Value(game, 0, EXP_LINES);
        EXPECT_EQ(now, level + 1);
        EXPECT_GE(lines - linesAtLevel, 10.0f) << "level " << level;
        EXPECT_LE(lines - linesAtLevel, 13.0f) << "level " << level;
        level = now;
        linesAtLevel = lines;
    }
    ASSERT_TRUE(game.IsOver()) << "step " << game.GetSteps();
    EXPECT_EQ(game.GetWinner(), 0);
    EXPECT_TRUE(game.GetWell(0)->IsGameWon());
    EXPECT_EQ(Value(game, 0, EXP_LEVEL), 10.0f);
    EXPECT_GE(Value(game, 0, EXP_LINES) - linesAtLevel, 10.0f);
    EXPECT_LE(Value(game, 0, EXP_GOAL), 0.0f);
}

TEST(HeadlessGame, ARaceEndsWithTheFirstFinishedLevelAndAKnockOutPlaysOn) {
    // A race of bots: clears send attacks, and the first player to finish a level (20 rows) wins.
    {
        Options options = Make("mzentri", InputKind::Bot, 2);
        options.botSeed = 3;
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(options, &error)) << error;
        while (!game.IsOver() && game.GetSteps() < 20000) game.RunFrame();
        ASSERT_TRUE(game.IsOver());
        const int winner = game.GetWinner();
        ASSERT_GE(winner, 0);
        const int other = 1 - winner;
        EXPECT_GT(game.GetRelayedEvents(), 0u);
        EXPECT_EQ(Value(game, winner, EXP_LEVEL), 2.0f);
        EXPECT_GE(Value(game, winner, EXP_LINES), 20.0f);
        EXPECT_EQ(Value(game, other, EXP_LEVEL), 1.0f);
        EXPECT_GT(Value(game, other, EXP_GOAL), 0.0f);
        EXPECT_FALSE(game.GetWell(other)->HasGameEnded());
        EXPECT_TRUE(game.GetFront(other)->IsStopped());
    }
    // A knock-out: a finished level (10 rows) starts the next one, and everyone plays on.
    Options options = Make("mzentri", InputKind::Bot, 2);
    options.botSeed = 3;
    options.knockOut = true;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    auto best = [&] { return std::max(Value(game, 0, EXP_LEVEL), Value(game, 1, EXP_LEVEL)); };
    while (best() < 2.0f && game.GetSteps() < 20000) game.RunFrame();
    ASSERT_EQ(best(), 2.0f);
    BMsgHandler::GetInstance()->Pump();
    const int leader = Value(game, 0, EXP_LEVEL) == 2.0f ? 0 : 1;
    EXPECT_FALSE(game.IsOver());
    EXPECT_FALSE(game.GetFront(0)->IsStopped());
    EXPECT_FALSE(game.GetFront(1)->IsStopped());
    // The next level's start set its goal again.
    EXPECT_EQ(Value(game, leader, EXP_GOAL), 10.0f);
    while (Value(game, leader, EXP_LEVEL) < 3.0f && !game.IsOver() && game.GetSteps() < 40000) game.RunFrame();
    EXPECT_EQ(Value(game, leader, EXP_LEVEL), 3.0f);
    EXPECT_FALSE(game.GetFront(leader)->IsStopped());
}

TEST(HeadlessGame, TwoBotSeedsPlayTwoGamesAndEveryPlayerItsOwn) {
    auto play = [](const char* variant, int players, uint32_t seed, std::vector<std::string>* boards) {
        Options options = Make(variant, InputKind::Bot, players);
        options.botSeed = seed;
        options.maxSteps = 3000;
        options.knockOut = true;
        HeadlessGame game;
        std::string error;
        EXPECT_TRUE(game.Start(options, &error)) << error;
        game.Run(nullptr);
        if (boards)
            for (int p = 0; p < players; ++p) {
                const std::vector<std::string> board = board_test::DrawBoard(game.GetWell(p)->GetWellGrid());
                std::string text;
                for (const std::string& row : board) text += row + "\n";
                boards->push_back(text);
            }
        return game.Digest();
    };
    const uint64_t one = play("original", 1, 1, nullptr);
    EXPECT_EQ(play("original", 1, 1, nullptr), one);
    EXPECT_NE(play("original", 1, 2, nullptr), one);
    // Both players are dealt the same pieces; their bots place them each in its own way.
    std::vector<std::string> boards;
    play("mzentri", 2, 1, &boards);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_NE(boards[0], boards[1]);
}

// Everything a stream holds, from its start.
std::string Contents(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

TEST(HeadlessGame, TheWellsShowTheFallingHoldAndNextPiecesAndTheTraceEachMessagesFields) {
    Options options = Make("zentri", InputKind::Idle);
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(options, &error)) << error;
    BZynWell& well = *game.GetWell(0);
    while (well.GetPhase() != PHASE_FALLING && game.GetSteps() < 200) game.RunFrame();
    ASSERT_EQ(well.GetPhase(), PHASE_FALLING);
    const uint32_t next = well.GetTetraminoQueue().GetFront()->pieceType;
    ASSERT_TRUE(well.SwapHoldPiece());
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    game.Print(out);
    const std::string text = Contents(out);
    std::fclose(out);
    // The wells' lines: the falling piece as '@', nothing of it among the settled minos, the
    // hold piece and the shown next pieces beside the well.
    int falling = 0, wellLines = 0;
    size_t at = 0;
    std::vector<std::string> side;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.size() < 12 || (line[0] != '|' && line[0] != '+' && line[0] != ' ')) continue;
        if (line[0] == '|') ++wellLines;
        falling += static_cast<int>(std::count(line.begin(), line.begin() + 12, '@'));
        if (line.size() > 14) side.push_back(line.substr(14));
    }
    EXPECT_EQ(wellLines, 20);
    EXPECT_EQ(falling, 4) << text;
    ASSERT_FALSE(side.empty()) << text;
    EXPECT_EQ(side[0], "hold") << text;
    EXPECT_EQ(std::count(side.begin(), side.end(), "next"), 1) << text;
    EXPECT_GE(side.size(), 2u + 2u * static_cast<size_t>(well.GetShownNextCount())) << text;
    EXPECT_EQ(well.GetActivePiece().pieceType, next);

    BUtlSmartPointer<BMsgMessage> msg;
    BMsgPlayframeSetPos* pos = Make<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", 1, msg);
    ASSERT_NE(pos, nullptr);
    pos->id = 12;
    pos->position = BMsgCell(4, 18);
    pos->rotation = 1;
    pos->active = 1;
    EXPECT_EQ(MessageText(*pos),
              "BMsgPlayframeSetPos p1: id=12 at=(4,18) rotation=1 clockwise=0 active=1 landed=0 hardDrop=0 smooth=0 "
              "bounce=0");
    BMsgWorldGameOver* over = Make<BMsgWorldGameOver>("BMsgWorldGameOver", 0, msg);
    ASSERT_NE(over, nullptr);
    over->win = true;
    EXPECT_EQ(MessageText(*over), "BMsgWorldGameOver p0: Game Over (WIN)");
    BMsgSound* sound = Make<BMsgSound>("BMsgSound", 2, msg);
    ASSERT_NE(sound, nullptr);
    sound->name = BUtlString("FX_DROP");
    EXPECT_EQ(MessageText(*sound), "BMsgSound p2: Play FX_DROP");
}

}  // namespace
