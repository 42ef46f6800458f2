// The well's lifecycle and phase machine: new game, new level, reset and end of game with their
// properties and messages; phase changes with their scripts and timings; the whole-second
// scripts and timed events; drop styles; a game that ends inside the machine stays ended.
#include <algorithm>

#include "BMsgWorld.h"
#include "BUtlCheatTriggers.h"
#include "well_builder.h"

using namespace well_test;

namespace {

using Marks_t = std::vector<std::string>;

class WellMachineTest : public WellTest {
protected:
    // One piece of one mino, slow enough to stay in the falling and lock phases while a case
    // watches the machine.
    void SetUp() override {
        WellTest::SetUp();
        well->GetMinoTypes().RegisterMinoType(BUtlString("M"), false);
        well->GetTetraminoTypes().RegisterTetramino(BUtlString("Monomino"), 1, 0);
        well->GetTetraminoTypes().AddMinoToPattern(0, SZynMino(0, 0, 0));
        well->SetStartLocation(4, 18);
        Timing(BZynExpressionManager::FALL_SPEED, 10.0f);
        Timing(BZynExpressionManager::SOFT_DROP_SPEED, 10.0f);
        Timing(BZynExpressionManager::HARD_DROP_SPEED, 10.0f);
        Timing(BZynExpressionManager::LOCK_DURATION, 10.0f);
    }
    // Marks for the begin and end script of every phase.
    void MarkEveryPhase() {
        static const char* names[PHASE_COUNT] = {"generation", "falling",  "lock",    "pattern",   "iterate",
                                                 "eliminate",  "solidify", "gravity", "completion"};
        for (int p = 0; p < PHASE_COUNT; ++p) {
            OnBegin(static_cast<EZynPhase>(p), Script({Mark((std::string("begin ") + names[p]).c_str())}));
            OnEnd(static_cast<EZynPhase>(p), Script({Mark((std::string("end ") + names[p]).c_str())}));
        }
    }
};

TEST_F(WellMachineTest, FreshWellIsStoppedUntilNewGame) {
    EXPECT_EQ(well->GetPhase(), PHASE_NONE);
    EXPECT_EQ(Property(EXP_LEVEL), 1.0f);
    EXPECT_TRUE(well->GetGhostOn());
    EXPECT_EQ(well->GetGhostTransparency(), 114);
    On(BZynScriptManager::GAME_SECOND, Script({Mark("second")}));
    Custom("timed", Script({Mark("timed")}), BZynScriptManager::TRIGGER_LEVEL_TIME, Const(1.0f));
    MarkEveryPhase();
    for (int i = 0; i < 5; ++i) well->Update(1000);
    EXPECT_EQ(Property(EXP_GAME_TIME), 0.0f);
    EXPECT_EQ(Property(EXP_LEVEL_TIME), 0.0f);
    EXPECT_EQ(well->GetPhase(), PHASE_NONE);
    Pump();
    EXPECT_TRUE(capture->Count() == 0u);
}

TEST_F(WellMachineTest, NewGameStartsPropertiesAfreshAndResets) {
    SetProperty(EXP_RANK, 7.0f);
    SetProperty(EXP_LEVEL, 4.0f);
    SetProperty(EXP_SCORE, 900.0f);
    SetProperty(85, 3.0f);
    // The start script sees the fresh table; game time is zeroed after it.
    On(BZynScriptManager::GAME_START,
       Script({If(Node(EXP_AND, Node(EXP_EQUAL, Prop(EXP_SCORE), Const(0.0f)),
                       Node(EXP_EQUAL, Prop(51), Const(-1.0f)))),
               Mark("start sees a fresh table"), End(), Set(EXP_GAME_TIME, Const(9.0f)),
               Set(EXP_LEVEL_TIME, Const(2.0f))}));
    OnBegin(PHASE_PATTERN, Script({Mark("begin pattern")}));
    well->NewGame(1234);
    EXPECT_EQ(Property(EXP_RANK), 7.0f);
    EXPECT_EQ(Property(EXP_LEVEL), 1.0f);  // not a level game
    EXPECT_EQ(Property(EXP_SCORE), 0.0f);
    EXPECT_EQ(Property(85), 0.0f);
    for (int p = 51; p <= 80; ++p) EXPECT_EQ(Property(p), -1.0f) << p;
    EXPECT_EQ(Property(50), 0.0f);
    EXPECT_EQ(Property(EXP_GAME_TIME), 0.0f);
    EXPECT_EQ(Property(EXP_LEVEL_TIME), 2.0f);
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
    EXPECT_EQ(well->GetDropStyle(), DROP_NORMAL);

    Pump();
    EXPECT_EQ(Marks(), (Marks_t{"start sees a fresh table", "begin pattern"}));
    // Reset: the playframe is emptied and its (empty) next list popped once.
    ASSERT_EQ(capture->Count(), 4u);
    EXPECT_TRUE(capture->As<BMsgPlayframeDestroyAll>(1));
    const BMsgPlayframeListPopPiece* pop = capture->As<BMsgPlayframeListPopPiece>(2);
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->list, BMsgPlayframeList::LIST_NEXT);
    for (size_t i = 0; i < capture->Count(); ++i) EXPECT_EQ(capture->At(i).player, 1);

