// The rule-engine front in the attract demo: the environment's recorded table replayed record by
// record after its waits, as player 0's input, also shown to the Mino; live input ignored.
#include <vector>

#include "BMioMinoManager.h"
#include "BMsgUserInput.h"
#include "BZynDemoData.h"
#include "BZynQEManager.h"
#include "rule_engine_neighbours.h"
#include "well_builder.h"

using namespace well_test;

namespace {

// Copies the pressed and held values of each message instead of keeping the pointer, so the list
// can still be compared once the pooled message has been released.
class CountingMino : public BMioMino {
public:
    void DemoPercieve(BMsgUserInput* msg) override { seen.push_back({msg->pressed, msg->held}); }
    std::vector<std::pair<uint32_t, uint32_t>> seen;
};

// Puts the flow state into the demo before any front is created; a test that wants a normal game
// switches it back before calling Initialize.
class DemoFrontTest : public MessageBus {
protected:
    void SetUp() override {
        MessageBus::SetUp();
        g_RuleNeighbours.Reset();
        g_RuleNeighbours.flowState = FLOW_STATE_DEMO;
        // Stands in for parsing a rule script: each Initialize gets a fresh 10 by 20 well with one
        // mino type, so these tests depend on the demo table and not on script text.
        g_RuleNeighbours.parse = [](BZynQEManager& manager, EZentriEnvironment, bool) {
            BZynWell* well = new BZynWell(10, 20, manager.GetPlayerID());
            well->GetMinoTypes().RegisterMinoType("Red", false);
            manager.SetWell(well);
            manager.SetMovementDelay(100);
            manager.SetRotationDelay(100);
            return true;
        };
        front = new BZynQEManager(0);
        // The counted reference keeps the front alive; the raw pointer beside it is only a handy
        // way to call it and is valid as long as this reference is.
        frontRef = BUtlSmartPointer<BMsgMessageListener>(front);
        Handler()->AttachListener(frontRef);
        BMioMinoManager::GetInstance()->SetMino(&mino);
    }
    void TearDown() override {
        // The Mino manager is a singleton and outlives the fixture, while the Mino is a member of
        // it. Without this the manager would keep a pointer to a destroyed object.
        BMioMinoManager::GetInstance()->SetMino(nullptr);
        MessageBus::TearDown();
        frontRef = BUtlSmartPointer<BMsgMessageListener>();
        g_RuleNeighbours.Reset();
        BZynPropertyManager().ResetAll();
    }
    // The cast relies on the factory matching the name to the class. The result is not checked for
    // null, so call this only while the input pool has a free message.
    BUtlSmartPointer<BMsgMessage> Input(uint32_t pressed, uint32_t held, uint8_t player = 0) {
        BUtlSmartPointer<BMsgMessage> msg = Factory()->CreateMessage(BUtlString("BMsgUserInput"));
        msg->SetPlayerID(player);
        static_cast<BMsgUserInput*>(msg.GetPtr())->pressed = pressed;
        static_cast<BMsgUserInput*>(msg.GetPtr())->held = held;
        return msg;
    }

