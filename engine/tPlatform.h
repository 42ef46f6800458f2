// The engine's platform: starts the OS, disc and pad layers, owns the engine mutex and four task
// slots, and creates the one render context. Everything in the engine runs on the main thread
// except the tasks (the load manager's load task), each on an OS thread of its own that touches
// engine data only while it holds the engine mutex; the main thread holds the mutex at all other
// times and lends it only inside CycleTasks.
#pragma once
#include <cstdint>

#include "os.h"
#include "tRefCounted.h"

class tContext;
class mddiRenderContext;
class mddiDisplay;

// Settings for CreateContext.
struct tContextInitData {
    int32_t xsize = 640;  // display width in pixels
    int32_t ysize = 480;  // display height in pixels
    int32_t bpp = 32;     // colour depth in bits
    int32_t reservedA = 2;
    int32_t reservedB = 3;
    bool pal = false;  // the PAL display mode
};

// A unit of work run on a task thread. Run goes on until the task decides to end; inside it the
// task lends the engine mutex only through CycleTasks.
class tTask : public tRefCounted {
public:
    virtual void Run() = 0;

    bool idle = false;  // its meaning belongs to the task
};

class tPlatform {
public:
    static constexpr int TASK_SLOTS = 4;  // slot 0 is the main thread
    static constexpr uint32_t TASK_STACK_SIZE = 0x10000;
    static constexpr int32_t TASK_PRIORITY = 16;

    struct TaskSlot {
        tTask* task = nullptr;  // one reference
        HostOsThread thread = {};
        unsigned char* stack = nullptr;
        uint32_t stackSize = 0;
        bool inUse = false;
        // The stack of a task that has ended, given back once its thread is joined.
        unsigned char* endedStack = nullptr;
    };

    // The platform, made on the first call (null only when memory ran out).
    static tPlatform* Create();
    // The platform; null before Create.
    static tPlatform* GetPlatform();

    // Creates the device, display and render context through the device interface, and the
    // context over them. A device layer that fails (a result other than 1 from mddiCreate, a
    // display that is null or reports an error, a null render context) is logged and gives null,
    // with nothing left behind. A second call returns the first context.
    tContext* CreateContext(tContextInitData* init);

    // Takes a reference on the task and starts it on a new thread in the first free slot (never
    // slot 0). With every slot in use it is not started (a warning is logged) and keeps no
    // reference. Null is ignored. The thread runs at the next CycleTasks.
    void AddTask(tTask* task);
    // Frees the task's slot and its reference. Callers remove a task only after it has ended.
    void RemoveTask(tTask* task);
    // Lends the engine mutex: unlock, yield, lock; the only point at which the main thread lets a
    // task run. Threads of ended tasks are joined afterwards.
    void CycleTasks();

    // The entry of every task thread: runs the task under the engine mutex, then frees its slot
    // and releases the task before it lets the mutex go.
    static void* GCTaskWrapper(void* task);

    tContext* GetContext() { return context; }
    // The render context and display of the context; null before CreateContext.
    mddiRenderContext* GetRenderDevice();
    mddiDisplay* GetDisplay();

    const TaskSlot& GetSlot(int index) const { return slots[index]; }

private:
    tPlatform();
    tPlatform(const tPlatform&) = delete;
    tPlatform& operator=(const tPlatform&) = delete;

    // Joins the threads of ended tasks and gives their stacks back.
    void JoinEndedTasks();

    tContext* context = nullptr;
    TaskSlot slots[TASK_SLOTS];
    HostOsMutex mutex = {};
};
