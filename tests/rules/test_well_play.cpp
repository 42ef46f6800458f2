// Piece play in a well built in code: the road of a new piece, shifts, turns and the ghost, the
// falling and lock phases, the hold and next lists, trash and garbage under the piece, and levels.
#include <gtest/gtest.h>

#include "BUtlCheatTriggers.h"
#include "BWldOnePlayerGameWorld.h"
#include "BWldWorldManager.h"
#include "play_well.h"
#include "rule_engine_neighbours.h"

namespace {

using namespace play_test;

TEST_F(PlayTest, TheFirstPieceBringsItsGroupsAndLaterPiecesOneEach) {
    StartGame();
    // The active piece's group, six for the next list in queue order, then the ghost.
    std::vector<const BMsgPlayframeCreate*> creates = Seen<BMsgPlayframeCreate>();
    ASSERT_EQ(creates.size(), 8u);
    const SZynTetramino& piece = well->GetActivePiece();
    EXPECT_EQ(creates[0]->groups[0].id, piece.groupId);
    EXPECT_EQ(creates[0]->groups[0].position, SZynPoint(-100, -100));
    std::vector<const BMsgPlayframeListPushPiece*> pushes = Seen<BMsgPlayframeListPushPiece>();
    ASSERT_EQ(pushes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pushes[i]->id, creates[1 + i]->groups[0].id);
        EXPECT_EQ(pushes[i]->list, BMsgPlayframeList::LIST_NEXT);
        EXPECT_TRUE(pushes[i]->visible);
        // Each shown group carries the minos of the queued piece at its place.
        const SZynTetramino* queued = well->GetTetraminoQueue().GetTetramino(static_cast<uint32_t>(i));
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(creates[1 + i]->groups[0].minos.Size(), queued->minos.Size());
        EXPECT_EQ(creates[1 + i]->groups[0].minos[0], queued->minos[0]);
    }
    EXPECT_EQ(creates[7]->groups[0].id, well->GetGhostGroupId());
    EXPECT_EQ(creates[7]->groups[0].alpha, 114);
    EXPECT_EQ(Position(), SZynPoint(START_X, START_Y));
    EXPECT_EQ(piece.rotation, ROTATION_0);
    EXPECT_EQ(PositionsOf(piece.groupId).front(), std::make_pair(START_X, START_Y));
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 1);  // the reset's pop of an empty list

    // The next piece: one pop, one create, one push, and it wears the group first in the list.
    const uint32_t firstShown = pushes[0]->id;
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    EXPECT_EQ(well->GetActivePiece().groupId, firstShown);
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 1);
    EXPECT_EQ(CountSeen<BMsgPlayframeListPushPiece>(), 1);
    EXPECT_EQ(CountSeen<BMsgPlayframeCreate>(), 2);  // the new sixth piece and the new ghost
}

TEST_F(PlayTest, ShiftsStopAtWallsRunTheirScriptsAndOnlyPlayInFallingAndLock) {
    On(BZynScriptManager::MOVE_SUCCESSFUL, Script({Mark("moved")}));
    On(BZynScriptManager::MOVE_FAILED, Script({Mark("failed")}));
    well->NewGame(3);
    EXPECT_FALSE(well->ShiftActivePiece(-1));  // not yet falling: no script
    StartGame();
    Place(1, 10);
    SetProperty(9, 1.0f);
    // Every piece reaches column 0 with some mino once its origin is at column 1 or 0.
    int moves = 0;
    while (well->ShiftActivePiece(-1)) ++moves;
    EXPECT_FALSE(well->ShiftActivePiece(-1));
    Fresh();
    std::vector<std::string> marks = SeenMarks();
    ASSERT_EQ(marks.size(), static_cast<size_t>(moves + 2));
    EXPECT_EQ(marks.back(), "failed");
    EXPECT_EQ(marks[marks.size() - 2], "failed");
    EXPECT_EQ(Property(9), moves > 0 ? 0.0f : 1.0f);

    // A hard drop refuses moves without a word.
    well->SetDropStyle(DROP_HARD);
    EXPECT_FALSE(well->ShiftActivePiece(+1));
    Fresh();
    EXPECT_TRUE(SeenMarks().empty());
    EXPECT_EQ(CountSeen<BMsgPlayframeSetPos>(), 0);
}

