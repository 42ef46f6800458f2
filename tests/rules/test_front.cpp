// The rule-engine front of one player: building its well through the loader, taking only its
// player's input messages as the handler's pump delivers them, hold and drop styles at once,
// latched and held moves with the auto-repeat timeline, pause and game over.
#include <vector>

#include "BMsgSound.h"
#include "BMsgUserInput.h"
#include "BPltConfig.h"
#include "BZynQEManager.h"
#include "message_capture.h"
#include "rule_engine_neighbours.h"
#include "well_builder.h"

using namespace well_test;

namespace {

constexpr uint8_t kPlayer = 2;

class FrontTest : public MessageBus {
protected:
    void SetUp() override {
        MessageBus::SetUp();
        g_RuleNeighbours.Reset();
        g_RuleNeighbours.parse = [this](BZynQEManager& manager, EZentriEnvironment, bool) {
            BZynWell* well = new BZynWell(10, 20, manager.GetPlayerID());
            if (build) build(*well);
            manager.SetWell(well);
            manager.SetMovementDelay(BZynQEManager::DelayFromRate(movesPerSecond));
            manager.SetRotationDelay(BZynQEManager::DelayFromRate(rotationsPerSecond));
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

    // Sends an input message for the player and pumps it to the front.
    void Input(uint32_t pressed, uint32_t held, uint8_t player = kPlayer) {
        BUtlSmartPointer<BMsgMessage> msg = Factory()->CreateMessage(BUtlString("BMsgUserInput"));
        ASSERT_TRUE(msg.GetPtr());
        msg->SetPlayerID(player);
        BMsgUserInput* input = static_cast<BMsgUserInput*>(msg.GetPtr());
        input->pressed = pressed;
        input->held = held;
        Handler()->Send(msg);
        Handler()->Pump();
    }
    BUtlSmartPointer<BMsgMessage> MakeInput(uint32_t pressed, uint32_t held, uint8_t player = kPlayer) {
        BUtlSmartPointer<BMsgMessage> msg = Factory()->CreateMessage(BUtlString("BMsgUserInput"));
        msg->SetPlayerID(player);
        static_cast<BMsgUserInput*>(msg.GetPtr())->pressed = pressed;
        static_cast<BMsgUserInput*>(msg.GetPtr())->held = held;
        return msg;
    }
    // A started game in the falling phase.
    void StartPlaying() {
        if (!build) build = PieceWell;
        ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
        front->StartNewGame(99);
        for (int i = 0; i < 20 && Well().GetPhase() != PHASE_FALLING; ++i) front->Update(1);
        ASSERT_EQ(Well().GetPhase(), PHASE_FALLING);
    }

    // A well with one piece type of two minos side by side (a quarter turn about the left one,
    // no kicks) entering at (4, 15); every shift and turn attempt is counted in properties 21-24.
    static void PieceWell(BZynWell& well) {
        well.GetMinoTypes().RegisterMinoType("Red", false);
        BZynTetraminoTypes& types = well.GetTetraminoTypes();
        types.RegisterTetramino("Domino", 1, 1);
        types.AddMinoToPattern(0, SZynMino(0, 0, 0));
        types.AddMinoToPattern(0, SZynMino(1, 0, 0));
        for (uint32_t r = 0; r < ROTATION_COUNT; ++r)
            types.InsertOffset(0, static_cast<EZynRotation>(r), SZynPoint(0, 0));
        well.SetStartLocation(4, 15);
        // Slow enough that the piece stays in play while a case steps the front.
        const BZynExpressionManager::EType slow[] = {BZynExpressionManager::FALL_SPEED,
                                                     BZynExpressionManager::SOFT_DROP_SPEED,
                                                     BZynExpressionManager::HARD_DROP_SPEED,
                                                     BZynExpressionManager::LOCK_DURATION};
        for (BZynExpressionManager::EType slot : slow) well.GetExpressionManager().SetExpression(slot, Const(60.0f));
        BZynScriptManager& scripts = well.GetScriptManager();
        scripts.AddScript(BZynScriptManager::MOVE_SUCCESSFUL, Script({Count(21)}));
        scripts.AddScript(BZynScriptManager::MOVE_FAILED, Script({Count(22)}));
        scripts.AddScript(BZynScriptManager::ROTATE_SUCCESSFUL, Script({Count(23)}));
        scripts.AddScript(BZynScriptManager::ROTATE_FAILED, Script({Count(24)}));
    }
    // A started game with a piece falling.
    void StartWithPiece() {
        build = PieceWell;
        StartPlaying();
        Well().PopTetraminoQueue();
        ASSERT_EQ(Well().GetActivePiece().minos.Size(), 2);
        Handler()->Pump();
        capture->Clear();
    }
    float Attempts(int first) const {
        return front->GetWell()->GetProperties().GetValue(static_cast<EZynExpType>(first)) +
               front->GetWell()->GetProperties().GetValue(static_cast<EZynExpType>(first + 1));
    }
    // Steps the front updates times by ms and gives the steps (from 1) in which the counted
    // attempts (21: shifts, 23: turns) grew; never more than one per step.
    std::vector<int> StepsWithAttempts(int first, int updates, uint32_t ms = 16) {
        std::vector<int> steps;
        for (int i = 1; i <= updates; ++i) {
            const float before = Attempts(first);
            front->Update(ms);
            const float grown = Attempts(first) - before;
            EXPECT_LE(grown, 1.0f) << "step " << i;
            if (grown > 0.0f) steps.push_back(i);
        }
        return steps;
    }
    int Column() { return Well().GetActivePiece().position.x; }

    BZynQEManager* front = nullptr;
    BUtlSmartPointer<BMsgMessageListener> frontRef;
    BUtlSmartPointer<MessageCapture> capture;
    std::function<void(BZynWell&)> build;
    uint32_t movesPerSecond = 10;
    uint32_t rotationsPerSecond = 5;
};

TEST_F(FrontTest, InitializeBuildsTheWellThroughTheLoader) {
    EXPECT_EQ(front->GetWell(), nullptr);
    EXPECT_EQ(front->GetEnvironment(), ENVIRONMENT_SQUARE);
    EXPECT_TRUE(front->GetInfiniteRotation());
    ASSERT_TRUE(front->Initialize(ENVIRONMENT_HOTLINE, true, 6));
    EXPECT_EQ(qeMgr, front);
    ASSERT_NE(front->GetWell(), nullptr);
    EXPECT_EQ(Well().GetPlayerID(), kPlayer);
    EXPECT_EQ(Well().GetProperties().GetValue(EXP_LEVEL), 6.0f);
    EXPECT_EQ(Well().GetEnvironment(), ENVIRONMENT_HOTLINE);
    EXPECT_EQ(front->GetEnvironment(), ENVIRONMENT_HOTLINE);
    EXPECT_EQ(front->GetMovementDelay(), 100u);
    EXPECT_EQ(front->GetRotationDelay(), 200u);

    // A script that does not parse leaves no well, even when the loader had made one.
    g_RuleNeighbours.parse = [](BZynQEManager& manager, EZentriEnvironment, bool) {
        manager.SetWell(new BZynWell(10, 20, manager.GetPlayerID()));
        return false;
    };
    EXPECT_FALSE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
    EXPECT_EQ(front->GetWell(), nullptr);
    // Without a well every call is harmless.
    front->StartNewLevel();
    front->Update(16);
    front->SetRank(3);
    front->FireCustomScript(BUtlString("x"));
    front->PauseGame(false);
    EXPECT_TRUE(front->ProcessMsg(MakeInput(0x840, 0x840), false));
    EXPECT_EQ(g_RuleNeighbours.parses, 2);
}

TEST_F(FrontTest, DelaysComeFromRatesWithAFloor) {
    const struct {
        uint32_t perSecond;
        uint32_t delay;
    } cases[] = {{0, 25},  {1, 1000}, {10, 100},  {30, 33},  {39, 25},
                 {40, 25}, {41, 25},  {1000, 25}, {2000, 25}};
    for (const auto& c : cases) EXPECT_EQ(BZynQEManager::DelayFromRate(c.perSecond), c.delay) << c.perSecond;
}

TEST_F(FrontTest, OnlyThisPlayersInputIsTaken) {
    StartPlaying();
    EXPECT_FALSE(front->ProcessMsg(MakeInput(0x400, 0x400, kPlayer + 1), false));
    BUtlSmartPointer<BMsgMessage> sound = Factory()->CreateMessage(BUtlString("BMsgSound"));
    sound->SetPlayerID(kPlayer);
    EXPECT_FALSE(front->ProcessMsg(sound, false));
    EXPECT_FALSE(front->ProcessMsg(BUtlSmartPointer<BMsgMessage>(), false));
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);

    // Live input during the demo is ignored; the demo's own records are forced in.
    g_RuleNeighbours.flowState = FLOW_STATE_DEMO;
    EXPECT_FALSE(front->ProcessMsg(MakeInput(0x400, 0x400), false));
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    EXPECT_TRUE(front->ProcessMsg(MakeInput(0x400, 0x400), true));
    EXPECT_EQ(Well().GetDropStyle(), DROP_SOFT);
    g_RuleNeighbours.flowState = FLOW_STATE_GAME;

    // Through the pump.
    Input(0, 0);
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    Input(0x400, 0x400);
    EXPECT_EQ(Well().GetDropStyle(), DROP_SOFT);
}

TEST_F(FrontTest, SoftDropLastsWhileHeld) {
    StartPlaying();
    Input(0x400, 0x400);
    EXPECT_EQ(Well().GetDropStyle(), DROP_SOFT);
    // Still held, another button pressed.
    Input(0x004, 0x404);
    EXPECT_EQ(Well().GetDropStyle(), DROP_SOFT);
    Input(0, 0x404);
    EXPECT_EQ(Well().GetDropStyle(), DROP_SOFT);
    // Released.
    Input(0, 0x004);
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
}

TEST_F(FrontTest, HardDropIsLatchedForTheNextUpdate) {
    struct Case {
        const char* what;
        uint32_t before;  // held bits of an earlier message
        uint32_t pressed;
        uint32_t held;
        EZynDropStyle after;  // after the next update
    };
    const Case cases[] = {
        {"hard-drop button", 0, 0x800, 0x800, DROP_HARD},
        {"up is a hard drop", 0, 0x001, 0x001, DROP_HARD},
        {"up while the hard-drop button is held", 0x800, 0x001, 0x801, DROP_NORMAL},
        {"hard drop held from before", 0x800, 0x800, 0x800, DROP_NORMAL},
        {"with a sideways press it decides a soft drop", 0, 0xC04, 0xC04, DROP_SOFT},
        {"with a sideways press and no soft drop", 0, 0x808, 0x808, DROP_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartPlaying();
        if (c.before) Input(0, c.before);
        Input(c.pressed, c.held);
        EXPECT_FALSE(Well().IsHardDropUnderWay());
        front->Update(1);
        EXPECT_EQ(Well().GetDropStyle(), c.after);
        EXPECT_EQ(Well().IsHardDropUnderWay(), c.after == DROP_HARD);
    }
}

TEST_F(FrontTest, PauseAndGameOverSwallowInput) {
    StartPlaying();
    Input(0x400, 0x400);
    front->PauseGame(true);
    EXPECT_TRUE(front->IsStopped());
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    EXPECT_TRUE(front->ProcessMsg(MakeInput(0x400, 0x400), false));
    EXPECT_EQ(Well().GetDropStyle(), DROP_NORMAL);
    const uint32_t clock = Well().GetPhaseClock();
    front->Update(100);
    EXPECT_EQ(Well().GetPhaseClock(), clock);
    front->PauseGame(false);
    front->Update(100);
    EXPECT_EQ(Well().GetPhaseClock(), clock + 100);
    front->GameOver();
    EXPECT_TRUE(front->IsStopped());
    front->Update(100);
    EXPECT_EQ(Well().GetPhaseClock(), clock + 100);
}

TEST_F(FrontTest, RankAndCustomEvents) {
    StartPlaying();
    front->SetRank(0);
    front->SetRank(16);
    EXPECT_EQ(Well().GetProperties().GetValue(EXP_RANK), 0.0f);
    front->SetRank(1);
    EXPECT_EQ(Well().GetProperties().GetValue(EXP_RANK), 1.0f);
    front->SetRank(15);
    EXPECT_EQ(Well().GetProperties().GetValue(EXP_RANK), 15.0f);

    Well().GetScriptManager().AddScript(BUtlString("Attack"), Script({Count(21)}),
                                        BZynScriptManager::TRIGGER_MANUAL,
                                        BUtlSmartPointer<BZynExpression>());
    front->FireCustomScript(BUtlString("attack"));
    EXPECT_EQ(Well().GetProperties().GetValue(static_cast<EZynExpType>(21)), 1.0f);
}

TEST_F(FrontTest, EqualSeedsDealEqualGames) {
    build = [](BZynWell& well) {
        PieceWell(well);
        for (const char* name : {"A", "B", "C", "D"}) {
            const uint32_t type = well.GetTetraminoTypes().RegisterTetramino(name, 1, 2);
            well.GetTetraminoTypes().AddMinoToPattern(type, SZynMino(0, 0, 0));
        }
    };
    auto deal = [this](uint32_t seed) {
        EXPECT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
        front->StartNewGame(seed);
        front->StartNewLevel();
        std::vector<uint32_t> types;
        for (uint32_t i = 0; i < Well().GetTetraminoQueue().GetCount(); ++i)
            types.push_back(Well().GetTetraminoQueue().GetTetramino(i)->pieceType);
        return types;
    };
    const std::vector<uint32_t> first = deal(77);
    EXPECT_EQ(deal(77), first);
    EXPECT_NE(deal(78), first);
    // The attract-mode demo always deals its game from seed 0.
    g_RuleNeighbours.flowState = FLOW_STATE_DEMO;
    const std::vector<uint32_t> demo = deal(5);
    EXPECT_EQ(deal(6), demo);
}

TEST_F(FrontTest, AHeldDirectionRepeatsAfterThreeDelaysThenEveryDelay) {
    movesPerSecond = 10;  // 100 ms
    StartWithPiece();
    Input(0x004, 0x004);
    // At once, then after 300 ms, then every 100 ms (16 ms steps; the remainder carries over).
    EXPECT_EQ(StepsWithAttempts(21, 60), (std::vector<int>{1, 20, 26, 33, 39, 45, 51, 58}));
    EXPECT_EQ(Column(), 0);
    EXPECT_EQ(Well().GetProperties().GetValue(static_cast<EZynExpType>(22)), 4.0f);  // at the wall

    // Released: nothing more; a new press starts the long first delay again.
    Input(0, 0);
    EXPECT_TRUE(StepsWithAttempts(21, 30).empty());
    Input(0x008, 0x008);
    EXPECT_EQ(StepsWithAttempts(21, 21), (std::vector<int>{1, 20}));
    EXPECT_EQ(Column(), 2);
}

TEST_F(FrontTest, TheShortestDelayShiftsAtMostOncePerStep) {
    movesPerSecond = 100;  // raised to 25 ms
    StartWithPiece();
    EXPECT_EQ(front->GetMovementDelay(), 25u);
    Input(0x008, 0x008);
    const std::vector<int> steps = StepsWithAttempts(21, 12);
    EXPECT_EQ(steps, (std::vector<int>{1, 6, 8, 9, 11, 12}));
}

TEST_F(FrontTest, LeftAndRightInOneMessage) {
    StartWithPiece();
    Input(0x00C, 0x00C);
    front->Update(16);
    EXPECT_EQ(Column(), 3);
    // Left is still held: it keeps the turn.
    front->Update(16);
    front->Update(16);
    EXPECT_EQ(Column(), 3);
    // Left let go: right's press is served.
    Input(0, 0x008);
    front->Update(16);
    EXPECT_EQ(Column(), 4);
}

TEST_F(FrontTest, TakingOverFromARepeatingDirectionRepeatsAtOnceAtTheShortDelay) {
    movesPerSecond = 10;
    StartWithPiece();
    Input(0x004, 0x004);
    EXPECT_EQ(StepsWithAttempts(21, 20), (std::vector<int>{1, 20}));
    Input(0x008, 0x008);
    // The press, then the short delay at once: 7 steps of 16 ms.
    EXPECT_EQ(StepsWithAttempts(21, 14), (std::vector<int>{1, 8, 14}));
    EXPECT_EQ(Column(), 5);
}

TEST_F(FrontTest, TurnsRepeatEveryDelayAndCounterClockwiseWins) {
    rotationsPerSecond = 5;  // 200 ms
    StartWithPiece();
    Input(0x300, 0x300);
    EXPECT_EQ(StepsWithAttempts(23, 26), (std::vector<int>{1, 14, 26}));
    // Three counter-clockwise quarter turns.
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_90);
    EXPECT_EQ(Well().GetProperties().GetValue(EXP_SPIN), 1.0f);
    // The clockwise press of the first message was latched too; it is served once the
    // counter-clockwise button is let go, then clockwise repeats.
    Input(0, 0x100);
    front->Update(16);
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_180);
    front->Update(16);
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_180);
    front->Update(184);
    EXPECT_EQ(Well().GetActivePiece().rotation, ROTATION_270);
}

TEST_F(FrontTest, HoldSwapsAtOnceOncePerPiece) {
    StartWithPiece();
    const uint32_t piece = Well().GetActivePiece().groupId;
    Input(0x040, 0x040);
    EXPECT_EQ(Well().GetHoldPiece().groupId, piece);
    EXPECT_NE(Well().GetActivePiece().groupId, piece);
    EXPECT_TRUE(Well().GetHoldUsed());
    Handler()->Pump();
    const auto sounds = capture->All<BMsgSound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_STREQ(sounds[0]->name.GetChars(), "FX_HOLD");
    EXPECT_EQ(sounds[0]->GetPlayerID(), kPlayer);

    // Again for the same piece: refused, nothing sent but the input itself.
    capture->Clear();
    Input(0x040, 0x040);
    Handler()->Pump();
    EXPECT_EQ(capture->Names(), (std::vector<std::string>{"BMsgUserInput"}));
    EXPECT_EQ(Well().GetHoldPiece().groupId, piece);
}

}  // namespace