    // A level game keeps the level; without the pattern phase the cycle starts at iterate.
    well->SetLevelGame(true);
    well->SetPatternPhaseEnabled(false);
    SetProperty(EXP_LEVEL, 4.0f);
    well->NewGame(1);
    EXPECT_EQ(Property(EXP_LEVEL), 4.0f);
    EXPECT_EQ(well->GetPhase(), PHASE_ITERATE);
}

TEST_F(WellMachineTest, ResetPopsEveryShownNextPieceAndOneMore) {
    well->GetMinoTypes().RegisterMinoType("Red", false);
    well->GetTetraminoTypes().RegisterTetramino("I", 1, 1);
    well->GetTetraminoTypes().AddMinoToPattern(0, SZynMino(0, 0, 0));
    well->NewGame(3);
    Pump();
    // The first piece of a game: its own group and six for the next list.
    well->PopTetraminoQueue();
    Pump();
    EXPECT_EQ(capture->All<BMsgPlayframeCreate>().size(), 7u);
    EXPECT_EQ(capture->All<BMsgPlayframeListPushPiece>().size(), 6u);
    EXPECT_EQ(well->GetShownNextCount(), 6);
    const uint32_t first = well->GetActivePiece().groupId;
    // A later piece takes the group shown first.
    well->PopTetraminoQueue();
    Pump();
    EXPECT_EQ(well->GetActivePiece().groupId, first + 1);
    EXPECT_EQ(capture->All<BMsgPlayframeListPopPiece>().size(), 1u);
    EXPECT_EQ(capture->All<BMsgPlayframeCreate>().size(), 1u);

    well->Reset(4);
    Pump();
    EXPECT_EQ(capture->All<BMsgPlayframeListPopPiece>().size(), 7u);
    EXPECT_EQ(well->GetShownNextCount(), 0);
    EXPECT_EQ(well->GetHoldPiece().groupId, 0u);
}

TEST_F(WellMachineTest, NewLevelResetsOnlyLevelGames) {
    well->NewGame(1);
    Pump();
    On(BZynScriptManager::LEVEL_START, Script({Mark("level start")}));
    OnBegin(PHASE_PATTERN, Script({Mark("begin pattern")}));
    SetProperty(EXP_LEVEL_TIME, 30.0f);
    SetProperty(EXP_GAME_TIME, 40.0f);
    well->SetNextLevelRequest();
    well->NewLevel(5);
    EXPECT_EQ(Property(EXP_LEVEL_TIME), 0.0f);
    EXPECT_EQ(Property(EXP_GAME_TIME), 40.0f);
    EXPECT_FALSE(well->GetNextLevelRequest());
    EXPECT_EQ(PumpMarks(), (Marks_t{"level start"}));
    EXPECT_EQ(static_cast<int>(capture->All<BMsgPlayframeDestroyAll>().size()), 0);

    well->SetLevelGame(true);
    well->NewLevel(6);
    EXPECT_EQ(PumpMarks(), (Marks_t{"begin pattern", "level start"}));
    EXPECT_EQ(static_cast<int>(capture->All<BMsgPlayframeDestroyAll>().size()), 1);
}

