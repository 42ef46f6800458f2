// Headless play through the player's front: a seven-piece well built in code, input messages sent
// through the handler and pumped, the front stepped in 22 ms slices; everything is read back from
// the messages the well sends and from the well's state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BMsgUserInput.h"
#include "BZynQEManager.h"
#include "message_capture.h"
#include "shadow_playframe.h"
#include "play_well.h"
#include "rule_engine_neighbours.h"

namespace {

using namespace play_test;

constexpr uint8_t kPlayer = 3;
constexpr uint32_t kSlice = 22;

enum : uint32_t {
    LEFT = BZynQEManager::INPUT_LEFT,
    RIGHT = BZynQEManager::INPUT_RIGHT,
    CW = BZynQEManager::INPUT_ROTATE_CW,
    HOLD = BZynQEManager::INPUT_HOLD,
    SOFT = BZynQEManager::INPUT_SOFT_DROP,
    HARD = BZynQEManager::INPUT_HARD_DROP,
};

class PlayFrontTest : public MessageBus {
protected:
    void SetUp() override {
        MessageBus::SetUp();
        g_RuleNeighbours.Reset();
        g_RuleNeighbours.parse = [this](BZynQEManager& manager, EZentriEnvironment, bool) {
            BZynWell* well = new BZynWell(10, 20, manager.GetPlayerID());
            BuildPlayWell(*well, bag);
            BZynScriptManager& scripts = well->GetScriptManager();
            scripts.AddScript(BZynScriptManager::MOVE_SUCCESSFUL, Script({Count(21)}));
            scripts.AddScript(BZynScriptManager::MOVE_FAILED, Script({Count(22)}));
            if (extra) extra(*well);
            manager.SetWell(well);
            manager.SetMovementDelay(BZynQEManager::DelayFromRate(10));
            manager.SetRotationDelay(BZynQEManager::DelayFromRate(10));
            return true;
        };
        front = new BZynQEManager(kPlayer);
        frontRef = BUtlSmartPointer<BMsgMessageListener>(front);
        Handler()->AttachListener(frontRef);
        capture = MakeCapture();
        Handler()->AttachListener(AsListener(capture));
    }
    void TearDown() override {
        MessageBus::TearDown();
        frontRef = BUtlSmartPointer<BMsgMessageListener>();
        capture = BUtlSmartPointer<MessageCapture>();
        g_RuleNeighbours.Reset();
        BZynPropertyManager().ResetAll();
    }

    BZynWell& Well() { return *front->GetWell(); }
    // A started game whose first piece falls; the messages of its road are in the capture.
    void Start(uint32_t seed = 11) {
        ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
        front->StartNewGame(seed);
        for (int i = 0; i < 16 && Well().GetPhase() != PHASE_FALLING; ++i) front->Update(kSlice);
        ASSERT_EQ(Well().GetPhase(), PHASE_FALLING);
        Handler()->Pump();
    }
    // The player's controller changed: the message goes through the handler to the front.
    void Input(uint32_t pressed, uint32_t held) {
        BUtlSmartPointer<BMsgMessage> msg = Factory()->CreateMessage(BUtlString("BMsgUserInput"));
        ASSERT_TRUE(msg.GetPtr());
        msg->SetPlayerID(kPlayer);
        static_cast<BMsgUserInput*>(msg.GetPtr())->pressed = pressed;
        static_cast<BMsgUserInput*>(msg.GetPtr())->held = held;
        Handler()->Send(msg);
        Handler()->Pump();
    }
    // One slice of play, its messages delivered.
    void Step() {
        front->Update(kSlice);
        Handler()->Pump();
    }
    float Property(int number) { return Well().GetProperties().GetValue(static_cast<EZynExpType>(number)); }
    // Steps the front and gives the slices (from 1) in which a shift was attempted.
    std::vector<int> SlicesWithShifts(int slices) {
        std::vector<int> found;
        for (int i = 1; i <= slices; ++i) {
            const float before = Property(21) + Property(22);
            Step();
            if (Property(21) + Property(22) != before) found.push_back(i);
        }
        return found;
    }
    std::vector<std::string> Marks() const {
        std::vector<std::string> names;
        for (const BMsgZentriCustomEvent* e : capture->All<BMsgZentriCustomEvent>()) names.push_back(e->name.GetChars());
        return names;
    }
    void Fill(int column, int row) {
        WellSpace* cell = Well().GetWellGrid().GetSpace(column, row);
        cell->minoType = 0;
        cell->groupId = 1;
    }
    // Every following piece is the T (the bag holds nothing else), or type 6.
    void OnlyType(uint32_t type) {
        bag.assign(7, 0);
        bag[type] = 1;
    }