TEST_F(PlayTest, AShiftSendsThePieceAndItsGhostAndNothingForAGhostThatIsOff) {
    StartGame();
    const uint32_t piece = well->GetActivePiece().groupId;
    const uint32_t ghost = well->GetGhostGroupId();
    ASSERT_TRUE(well->ShiftActivePiece(+1));
    Fresh();
    EXPECT_EQ(PositionsOf(piece), (std::vector<std::pair<int, int>>{{START_X + 1, START_Y}}));
    EXPECT_EQ(PositionsOf(ghost), (std::vector<std::pair<int, int>>{{START_X + 1, 0}}));

    // The ghost follows the board below.
    Row(0);
    ASSERT_TRUE(well->ShiftActivePiece(-1));
    Fresh();
    EXPECT_EQ(PositionsOf(ghost), (std::vector<std::pair<int, int>>{{START_X, 1}}));

    well->SetGhostPiece(false, 0.45f);
    Fresh();
    ASSERT_EQ(CountSeen<BMsgPlayframeSetVisible>(), 1);
    EXPECT_FALSE(Seen<BMsgPlayframeSetVisible>()[0]->visible);
    EXPECT_EQ(Seen<BMsgPlayframeSetVisible>()[0]->id, ghost);
    ASSERT_TRUE(well->ShiftActivePiece(+1));
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeSetPos>(), 1);
    well->SetGhostPiece(true, 2.0f);
    EXPECT_EQ(well->GetGhostTransparency(), 255);
    Fresh();
    EXPECT_TRUE(Seen<BMsgPlayframeSetVisible>()[0]->visible);
}

TEST_F(PlayTest, TheOriginalOnePlayerWorldPlaysWithoutAGhost) {
    g_RuleNeighbours.worldId = BWldWorldManager::WORLD_ONE_PLAYER;
    BWldOnePlayerGameWorld::s_Environment = ENVIRONMENT_ORIGINAL;
    well->SetGhostPiece(true, 0.45f);
    EXPECT_FALSE(well->GetGhostOn());
    BWldOnePlayerGameWorld::s_Environment = static_cast<EZentriEnvironment>(0);
    well->SetGhostPiece(true, 0.45f);
    EXPECT_TRUE(well->GetGhostOn());
    g_RuleNeighbours.Reset();
}

TEST_F(PlayTest, TurnsKickInOffsetOrderAndRefuseUpwardKicksUnlessAllowed) {
    On(BZynScriptManager::ROTATE_FAILED, Script({Mark("failed")}));
    On(BZynScriptManager::ROTATE_SUCCESSFUL, Script({Mark("turned")}));
    StartGame();
    SZynTetramino& piece = well->GetActivePiece();
    // Make the falling piece the T: turned clockwise it needs the cell above its origin.
    auto makeT = [&](uint32_t type) {
        piece.pieceType = type;
        piece.rotation = ROTATION_0;
        well->GetTetraminoTypes().GetMinoList(2, ROTATION_0, piece.minos);
    };
    // Turned clockwise the T covers (0,1) (0,0) (0,-1) (1,0).
    makeT(2);
    Place(4, 5);
    Fill({{4, 6}});  // in place blocked: candidate 1, one column left
    ASSERT_TRUE(well->RotateActivePiece(true, true));
    EXPECT_EQ(Position(), SZynPoint(3, 5));
    EXPECT_EQ(piece.rotation, ROTATION_90);
    EXPECT_EQ(Property(9), 1.0f);

    makeT(2);
    Place(4, 5);
    Fill({{3, 6}});  // left blocked too: candidate 2, one column right
    ASSERT_TRUE(well->RotateActivePiece(true, true));
    EXPECT_EQ(Position(), SZynPoint(5, 5));

    // At the bottom the turned T reaches row -1 wherever it goes sideways: only the lifted
    // candidate 3 fits.
    struct Case {
        uint32_t type;
        bool restarts;
        bool turns;
    } cases[] = {{2, false, false}, {5, false, false}, {6, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        well->GetWellGrid().Clear(0);
        well->CreatePolyminos();
        makeT(c.type);
        Place(4, 0);
        well->SetMovementRestartsLockPhase(c.restarts);
        EXPECT_EQ(well->RotateActivePiece(true, true), c.turns) << c.type;
        EXPECT_EQ(Position(), c.turns ? SZynPoint(4, 1) : SZynPoint(4, 0)) << c.type;
    }
    Fresh();
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"turned", "turned", "failed", "failed", "turned", "turned"}));
}