    BZynQEManager* front = nullptr;
    BUtlSmartPointer<BMsgMessageListener> frontRef;
    CountingMino mino;
};

TEST_F(DemoFrontTest, PlaysTheEnvironmentsTableOnceAfterEachWait) {
    ASSERT_TRUE(front->Initialize(ENVIRONMENT_STICKY, false, 1));
    front->StartNewGame(1234);
    int count = 0;
    const SZynDemoRecord* table = BZynGetDemoTable(ENVIRONMENT_STICKY, &count);
    ASSERT_EQ(front->GetDemoRecords(), table);
    ASSERT_EQ(front->GetDemoRecordCount(), 214);

    // Record i arrives on the update after the previous one plus its wait.
    std::vector<int> expected, delivered;
    // Waits add up. With waits of 0 and 3 the first record is due on update 0 + 1 = 1 and the
    // second on 1 + 3 + 1 = 5.
    int update = 0;
    for (int i = 0; i < count; ++i) {
        update += table[i].frames + 1;
        expected.push_back(update);
    }
    // The 500 updates after the last record show that the table neither wraps round nor starts
    // again.
    for (int u = 1; u <= update + 500; ++u) {
        const int before = front->GetDemoRecordIndex();
        front->Update(16);
        // One step at most per update means that each index change stands for exactly one record,
        // so the two lists can be compared entry by entry.
        ASSERT_LE(front->GetDemoRecordIndex() - before, 1);
        if (front->GetDemoRecordIndex() != before) delivered.push_back(u);
        // Live input of the player is left alone during the demo; a forced message is taken.
        if (u == 50) {
            EXPECT_FALSE(front->Process(Input(0x800, 0x800)));
            EXPECT_TRUE(front->ProcessMsg(Input(0, 0), true));
        }
    }
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(front->GetDemoRecordIndex(), count);
    ASSERT_EQ(mino.seen.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(mino.seen[i], std::make_pair(table[i].pressed, table[i].held));

    // A new game does not play the table again.
    front->StartNewGame(1);
    for (int u = 0; u < 100; ++u) front->Update(16);
    EXPECT_EQ(mino.seen.size(), static_cast<size_t>(count));
}

TEST_F(DemoFrontTest, TheDemoDealsFromSeedZeroWhateverTheSeed) {
    // Two games with different seeds deal the same pieces in the demo.
    std::vector<uint32_t> firsts;
    // The seed is read straight after StartNewGame, before an update could deal anything further.
    for (uint32_t seed : {5u, 77u}) {
        ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
        front->StartNewGame(seed);
        firsts.push_back(front->GetWell()->GetWellGrid().GetRandomSequence().GetSeed());
    }
    EXPECT_EQ(firsts[0], firsts[1]);
    // Outside the demo the seed counts.
    g_RuleNeighbours.flowState = FLOW_STATE_GAME;
    ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
    front->StartNewGame(77);
    EXPECT_NE(front->GetWell()->GetWellGrid().GetRandomSequence().GetSeed(), firsts[0]);
}

TEST_F(DemoFrontTest, NoTableOutsideTheDemoOrForTheOriginalGame) {
    g_RuleNeighbours.flowState = FLOW_STATE_GAME;
    ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
    front->StartNewGame(3);
    EXPECT_EQ(front->GetDemoRecords(), nullptr);
    for (int u = 0; u < 50; ++u) front->Update(16);
    EXPECT_TRUE(mino.seen.empty());

    g_RuleNeighbours.flowState = FLOW_STATE_DEMO;
    // A second front, driven directly and not attached to the handler. Both fronts would feed the
    // same Mino, so the final check on its empty list covers the two halves of the test.
    BZynQEManager original(0);
    ASSERT_TRUE(original.Initialize(ENVIRONMENT_ORIGINAL, false, 1));
    original.StartNewGame(3);
    EXPECT_EQ(original.GetDemoRecords(), nullptr);
    EXPECT_EQ(original.GetDemoRecordCount(), 0);
    for (int u = 0; u < 50; ++u) original.Update(16);
    EXPECT_TRUE(mino.seen.empty());
}

TEST_F(DemoFrontTest, ARecordWaitsWhileTheInputPoolIsFull) {
    ASSERT_TRUE(front->Initialize(ENVIRONMENT_ZENTRI, false, 1));
    front->StartNewGame(0);
    // Holding the references is what keeps the pool used up; a message goes back when its last
    // reference is dropped.
    std::vector<BUtlSmartPointer<BMsgMessage>> held;
    for (;;) {
        BUtlSmartPointer<BMsgMessage> msg = Factory()->CreateMessage(BUtlString("BMsgUserInput"));
        if (!msg.GetPtr()) break;
        held.push_back(msg);
    }
    ASSERT_EQ(held.size(), static_cast<size_t>(BMsgUserInput::POOL_SIZE));
    int count = 0;
    const SZynDemoRecord* table = BZynGetDemoTable(ENVIRONMENT_ZENTRI, &count);
    // Record 0 is due on update frames + 1, so these updates include five on which it is due but
    // finds no free message. With a wait of 3 that is updates 4 to 8.
    for (int u = 0; u < table[0].frames + 5; ++u) front->Update(16);
    EXPECT_EQ(front->GetDemoRecordIndex(), 0);
    held.clear();
    // One update after the pool is free again is enough: the wait is not counted anew, and the
    // missed updates do not make several records arrive together.
    front->Update(16);
    EXPECT_EQ(front->GetDemoRecordIndex(), 1);
    EXPECT_EQ(mino.seen.size(), 1u);
}

}  // namespace