    std::vector<uint32_t> bag;
    std::function<void(BZynWell&)> extra;
    BZynQEManager* front = nullptr;
    BUtlSmartPointer<BMsgMessageListener> frontRef;
    BUtlSmartPointer<MessageCapture> capture;
};

TEST_F(PlayFrontTest, TheFirstPieceBringsItsCreatesAndPushes) {
    Start();
    std::vector<const BMsgPlayframeCreate*> creates = capture->All<BMsgPlayframeCreate>();
    ASSERT_EQ(creates.size(), 8u);  // the piece, six next pieces, the ghost
    EXPECT_EQ(creates[0]->groups[0].id, Well().GetActivePiece().groupId);
    EXPECT_EQ(creates[7]->groups[0].id, Well().GetGhostGroupId());
    std::vector<const BMsgPlayframeListPushPiece*> pushes = capture->All<BMsgPlayframeListPushPiece>();
    ASSERT_EQ(pushes.size(), 6u);
    for (size_t i = 0; i < pushes.size(); ++i) {
        EXPECT_EQ(pushes[i]->id, creates[1 + i]->groups[0].id);
        EXPECT_EQ(pushes[i]->GetPlayerID(), kPlayer);
    }
    EXPECT_EQ(Well().GetActivePiece().position, SZynPoint(START_X, START_Y));
}

TEST_F(PlayFrontTest, AHeldShiftFollowsTheAutoRepeatTimeline) {
    Start();
    Input(LEFT, LEFT);
    // At once, then after three delays of 100 ms, then every 100 ms (the remainder carries).
    EXPECT_EQ(SlicesWithShifts(40), (std::vector<int>{1, 15, 20, 24, 29, 33, 38}));
    // The ghost moved with the piece every time it moved.
    std::vector<const BMsgPlayframeSetPos*> positions = capture->All<BMsgPlayframeSetPos>();
    ASSERT_FALSE(positions.empty());
    Input(0, 0);
    EXPECT_TRUE(SlicesWithShifts(20).empty());
}

TEST_F(PlayFrontTest, TurnsKickInOffsetOrder) {
    OnlyType(2);
    Start();
    // Turned clockwise the T needs the cell above its origin; with it taken it kicks left, with
    // the left one taken too it kicks right.
    Fill(START_X, START_Y + 1);
    Well().CreatePolyminos();
    Input(CW, CW);
    Step();
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_90);
    EXPECT_EQ(Well().GetActivePiece().position.x, START_X - 1);
    Input(0, 0);

    // Back to rotation 0 through three more turns, then the same with the left taken as well.
    for (int i = 0; i < 3; ++i) {
        Input(CW, CW);
        Step();
        Input(0, 0);
    }
    ASSERT_EQ(Well().GetActivePiece().rotation, ROTATION_0);
    Well().GetActivePiece().position = SZynPoint(START_X, START_Y);
    Fill(START_X - 1, START_Y + 1);
    Well().CreatePolyminos();
    Input(CW, CW);
    Step();
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_90);
    EXPECT_EQ(Well().GetActivePiece().position.x, START_X + 1);
}