TEST_F(PlayTest, ASilentTurnSendsNothingButRunsItsScripts) {
    On(BZynScriptManager::ROTATE_SUCCESSFUL, Script({Mark("turned")}));
    StartGame();
    Place(4, 10);
    ASSERT_TRUE(well->RotateActivePiece(false, false));
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeSetPos>(), 0);
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"turned"}));
    EXPECT_EQ(Property(9), 1.0f);
    EXPECT_EQ(well->GetActivePiece().rotation, ROTATION_270);
}

TEST_F(PlayTest, FallingCoversWholeIntervalsAndKeepsTheRest) {
    StartGame();
    well->Update(1200);
    EXPECT_EQ(Position().y, START_Y - 2);
    EXPECT_EQ(well->GetPhaseClock(), 200u);
    Fresh();
    ASSERT_EQ(CountSeen<BMsgPlayframeSetPos>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetPos>()[0]->landed, 0);
    // Smooth falling: shown a row higher, then moved over the interval.
    well->PiecesFallSmoothly(true);
    well->Update(300);
    Fresh();
    ASSERT_EQ(CountSeen<BMsgPlayframeMoveToPos>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetPos>()[0]->position.y, START_Y - 2);
    EXPECT_EQ(Seen<BMsgPlayframeMoveToPos>()[0]->position.y, START_Y - 3);
    EXPECT_EQ(Seen<BMsgPlayframeMoveToPos>()[0]->time, 500.0f);
}

TEST_F(PlayTest, SoftDropShortensTheIntervalAndStartsItsScriptOnce) {
    On(BZynScriptManager::SOFT_DROP_START, Script({Mark("soft start")}));
    On(BZynScriptManager::SOFT_DROP_STEP, Script({Mark("soft step")}));
    On(BZynScriptManager::FALL_STEP, Script({Mark("fall step")}));
    StartGame();
    well->SetDropStyle(DROP_SOFT);
    well->Update(120);  // two rows of 50 ms
    well->Update(50);
    well->SetDropStyle(DROP_NORMAL);
    well->Update(500);
    Fresh();
    EXPECT_EQ(Position().y, START_Y - 4);
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"soft start", "soft step", "soft step", "fall step"}));
}

