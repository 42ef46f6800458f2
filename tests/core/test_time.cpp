// Core clock and polled timers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "orvTime.h"
#include "os_control.h"

namespace {

constexpr int kId = 14;

struct Fired {
    std::string name;
    unsigned int elapsed;
};
std::vector<Fired> g_fired;

class Recorder final : public IOrvTimerCallback {
public:
    void OnTimerDone(unsigned int elapsed, void* user) override {
        g_fired.push_back({static_cast<const char*>(user), elapsed});
        if (onFire) onFire();
    }
    std::function<void()> onFire;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestAllocator::Registered(kId);
        g_fired.clear();
        orvTimeCreateList(&list, 8, kId);
        ASSERT_TRUE(list);
        list->Service(1000);  // the first service only takes the time
    }
    void TearDown() override {
        for (IOrvTimer* t : timers) t->Release();
        if (list) list->Release();
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
    }
    IOrvTimer* Make(const char* name, unsigned int timeout, IOrvTimer::ResetMode mode, bool start = true) {
        IOrvTimer* t = nullptr;
        list->CreateTimer(&t, timeout, &rec, const_cast<char*>(name), start, mode);
        if (t) timers.push_back(t);
        return t;
    }
    std::string Names() const {
        std::string s;
        for (const Fired& f : g_fired) s += f.name;
        return s;
    }
    IOrvTimerList* list = nullptr;
    std::vector<IOrvTimer*> timers;
    Recorder rec;
};

}  // namespace

TEST(Clock, ConvertsTheTimeBaseAcrossWraps) {
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTicksPerRead(0);
    struct Case {
        uint64_t ticks;
        unsigned int us, ms, s;
    } cases[] = {
        {0, 0, 0, 0},
        {40499, 999, 0, 0},
        {40500, 1000, 1, 0},
        {4294886295ull, 106046575u, 106046u, 106u},  // just below the 32-bit tick wrap
        {4294967296ull, 106048575u, 106048u, 106u},  // the tick counter's low word wrapped
        {4295088796ull, 106051575u, 106051u, 106u},
        {173946175164ull, 4294967288u, 4294967u, 4294u},
        {173946175488ull, 0u, 4294967u, 4294u},  // microseconds wrap
        {40500000ull * 107, 107000000u, 107000u, 107u},
    };
    for (const Case& c : cases) {
        hostOsControlSetTime(c.ticks);
        EXPECT_EQ(orvTimeGetMicroseconds(), c.us) << c.ticks;
        EXPECT_EQ(orvTimeGetMilliseconds(), c.ms) << c.ticks;
        EXPECT_EQ(orvTimeGetSeconds(), c.s) << c.ticks;
    }
    // Differences stay right across the low word's wrap.
    hostOsControlStartBelowWrap(40500);
    EXPECT_EQ(hostOsGetTick(), 0xFFFFFFFFu - 40499);
    unsigned int before = orvTimeGetMicroseconds();
    unsigned int beforeMs = orvTimeGetMilliseconds();
    hostOsControlAdvanceTime(2 * 40500);
    EXPECT_LT(hostOsGetTick(), 40500u * 2);  // the tick wrapped, the clock did not
    EXPECT_EQ(orvTimeGetMicroseconds() - before, 2000u);
    EXPECT_EQ(orvTimeGetMilliseconds() - beforeMs, 2u);

    // With the default of one tick per read, a busy wait on the clock ends.
    hostOsControlSetTicksPerRead(1);
    unsigned int start = orvTimeGetMilliseconds();
    while (orvTimeGetMilliseconds() - start < 2) {
    }
    orvTimeInitialize();
    orvTimeTerminate();
}

TEST_F(TimerTest, FirstServiceFiresNothing) {
    IOrvTimerList* fresh = nullptr;
    orvTimeCreateList(&fresh, 2, kId);
    IOrvTimer* t = nullptr;
    fresh->CreateTimer(&t, 0, &rec, const_cast<char*>("z"), true, IOrvTimer::RESET_PERIODIC);
    fresh->Service(5000);
    EXPECT_TRUE(g_fired.empty());
    fresh->Service(5000);
    EXPECT_EQ(Names(), "z");  // timeout 0 fires on every later service
    t->Release();
    fresh->Release();
}

TEST_F(TimerTest, OneShotAndPeriodicTimersFireOncePerService) {
    IOrvTimer* once = Make("o", 100, IOrvTimer::RESET_ONE_SHOT);
    Make("p", 16, IOrvTimer::RESET_PERIODIC);
    IOrvTimer* idle = Make("i", 5, IOrvTimer::RESET_PERIODIC, false);
    EXPECT_TRUE(idle->HasTimerExpired());
    EXPECT_FALSE(once->HasTimerExpired());

    struct Step {
        unsigned int advance;
        const char* fired;   // names in slot order
        unsigned int first;  // elapsed of the first one fired
    } steps[] = {
        {40, "p", 40},    // p: several periods passed, one call
        {20, "p", 20},    // p counted from 0 again, dropping the overshoot
        {60, "op", 120},  // o, serviced at +60 and +60, fires once with 120
        {10, "", 0},
        {6, "p", 16},
        {200, "p", 200},  // o has stopped
    };
    unsigned int now = 1000;
    for (const Step& s : steps) {
        g_fired.clear();
        now += s.advance;
        list->Service(now);
        EXPECT_EQ(Names(), s.fired) << "at +" << s.advance;
        if (!g_fired.empty()) {
            EXPECT_EQ(g_fired[0].elapsed, s.first);
        }
    }
    EXPECT_TRUE(once->HasTimerExpired());
}

