// The rule-script builder over a real well: a complete script loaded through the rule-engine
// front builds a well whose registries, flags, timings and scripts match a golden dump; a failed
// script leaves no well; every sample script and every hostile script that loads gives a well
// that plays 2,000 steps; parse-time values come from the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgWorld.h"
#include "BWldOnePlayerGameWorld.h"
#include "BZynParseTimeValues.h"
#include "BZynQEManager.h"
#include "BZynWell.h"
#include "BZynWellBuilder.h"
#include "QEParser.h"
#include "message_capture.h"
#include "parser_neighbours.h"
#include "qe_bad_scripts.h"
#include "qe_recording_builder.h"
#include "rule_engine_neighbours.h"

namespace {

using namespace qe_test;

// Every case: a fresh message handler with a capture, the neighbours reset, and a loader that
// parses `script` into the front's well with the real builder.
class WellBuilderTest : public CapturedMessages {
protected:
    void SetUp() override {
        CapturedMessages::SetUp();
        g_RuleNeighbours.Reset();
        g_ParserNeighbours = ParserNeighbours();
        // The hook reads the script member when Initialize calls it, so a test must fill script
        // first. The parser is a member too, which keeps its diagnostic readable after the load.
        // The environment and the flag passed in are ignored.
        g_RuleNeighbours.parse = [this](BZynQEManager& manager, EZentriEnvironment, bool) {
            BZynWellBuilder builder(manager);
            bool ok = parser.Parse(script.data(), script.size(), builder, "test.zhs");
            // The return value and the diagnostic must tell the same story: a failure without the
            // failed flag, or a success with it, is reported here for whichever test is loading.
            EXPECT_EQ(ok, !parser.GetDiagnostic().failed);
            return ok;
        };
    }
    void TearDown() override {
        // The parse hook holds a pointer to this fixture, so it must not outlive the test.
        g_RuleNeighbours.Reset();
        CapturedMessages::TearDown();
        // This goes through a temporary, so what it resets for the next test is state kept outside
        // any one instance.
        BZynPropertyManager().ResetAll();
    }

    // Plays steps of 22 ms with a shift or a turn now and then; the well must stay sound.
    void Play(BZynQEManager& manager, int steps) {
        // The fixed seed, and the step number as seed for later restarts, make a run repeatable. A
        // game already under way is replaced.
        manager.StartNewGame(1234);
        for (int i = 0; i < steps; ++i) {
            BZynWell* well = manager.GetWell();
            // A fatal assertion leaves only Play, not the test that called it; the well is fetched
            // again on each step so that a lost one is noticed at once.
            ASSERT_NE(well, nullptr);
            // Moves in the first part of every 2.2 s only, so that pieces also come to lock.
            if (i % 100 < 40 && i % 7 == 0) well->ShiftActivePiece(i % 14 ? 1 : -1);
            // The first argument alternates: at step 11 it is true, which turns towards
            // ROTATION_90 from the spawn position, and at step 22 it is false, which turns back.
            // The window is steps 0 to 39 of each 100, or 0.88 s of 2.2 s.
            if (i % 100 < 40 && i % 11 == 0) well->RotateActivePiece(i % 22 != 0, true);
            if (i % 100 == 40) well->SetDropStyle(DROP_SOFT);
            manager.Update(22);
            // Delivering every 50 steps keeps the messages of a long run from piling up until the
            // end.
            if (i % 50 == 0) Pump();
            // The step count goes on after a restart, so a script whose games end quickly is still
            // played for the full number of steps.
            if (well->HasGameEnded()) manager.StartNewGame(uint32_t(i));
        }
        Pump();
        // Checks made after Play then count only what is sent from here on.
        m_Capture->Clear();
    }

