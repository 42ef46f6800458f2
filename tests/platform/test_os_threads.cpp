// Host OS threads and mutexes: one thread runs at a time, switches happen only at yields, blocked
// locks, joins and thread ends, and the order of turns follows from them alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os_control.h"

namespace {

std::vector<std::string> g_Log;
HostOsMutex g_Mutex;

struct Worker {
    const char* name;
    int turns;
    bool useMutex;  // holds g_Mutex while it works, lends it with "unlock, yield, lock"
};

void* Work(void* parameter) {
    Worker* w = static_cast<Worker*>(parameter);
    if (w->useMutex) hostOsLockMutex(&g_Mutex);
    for (int i = 0; i < w->turns; ++i) {
        g_Log.push_back(std::string(w->name) + std::to_string(i));
        if (w->useMutex) {
            hostOsUnlockMutex(&g_Mutex);
            hostOsYieldThread();
            hostOsLockMutex(&g_Mutex);
        } else {
            hostOsYieldThread();
        }
    }
    if (w->useMutex) hostOsUnlockMutex(&g_Mutex);
    return w;
}

struct Thread {
    HostOsThread record = {};
    bool Start(Worker* w) {
        if (!hostOsCreateThread(&record, Work, w, nullptr, 0x10000, 16, HOST_OS_THREAD_ATTR_DETACH)) return false;
        hostOsResumeThread(&record);
        return true;
    }
};

TEST(HostThreads, YieldsHandTheProcessorRoundTheReadyThreadsInOrder) {
    g_Log.clear();
    Worker a{"a", 2, false}, b{"b", 2, false};
    Thread ta, tb;
    ASSERT_TRUE(ta.Start(&a));
    ASSERT_TRUE(tb.Start(&b));
    EXPECT_EQ(hostOsControlThreadCount(), 2);
    EXPECT_EQ(ta.record.priority, 16);
    EXPECT_EQ(ta.record.stackSize, 0x10000u);
    g_Log.push_back("created");  // resuming does not run a thread
    for (int i = 0; i < 4; ++i) {
        hostOsYieldThread();
        g_Log.push_back("m" + std::to_string(i));
    }
    EXPECT_EQ(g_Log, (std::vector<std::string>{"created", "a0", "b0", "m0", "a1", "b1", "m1", "m2", "m3"}));
    EXPECT_TRUE(hostOsIsThreadTerminated(&ta.record));
    void* result = nullptr;
    EXPECT_TRUE(hostOsJoinThread(&ta.record, &result));
    EXPECT_EQ(result, &a);
    EXPECT_EQ(ta.record.host, nullptr);
    EXPECT_FALSE(hostOsJoinThread(&ta.record, nullptr));  // already joined
    EXPECT_TRUE(hostOsJoinThread(&tb.record, nullptr));
    EXPECT_EQ(hostOsControlThreadCount(), 0);
}

TEST(HostThreads, UnlockYieldLockAlternatesExactlyWithTheMainThread) {
    g_Log.clear();
    hostOsInitMutex(&g_Mutex);
    hostOsLockMutex(&g_Mutex);
    const int rounds = 10000;
    Worker w{"t", rounds, true};
    Thread t;
    ASSERT_TRUE(t.Start(&w));
    std::vector<std::string> expected;
    for (int i = 0; i < rounds; ++i) {
        hostOsUnlockMutex(&g_Mutex);
        hostOsYieldThread();
        hostOsLockMutex(&g_Mutex);
        g_Log.push_back("m" + std::to_string(i));
        expected.push_back("t" + std::to_string(i));
        expected.push_back("m" + std::to_string(i));
    }
    hostOsUnlockMutex(&g_Mutex);
    EXPECT_TRUE(hostOsJoinThread(&t.record, nullptr));  // waits for the task's last turn
    EXPECT_EQ(g_Log, expected);
}

void* LockAndLog(void* parameter) {
    const char* name = static_cast<const char*>(parameter);
    g_Log.push_back(std::string(name) + " waits");
    hostOsLockMutex(&g_Mutex);
    g_Log.push_back(std::string(name) + " holds");
    hostOsUnlockMutex(&g_Mutex);
    return nullptr;
}

TEST(HostThreads, ABlockedLockRunsTheNextThreadAndWaitersGetTheMutexInOrder) {
    g_Log.clear();
    hostOsInitMutex(&g_Mutex);
    hostOsLockMutex(&g_Mutex);
    hostOsLockMutex(&g_Mutex);  // recursive for its owner
    HostOsThread first = {}, second = {};
    char firstName[] = "1", secondName[] = "2";
    ASSERT_TRUE(hostOsCreateThread(&first, LockAndLog, firstName, nullptr, 0, 16, 0));
    ASSERT_TRUE(hostOsCreateThread(&second, LockAndLog, secondName, nullptr, 0, 16, 0));
    EXPECT_FALSE(hostOsCreateThread(&first, LockAndLog, firstName, nullptr, 0, 16, 0));  // not joined yet
    hostOsResumeThread(&first);
    hostOsResumeThread(&second);
    hostOsYieldThread();  // both block on the mutex and hand the processor back
    EXPECT_EQ(g_Log, (std::vector<std::string>{"1 waits", "2 waits"}));
    hostOsUnlockMutex(&g_Mutex);
    hostOsYieldThread();  // still held one level: nobody is ready
    EXPECT_EQ(g_Log.size(), 2u);
    hostOsUnlockMutex(&g_Mutex);  // the first waiter owns it now, and runs at the next switch
    EXPECT_EQ(g_Mutex.owner, first.host);
    EXPECT_TRUE(hostOsJoinThread(&second, nullptr));
    EXPECT_EQ(g_Log, (std::vector<std::string>{"1 waits", "2 waits", "1 holds", "2 holds"}));
    EXPECT_TRUE(hostOsJoinThread(&first, nullptr));
    EXPECT_EQ(g_Mutex.owner, nullptr);
}

std::string g_Reports;
void Capture(const char* text) { g_Reports += text; }

TEST(HostThreads, RecordsAndRefusals) {
    HostOsThread* main = hostOsGetCurrentThread();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->priority, 16);
    EXPECT_EQ(hostOsGetCurrentThread(), main);