TEST_F(PlayFrontTest, UpwardKicksAreRefusedExceptForTypeSix) {
    for (uint32_t type : {2u, 6u}) {
        SCOPED_TRACE(type);
        OnlyType(type);
        Start();
        // On the floor a turn reaches row -1 in place and sideways: only the lift would fit.
        Well().GetActivePiece().position = SZynPoint(START_X, 0);
        Input(CW, CW);
        Step();
        Input(0, 0);
        EXPECT_EQ(Well().GetActivePiece().rotation, type == 6 ? ROTATION_90 : ROTATION_0);
        EXPECT_EQ(Well().GetActivePiece().position.y, type == 6 ? 1 : 0);
    }
}

TEST_F(PlayFrontTest, SoftAndHardDropChangeTheIntervalsAndAHardDropRunsItsScriptsInOrder) {
    extra = [](BZynWell& well) {
        BZynScriptManager& scripts = well.GetScriptManager();
        scripts.AddScript(BZynScriptManager::HARD_DROP_START, Script({Mark("hard start")}));
        scripts.AddScript(BZynScriptManager::TOUCHDOWN, Script({Mark("touchdown")}));
        scripts.AddScript(BZynScriptManager::HARD_DROP_STEP, Script({Mark("hard step")}));
        scripts.AddScript(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    };
    Start();
    // Normal: a row every 500 ms, so 22 slices (484 ms) move nothing.
    for (int i = 0; i < 22; ++i) Step();
    EXPECT_EQ(Well().GetActivePiece().position.y, START_Y);
    // Soft drop: the clock restarts, then a row every 50 ms.
    Input(SOFT, SOFT);
    for (int i = 0; i < 10; ++i) Step();  // 220 ms
    EXPECT_EQ(Well().GetActivePiece().position.y, START_Y - 4);
    Input(0, 0);
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(Well().GetActivePiece().position.y, START_Y - 4);

    capture->Clear();
    Input(HARD, HARD);
    Step();
    EXPECT_EQ(Marks(), (std::vector<std::string>{"hard start", "touchdown", "hard step", "lockdown"}));
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    EXPECT_NE(Well().GetPhase(), PHASE_LOCK);
}

TEST_F(PlayFrontTest, TheLockComesStrictlyAfterItsDuration) {
    extra = [](BZynWell& well) {
        well.GetScriptManager().AddScript(BZynScriptManager::LOCKDOWN, Script({Mark("lockdown")}));
    };
    Start();
    Well().GetActivePiece().position = SZynPoint(START_X, 0);
    // Lands at the end of its fall interval: the lock phase begins with its clock at 0.
    for (int i = 0; i < 30 && Well().GetPhase() == PHASE_FALLING; ++i) Step();
    ASSERT_EQ(Well().GetPhase(), PHASE_LOCK);
    capture->Clear();
    for (int i = 0; i < 22; ++i) Step();  // 484 ms
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(Well().GetPhase(), PHASE_LOCK);
    Step();  // 506 ms > 500 ms
    EXPECT_EQ(Marks(), (std::vector<std::string>{"lockdown"}));
}

TEST_F(PlayFrontTest, HoldWorksOncePerPieceWithItsSound) {
    Start();
    const uint32_t first = Well().GetActivePiece().groupId;
    capture->Clear();
    Input(HOLD, HOLD);
    Input(0, 0);
    Input(HOLD, HOLD);
    Input(0, 0);
    Step();
    std::vector<const BMsgSound*> sounds = capture->All<BMsgSound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_STREQ(sounds[0]->name.GetChars(), "FX_HOLD");
    EXPECT_EQ(Well().GetHoldPiece().groupId, first);
    EXPECT_NE(Well().GetActivePiece().groupId, first);

    // The next piece may hold again: the first one comes back.
    Input(HARD, HARD);
    Input(0, 0);
    Step();  // the latched hard drop locks the piece
    for (int i = 0; i < 16 && Well().GetPhase() != PHASE_FALLING; ++i) Step();
    ASSERT_EQ(Well().GetPhase(), PHASE_FALLING);
    Input(HOLD, HOLD);
    Handler()->Pump();
    EXPECT_EQ(Well().GetActivePiece().groupId, first);
    EXPECT_EQ(capture->All<BMsgSound>().size(), 2u);
}

TEST_F(PlayFrontTest, TheGhostFollowsThePieceAndSwitchesOffAndOn) {
    Start();
    const uint32_t ghost = Well().GetGhostGroupId();
    capture->Clear();
    Input(RIGHT, RIGHT);
    Step();
    Input(0, 0);
    std::vector<const BMsgPlayframeSetPos*> positions = capture->All<BMsgPlayframeSetPos>();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0]->id, Well().GetActivePiece().groupId);
    EXPECT_EQ(positions[1]->id, ghost);
    EXPECT_EQ(positions[1]->position, SZynPoint(START_X + 1, 0));
    EXPECT_EQ(positions[1]->active, 0);

    Well().SetGhostPiece(false, 0.45f);
    capture->Clear();
    Input(LEFT, LEFT);
    Step();
    Input(0, 0);
    EXPECT_EQ(capture->All<BMsgPlayframeSetPos>().size(), 1u);
    std::vector<const BMsgPlayframeSetVisible*> shown = capture->All<BMsgPlayframeSetVisible>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0]->visible);

    Well().SetGhostPiece(true, 0.45f);
    Handler()->Pump();
    EXPECT_TRUE(capture->All<BMsgPlayframeSetVisible>().back()->visible);
}