    QEParser parser;
    std::string script;
};

// Writes what the script loaded as text, one line per registry entry, so that a single string
// comparison covers the whole well and a mismatch can be read directly. The int casts keep any
// char-sized field from printing as a character.
std::string Dump(const BZynQEManager& manager) {
    const BZynWell& well = *manager.GetWell();
    // Some of the getters used below are not const. The cast is there to reach them; the dump
    // itself only reads.
    BZynWell& w = const_cast<BZynWell&>(well);
    std::ostringstream out;
    out << "well " << int(well.GetWidth()) << "x" << int(well.GetHeight()) << " player " << int(well.GetPlayerID())
        << " delays " << manager.GetMovementDelay() << "/" << manager.GetRotationDelay() << "\n";
    out << "levels " << w.IsLevelGame() << " sticky " << w.GetPolyminos().GetStickyBetweenPieces() << " start ("
        << int(well.GetStartLocation().x) << "," << int(well.GetStartLocation().y) << ") restarts "
        << w.GetMovementRestartsLockPhase() << " gravity " << w.GetGravityEnabled() << "\n";
    const BZynMinoTypes& minos = well.GetMinoTypes();
    for (uint32_t m = 0; m < minos.GetCount(); ++m) {
        uint32_t tags = 0;
        // The tag mask is rebuilt by testing one bit at a time: a mino with tags 0 and 2 gives 1 +
        // 4 = 5.
        for (uint32_t t = 0; t < BZynMinoTypes::TAG_COUNT; ++t)
            if (minos.CompareTagBits(m, 1u << t)) tags |= 1u << t;
        uint32_t alt = 0, chance = 0, mutation = 0;
        // Having no alternative or mutation is printed as -1, so it cannot be confused with mino
        // type 0, which is a valid target.
        bool hasAlt = minos.GetAltMino(m, alt, chance);
        bool hasMutation = minos.GetMutateMino(m, mutation);
        out << "mino " << m << " tags " << tags << " anti " << minos.GetAntigravity(m) << " d3 " << minos.GetDataVal(m, 3)
            << " alt " << (hasAlt ? int(alt) : -1) << "/" << chance << " mutate " << (hasMutation ? int(mutation) : -1)
            << "\n";
    }
    out << "sticky 0-1 " << minos.IsStickyByMinoIndex(0, 1) << " 0-0 " << minos.IsStickyByMinoIndex(0, 0) << "\n";
    const BZynTetraminoTypes& pieces = well.GetTetraminoTypes();
    for (uint32_t p = 0; p < pieces.GetCount(); ++p) {
        out << "piece " << p << " id " << pieces.GetPieceID(p) << " bag " << pieces.GetNumberInBag(p) << " minos";
        BUtlObjectVector<SZynMino> list;
        // Minos are listed for the unrotated piece only, while the offsets that follow are listed
        // for each rotation in the order they are tried by index.
        pieces.GetMinoList(p, ROTATION_0, list);
        for (int i = 0; i < list.Size(); ++i)
            out << " (" << int(list[i].position.x) << "," << int(list[i].position.y) << ")" << list[i].minoType;
        for (uint32_t r = 0; r < ROTATION_COUNT; ++r) {
            out << " r" << r;
            for (uint32_t k = 0; k < pieces.GetOffsetCount(p, EZynRotation(r)); ++k) {
                SZynPoint o;
                pieces.GetOffset(p, EZynRotation(r), k, o);
                out << " (" << int(o.x) << "," << int(o.y) << ")";
            }
        }
        out << "\n";
    }
    out << "queue " << w.GetTetraminoQueue().GetSize() << "\n";
    const auto& trash = well.GetWellGrid().GetTrashDefinitions();
    for (int i = 0; i < trash.Size(); ++i) {
        out << "trash " << trash.PairAt(i).first.GetChars() << " height " << int(trash.PairAt(i).second.height);
        for (int k = 0; k < trash.PairAt(i).second.minos.Size(); ++k) {
            const SZynMino& m = trash.PairAt(i).second.minos[k];
            out << " (" << int(m.position.x) << "," << int(m.position.y) << ")" << m.minoType;
        }
        out << "\n";
    }
    BZynLevelManager& levels = w.GetLevelManager();
    // Levels are numbered from 1, so the loop includes the count itself.
    for (int n = 1; n <= levels.GetLevelCount(); ++n) {
        const BZynLevelManager::SLevel* level = levels.GetLevel(unsigned(n));
        // Only the presence of the level scripts is printed, as 0 or 1; a pointer value would
        // differ from run to run.
        out << "level " << n << " " << level->name.GetChars() << " trash \"" << level->trash.GetChars() << "\" begin "
            << (level->beginScript.GetPtr() != nullptr) << " end " << (level->endScript.GetPtr() != nullptr) << "\n";
    }
    out << "patterns " << w.GetPatternCount();
    // The script spells the name "Square", so this also checks that the lookup ignores case. If
    // the shape is not found, its part is left out and the golden text no longer matches.
    if (const SZynShape* shape = well.FindShape(BUtlString("square"))) {
        out << " shape (" << int(shape->hotspot.x) << "," << int(shape->hotspot.y) << ")";
        for (int i = 0; i < shape->points.Size(); ++i)
            out << " (" << int(shape->points[i].x) << "," << int(shape->points[i].y) << ")";
    }
    out << "\ntimings";
    for (int slot = BZynExpressionManager::GENERATION_TIME; slot < BZynExpressionManager::COUNT; ++slot) {
        auto type = BZynExpressionManager::EType(slot);
        out << " " << slot << "=";
        // A slot without an expression prints a dash, which keeps it apart from one that evaluates
        // to 0, such as HardDropSpeed 0 in slot 6.
        if (w.GetExpressionManager().HasExpression(type)) out << w.GetExpressionManager().Evaluate(type);
        else out << "-";
    }
    out << "\nscripts " << w.GetScriptManager().GetScriptCount() << " events " << w.GetScriptManager().GetCustomEventCount()
        << "\n";
    return out.str();
}

// The values are chosen so that mix-ups show in the dump. Piece IDs 7 and 3 differ from the
// indexes 0 and 1, "blue" must find the mino named "Blue", each rotation of "T" has its own second
// offset, and one level has only a begin script while the other has only an end script.
const char kCompleteScript[] = R"(
GeneralInfo
{
    PlayfieldColumns 10 PlayfieldRows 20 MaxMovementsPerSecond 20 MaxRotationsPerSecond 8
    GameType Levels RemoveFromBagAfterUse NextPieceQueueSize 7
}
MinoSticky { NotStickyBetweenPieces 0 : 1 }
Mino { Name "Red" Antigravity Tags 0, 2 AltMino "Blue" AltChance 30 MutateMino "Blue" D 3 2.5 }
Mino { Name "Blue" Tags 1 }
Tetramino
{
    Name "T" NumberInBag 2 ID 7 MinoList { "Red" (-1, 0) "Red" (0, 0) "blue" (1, 0) "Blue" (0, 1) }
    Rot0CWOffsetList (0, 0), (1, 0) Rot90CWOffsetList (0, 0), (-1, 0)
    Rot180CWOffsetList (0, 0), (0, 1) Rot270CWOffsetList (0, 0), (0, -1)
}
Tetramino
{
    Name "O" NumberInBag 1 ID 3 MinoList { "Blue" (0, 0) "Blue" (1, 0) "Blue" (0, 1) "Blue" (1, 1) }
    Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0)
}
GarbageInfo { NormalMino "Blue" NormalCount 2 }
Sequence { Name "Start" TetraminoList "O", "T" }
Shape { Name "Square" Hotspot (0, 1) ShapeCoords (0, 0), (1, 0), (0, 1), (1, 1) }
Pattern { Name "Row" Method Search SearchType Horizontal SearchCount 10 PatternMinoScript { Kill Mino } }
Pattern { Name "Block" Triggered Method Shape ShapeName "Square" }
Trash { Name "Low" Height 2 MinoList { "Red" (0, 0) "Blue" (9, 1) } }
Level { Name "One" LevelTrash "Low" LevelStartScript { Set PL.D2 To 5 } }
Level { Name "Two" LevelEndScript { Score 2 } }
GenerationPhase { GenerationTime 0.25 PieceStartingLocation (4, 1) GenerationBeginScript { Set PL.D1 To PL.D1 + 1 } }
FallingPhase { PiecesFallSmoothly FallSpeed 0.5 * Level SoftDropSpeed 0.05 HardDropSpeed 0 MoveTolerance 0.1 }
LockPhase { Duration 0.5 }
PatternPhase { }
IteratePhase { PrimaryIterator { IteratorExpression 1 IteratorTags 1 MinoIteratorScript { } } }
EliminatePhase { FallSpeed 0.1 DontCollapseEmptyLines }
SolidifyPhase { }
GravityPhase { GravityEnabled FallSpeed 0.2 }
CompletionPhase { }
EventScripts
{
    GameStartScript { Set PL.D9 To 10 Set Goal To PL.D9 * 2 + GameMode Sound "FX_START" Sound "FX_LATER" dontkeep }
    LevelSecondScript { Score 1 }
}
CustomEvent { Name "Cheer" TriggerType Manual Script { Set PF.D0 To 7 } }
CustomEvent { Name "Tick" TriggerType GameTime 5 Script { Score 1 } }
)";