TEST_F(WellMachineTest, ChangePhasesRunsEndThenBeginAndLoadsTimings) {
    MarkEveryPhase();
    Timing(BZynExpressionManager::GENERATION_TIME, 0.25f);
    Timing(BZynExpressionManager::FALL_SPEED, 0.5f);
    Timing(BZynExpressionManager::SOFT_DROP_SPEED, 0.05f);
    Timing(BZynExpressionManager::HARD_DROP_SPEED, 0.001f);
    Timing(BZynExpressionManager::LOCK_DURATION, 1.5f);
    Timing(BZynExpressionManager::ELIMINATE_FALL_SPEED, 0.1f);
    Timing(BZynExpressionManager::GRAVITY_FALL_SPEED, 0.125f);
    well->NewGame(1);
    Pump();
    // The begin script sees properties 31-40 cleared before it runs.
    OnBegin(PHASE_LOCK, Script({Mark("begin lock"), If(Node(EXP_EQUAL, Prop(31), Const(0.0f))),
                                Mark("31 clear"), End()}));
    for (int p = 31; p <= 40; ++p) SetProperty(p, 5.0f);
    SetProperty(41, 5.0f);
    SetProperty(EXP_CASCADES, 3.0f);
    well->ChangePhases(PHASE_GENERATION);
    EXPECT_EQ(Property(EXP_CASCADES), 0.0f);
    well->ChangePhases(PHASE_FALLING);
    for (int p = 31; p <= 40; ++p) SetProperty(p, 5.0f);
    well->ChangePhases(PHASE_LOCK);
    well->ChangePhases(PHASE_ELIMINATE);
    well->ChangePhases(PHASE_GRAVITY);
    // Into the same phase: both scripts run again.
    well->ChangePhases(PHASE_GRAVITY);
    EXPECT_EQ(PumpMarks(), (Marks_t{"end pattern", "begin generation", "end generation", "begin falling",
                                    "end falling", "begin lock", "31 clear", "end lock", "begin eliminate",
                                    "end eliminate", "begin gravity", "end gravity", "begin gravity"}));
    for (int p = 31; p <= 40; ++p) EXPECT_EQ(Property(p), 0.0f) << p;
    EXPECT_EQ(well->GetGenerationTime(), 250u);
    EXPECT_EQ(well->GetFallInterval(), 500u);
    EXPECT_EQ(well->GetSoftDropInterval(), 50u);
    EXPECT_EQ(well->GetHardDropInterval(), 1u);
    EXPECT_EQ(well->GetLockDuration(), 1500u);
    EXPECT_EQ(well->GetEliminateInterval(), 100u);
    EXPECT_EQ(well->GetGravityInterval(), 125u);
    EXPECT_EQ(well->GetPhaseClock(), 0u);
    EXPECT_EQ(well->GetStepsInPhase(), 0u);

    // A timing that is missing or negative is 0 ms.
    well->GetExpressionManager().SetExpression(BZynExpressionManager::FALL_SPEED, nullptr);
    Timing(BZynExpressionManager::LOCK_DURATION, -2.0f);
    well->ChangePhases(PHASE_FALLING);
    well->ChangePhases(PHASE_LOCK);
    EXPECT_EQ(well->GetFallInterval(), 0u);
    EXPECT_EQ(well->GetLockDuration(), 0u);
}

TEST_F(WellMachineTest, TheCycleStepsThroughThePhasesUntilPiecePlay) {
    MarkEveryPhase();
    well->NewGame(1);
    EXPECT_EQ(PumpMarks(), (Marks_t{"begin pattern"}));
    // The resolution cycle over the empty board, then the first piece.
    for (int i = 0; i < 20 && well->GetPhase() != PHASE_FALLING; ++i) well->Update(10);
    EXPECT_EQ(well->GetPhase(), PHASE_FALLING);
    EXPECT_EQ(PumpMarks(),
              (Marks_t{"end pattern", "begin iterate", "end iterate", "begin eliminate", "end eliminate",
                       "begin solidify", "end solidify", "begin gravity", "end gravity", "begin completion",
                       "end completion", "begin generation", "end generation", "begin falling"}));
    well->Update(10);
    well->Update(15);
    EXPECT_EQ(well->GetPhaseClock(), 25u);
    EXPECT_EQ(well->GetStepsInPhase(), 2u);
}

TEST_F(WellMachineTest, WholeSecondsFireOnlyOnASingleStep) {
    well->NewGame(1);
    On(BZynScriptManager::GAME_SECOND, Script({Mark("game second")}));
    On(BZynScriptManager::LEVEL_SECOND, Script({Mark("level second")}));
    Custom("g", Script({Mark("game event")}), BZynScriptManager::TRIGGER_GAME_TIME, Prop(EXP_GAME_TIME));
    Custom("l", Script({Mark("level event")}), BZynScriptManager::TRIGGER_LEVEL_TIME, Prop(EXP_LEVEL_TIME));
    Pump();

    well->Update(1000);
    EXPECT_EQ(PumpMarks(), (Marks_t{"game second", "game event", "level second", "level event"}));
    EXPECT_EQ(Property(EXP_GAME_TIME), 1.0f);

    // 2.5 s in one step passes two whole seconds: nothing fires.
    well->Update(2500);
    EXPECT_TRUE(PumpMarks().empty());
    EXPECT_EQ(Property(EXP_GAME_TIME), 3.5f);

    // 3.5 + 0.499 stays below 4; the next millisecond... and half a second more reach 4 once.
    well->Update(499);
    EXPECT_TRUE(PumpMarks().empty());
    well->Update(1);
    EXPECT_EQ(PumpMarks(), (Marks_t{"game second", "game event", "level second", "level event"}));

    // The clocks run apart: a level clock one second behind fires its own second later.
    SetProperty(EXP_LEVEL_TIME, 0.5f);
    well->Update(500);
    EXPECT_EQ(PumpMarks(), (Marks_t{"level second", "level event"}));
    EXPECT_EQ(Property(EXP_GAME_TIME), 4.5f);
}