TEST_F(PlayFrontTest, GarbageLiftsThePieceAndTrashLiftsItByTheFullHeight) {
    extra = [](BZynWell& well) {
        BZynWellGrid::STrash& trash = well.GetWellGrid().GetTrash(BUtlString("three"));
        trash.height = 3;
        for (int8_t r = 0; r < 3; ++r) trash.minos.Append(SZynMino(0, r, 0));
        well.GetScriptManager().AddScript(BUtlString("garbage"),
                                          Script({Cmd(BZynCommand::GARBAGE, 0, "", Const(2.0f))}),
                                          BZynScriptManager::TRIGGER_MANUAL, BUtlSmartPointer<BZynExpression>());
        well.GetScriptManager().AddScript(BUtlString("trash"), Script({Cmd(BZynCommand::TRASH, 0, "three")}),
                                          BZynScriptManager::TRIGGER_MANUAL, BUtlSmartPointer<BZynExpression>());
    };
    Start();
    // Low in the well the piece rides up with the garbage rows.
    Well().GetActivePiece().position = SZynPoint(START_X, 6);
    front->FireCustomScript(BUtlString("garbage"));
    EXPECT_EQ(Well().GetActivePiece().position.y, 8);
    // At the spawn row it is lifted, then drops back into the free space.
    Well().GetActivePiece().position = SZynPoint(START_X, START_Y);
    front->FireCustomScript(BUtlString("garbage"));
    EXPECT_EQ(Well().GetActivePiece().position.y, START_Y);
    // Trash lifts it by the layout's whole height and leaves it there.
    Well().GetActivePiece().position = SZynPoint(START_X, 10);
    front->FireCustomScript(BUtlString("trash"));
    EXPECT_EQ(Well().GetActivePiece().position.y, 13);
    Step();
    EXPECT_EQ(Well().GetPhase(), PHASE_FALLING);
}

TEST_F(PlayFrontTest, ABlockedSpawnGivesExactlyOneLostGameOver) {
    Start();
    for (int c = 0; c < 10; ++c) Fill(c, START_Y - 1);
    Well().CreatePolyminos();
    Well().GetActivePiece().position = SZynPoint(START_X, 2);
    capture->Clear();
    Input(HARD, HARD);
    Input(0, 0);
    for (int i = 0; i < 40; ++i) Step();
    std::vector<const BMsgWorldGameOver*> over = capture->All<BMsgWorldGameOver>();
    ASSERT_EQ(over.size(), 1u);
    EXPECT_FALSE(over[0]->win);
    EXPECT_EQ(over[0]->GetPlayerID(), kPlayer);
    EXPECT_EQ(Well().GetPhase(), PHASE_NONE);
}