TEST_F(PlayTest, AHardDropRunsItsScriptsInOrderAndLocksWithoutALockPhase) {
    On(BZynScriptManager::HARD_DROP_START, Script({Mark("start")}));
    On(BZynScriptManager::TOUCHDOWN, Script({Mark("touchdown")}));
    On(BZynScriptManager::HARD_DROP_STEP, Script({Mark("step")}));
    On(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    OnBegin(PHASE_LOCK, Script({Mark("lock phase")}));
    StartGame();
    const SZynTetramino piece = well->GetActivePiece();
    const uint32_t ghost = well->GetGhostGroupId();
    well->SetDropStyle(DROP_HARD);
    well->Update(22);
    Fresh();
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"start", "touchdown", "step", "lockdown"}));
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
    EXPECT_EQ(well->GetDropStyle(), DROP_NORMAL);
    EXPECT_FALSE(well->IsHardDropUnderWay());
    ASSERT_EQ(CountSeen<BMsgPlayframeSetPos>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetPos>()[0]->hardDrop, 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetPos>()[0]->landed, 1);
    ASSERT_EQ(CountSeen<BMsgPlayframeClear>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeClear>()[0]->groups[0].id, ghost);
    EXPECT_EQ(well->GetGhostGroupId(), 0u);
    // The piece's minos are in the board with its group.
    for (int i = 0; i < piece.minos.Size(); ++i) {
        const WellSpace* cell = well->GetWellGrid().GetSpace(piece.position.x + piece.minos[i].position.x,
                                                             Position().y + piece.minos[i].position.y);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->groupId, static_cast<int>(piece.groupId));
        EXPECT_EQ(cell->minoType, 0);
    }
}

TEST_F(PlayTest, TheLockComesOnlyAfterItsDurationAndMovesCanRestartIt) {
    On(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    StartGame();
    Place(4, 1);
    Row(0);
    well->Update(500);  // lands on row 1
    ASSERT_EQ(well->GetPhase(), PHASE_LOCK);
    well->Update(500);  // the clock equals the duration
    EXPECT_EQ(well->GetPhase(), PHASE_LOCK);
    // Without the restart setting a shift leaves the clock.
    well->ShiftActivePiece(+1);
    EXPECT_EQ(well->GetPhaseClock(), 500u);
    well->SetMovementRestartsLockPhase(true);
    ASSERT_TRUE(well->ShiftActivePiece(-1));
    EXPECT_EQ(well->GetPhaseClock(), 0u);
    well->Update(500);
    EXPECT_EQ(well->GetPhase(), PHASE_LOCK);
    Fresh();
    EXPECT_TRUE(SeenMarks().empty());
    well->Update(1);
    Fresh();
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"lockdown"}));
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
}

