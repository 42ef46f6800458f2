#include "tPlatform.h"

#include <cstdio>
#include <new>

#include "dvd.h"
#include "mddiDevice.h"
#include "mddiRenderContext.h"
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

tContext* tPlatform::CreateContext(tContextInitData* init) {
    if (context) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tPlatform: the render context exists already");
        return context;
    }
    const tContextInitData defaults;
    const tContextInitData* settings = init ? init : &defaults;

    mddiDevice* device = nullptr;
    const int result = mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &device);
    if (result != MDDI_ERROR_NONE || !device) {
        char text[64];
        std::snprintf(text, sizeof text, "tPlatform: no render device (mddiCreate gave %d)", result);
        tDebug::Message(tDebug::DEBUG_ERROR, text);
        return nullptr;
    }
    mddiDisplay* display = device->NewDisplay(0);
    if (!display) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the device made no display");
        return nullptr;
    }
    // Held here until the context holds its own, so a failure below leaves nothing behind.
    display->AddRef();
    display->InitDisplay(settings->xsize, settings->ysize, settings->bpp, settings->pal ? DISPLAY_PAL : DISPLAY_NTSC,
                         2, 1, 0);
    mddiRenderContext* renderContext = nullptr;
    if (display->GetLastError() != MDDI_ERROR_NONE) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the display could not be set up");
    } else if (!(renderContext = device->NewRenderContext(display))) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the device made no render context");
    } else {
        renderContext->AddRef();
        tContext* made = new (std::nothrow) tContext(device, display, renderContext);
        if (made && made->IsComplete()) {
            context = made;
        } else {
            tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: no memory for the render context");
            delete made;
        }
        renderContext->Release();
    }
    display->Release();
    return context;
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