TEST_F(WellMachineTest, DropStyleChangesUnlessAHardDropIsUnderWay) {
    well->NewGame(1);
    for (int i = 0; i < 20 && well->GetPhase() != PHASE_FALLING; ++i) well->Update(1);
    ASSERT_EQ(well->GetPhase(), PHASE_FALLING);
    well->Update(40);
    EXPECT_EQ(well->GetPhaseClock(), 40u);
    well->SetDropStyle(DROP_SOFT);
    EXPECT_EQ(well->GetDropStyle(), DROP_SOFT);
    EXPECT_TRUE(well->GetDropStyleChanged());
    EXPECT_EQ(well->GetPhaseClock(), 0u);
    // The same style again changes nothing.
    well->Update(30);
    well->SetDropStyle(DROP_SOFT);
    EXPECT_EQ(well->GetPhaseClock(), 30u);

    well->SetDropStyle(DROP_HARD);
    EXPECT_TRUE(well->IsHardDropUnderWay());
    well->SetDropStyle(DROP_NORMAL);
    well->SetDropStyle(DROP_SOFT);
    EXPECT_EQ(well->GetDropStyle(), DROP_HARD);

    // Outside the falling phase the clock keeps running; a reset ends the hard drop.
    well->Reset(2);
    EXPECT_FALSE(well->IsHardDropUnderWay());
    EXPECT_EQ(well->GetDropStyle(), DROP_NORMAL);
    Timing(BZynExpressionManager::GENERATION_TIME, 10.0f);
    well->ChangePhases(PHASE_GENERATION);
    well->Update(20);
    well->SetDropStyle(DROP_SOFT);
    EXPECT_EQ(well->GetPhaseClock(), 20u);
}

TEST_F(WellMachineTest, EndGameStopsTheMachineAtOnce) {
    MarkEveryPhase();
    well->NewGame(1);
    well->ChangePhases(PHASE_LOCK);
    Pump();
    well->EndGame(true);
    EXPECT_EQ(well->GetPhase(), PHASE_NONE);
    EXPECT_TRUE(well->IsGameWon());
    Pump();
    // The lock end script does not run.
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(capture->Count(), 1u);
    const BMsgWorldGameOver* over = capture->As<BMsgWorldGameOver>(0);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->win);
    EXPECT_EQ(over->GetPlayerID(), 1);
    EXPECT_EQ(over->GetCatagoryID(), 3);

    // Stopped: no time, no phase change, no second end.
    well->ChangePhases(PHASE_GENERATION);
    well->Update(1000);
    well->EndGame(false);
    EXPECT_EQ(well->GetPhase(), PHASE_NONE);
    EXPECT_TRUE(well->IsGameWon());
    Pump();
    EXPECT_TRUE(capture->Count() == 0u);

    // A new game plays again.
    well->NewGame(2);
    EXPECT_FALSE(well->HasGameEnded());
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
}

