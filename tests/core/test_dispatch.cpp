// Deferred-callback dispatcher.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "orvDispatch.h"
#include "os_control.h"

namespace {

constexpr int kId = 12;

// Shared by the callbacks of a test, so the entries show the order in which different callbacks
// ran. SetUp empties it.
std::vector<std::string> g_log;
std::string g_report;
// Appends, so several reports within one test are all kept for the checks.
void CaptureReport(const char* text) { g_report += text; }

// A static callback that logs its runs; what it does while running is up to the test.
class LogCallback final : public IOrvDispatchCallback {
public:
    explicit LogCallback(const char* name) : name_(name) {}
    // The counters only record; reaching zero deletes nothing, so the tests can keep callbacks on
    // the stack and read the counts afterwards.
    void AddRef() override { ++refs; }
    void Release() override {
        --refs;
        ++releases;
    }
    void OnDispatchCallack(void* user) override {
        // The user pointer is logged as a number: callback a queued with U(1) gives "a:1".
        g_log.push_back(name_ + ":" + std::to_string(reinterpret_cast<uintptr_t>(user)));
        // Noted before onRun, since the test's own action might change the interrupt state.
        interruptsOnWhenRun = hostOsInterruptsEnabled();
        if (onRun) onRun();
    }
    std::string name_;
    int refs = 0, releases = 0;
    bool interruptsOnWhenRun = false;
    std::function<void()> onRun;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The allocator is registered here, ahead of Make, which creates the dispatcher with its
        // id.
        TestAllocator::Registered(kId);
        g_log.clear();
        g_report.clear();
        hostOsControlSetReportSink(CaptureReport);
        hostOsEnableInterrupts();
    }
    void TearDown() override {
        // The dispatcher has to be released before the live count is checked, since its memory
        // comes from that allocator.
        if (d) d->Release();
        hostOsControlSetReportSink(nullptr);
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
    }
    void Make(unsigned int n) { orvDispatchCreate(&d, n, kId); }
    IOrvDispatcher* d = nullptr;
};