TEST_F(WellBuilderTest, CompleteScriptMatchesTheGoldenDump) {
    script = kCompleteScript;
    // Must be set before Initialize, because GameMode is replaced by its value while the script is
    // parsed.
    g_RuleNeighbours.worldId = 1;
    BZynQEManager manager(2);
    ASSERT_TRUE(manager.Initialize(ENVIRONMENT_SQUARE, false, 1));
    ASSERT_NE(manager.GetWell(), nullptr);
    // The delays are milliseconds: 1000 / 20 = 50 and 1000 / 8 = 125. Script rows count from the
    // top, so start row 1 of 20 becomes 20 - 1 - 1 = 18. The 3 scripts are the generation begin,
    // game start and level second scripts; those of levels, patterns and iterators are not in that
    // count, and custom events are counted apart.
    EXPECT_EQ(Dump(manager),
              "well 10x20 player 2 delays 50/125\n"
              "levels 1 sticky 0 start (4,18) restarts 1 gravity 1\n"
              "mino 0 tags 5 anti 1 d3 2.5 alt 1/30 mutate 1\n"
              "mino 1 tags 2 anti 0 d3 0 alt -1/0 mutate -1\n"
              "sticky 0-1 1 0-0 0\n"
              "piece 0 id 7 bag 2 minos (-1,0)0 (0,0)0 (1,0)1 (0,1)1 r0 (0,0) (1,0) r1 (0,0) (-1,0) r2 (0,0) (0,1) r3 "
              "(0,0) (0,-1)\n"
              "piece 1 id 3 bag 1 minos (0,0)1 (1,0)1 (0,1)1 (1,1)1 r0 (0,0) r1 (0,0) r2 (0,0) r3 (0,0)\n"
              "queue 7\n"
              "trash Low height 2 (0,0)0 (9,1)1\n"
              "level 1 One trash \"Low\" begin 1 end 0\n"
              "level 2 Two trash \"\" begin 0 end 1\n"
              "patterns 2 shape (0,1) (0,0) (1,0) (0,1) (1,1)\n"
              "timings 3=0.25 4=0.5 5=0.05 6=0 7=0.1 8=0.5 9=0.1 10=0.2 11=1 12=-\n"
              "scripts 3 events 2\n");

    // What the parse sent: the playframe's size, then the preload of the kept sound only.
    Pump();
    auto setups = m_Capture->All<BMsgPlayframeSetup>();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0]->columns, 10);
    EXPECT_EQ(setups[0]->rows, 20);
    EXPECT_EQ(setups[0]->moveRate, 25.0f);
    EXPECT_EQ(setups[0]->turnRate, 0.2777778f);
    EXPECT_EQ(m_Capture->At(0).player, 2);
    auto sounds = m_Capture->All<BMsgSound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->command, BMsgSound::Preload);
    EXPECT_STREQ(sounds[0]->name.GetChars(), "FX_START");

    // The scripts run as written: the game-start script, a custom event by name.
    manager.StartNewGame(7);
    BZynWell& well = *manager.GetWell();
    EXPECT_EQ(well.GetProperties().GetValue(EZynExpType(EXP_PLAYER_D0 + 9)), 10.0f);
    // The game start script sets PL.D9 to 10 first and then uses it: 10 * 2 + 1 = 21.
    EXPECT_EQ(well.GetProperties().GetValue(EXP_GOAL), 21.0f);  // GameMode was world 1 at parse time
    // The event is named "Cheer" in the script; firing it in lower case must find it.
    manager.FireCustomScript(BUtlString("cheer"));
    EXPECT_EQ(well.GetProperties().GetValue(EXP_PLAYFIELD_D0), 7.0f);
    Play(manager, 200);
}