    HostOsThread later = {};
    auto nothing = [](void*) -> void* { return nullptr; };
    EXPECT_FALSE(hostOsCreateThread(nullptr, nothing, nullptr, nullptr, 0, 16, 0));
    EXPECT_FALSE(hostOsCreateThread(&later, nullptr, nullptr, nullptr, 0, 16, 0));
    EXPECT_FALSE(hostOsJoinThread(&later, nullptr));  // no thread
    ASSERT_TRUE(hostOsCreateThread(&later, nothing, nullptr, nullptr, 0, 16, 0));
    EXPECT_FALSE(hostOsJoinThread(&later, nullptr));  // not resumed yet
    EXPECT_FALSE(hostOsIsThreadTerminated(&later));
    EXPECT_FALSE(hostOsJoinThread(main, nullptr));  // itself
    hostOsResumeThread(&later);
    EXPECT_TRUE(hostOsJoinThread(&later, nullptr));
    EXPECT_EQ(hostOsControlThreadCount(), 0);

    g_Reports.clear();
    hostOsControlSetReportSink(Capture);
    hostOsInitMutex(&g_Mutex);
    hostOsUnlockMutex(&g_Mutex);
    hostOsControlSetReportSink(nullptr);
    EXPECT_NE(g_Reports.find("does not hold"), std::string::npos);
}

TEST(HostThreadsDeathTest, ALockNoThreadCanReleaseAborts) {
    EXPECT_DEATH(
        {
            hostOsInitMutex(&g_Mutex);
            HostOsThread t = {};
            hostOsCreateThread(&t, LockAndLog, const_cast<char*>("x"), nullptr, 0, 16, 0);
            hostOsResumeThread(&t);
            hostOsLockMutex(&g_Mutex);
            hostOsYieldThread();  // the thread blocks; the main thread goes on holding the mutex
            HostOsMutex other;
            hostOsInitMutex(&other);
            hostOsJoinThread(&t, nullptr);  // waits for a thread that waits for the caller
        },
        "deadlock");
}

}  // namespace