// Timings past what the signed phase clock can reach (3,000,000 s and 1e30 s saturate, 1 / (Level
// - 1) at level 1 is infinite) never come: no piece is generated, the piece does not fall, the
// lock never comes by time (a piece pushed up above the start still locks).
TEST_F(PlayTest, TimingsBeyondTheClockNeverCome) {
    typedef BZynExpressionManager E;
    struct Case {
        const char* name;
        E::EType slot;
        BZynExpression* (*timing)();
        EZynPhase phase;
        float usual;  // the play well's own timing, set again after the case
    };
    const Case cases[] = {
        {"fall 3000000 s", E::FALL_SPEED, [] { return Const(3000000.0f); }, PHASE_FALLING, 0.5f},
        {"fall 1/(Level-1)", E::FALL_SPEED,
         [] { return Node(EXP_DIVIDE, Const(1.0f), Node(EXP_SUBTRACT, Prop(EXP_LEVEL), Const(1.0f))); }, PHASE_FALLING,
         0.5f},
        {"generation 1e30 s", E::GENERATION_TIME, [] { return Const(1e30f); }, PHASE_GENERATION, 0.0f},
        {"lock 1e30 s", E::LOCK_DURATION, [] { return Const(1e30f); }, PHASE_LOCK, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        well->GetExpressionManager().SetExpression(c.slot, c.timing());
        well->NewGame(7);
        if (c.phase != PHASE_GENERATION) StepUntil(PHASE_FALLING);
        if (c.phase == PHASE_LOCK) {
            // Held up just below the start: the piece lands on its first fall step.
            SZynTetramino& piece = well->GetActivePiece();
            for (int i = 0; i < piece.minos.Size(); ++i)
                for (int r = 0; r < START_Y; ++r)
                    if (well->GetWellGrid().GetSpace(START_X + piece.minos[i].position.x, r)->minoType == -1)
                        Fill({{START_X + piece.minos[i].position.x, r}});
        }
        for (int i = 0; i < 200; ++i) well->Update(16);
        well->Update(1 << 30);
        EXPECT_EQ(well->GetPhase(), c.phase);
        if (c.phase != PHASE_GENERATION) {
            EXPECT_EQ(Position(), SZynPoint(START_X, START_Y));
        }
        if (c.phase == PHASE_LOCK) {
            well->AddGarbage(1, false);
            EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
        }
        well->GetExpressionManager().SetExpression(c.slot, Const(c.usual));
    }
}

TEST_F(PlayTest, APieceShiftedOffItsLedgeFallsAgain) {
    StartGame();
    SZynTetramino& piece = well->GetActivePiece();
    piece.pieceType = 1;
    well->GetTetraminoTypes().GetMinoList(1, ROTATION_0, piece.minos);  // the O: columns 0 and 1
    Fill({{0, 4}, {1, 4}});
    Place(0, 5);
    well->Update(500);
    ASSERT_EQ(well->GetPhase(), PHASE_LOCK);
    well->Update(300);
    ASSERT_TRUE(well->ShiftActivePiece(+1));
    ASSERT_TRUE(well->ShiftActivePiece(+1));
    well->Update(1);
    EXPECT_EQ(well->GetPhase(), PHASE_FALLING);
    EXPECT_EQ(well->GetPhaseClock(), 0u);
}

TEST_F(PlayTest, HoldWorksOncePerPieceAndSwapsBack) {
    StartGame();
    const SZynTetramino first = well->GetActivePiece();
    const uint32_t firstGhost = well->GetGhostGroupId();
    ASSERT_TRUE(well->RotateActivePiece(true, true));
    Place(2, 9);
    Fresh();
    ASSERT_TRUE(well->SwapHoldPiece());
    Fresh();
    EXPECT_EQ(well->GetHoldPiece().groupId, first.groupId);
    EXPECT_EQ(well->GetHoldPiece().rotation, ROTATION_0);
    EXPECT_EQ(well->GetHoldPiece().minos[0], first.minos[0]);
    EXPECT_NE(well->GetActivePiece().groupId, first.groupId);
    EXPECT_EQ(Position(), SZynPoint(START_X, START_Y));
    ASSERT_EQ(CountSeen<BMsgSound>(), 1);
    EXPECT_STREQ(Seen<BMsgSound>()[0]->name.GetChars(), "FX_HOLD");
    EXPECT_EQ(Seen<BMsgSound>()[0]->command, BMsgSound::Play);
    std::vector<const BMsgPlayframeListPushPiece*> pushes = Seen<BMsgPlayframeListPushPiece>();
    ASSERT_EQ(pushes.size(), 2u);  // the next list's new sixth piece, then the hold list
    EXPECT_EQ(pushes[1]->list, BMsgPlayframeList::LIST_HOLD);
    EXPECT_EQ(pushes[1]->id, first.groupId);
    // The held piece's ghost is parked off the board; the new piece has a ghost of its own.
    EXPECT_EQ(PositionsOf(firstGhost), (std::vector<std::pair<int, int>>{{0, 100}}));
    EXPECT_NE(well->GetGhostGroupId(), firstGhost);

    EXPECT_FALSE(well->SwapHoldPiece());
    Fresh();
    EXPECT_TRUE(seen.empty());

    // The next piece may swap back: the first piece returns at the start in rotation 0.
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    ASSERT_TRUE(well->SwapHoldPiece());
    EXPECT_EQ(well->GetActivePiece().groupId, first.groupId);
    EXPECT_EQ(well->GetGhostGroupId(), firstGhost);
    EXPECT_EQ(Position(), SZynPoint(START_X, START_Y));
    EXPECT_EQ(well->GetActivePiece().rotation, ROTATION_0);
}

TEST_F(PlayTest, HoldIsRefusedWhenHiddenOrOutsidePlay) {
    well->NewGame(1);
    EXPECT_FALSE(well->SwapHoldPiece());
    StartGame();
    well->SetHoldPiece(false);
    EXPECT_FALSE(well->SwapHoldPiece());
    well->SetHoldPiece(false);
    Fresh();
    EXPECT_EQ(CountSeen<BMsgSound>(), 0);
    ASSERT_EQ(CountSeen<BMsgPlayframeSetVisible>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetVisible>()[0]->target, static_cast<uint32_t>(BMsgPlayframeSetVisible::TARGET_HOLD));
}

TEST_F(PlayTest, TheNextListHiddenTwiceSendsOnceAndPushesInvisible) {
    StartGame();
    well->SetNextPiece(false);
    well->SetNextPiece(false);
    Fresh();
    ASSERT_EQ(CountSeen<BMsgPlayframeSetVisible>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeSetVisible>()[0]->target, static_cast<uint32_t>(BMsgPlayframeSetVisible::TARGET_NEXT));
    EXPECT_FALSE(Seen<BMsgPlayframeSetVisible>()[0]->visible);
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    ASSERT_EQ(CountSeen<BMsgPlayframeListPushPiece>(), 1);
    EXPECT_FALSE(Seen<BMsgPlayframeListPushPiece>()[0]->visible);
}

TEST_F(PlayTest, GarbageLiftsThePieceOnlyAsFarAsItMust) {
    StartGame();
    // Lifted two rows from the spawn row, it drops back through free space.
    well->AddGarbage(2, false);
    Fresh();
    EXPECT_EQ(Position(), SZynPoint(START_X, START_Y));
    EXPECT_EQ(well->GetPhase(), PHASE_FALLING);
    ASSERT_FALSE(Seen<BMsgPlayframeMoveGrpRelative>().empty());
    EXPECT_EQ(Seen<BMsgPlayframeMoveGrpRelative>()[0]->delta, SZynPoint(0, 2));
    // Lower down it rides up with the board: it drops no lower than the spawn row.
    Place(4, 10);
    well->AddGarbage(2, false);
    EXPECT_EQ(Position(), SZynPoint(4, 12));

    // Lifted above the start next to minos it cannot pass, the piece locks where it is.
    On(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    Place(START_X, START_Y);
    SZynTetramino& piece = well->GetActivePiece();
    for (int i = 0; i < piece.minos.Size(); ++i) {
        int column = START_X + piece.minos[i].position.x;
        for (int r = 0; r < START_Y; ++r)
            if (well->GetWellGrid().GetSpace(column, r)->minoType == -1) Fill({{column, r}});
    }
    well->AddGarbage(1, false);
    Fresh();
    EXPECT_EQ(Position().y, START_Y + 1);
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"lockdown"}));
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);

    // A count of 0 does nothing at all.
    well->AddGarbage(0, false);
    Fresh();
    EXPECT_TRUE(seen.empty());
}