// A one-piece game from a script: the piece spawns at the scripted start, shifts, turns with a
// wall kick from its offset lists, drops and locks into the floor row, which the level's trash had
// prepared; the row clears, and the scripts keep score, goal and level as written.
TEST_F(WellBuilderTest, ScriptedGameSpawnsMovesKicksLocksAndClears) {
    ScriptParts parts;
    parts.general = "GeneralInfo { PlayfieldColumns 10 PlayfieldRows 20 MaxMovementsPerSecond 10\n"
                    "  MaxRotationsPerSecond 10 GameType Marathon NextPieceQueueSize 6 }\n";
    parts.pieces =
        "Tetramino { Name \"I\" NumberInBag 1 ID 0 MinoList { \"A\" (-1, 0) \"A\" (0, 0) \"A\" (1, 0) \"A\" (2, 0) }\n"
        "  Rot0CWOffsetList (0, 0), (0, 0) Rot90CWOffsetList (0, 0), (1, 0)\n"
        "  Rot180CWOffsetList (0, 0), (0, 0) Rot270CWOffsetList (0, 0), (-1, 0) }\n";
    parts.general = "GeneralInfo { PlayfieldColumns 10 PlayfieldRows 20 MaxMovementsPerSecond 10\n"
                    "  MaxRotationsPerSecond 10 GameType Levels NextPieceQueueSize 6 }\n";
    // The search length of 10 equals the board width, so only a full row matches.
    parts.patterns = "Pattern { Name \"Row\" Method Search SearchType Horizontal SearchCount 10\n"
                     "  PatternMinoScript { Kill Mino } PatternEndScript { Score 100 Set PH.D0 To PH.D0 + 1 } }\n";
    // Columns 4 to 9 are filled and 0 to 3 left open, just the gap a flat four-mino piece at
    // column 1 fills, since its minos reach from -1 to +2.
    parts.trash = "Trash { Name \"Prep\" Height 1 MinoList { \"A\" (4, 0) \"A\" (5, 0) \"A\" (6, 0) \"A\" (7, 0)\n"
                  "  \"A\" (8, 0) \"A\" (9, 0) } }\n";
    parts.levels = "Level { Name \"1\" LevelTrash \"Prep\" } Level { Name \"2\" }\n";
    // With no lines cleared the goal becomes 1 - 0 = 1 and play goes on; after one line it is 1 -
    // 1 = 0, which asks for the next level.
    parts.completion = "CompletionPhase { CompletionBeginScript { Set Goal To 1 - Lines If Goal <= 0 Next Level End } }\n";
    parts.generation = "GenerationPhase { GenerationTime 0.1 PieceStartingLocation (4, 0) }\n";
    parts.falling = "FallingPhase { FallSpeed 1 SoftDropSpeed 0.02 HardDropSpeed 0 MoveTolerance 0 }\n";
    parts.lock = "LockPhase { Duration 0.2 }\n";
    parts.events = "EventScripts {\n"
                   "  GameStartScript { Set Goal To 3 Set PL.D0 To 0 }\n"
                   "  RotateSuccessfulScript { Set PL.D0 To PL.D0 + 1 }\n"
                   "  LockdownScript { Score 10 * Level }\n"
                   "  LevelEndScript { Set PL.D5 To Level }\n"
                   "}\n";
    script = parts.Text();
    BZynQEManager manager(1);
    ASSERT_TRUE(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1)) << parser.GetDiagnostic().message;
    manager.StartNewGame(42);
    manager.StartNewLevel();
    BZynWell& well = *manager.GetWell();
    // The limit of 100 steps, 2.2 s of game time, turns a machine that never reaches the falling
    // phase into a failed assertion instead of an endless loop.
    for (int i = 0; i < 100 && well.GetPhase() != PHASE_FALLING; ++i) manager.Update(22);
    ASSERT_EQ(well.GetPhase(), PHASE_FALLING);
    EXPECT_EQ(well.GetActivePiece().position, SZynPoint(4, 19));  // script row 0 is the top row

    // Turned upright, then against the left wall, the piece can only turn back with the kick
    // of its offset lists (one column to the right).
    ASSERT_TRUE(well.RotateActivePiece(true, true));
    EXPECT_EQ(well.GetActivePiece().rotation, ROTATION_90);
    // Shifts until the wall refuses. The upright piece is one column wide, so its position can
    // reach column 0.
    while (well.ShiftActivePiece(-1)) {}
    EXPECT_EQ(well.GetActivePiece().position.x, 0);
    // Turned flat at column 0 the piece would cover columns -1 to 2, so the first offset pair, (0,
    // 0) and (0, 0), does not fit. The second pair gives (1, 0) - (0, 0), one column to the right,
    // and the piece covers 0 to 3.
    ASSERT_TRUE(well.RotateActivePiece(false, true));
    EXPECT_EQ(well.GetActivePiece().rotation, ROTATION_0);
    EXPECT_EQ(well.GetActivePiece().position.x, 1);
    // Both turns ran the success script, the kicked one included.
    EXPECT_EQ(well.GetProperties().GetValue(EXP_PLAYER_D0), 2.0f);

    // The level's trash prepared the floor row from column 4 on.
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(well.GetWellGrid().GetSpace(column, 0)->minoType, column < 4 ? -1 : 0) << column;

    // Dropped fast, it locks into the floor row and completes it; the row clears.
    well.SetDropStyle(DROP_SOFT);
    // Stops at the first score, which must be the lockdown's alone: 10 * level 1. The pattern's
    // 100 points may only come in a later update.
    for (int i = 0; i < 200 && well.GetProperties().GetValue(EXP_SCORE) == 0.0f; ++i) manager.Update(22);
    EXPECT_EQ(well.GetProperties().GetValue(EXP_SCORE), 10.0f);  // the lockdown script
    // The game start script had set 3; the completion phase before the first piece replaced it
    // with 1 - 0 lines.
    EXPECT_EQ(well.GetProperties().GetValue(EXP_GOAL), 1.0f);   // set by the first cycle's completion
    // The piece has just locked, so the next falling phase comes only after the clear and the
    // completion script have run.
    for (int i = 0; i < 200 && well.GetPhase() != PHASE_FALLING; ++i) manager.Update(22);
    EXPECT_EQ(well.GetProperties().GetValue(EXP_SCORE), 110.0f);  // and the pattern's end script
    EXPECT_EQ(well.GetProperties().GetValue(EXP_LINES), 1.0f);
    for (int column = 0; column < 10; ++column) EXPECT_EQ(well.GetWellGrid().GetSpace(column, 0)->minoType, -1) << column;
    // The completion script met its goal: the level is raised and the world told.
    EXPECT_EQ(well.GetProperties().GetValue(EXP_GOAL), 0.0f);
    EXPECT_EQ(well.GetProperties().GetValue(EXP_LEVEL), 2.0f);
    // The level end script stores the level it sees; 1 here, beside the 2 above, proves that it
    // ran before the level was raised.
    EXPECT_EQ(well.GetProperties().GetValue(EZynExpType(EXP_PLAYER_D0 + 5)), 1.0f);  // the level end script ran first
    Pump();
    EXPECT_EQ(m_Capture->All<BMsgWorldNextLevel>().size(), 1u);
}

