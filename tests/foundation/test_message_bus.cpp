// Message pools and the handler: slot order, exhaustion, queuing, delivery order and release.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgUserInput.h"
#include "message_bus_support.h"

namespace {

// Builds tagged messages by name through the factory, sends them to the handler, pumps it, and
// compares what the logging listeners saw with the pool and queue counters. Sending only stores a
// message, so delivery shows in a log after a pump. A pool slot comes back when the last smart
// pointer to its message lets go; the tests therefore drop their own pointers before they expect a
// pool to be empty.
typedef BUtlSmartPointer<BMsgMessage> MsgPtr;
typedef BUtlSmartPointer<BMsgMessageListener> ListenerPtr;

MsgPtr Create(const char* name) {
    return BMsgFactory::GetInstance()->CreateMessage(BUtlString(name));
}

// A user-input message tagged by its pressed word.
MsgPtr Input(uint32_t tag) {
    // A full pool makes Create return null. The tag is written only to a real message and the null
    // is passed on, which the 257-message test relies on.
    MsgPtr m = Create("BMsgUserInput");
    if (m.GetPtr()) BUtlSmartPointerCast<BMsgUserInput>(m)->pressed = tag;
    return m;
}

// The category picks the cast: 4 is read as user input and 5 as sound. Anything else, such as the
// category 0 of Unregistered, gives "?" without a cast.
std::string Tag(const MsgPtr& m) {
    if (m->GetCatagoryID() == 4) return std::to_string(static_cast<BMsgUserInput*>(m.GetPtr())->pressed);
    if (m->GetCatagoryID() == 5) return std::to_string(static_cast<BMsgSound*>(m.GetPtr())->parameter);
    return "?";
}

// Logs "name:tag" for every message it processes and runs an optional action.
class Logger : public BMsgMessageListener {
public:
    // The log is borrowed, so the vector must outlive every delivery to this listener.
    Logger(const char* name, std::vector<std::string>* log)
        : BMsgMessageListener(BUtlString(name)), m_Log(log) {}
    // The entry is logged before the action runs, so an action that sends or pumps cannot get
    // ahead of its own message. Returning true does not stop delivery: later listeners still get
    // the message in the order test.
    bool Process(MsgPtr msg) override {
        m_Log->push_back(std::string(GetName().GetChars()) + ":" + Tag(msg));
        if (action) action(msg);
        return true;
    }
    std::function<void(MsgPtr)> action;

private:
    std::vector<std::string>* m_Log;
};

// The separator is left out while the result is empty, so "a:1" and "a:2" give "a:1 a:2" and an
// empty log gives "".
std::string Joined(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
    return out;
}

// A message class nobody registered; counts its destructions.
int g_Unregistered = 0;
class Unregistered : public BMsgMessage {
public:
    Unregistered() : BMsgMessage(0, 1, 1, REP_NONE) {}
    ~Unregistered() override { ++g_Unregistered; }
};

// A class built on a pooled one that does not fit its slots.
class BiggerInput : public BMsgUserInput {
public:
    // These bytes make the object larger than a BMsgUserInput slot, while the class still inherits
    // that class's allocation.
    char extra[64] = {};
};

}  // namespace

class MessagePools : public MessageBus {};