// Turns a small number into a user pointer; it serves as a label and is not dereferenced in these
// tests.
void* U(uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST_F(DispatchTest, RunsQueuedCallbacksInOrderAndReleasesEachOnce) {
    Make(20);
    ASSERT_TRUE(d);
    LogCallback a("a"), b("b");
    d->QueueCallback(&a, U(1));
    d->QueueCallback(&b, U(2));
    d->QueueCallback(&a, U(3));
    // A reference is taken per queued entry, not per object, so a, queued twice, holds two.
    EXPECT_EQ(a.refs, 2);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:1", "b:2", "a:3"}));
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(a.releases, 2);
    EXPECT_EQ(b.releases, 1);
    EXPECT_TRUE(a.interruptsOnWhenRun);
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(DispatchTest, CallbacksQueuedWhileServicingWaitForTheNextService) {
    Make(4);
    LogCallback first("first"), second("second");
    first.onRun = [&] { d->QueueCallback(&second, U(9)); };
    d->QueueCallback(&first, U(0));
    // The result is the number of entries still waiting: second was queued during the run and is
    // left for the next call.
    EXPECT_EQ(d->Service(), 1u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:0"}));
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log.back(), "second:9");
    EXPECT_EQ(second.refs, 0);
}

TEST_F(DispatchTest, RingWrapsAndAFullRingRefusesWithADiagnostic) {
    Make(3);
    LogCallback c("c");
    for (uintptr_t round = 0; round < 3; ++round) {
        // Two per round: the indices pass the end of the ring in the second round.
        d->QueueCallback(&c, U(round * 10 + 1));
        d->QueueCallback(&c, U(round * 10 + 2));
        EXPECT_EQ(d->Service(), 0u);
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"c:1", "c:2", "c:11", "c:12", "c:21", "c:22"}));

    for (uintptr_t i = 0; i < 3; ++i) d->QueueCallback(&c, U(100 + i));
    // Three entries fill a ring of three without a report, so the whole size is usable.
    EXPECT_TRUE(g_report.empty());
    d->QueueCallback(&c, U(999));
    d->QueueCallbackFromInterrupt(&c, U(998));
    EXPECT_NE(g_report.find("full"), std::string::npos);
    EXPECT_EQ(c.refs, 3);  // the refused entries took no reference
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log.back(), "c:102");
    // Six entries from the rounds and three from the full ring make nine, so neither refused entry
    // ran.
    EXPECT_EQ(g_log.size(), 9u);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(DispatchTest, AcceptsQueueingFromASimulatedInterrupt) {
    Make(8);
    LogCallback fromIrq("irq"), trigger("trigger");
    // The handler gets a single void pointer and cannot capture, so the dispatcher and the
    // callback travel in this struct.
    struct Irq {
        IOrvDispatcher* d;
        LogCallback* cb;
    } irq{d, &fromIrq};
    auto handler = [](void* p) {
        auto* i = static_cast<Irq*>(p);
        // Interrupts are off around the queueing call, as they would be inside a real interrupt
        // handler.
        hostOsDisableInterrupts();
        i->d->QueueCallbackFromInterrupt(i->cb, U(7));
        hostOsRestoreInterrupts(true);
    };
    // The interrupt fires at the delivery point inside the trigger's service (the yield).
    trigger.onRun = [&] { hostOsQueueInterruptWork(handler, &irq); };
    d->QueueCallback(&trigger, U(0));
    // The handler's entry arrives while the service is running and counts as still waiting, just
    // like one queued by a callback.
    EXPECT_EQ(d->Service(), 1u);
    EXPECT_EQ(fromIrq.refs, 1);
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"trigger:0", "irq:7"}));
    EXPECT_EQ(fromIrq.refs, 0);

    // An interrupt outside any service queues for the next one.
    hostOsQueueInterruptWork(handler, &irq);
    // One piece of interrupt work is delivered, which only queues the callback; it runs in the
    // Service call that follows.
    EXPECT_EQ(hostOsControlDeliver(), 1);
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_EQ(g_log.back(), "irq:7");
}

TEST_F(DispatchTest, ServiceReturnsWithTheInterruptStateItWasEnteredWith) {
    Make(2);
    LogCallback c("c");
    d->QueueCallback(&c, U(0));
    hostOsDisableInterrupts();
    // Entered with interrupts off, the service turns them on for the callback and off again before
    // it returns.
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_FALSE(hostOsInterruptsEnabled());
    EXPECT_TRUE(c.interruptsOnWhenRun);
    // QueueCallback restores the state too.
    d->QueueCallback(&c, U(1));
    EXPECT_FALSE(hostOsInterruptsEnabled());
    hostOsEnableInterrupts();
    // The same round trip from the other side: entered with interrupts on, it must leave them on.
    EXPECT_EQ(d->Service(), 0u);
    EXPECT_TRUE(hostOsInterruptsEnabled());
}

TEST_F(DispatchTest, DestructionDropsQueuedEntriesAndFreesTheRing) {
    Make(2);
    LogCallback c("c");
    d->QueueCallback(&c, U(0));
    d->Release();
    // Cleared so that TearDown does not release the dispatcher a second time.
    d = nullptr;
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(c.refs, 1);  // dropped without release

    // A ring that cannot be allocated refuses every entry.
    TestAllocator::Registered(kId).FailAfter(1, 1);
    // The first allocation succeeds and the second fails, so the dispatcher object exists but has
    // no ring.
    Make(4);
    ASSERT_TRUE(d);
    d->QueueCallback(&c, U(1));
    // The count of 1 is left over from the entry dropped earlier; the refused one added nothing.
    EXPECT_EQ(c.refs, 1);
    EXPECT_FALSE(g_report.empty());
    EXPECT_EQ(d->Service(), 0u);
}