TEST_F(WellBuilderTest, FailedScriptLeavesNoWell) {
    ScriptParts parts;
    // The open bracket has no expression behind it, so parsing fails late, after the general
    // settings have already been handled.
    parts.events = "EventScripts { GameStartScript { Score 1 Set PF.D1 To ( } }\n";
    script = parts.Text();
    BZynQEManager manager(1);
    EXPECT_FALSE(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1));
    EXPECT_EQ(manager.GetWell(), nullptr);
    EXPECT_STREQ(parser.GetDiagnostic().message, "syntax error");
    // What was sent before the failure stays sent.
    Pump();
    EXPECT_EQ(m_Capture->All<BMsgPlayframeSetup>().size(), 1u);

    // The same manager loads a good script afterwards.
    script = ScriptParts().Text();
    // Neither the failed load nor the parser's old diagnostic may stand in the way of a second
    // load.
    ASSERT_TRUE(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1));
    Play(manager, 100);
}

TEST_F(WellBuilderTest, EverySampleScriptPlays) {
    static const char* const kScripts[] = {
        "zentri.zhs",  "cascade.zhs",  "hotline.zhs",  "sticky.zhs",  "square.zhs",  "fusion.zhs",  "original.zhs",
        "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs"};
    for (const char* name : kScripts) {
        SCOPED_TRACE(name);
        // Binary mode hands the parser the bytes as they are on disc, with no line-end
        // translation.
        std::ifstream in(std::filesystem::path(ZV_DISC_DIR) / "scripts" / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
        BZynQEManager manager(0);
        ASSERT_TRUE(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1)) << parser.GetDiagnostic().message;
        // 2,000 steps of 22 ms are 44 s of game time for each script.
        Play(manager, 2000);
    }
}

