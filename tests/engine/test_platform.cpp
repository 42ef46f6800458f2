// The engine platform: one instance, the main thread in slot 0, task threads that run only inside
// CycleTasks and alternate with the main thread turn for turn, and the temporary-allocation hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_task.h"
#include "m3dTempAlloc.h"
#include "os_control.h"
#include "report_capture.h"

namespace {

// First in the executable: the platform does not exist before it (CTest also runs every case in a
// process of its own).
TEST(Platform, IsMadeOnceAndTheMainThreadHoldsSlotZero) {
    EXPECT_EQ(tPlatform::GetPlatform(), nullptr);
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(tPlatform::GetPlatform(), platform);
    EXPECT_EQ(tPlatform::Create(), platform);
    EXPECT_GE(hostOsControlInitCount(), 1);
    EXPECT_EQ(platform->GetContext(), nullptr);
    EXPECT_EQ(platform->GetRenderDevice(), nullptr);
    EXPECT_EQ(platform->GetDisplay(), nullptr);
    const tPlatform::TaskSlot& main = platform->GetSlot(0);
    EXPECT_TRUE(main.inUse);
    EXPECT_EQ(main.task, nullptr);
    EXPECT_EQ(main.thread.priority, hostOsGetCurrentThread()->priority);
    for (int i = 1; i < tPlatform::TASK_SLOTS; ++i) EXPECT_FALSE(platform->GetSlot(i).inUse);
}

TEST(Platform, TasksTakeSlotsOneToThreeAndAFourthIsNotStarted) {
    tPlatform* platform = tPlatform::Create();
    ReportCapture report;
    std::vector<std::string> log;
    int destroyed = 0;
    LoggingTask* tasks[4] = {new LoggingTask(&log, "a", 1, &destroyed), new LoggingTask(&log, "b", 1, &destroyed),
                             new LoggingTask(&log, "c", 1, &destroyed), new LoggingTask(&log, "d", 1, &destroyed)};
    platform->AddTask(nullptr);
    for (int i = 0; i < 3; ++i) {
        platform->AddTask(tasks[i]);
        const tPlatform::TaskSlot& slot = platform->GetSlot(i + 1);
        EXPECT_TRUE(slot.inUse);
        EXPECT_EQ(slot.task, tasks[i]);
        EXPECT_EQ(tasks[i]->GetRefCount(), 1);
        EXPECT_EQ(slot.stackSize, tPlatform::TASK_STACK_SIZE);
        EXPECT_EQ(slot.thread.stackTop, slot.stack + tPlatform::TASK_STACK_SIZE);
        EXPECT_EQ(slot.thread.priority, tPlatform::TASK_PRIORITY);
        EXPECT_EQ(slot.thread.attributes, HOST_OS_THREAD_ATTR_DETACH);
    }
    EXPECT_EQ(report.Get(), "");
    platform->AddTask(tasks[3]);
    EXPECT_NE(report.Take().find("no free task slot"), std::string::npos);
    EXPECT_EQ(tasks[3]->GetRefCount(), 0);
    EXPECT_EQ(hostOsControlThreadCount(), 3);
    EXPECT_TRUE(log.empty());  // nothing runs before the main thread lends the mutex

    platform->CycleTasks();  // each task's turn, in slot order
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "c0"}));
    platform->CycleTasks();  // they end: slots freed, tasks released, threads joined
    EXPECT_EQ(destroyed, 3);
    for (int i = 1; i < tPlatform::TASK_SLOTS; ++i) {
        const tPlatform::TaskSlot& slot = platform->GetSlot(i);
        EXPECT_FALSE(slot.inUse);
        EXPECT_EQ(slot.task, nullptr);
        EXPECT_EQ(slot.stack, nullptr);
        EXPECT_EQ(slot.stackSize, 0u);
        EXPECT_EQ(slot.endedStack, nullptr);
        EXPECT_EQ(slot.thread.host, nullptr);
    }
    EXPECT_EQ(hostOsControlThreadCount(), 0);

    // The refused task can be started now, in slot 1.
    platform->AddTask(tasks[3]);
    EXPECT_EQ(platform->GetSlot(1).task, tasks[3]);
    platform->CycleTasks();
    platform->CycleTasks();
    EXPECT_EQ(log.back(), "d0");
    EXPECT_EQ(destroyed, 4);
}

// Runs a task of the given turns beside the main thread's CycleTasks until it has ended.
std::vector<std::string> Alternate(int rounds, int* destroyed) {
    tPlatform* platform = tPlatform::Create();
    std::vector<std::string> log;
    LoggingTask* task = new LoggingTask(&log, "t", rounds, destroyed);
    task->AddRef();  // the test's own
    platform->AddTask(task);
    for (int i = 0; i < rounds; ++i) {
        platform->CycleTasks();
        log.push_back("m" + std::to_string(i));
    }
    platform->CycleTasks();  // the task returns from its last turn and ends
    EXPECT_FALSE(platform->GetSlot(1).inUse);
    EXPECT_EQ(platform->GetSlot(1).thread.host, nullptr);
    EXPECT_EQ(hostOsControlThreadCount(), 0);
    EXPECT_EQ(task->GetRefCount(), 1);  // the slot's reference went once
    platform->RemoveTask(task);         // no slot holds it: nothing more is released
    EXPECT_EQ(task->GetRefCount(), 1);
    task->Release();
    return log;
}

TEST(Platform, ATaskAlternatesWithTheMainThreadTurnForTurn) {
    const int rounds = 10000;
    int destroyed = 0;
    const std::vector<std::string> first = Alternate(rounds, &destroyed);
    std::vector<std::string> expected;
    for (int i = 0; i < rounds; ++i) {
        expected.push_back("t" + std::to_string(i));
        expected.push_back("m" + std::to_string(i));
    }
    EXPECT_EQ(first, expected);
    EXPECT_EQ(Alternate(rounds, &destroyed), first);
    EXPECT_EQ(destroyed, 2);
}

// ---- Temporary allocations ----

int g_Mallocs = 0, g_Frees = 0;
void* CountingMalloc(unsigned long size) {
    ++g_Mallocs;
    return m3d::MallocUsingNew(size);
}
void CountingFree(void* block) {
    ++g_Frees;
    m3d::FreeUsingDelete(block);
}

TEST(TempAlloc, HooksAndTheirDefaults) {
    void* plain = m3d::MallocTemp(64);  // the defaults: array new and delete
    ASSERT_NE(plain, nullptr);
    m3d::FreeTemp(plain);

    m3d::SetTempAlloc(CountingMalloc, CountingFree);
    void* block = m3d::MallocTemp(16);
    EXPECT_NE(block, nullptr);
    m3d::FreeTemp(nullptr);
    EXPECT_EQ(g_Frees, 0);
    m3d::FreeTemp(block);
    EXPECT_EQ(g_Mallocs, 1);
    EXPECT_EQ(g_Frees, 1);

    m3d::SetTempAlloc(nullptr, nullptr);  // null selects the defaults again
    block = m3d::MallocTemp(16);
    m3d::FreeTemp(block);
    EXPECT_EQ(g_Mallocs, 1);
    EXPECT_EQ(g_Frees, 1);
}

}  // namespace
