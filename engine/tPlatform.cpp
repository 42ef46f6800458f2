#include "tPlatform.h"

#include <new>

#include "dvd.h"
#include "pad.h"
#include "tContext.h"
#include "tDebug.h"

namespace {
constinit tPlatform* gGlobalPlatform = nullptr;
}

tPlatform* tPlatform::Create() {
    if (!gGlobalPlatform) gGlobalPlatform = new (std::nothrow) tPlatform();
    return gGlobalPlatform;
}

tPlatform* tPlatform::GetPlatform() { return gGlobalPlatform; }

tPlatform::tPlatform() {
    hostOsInit();
    hostDvdInit();
    hostPadInit();
    hostOsInitMutex(&mutex);
    // The main thread holds the engine mutex from here on.
    hostOsLockMutex(&mutex);
    slots[0].thread = *hostOsGetCurrentThread();
    slots[0].inUse = true;
}

mddiRenderContext* tPlatform::GetRenderDevice() { return context ? context->GetRenderContext() : nullptr; }
mddiDisplay* tPlatform::GetDisplay() { return context ? context->GetDisplay() : nullptr; }

void tPlatform::AddTask(tTask* task) {
    if (!task) return;
    JoinEndedTasks();
    // A slot whose thread has not been joined yet is not free.
    TaskSlot* slot = nullptr;
    for (int i = 1; i < TASK_SLOTS && !slot; ++i)
        if (!slots[i].inUse && !slots[i].thread.host) slot = &slots[i];
    if (!slot) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tPlatform: no free task slot, the task is not started");
        return;
    }
    unsigned char* stack = new (std::nothrow) unsigned char[TASK_STACK_SIZE];
    if (!stack) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: no memory for a task stack, the task is not started");
        return;
    }
    if (!hostOsCreateThread(&slot->thread, GCTaskWrapper, task, stack + TASK_STACK_SIZE, TASK_STACK_SIZE,
                            TASK_PRIORITY, HOST_OS_THREAD_ATTR_DETACH)) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: no thread for the task, the task is not started");
        delete[] stack;
        return;
    }
    task->AddRef();
    slot->task = task;
    slot->inUse = true;
    slot->stack = stack;
    slot->stackSize = TASK_STACK_SIZE;
    hostOsResumeThread(&slot->thread);
}

void tPlatform::RemoveTask(tTask* task) {
    if (!task) return;
    for (int i = 1; i < TASK_SLOTS; ++i) {
        TaskSlot& slot = slots[i];
        if (!slot.inUse || slot.task != task) continue;
        slot.task = nullptr;
        slot.inUse = false;
        delete[] slot.stack;
        slot.stack = nullptr;
        slot.stackSize = 0;
        task->Release();
        return;
    }
}

void tPlatform::CycleTasks() {
    hostOsUnlockMutex(&mutex);
    hostOsYieldThread();
    hostOsLockMutex(&mutex);
    JoinEndedTasks();
}

void tPlatform::JoinEndedTasks() {
    for (int i = 1; i < TASK_SLOTS; ++i) {
        TaskSlot& slot = slots[i];
        if (slot.inUse || !slot.thread.host || !hostOsIsThreadTerminated(&slot.thread)) continue;
        hostOsJoinThread(&slot.thread, nullptr);
        delete[] slot.endedStack;
        slot.endedStack = nullptr;
    }
}

void* tPlatform::GCTaskWrapper(void* parameter) {
    tTask* task = static_cast<tTask*>(parameter);
    tPlatform* platform = gGlobalPlatform;
    if (!task || !platform) return nullptr;
    hostOsLockMutex(&platform->mutex);
    task->Run();
    // Still under the engine mutex: the main thread sees the slot free only once the task is gone.
    // The thread's own slot is the one whose record it runs on (a task may sit in two slots).
    const HostOsThread* self = hostOsGetCurrentThread();
    for (int i = 1; i < TASK_SLOTS; ++i) {
        TaskSlot& slot = platform->slots[i];
        if (&slot.thread != self) continue;
        if (slot.inUse) {
            // The stack outlives the thread: the main thread gives it back after the join.
            slot.endedStack = slot.stack;
            slot.task = nullptr;
            slot.inUse = false;
            slot.stack = nullptr;
            slot.stackSize = 0;
            task->Release();
        }
        break;
    }
    hostOsUnlockMutex(&platform->mutex);
    return nullptr;
}