TEST_F(MessagePools, LowestFreeSlotFirstAndAFullPoolGivesNull) {
    const BMsgPool& pool = BMsgMoodMessage::s_Msgs;
    // The slot numbers 0 to 3 and the high-water mark checked below hold only if the pool starts
    // out empty.
    ASSERT_EQ(pool.GetInUse(), 0);
    MsgPtr held[4];
    for (int i = 0; i < 4; ++i) {
        held[i] = Create("BMsgMoodMessage");
        ASSERT_NE(held[i].GetPtr(), nullptr);
        EXPECT_EQ(pool.SlotOf(held[i].GetPtr()), i);
    }
    EXPECT_EQ(pool.GetInUse(), 4);
    EXPECT_EQ(pool.GetHighWater(), 4);
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());

    // Full: null and a soft error; the sender skips it, and sending null queues nothing.
    MsgPtr none = Create("bmsgmoodmessage");
    EXPECT_EQ(none.GetPtr(), nullptr);
    // The error repeats the name as the caller spelled it, here in lower case, not as it was
    // registered.
    EXPECT_EQ(LastError(), "### SOFT ERR: Message pool full: bmsgmoodmessage");
    Handler()->Send(none);
    EXPECT_EQ(Handler()->GetQueuedCount(), 0);
    EXPECT_EQ(BMsgMoodMessage::AllocMsg(), nullptr);

    // Freed slots come back lowest first.
    void* slot2 = held[2].GetPtr();
    void* slot1 = held[1].GetPtr();
    // Slot 2 is freed before slot 1, so a pool that reused slots in the order they were freed
    // would hand out slot 2 first and fail the checks below.
    held[2] = MsgPtr();
    held[1] = MsgPtr();
    EXPECT_EQ(pool.GetInUse(), 2);
    MsgPtr again = Create("BMsgMoodMessage");
    EXPECT_EQ(again.GetPtr(), slot1);
    MsgPtr then = Create("BMsgMoodMessage");
    EXPECT_EQ(then.GetPtr(), slot2);

    // An address that is not a slot start of this pool is ignored.
    int onStack = 0;
    BMsgMoodMessage::FreeMsg(&onStack);
    BMsgMoodMessage::FreeMsg(static_cast<char*>(slot1) + 1);
    BMsgMoodMessage::FreeMsg(nullptr);
    // Slots 0 and 3 are still held and 1 and 2 were taken again, so a count of 4 shows that none
    // of the three calls freed a slot.
    EXPECT_EQ(pool.GetInUse(), 4);
    EXPECT_EQ(pool.SlotOf(static_cast<char*>(slot1) + 1), -1);
    // The offset is eight slot sizes from slot 0. It falls on a slot boundary but past the four
    // slots, so this tests the range where the line before tests the alignment.
    EXPECT_EQ(pool.SlotOf(reinterpret_cast<char*>(held[0].GetPtr()) + 4 * sizeof(BMsgMoodMessage) * 2), -1);

    // A larger object is never placed in a slot.
    EXPECT_EQ(new BiggerInput, nullptr);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);

    for (MsgPtr& m : held) m = MsgPtr();
    // Slots 1 and 2 now belong to these two pointers, not to the array; without this line two
    // slots would stay in use.
    again = then = MsgPtr();
    EXPECT_EQ(pool.GetInUse(), 0);
    EXPECT_EQ(pool.GetHighWater(), 4);
}

TEST_F(MessagePools, FillTheLargestPoolThroughTheHandler) {
    // 256 input messages fill their pool in one frame; the 257th is refused and skipped.
    for (uint32_t i = 0; i < 257; ++i) {
        // The pointer dies at the end of each round, which leaves the queue as the sole owner.
        // That is why one pump empties the pool.
        MsgPtr m = Input(i);
        if (m.GetPtr()) Handler()->Send(m);
    }
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 256);
    EXPECT_EQ(Handler()->GetQueuedCount(), 256);
    EXPECT_NE(LastError().find("pool full"), std::string::npos);
    Handler()->Pump();
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetHighWater(), 256);
}

class MessageHandler : public MessageBus {};