TEST_F(PlayTest, TrashLiftsThePieceByItsWholeHeight) {
    BZynWellGrid::STrash& trash = well->GetWellGrid().GetTrash(BUtlString("three"));
    trash.height = 3;
    trash.minos.Append(SZynMino(0, 0, 0));
    trash.minos.Append(SZynMino(0, 1, 0));
    trash.minos.Append(SZynMino(0, 2, 0));
    StartGame();
    Place(4, 2);
    well->Update(1500);
    ASSERT_EQ(well->GetPhase(), PHASE_LOCK);
    const SZynPoint before = Position();
    well->AddTrash(BUtlString("three"));
    EXPECT_EQ(Position(), SZynPoint(before.x, static_cast<int8_t>(before.y + 3)));
    EXPECT_TRUE(well->GetGridChanged());
    Fresh();
    EXPECT_EQ(PositionsOf(well->GetActivePiece().groupId).back(), std::make_pair(4, before.y + 3));
    // An unknown layout changes nothing.
    well->AddTrash(BUtlString("none"));
    Fresh();
    EXPECT_TRUE(seen.empty());
}

TEST_F(PlayTest, ABlockedSpawnEndsTheGameOnce) {
    On(BZynScriptManager::PIECE_GENERATION, Script({Mark("generated")}));
    OnEnd(PHASE_GENERATION, Script({Mark("generation end")}));
    well->NewGame(5);
    // Below the spawn row every column is filled: the new piece cannot move down.
    Row(START_Y - 1);
    StepUntil(PHASE_NONE);
    for (int i = 0; i < 5; ++i) well->Update(22);
    Collect();
    ASSERT_EQ(CountSeen<BMsgWorldGameOver>(), 1);
    EXPECT_FALSE(Seen<BMsgWorldGameOver>()[0]->win);
    EXPECT_FALSE(well->IsGameWon());
    EXPECT_TRUE(SeenMarks().empty());
    EXPECT_EQ(well->GetGhostGroupId(), 0u);
}