TEST_F(WellBuilderTest, HostileScriptsThatLoadPlay) {
    for (const BadCase& c : BadCases()) {
        // A case with a message is one that must fail to parse; only those with an empty message
        // are expected to load and are played here.
        if (*c.message) continue;
        SCOPED_TRACE(c.name);
        script = c.text;
        BZynQEManager manager(3);
        ASSERT_TRUE(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1)) << parser.GetDiagnostic().message;
        Play(manager, 2000);
    }
}

// "GameMode" and "CurrentWorldColonized" take the game's values of the moment of parsing.
TEST_F(WellBuilderTest, ParseTimeValuesComeFromTheGame) {
    struct Case {
        int world;
        uint32_t colonized;
        EZentriEnvironment environment;
        // The expected expression as the parser hands it over, with both names already replaced by
        // numbers: the game mode first, then the colonized value.
        const char* tree;
    };
    // The mask 0x04 counts as colonized for the cascade environment but not for sticky. In worlds
    // 3 and 1 the value is 0 whatever the mask, even with 0xFF.
    static const Case kCases[] = {
        {3, 0x04, ENVIRONMENT_CASCADE, "(+ 3 0)"},
        {0, 0x04, ENVIRONMENT_CASCADE, "(+ 0 1)"},
        {0, 0x04, ENVIRONMENT_STICKY, "(+ 0 0)"},
        {1, 0xFF, ENVIRONMENT_CASCADE, "(+ 1 0)"},
    };
    // Takes the two values from the game's own functions while the base class records the parse,
    // so the finished expression can be compared as text.
    class GameValues : public RecordingBuilder {
        float GetGameMode() override { return BZynParseTimeGameMode(); }
        float GetCurrentWorldColonized() override { return BZynParseTimeWorldColonized(); }
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.world);
        // Starting from fresh neighbours sets the query count back to zero for each case. This
        // must come before the mask is assigned, or it would wipe it.
        g_ParserNeighbours = ParserNeighbours();
        g_ParserNeighbours.colonized = c.colonized;
        g_RuleNeighbours.worldId = c.world;
        BWldOnePlayerGameWorld::s_Environment = c.environment;
        GameValues b;
        std::string text = WithExpression("GameMode + CurrentWorldColonized");
        ASSERT_TRUE(parser.Parse(text.data(), text.size(), b));
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
        // The player record is asked only in the one-player world.
        EXPECT_EQ(g_ParserNeighbours.colonizedQueries, c.world == 0 ? 1 : 0);
    }
    // The environment is static and outlives the test, so it is put back for the tests that
    // follow.
    BWldOnePlayerGameWorld::s_Environment = ENVIRONMENT_ZENTRI;
}

}  // namespace