TEST_F(MessageHandler, SendOnlyQueuesAndPumpDeliversInOrderToTheWholeTree) {
    std::vector<std::string> log;
    Logger* a = new Logger("a", &log);
    Logger* b = new Logger("b", &log);
    Logger* played = new Logger("p", &log);
    BMsgFilterListener* filter = new BMsgFilterListener(BUtlString("playframeFilter"), 0xFF, 4, 0xFF);
    ListenerPtr aPtr(a), bPtr(b), pPtr(played), fPtr(filter);
    filter->AttachListener(pPtr);
    Handler()->AttachListener(aPtr);
    Handler()->AttachListener(fPtr);
    Handler()->AttachListener(bPtr);

    // Pumping an empty queue still counts as a pump but delivers nothing.
    Handler()->Pump();
    EXPECT_EQ(Handler()->GetPumpCount(), 1);
    EXPECT_EQ(Handler()->GetDeliveredCount(), 0);
    EXPECT_TRUE(log.empty());

    MsgPtr sound = Create("BMsgSound");
    BUtlSmartPointerCast<BMsgSound>(sound)->parameter = 2;
    Handler()->Send(Input(1));
    Handler()->Send(sound);
    Handler()->Send(Input(3));
    // Without this release the sound would outlive the pump and its pool would still show one slot
    // in use at the end.
    sound = MsgPtr();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Handler()->GetQueuedCount(), 3);

    Handler()->Pump();
    // Newest attached first; the filter passes only category 4 to its child.
    EXPECT_EQ(Joined(log), "b:1 p:1 a:1 b:2 a:2 b:3 p:3 a:3");
    // Messages are counted, not listener calls: three messages made eight log entries.
    EXPECT_EQ(Handler()->GetDeliveredCount(), 3);
    EXPECT_EQ(Handler()->GetPumpCount(), 2);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);
    EXPECT_EQ(BMsgSound::s_Msgs.GetInUse(), 0);
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());
}

TEST_F(MessageHandler, MessagesSentDuringAPumpWaitForTheNext) {
    std::vector<std::string> log;
    Logger* a = new Logger("a", &log);
    ListenerPtr aPtr(a);
    Handler()->AttachListener(aPtr);
    a->action = [](MsgPtr m) {
        const uint32_t tag = BUtlSmartPointerCast<BMsgUserInput>(m)->pressed;
        // Tags 1 and 2 send 10 and 20, which send nothing further, so the chain ends with the
        // second pump.
        if (tag < 10) Handler()->Send(Input(tag * 10));
        // A pump from inside a delivery does nothing now.
        Handler()->Pump();
    };
    Handler()->Send(Input(1));
    Handler()->Send(Input(2));
    Handler()->Pump();
    EXPECT_EQ(Joined(log), "a:1 a:2");
    EXPECT_EQ(Handler()->GetQueuedCount(), 2);
    log.clear();
    Handler()->Pump();
    EXPECT_EQ(Joined(log), "a:10 a:20");
    EXPECT_EQ(Handler()->GetQueuedCount(), 0);
    EXPECT_EQ(Handler()->GetDeliveredCount(), 4);
}

TEST_F(MessageHandler, AKeptMessageGoesBackToItsPoolOnItsLastRelease) {
    std::vector<std::string> log;
    Logger* a = new Logger("a", &log);
    ListenerPtr aPtr(a);
    Handler()->AttachListener(aPtr);
    MsgPtr kept;
    a->action = [&kept](MsgPtr m) { kept = m; };
    Handler()->Send(Input(5));
    Handler()->Pump();
    // A count of one shows that the handler dropped its own references after the delivery.
    EXPECT_EQ(kept.GetRefCount(), 1u);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 1);
    kept = MsgPtr();
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);
}

TEST_F(MessageHandler, AnUnregisteredMessageIsDeliveredReportedAndReleased) {
    std::vector<std::string> log;
    Logger* a = new Logger("a", &log);
    ListenerPtr aPtr(a);
    Handler()->AttachListener(aPtr);
    // Reset so that exactly one destruction is expected: a leak would leave 0 and a double release
    // would give more than 1.
    g_Unregistered = 0;
    Handler()->Send(MsgPtr(new Unregistered));
    Handler()->Pump();
    EXPECT_EQ(Joined(log), "a:?");
    EXPECT_EQ(LastErrorCode(), 0x30020002u);
    EXPECT_EQ(g_Unregistered, 1);
}