TEST_F(TimerTest, SetTimeoutRestartsARunningTimer) {
    IOrvTimer* t = Make("t", 50, IOrvTimer::RESET_PERIODIC);
    list->Service(1040);
    t->SetTimeout(30);
    list->Service(1060);
    EXPECT_TRUE(g_fired.empty());  // 20 since the restart, not 60
    list->Service(1070);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].elapsed, 30u);

    // On a stopped timer it only sets the value.
    t->Stop();
    t->SetTimeout(7);
    EXPECT_TRUE(t->HasTimerExpired());
    EXPECT_EQ(t->GetTimeout(), 7u);
    t->SetResetMode(IOrvTimer::RESET_ONE_SHOT);
    EXPECT_EQ(t->GetResetMode(), IOrvTimer::RESET_ONE_SHOT);
}

TEST_F(TimerTest, ListRefusesTimersBeyondItsCapacity) {
    IOrvTimerList* small = nullptr;
    orvTimeCreateList(&small, 2, kId);
    IOrvTimer *a = nullptr, *b = nullptr, *c = nullptr;
    small->CreateTimer(&a, 10, nullptr, nullptr, false, IOrvTimer::RESET_PERIODIC);
    small->CreateTimer(&b, 10, nullptr, nullptr, true, IOrvTimer::RESET_PERIODIC);
    c = reinterpret_cast<IOrvTimer*>(1);
    small->CreateTimer(&c, 10, nullptr, nullptr, true, IOrvTimer::RESET_PERIODIC);
    EXPECT_EQ(c, nullptr);
    a->Release();
    small->CreateTimer(&c, 10, nullptr, nullptr, true, IOrvTimer::RESET_PERIODIC);
    EXPECT_NE(c, nullptr);
    // The list outlives its owner's reference while timers hold it.
    small->Release();
    small->Service(0);
    small->Service(20);  // no callbacks registered: nothing to call
    b->Release();
    c->Release();
}

TEST_F(TimerTest, ClockWrapBetweenServicesGivesTheSmallDifference) {
    IOrvTimerList* l = nullptr;
    orvTimeCreateList(&l, 1, kId);
    IOrvTimer* t = nullptr;
    l->CreateTimer(&t, 0x20, &rec, const_cast<char*>("w"), true, IOrvTimer::RESET_PERIODIC);
    l->Service(0xFFFFFFF0u);
    l->Service(0x10u);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].elapsed, 0x20u);
    t->Release();
    l->Release();
}

TEST_F(TimerTest, CallbacksStartStopAndRestartTimers) {
    IOrvTimer* a = Make("a", 10, IOrvTimer::RESET_PERIODIC);   // slot 0
    IOrvTimer* b = Make("b", 10, IOrvTimer::RESET_ONE_SHOT);   // slot 1
    Make("c", 10, IOrvTimer::RESET_PERIODIC);                  // slot 2
    a->Stop();                                                  // slot 0 empty
    // b restarts itself from its callback: it lands in the first empty slot, 0.
    rec.onFire = [&] {
        if (g_fired.back().name == "b") b->Start();
    };
    list->Service(1010);
    EXPECT_EQ(Names(), "bc");
    rec.onFire = nullptr;
    a->Start();  // now slot 1
    g_fired.clear();
    list->Service(1020);
    EXPECT_EQ(Names(), "bac");  // slot order: b, a, c

    // A callback may stop a timer behind it and release its own timer.
    IOrvTimer* c = timers[2];
    rec.onFire = [&] {
        if (g_fired.back().name == "a") {
            c->Stop();
            a->Release();
            timers.erase(timers.begin());
        }
    };
    g_fired.clear();
    list->Service(1030);  // b is a one-shot that was not restarted this time
    EXPECT_EQ(Names(), "a");
    EXPECT_TRUE(c->HasTimerExpired());
    rec.onFire = nullptr;

    // Unregistering keeps the timer running without a call.
    c->Start();
    c->UnregisterCallback(&rec);
    g_fired.clear();
    list->Service(1040);
    EXPECT_TRUE(g_fired.empty());
    EXPECT_FALSE(c->HasTimerExpired());
}

TEST_F(TimerTest, ServiceReadsTheMillisecondClock) {
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTicksPerRead(0);
    hostOsControlSetTime(0);
    IOrvTimerList* l = nullptr;
    orvTimeCreateList(&l, 1, kId);
    IOrvTimer* t = nullptr;
    l->CreateTimer(&t, 16, &rec, const_cast<char*>("s"), true, IOrvTimer::RESET_PERIODIC);
    l->Service();
    hostOsControlAdvanceTime(uint64_t{HOST_OS_TIMER_CLOCK / 1000} * 16);
    l->Service();
    EXPECT_EQ(Names(), "s");
    t->Release();
    l->Release();
}