TEST_F(PlayFrontTest, ALevelGameResetsWithItsTrashAndRunsItsLevelScriptsInOrder) {
    extra = [](BZynWell& well) {
        BZynWellGrid::STrash& heap = well.GetWellGrid().GetTrash(BUtlString("heap"));
        heap.height = 1;
        heap.minos.Append(SZynMino(3, 0, 0));
        BZynLevelManager& levels = well.GetLevelManager();
        levels.AddLevel(BUtlString("First"));
        levels.SetTrash(BUtlString("first"), BUtlString("heap"));
        levels.SetBeginScript(BUtlString("First"), Script({Mark("level begin")}));
        levels.SetEndScript(BUtlString("First"), Script({Mark("level end")}));
        well.GetScriptManager().AddScript(BZynScriptManager::LEVEL_START, Script({Mark("level start")}));
        well.GetScriptManager().AddScript(BZynScriptManager::LEVEL_END, Script({Mark("level end event")}));
        well.SetLevelGame(true);
    };
    Start();
    Fill(7, 7);
    capture->Clear();
    front->StartNewLevel();
    Handler()->Pump();
    EXPECT_EQ(Marks(), (std::vector<std::string>{"level start", "level begin"}));
    EXPECT_FALSE(capture->All<BMsgPlayframeDestroyAll>().empty());
    EXPECT_EQ(Well().GetWellGrid().GetSpace(7, 7)->minoType, -1);
    EXPECT_EQ(Well().GetWellGrid().GetSpace(3, 0)->minoType, 0);
    // The level's end script runs from the level manager, after which play goes on.
    capture->Clear();
    Well().GetLevelManager().RunEndLevelScript(1);
    Handler()->Pump();
    EXPECT_EQ(Marks(), (std::vector<std::string>{"level end"}));
    for (int i = 0; i < 16 && Well().GetPhase() != PHASE_FALLING; ++i) Step();
    EXPECT_EQ(Well().GetPhase(), PHASE_FALLING);
}

}  // namespace

namespace {

// What the playframe would show stays in step with the well through a game of drops, shifts,
// turns and holds.
TEST_F(PlayFrontTest, ThePlayframeFollowsTheWell) {
    extra = [](BZynWell& well) {
        // The locked pieces become polyminos at once, so the next pieces land on them.
        well.GetScriptManager().AddScript(BZynScriptManager::LOCKDOWN, Script({Cmd(BZynCommand::SOLIDIFY)}));
    };
    BUtlSmartPointer<ShadowPlayframe> shadow = MakeShadow(kPlayer);
    Handler()->AttachListener(AsListener(shadow));
    Start();
    const uint32_t inputs[] = {LEFT, CW, HARD, HOLD, RIGHT, HARD, CW, CW, HOLD, HARD, LEFT, LEFT, HARD};
    for (uint32_t input : inputs) {
        Input(input, input);
        Step();
        Input(0, 0);
        for (int i = 0; i < 16 && Well().GetPhase() != PHASE_FALLING; ++i) Step();
        ASSERT_EQ(Well().GetPhase(), PHASE_FALLING);
        Handler()->Pump();
        const SZynTetramino& piece = Well().GetActivePiece();
        ASSERT_TRUE(shadow->Has(piece.groupId));
        EXPECT_EQ(shadow->Get(piece.groupId).x, piece.position.x);
        EXPECT_EQ(shadow->Get(piece.groupId).y, piece.position.y);
        EXPECT_EQ(shadow->Get(piece.groupId).rotation, static_cast<int>(piece.rotation));
        ASSERT_TRUE(shadow->Has(Well().GetGhostGroupId()));
        EXPECT_EQ(shadow->Get(Well().GetGhostGroupId()).x, piece.position.x);
        EXPECT_EQ(shadow->List(0).size(), 6u);
    }
    // The only pops of empty lists are the reset's extra one of the next list and the first hold's
    // of the empty hold list; the playframe takes both as nothing to do.
    EXPECT_EQ(shadow->Faults(), (std::vector<std::string>{"pop from an empty list", "pop from an empty list"}));
}

}  // namespace