TEST_F(MessageHandler, A257thMessageGrowsTheQueueByTenAndKeepsOrder) {
    std::vector<std::string> log;
    Logger* a = new Logger("a", &log);
    ListenerPtr aPtr(a);
    Handler()->AttachListener(aPtr);
    EXPECT_EQ(Handler()->GetIncomingCapacity(), 256);
    std::string expected;
    for (int i = 0; i < 257; ++i) {
        MsgPtr m;
        // Each of the two pools holds 256 messages, so neither could supply 257. Alternating takes
        // 129 inputs and 128 sounds.
        if (i % 2) {
            m = Create("BMsgSound");
            BUtlSmartPointerCast<BMsgSound>(m)->parameter = i;
        } else {
            m = Input(static_cast<uint32_t>(i));
        }
        ASSERT_NE(m.GetPtr(), nullptr);
        Handler()->Send(m);
        expected += (i ? " a:" : "a:") + std::to_string(i);
    }
    EXPECT_EQ(Handler()->GetIncomingCapacity(), 266);
    Handler()->Pump();
    EXPECT_EQ(Joined(log), expected);
    EXPECT_EQ(Handler()->GetProcessingCapacity(), 266);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse() + BMsgSound::s_Msgs.GetInUse(), 0);
}

// A frame as large as the pools allow grows both queues to hold it; their empty slots keep no
// counter afterwards, so the next frame as large counts every message in the pool again.
TEST_F(MessageHandler, ALargeFrameLeavesNoCountersInTheQueues) {
    struct Class {
        const char* name;
        int pool;
    } classes[] = {
        {"BMsgUserInput", BMsgUserInput::POOL_SIZE},
        {"BMsgSound", BMsgSound::POOL_SIZE},
        {"BMsgPlayframeSetPos", BMsgPlayframeSetPos::POOL_SIZE},
        {"BMsgPlayframeCreate", BMsgPlayframeCreate::POOL_SIZE},
        {"BMsgPlayframeDestroyAll", BMsgPlayframeDestroyAll::POOL_SIZE},
        {"BMsgPlayframeListPushPiece", BMsgPlayframeListPushPiece::POOL_SIZE},
        {"BMsgPlayframeListPopPiece", BMsgPlayframeListPopPiece::POOL_SIZE},
    };
    // Counters already held at this point, by the local fixture or elsewhere, are the baseline for
    // the checks in each frame.
    const int inUse = getRefCountsInUse();
    // The first frame grows the queues. The later ones run with the grown queues and would show
    // counters left behind in emptied slots.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        int sent = 0;
        for (const Class& c : classes) {
            for (int i = 0; i < c.pool; ++i, ++sent) {
                MsgPtr m = Create(c.name);
                ASSERT_NE(m.GetPtr(), nullptr) << c.name;
                Handler()->Send(m);
            }
        }
        ASSERT_GT(sent, 1000);
        // Each queued message accounts for one counter, however many pointers shared it on the
        // way.
        EXPECT_EQ(getRefCountsInUse(), inUse + sent);
        Handler()->Pump();
        EXPECT_GE(Handler()->GetProcessingCapacity(), sent);
        EXPECT_EQ(getRefCountsInUse(), inUse);
    }
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());  // no counter came from the heap
}

TEST_F(MessageHandler, TerminateReleasesQueuedMessagesAndListeners) {
    std::vector<std::string> log;
    ListenerPtr aPtr(new Logger("a", &log));
    Handler()->AttachListener(aPtr);
    EXPECT_EQ(aPtr.GetRefCount(), 2u);
    Handler()->Send(Input(1));
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 1);
    // The queued message is dropped, not delivered: its slot is freed and the log stays empty. The
    // listener's count falls from 2 to 1, the test's own pointer.
    Handler()->Terminate();
    EXPECT_EQ(BMsgHandler::sInstance, nullptr);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);
    EXPECT_EQ(aPtr.GetRefCount(), 1u);
    EXPECT_TRUE(log.empty());
}