TEST_F(PlayTest, ANewNextPieceCheatKeepsTheFallingPiece) {
    StartGame();
    const SZynTetramino falling = well->GetActivePiece();
    const SZynTetramino* second = well->GetTetraminoQueue().GetTetramino(1);
    ASSERT_NE(second, nullptr);
    const uint32_t secondType = second->pieceType;
    g_CheatTriggerNewNextPiece = 2;
    well->PopTetraminoQueue();
    g_CheatTriggerNewNextPiece = 0;
    Fresh();
    EXPECT_EQ(well->GetActivePiece().groupId, falling.groupId);
    EXPECT_EQ(well->GetActivePiece().pieceType, falling.pieceType);
    EXPECT_EQ(Position(), falling.position);
    EXPECT_EQ(well->GetTetraminoQueue().GetFront()->pieceType, secondType);
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 1);
    EXPECT_EQ(CountSeen<BMsgPlayframeListPushPiece>(), 1);
}

TEST_F(PlayTest, AQueueChangeUnderTheShownPiecesShowsTheListAfresh) {
    StartGame();
    well->QueueChangedFrom(6);  // below what is shown: nothing
    Fresh();
    EXPECT_TRUE(seen.empty());
    well->GetTetraminoQueue().InsertNewTetramino(6, 0);
    well->QueueChangedFrom(0);
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 6);
    ASSERT_EQ(CountSeen<BMsgPlayframeClear>(), 1);
    EXPECT_EQ(Seen<BMsgPlayframeClear>()[0]->groups.Size(), 6);
    std::vector<const BMsgPlayframeCreate*> creates = Seen<BMsgPlayframeCreate>();
    ASSERT_EQ(creates.size(), 6u);
    BUtlObjectVector<SZynMino> inserted;
    well->GetTetraminoTypes().GetMinoList(6, ROTATION_0, inserted);
    EXPECT_EQ(creates[0]->groups[0].minos[3], inserted[3]);
    // The inserted piece plays next, under the group shown first.
    const uint32_t shownFirst = Seen<BMsgPlayframeListPushPiece>()[0]->id;
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    EXPECT_EQ(well->GetActivePiece().pieceType, 6u);
    EXPECT_EQ(well->GetActivePiece().groupId, shownFirst);
}

}  // namespace