TEST_F(WellMachineTest, AGameScriptedToEndMidHandlerSendsOneGameOver) {
    struct Case {
        const char* what;
        BZynScriptManager::EType type;
        EZynPhase endsIn;
    };
    const Case cases[] = {
        {"end script of the phase being left", BZynScriptManager::EndScriptOf(PHASE_ITERATE), PHASE_NONE},
        {"begin script of the phase entered", BZynScriptManager::BeginScriptOf(PHASE_SOLIDIFY), PHASE_NONE},
        {"game-second script", BZynScriptManager::GAME_SECOND, PHASE_NONE},
    };
    for (const Case& c : cases) {
        delete well;
        well = new BZynWell(10, 20, 1);
        MarkEveryPhase();
        // Lose twice in one script, then mark: the script itself runs to its end.
        On(c.type, Script({Cmd(BZynCommand::GAME_LOSE), Cmd(BZynCommand::GAME_LOSE), Mark("after lose")}));
        well->NewGame(1);
        Pump();
        int overs = 0;
        std::vector<std::string> marks;
        for (int i = 0; i < 20; ++i) {
            well->Update(500);
            Pump();
            overs += static_cast<int>(capture->All<BMsgWorldGameOver>().size());
            for (const std::string& m : Marks()) marks.push_back(m);
        }
        EXPECT_EQ(overs, 1) << c.what;
        EXPECT_EQ(well->GetPhase(), c.endsIn) << c.what;
        EXPECT_FALSE(well->IsGameWon()) << c.what;
        ASSERT_FALSE(marks.empty()) << c.what;
        EXPECT_EQ(marks.back(), "after lose") << c.what;
        // Nothing ran once the game had ended: no phase script after the losing script.
        EXPECT_EQ(std::count(marks.begin(), marks.end(), "after lose"), 1) << c.what;
    }
}

TEST_F(WellMachineTest, RunScriptTellsAHandlerToStop) {
    well->NewGame(1);
    On(BZynScriptManager::TOUCHDOWN, Script({Mark("nothing")}));
    On(BZynScriptManager::LOCKDOWN, Script({Cmd(BZynCommand::GAME_WIN)}));
    EXPECT_TRUE(well->RunScript(BZynScriptManager::TOUCHDOWN));
    EXPECT_TRUE(well->RunScript(BZynScriptManager::FALL_STEP));
    EXPECT_FALSE(well->RunScript(BZynScriptManager::LOCKDOWN));
}

TEST_F(WellMachineTest, CheatTriggersActOnlyWhileEnabled) {
    well->NewGame(3);
    SetProperty(EXP_LEVEL_TIME, 12.0f);
    g_CheatTriggerSetGoalToOne = 1;
    g_CheatTriggerResetTime = 1;
    well->Update(10);
    EXPECT_EQ(Property(EXP_GOAL), 0.0f);
    EXPECT_EQ(g_CheatTriggerSetGoalToOne, 1);

    g_CheatTriggersEnabled = 1;
    g_CheatTriggerNewNextPiece = 1;
    well->Update(10);
    EXPECT_EQ(Property(EXP_GOAL), 1.0f);
    EXPECT_FLOAT_EQ(Property(EXP_LEVEL_TIME), 0.01f);
    EXPECT_EQ(g_CheatTriggerSetGoalToOne + g_CheatTriggerResetTime, 0);
    // Outside the falling phase the new-piece trigger is dropped.
    EXPECT_EQ(g_CheatTriggerNewNextPiece, 0u);

    // While falling: the piece stays, the next list moves on by one.
    for (int i = 0; i < 20 && well->GetPhase() != PHASE_FALLING; ++i) well->Update(10);
    ASSERT_EQ(well->GetPhase(), PHASE_FALLING);
    well->PopTetraminoQueue();
    const SZynTetramino piece = well->GetActivePiece();
    Pump();
    g_CheatTriggerNewNextPiece = 1;
    well->Update(10);
    EXPECT_EQ(g_CheatTriggerNewNextPiece, 2u);
    EXPECT_EQ(well->GetActivePiece().groupId, piece.groupId);
    Pump();
    EXPECT_EQ(capture->All<BMsgPlayframeListPopPiece>().size(), 1u);
    EXPECT_EQ(capture->All<BMsgPlayframeListPushPiece>().size(), 1u);
    g_CheatTriggersEnabled = 0;
    g_CheatTriggerNewNextPiece = 0;
}

TEST_F(WellMachineTest, ThePhaseClockComparesSigned) {
    struct Case {
        uint32_t clock;
        uint32_t interval;
        bool reached;
    };
    // A clock set below zero (a delay) wraps to a large unsigned value but has not reached 0.
    const Case cases[] = {
        {0, 0, true},           {499, 500, false},       {500, 500, true},
        {501, 500, true},       {0xFFFFFF06u, 0, false}, {0xFFFFFFFFu, 0, false},
        {0x7FFFFFFFu, 0, true}, {0x80000000u, 0, false},
    };
    well->NewGame(1);
    for (const Case& c : cases) {
        well->ChangePhases(PHASE_LOCK);
        well->Update(static_cast<int>(c.clock));
        EXPECT_EQ(well->PhaseClockReached(c.interval), c.reached) << c.clock << " vs " << c.interval;
    }
}

}  // namespace