namespace {

using namespace play_test;

// The sequence and shuffle statements change the queue under the shown pieces: the next list is
// shown afresh, so the piece that comes next looks as the list showed it.
TEST_F(PlayTest, SequenceAndShuffleStatementsRefreshTheNextList) {
    well->GetTetraminoQueue().AddToSequence(BUtlString("sixes"), 6);
    well->GetTetraminoQueue().AddToSequence(BUtlString("sixes"), 6);
    Custom("insert", Script({Cmd(BZynCommand::SEQUENCE, 0, "sixes", Const(1.0f))}));
    Custom("late", Script({Cmd(BZynCommand::SEQUENCE, 0, "sixes", Const(7.0f))}));
    Custom("shuffle", Script({Cmd(BZynCommand::SHUFFLE, 0, "", Const(2.0f))}));
    StartGame();
    well->GetScriptManager().Execute(BUtlString("late"));  // below the list: nothing shown changes
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 0);
    well->GetScriptManager().Execute(BUtlString("insert"));
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeListPopPiece>(), 6);
    EXPECT_EQ(CountSeen<BMsgPlayframeListPushPiece>(), 6);
    for (int i = 0; i < 6; ++i) {
        const SZynTetramino* queued = well->GetTetraminoQueue().GetTetramino(static_cast<uint32_t>(i));
        EXPECT_EQ(Seen<BMsgPlayframeCreate>()[i]->groups[0].minos[3], queued->minos[3]) << i;
    }
    well->GetScriptManager().Execute(BUtlString("shuffle"));
    Fresh();
    EXPECT_EQ(CountSeen<BMsgPlayframeListPushPiece>(), 6);
    EXPECT_EQ(well->GetTetraminoQueue().GetTetramino(1)->pieceType, 6u);
}

}  // namespace

namespace {

using namespace play_test;

TEST_F(PlayTest, AHardDropPressedWhileLockingFallsAndLocksAtOnce) {
    On(BZynScriptManager::HARD_DROP_START, Script({Mark("hard start")}));
    On(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    StartGame();
    Place(4, 0);
    well->Update(500);
    ASSERT_EQ(well->GetPhase(), PHASE_LOCK);
    well->SetDropStyle(DROP_HARD);
    well->Update(1);
    EXPECT_EQ(well->GetPhase(), PHASE_FALLING);
    well->Update(1);
    Fresh();
    EXPECT_EQ(SeenMarks(), (std::vector<std::string>{"hard start", "lockdown"}));
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
}

TEST_F(PlayTest, MinosAboveTheTopAreLostAtTheLock) {
    StartGame();
    SZynTetramino& piece = well->GetActivePiece();
    piece.pieceType = 1;
    well->GetTetraminoTypes().GetMinoList(1, ROTATION_0, piece.minos);  // the O: rows 0 and 1
    Row(18);
    Place(4, 19);
    well->Update(500);
    ASSERT_EQ(well->GetPhase(), PHASE_LOCK);
    well->Update(501);
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
    EXPECT_FALSE(well->HasGameEnded());
    EXPECT_EQ(well->GetWellGrid().GetSpace(4, 19)->groupId, static_cast<int>(piece.groupId));
    EXPECT_EQ(well->GetWellGrid().GetSpace(5, 19)->groupId, static_cast<int>(piece.groupId));
}

}  // namespace

namespace {

using namespace play_test;

// The ghost of a piece is created hidden while the ghost is off; the list pieces created after it
// are shown all the same.
TEST_F(PlayTest, AHiddenGhostLeavesLaterGroupsShown) {
    StartGame();
    well->SetGhostPiece(false, 0.45f);
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    std::vector<const BMsgPlayframeCreate*> creates = Seen<BMsgPlayframeCreate>();
    ASSERT_EQ(creates.size(), 2u);  // the new sixth piece, then the ghost
    EXPECT_TRUE(creates[0]->visible);
    EXPECT_FALSE(creates[1]->visible);
    well->SetGhostPiece(true, 0.45f);
    well->SetDropStyle(DROP_HARD);
    StepUntil(PHASE_GENERATION);
    StepUntil(PHASE_FALLING);
    creates = Seen<BMsgPlayframeCreate>();
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_TRUE(creates[0]->visible);
    EXPECT_TRUE(creates[1]->visible);
}

}  // namespace
