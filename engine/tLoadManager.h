// The engine's load manager: loads files into the inventory at once on the calling thread (Load),
// or queued for the load task, which runs on a task thread of the engine platform while the main
// loop goes on drawing (AsyncLoad). A file goes to the first registered file handler that accepts
// its name. A queued file is loaded into the task's private store, so nothing reaches the
// inventory before the file is complete; its objects then move into the requested section, and
// its completion is reported on the main thread by TriggerCallbacks (called by
// tContext::EndFrame), most recent first.
//
// The two threads share the ring of requests, the completion list and the inventory without
// further locking: the engine mutex lets one of them run engine code at a time, and the task lends
// it only in its idle step and in LoadThreadIdle.
#pragma once
#include <cstdint>

#include "tFileHandler.h"
#include "tPlatform.h"

class tEntityTable;
class tM3DFileHandler;
class tBufferStore;

class tLoadManager : public tRefCounted {
public:
    // Switches the default heap around the load manager's work. A load manager that holds one
    // calls SaveState(1) and RestoreState(0) before each load task, and SaveState(0) and
    // RestoreState(1) after it; without one it switches nothing.
    class MemoryManager {
    public:
        virtual void SetMemoryPool(unsigned int allocator) = 0;
        virtual void SaveState(unsigned int slot) = 0;
        virtual void RestoreState(unsigned int slot) = 0;
        virtual ~MemoryManager() {}
    };

    // Told on the main thread when a queued load has ended.
    class AsyncDone {
    public:
        virtual void Done(tLoadStatus status, unsigned int handle, void* userData) = 0;

    protected:
        ~AsyncDone() = default;
    };

    class LoadTask;

    static constexpr int REQUEST_ENTRIES = 32;     // at most 31 wait
    static constexpr int COMPLETION_ENTRIES = 32;  // the task waits while the list is full

    // Room for `capacity` file handlers. Makes the load task and starts it on a task thread; it
    // first runs at the main thread's next CycleTasks. Without a platform (or a free task slot, or
    // memory) there is no task, and AsyncLoad refuses requests.
    explicit tLoadManager(int capacity);
    // Waits until every queued request has loaded, reports their completions, ends the task and
    // waits for its thread; then releases the file handlers.
    ~tLoadManager() override;

    // The store used when a caller passes none (the render context's inventory); no reference.
    void SetDefaultStore(tEntityStore* store) { defaultStore = store; }
    tEntityStore* GetDefaultStore() const { return defaultStore; }

    // Takes a reference. Refused (false) with an error in the debug log beyond the capacity; a
    // refused handler that nobody else holds is destroyed.
    bool AddHandler(tFileHandler* handler);
    void RemoveAllHandlers();
    // The first handler that accepts the name ".m3d", when it is a scene-file handler; else null.
    tM3DFileHandler* GetM3DHandler();

    // Loads the file now, into the store (null: the default store). Requests still queued are
    // loaded first and their completions reported.
    tLoadStatus Load(tFile* file, tEntityStore* store = nullptr);
    // The file to the first handler whose CheckExtension accepts its name: that handler's result;
    // LOAD_OK when no handler takes the file, LOAD_ERROR for a null file. The file is held (and
    // released) around the load, so a new file with no other owner is destroyed afterwards.
    tLoadStatus LoadInternal(tFile* file, tEntityStore* store);
    // Queues the file for the load task, into the named section (null: "default"); the callback
    // (may be null) hears of it on the main thread. Waits while the ring is full, servicing the
    // file system. Returns the request's handle (handles count up from 1 across all requests), or
    // 0 when there is no load task.
    unsigned int AsyncLoad(tFile* file, const char* section, AsyncDone* callback, void* userData,
                           unsigned int memoryPool);
    // Reports every collected completion, most recent first, and empties the list.
    void TriggerCallbacks();

    // Lets the main thread run once from inside a load: the engine mutex is lent through
    // tPlatform::CycleTasks, with the allocator of the main thread set while it runs when a memory
    // manager is set. Streamed files call it while they wait for the disc.
    static void LoadThreadIdle();

    int GetHandlerCount() const { return handlers.GetCount(); }
    int GetHandlerCapacity() const { return handlers.GetCapacity(); }
    tFileHandler* GetHandler(int index) const { return handlers.Get(index); }
    LoadTask* GetLoadTask() const { return loadTask; }
    // Requests waiting or loading, and completions not yet reported.
    int GetQueuedCount() const;
    int GetCompletionCount() const;

    // Null at construction; while it is null no allocator is switched.
    MemoryManager* memoryManager = nullptr;

private:
    friend class LoadTask;

    // The main thread's wait for the task: while `waiting` holds, lends the engine mutex and
    // services the file system, and reports the collected completions whenever the list is full
    // (the task waits for room then). Returns at once when there is no task to wait for.
    template <class Waiting>
    void WaitForTask(Waiting waiting);
    // The idle step: the engine mutex lent once, with the main thread's allocator while it runs.
    void Idle();

    tEntityStore* defaultStore = nullptr;
    tHandlerArray<tFileHandler> handlers;
    LoadTask* loadTask = nullptr;  // one reference
};

// The load task and its private store.
class tLoadManager::LoadTask : public tTask {
public:
    struct Request {
        tFile* file = nullptr;  // one reference
        AsyncDone* callback = nullptr;
        void* userData = nullptr;
        uint32_t handle = 0;
        uint64_t section = 0;  // UID of the target section
        uint32_t memoryPool = 0;
    };
    struct Completion {
        tLoadStatus status = LOAD_OK;
        AsyncDone* callback = nullptr;
        void* userData = nullptr;
        uint32_t handle = 0;
    };

    // The buffer store is held with one reference.
    LoadTask(tLoadManager* owner, tBufferStore* bufferStore);
    ~LoadTask() override;

    // Until quit: takes the requests in order, loads each into the buffer store, moves its objects
    // into the requested section and collects its completion; idles while the ring is empty or the
    // completion list is full.
    void Run() override;

    // Started on a task thread; Run has returned.
    bool IsStarted() const { return started; }
    bool HasEnded() const { return ended; }

    static uint32_t currentHandle;  // the next handle

private:
    friend class tLoadManager;

    bool RingEmpty() const { return head == tail; }
    bool RingFull() const { return (head + 1) % REQUEST_ENTRIES == tail; }
    int Queued() const { return (head - tail + REQUEST_ENTRIES) % REQUEST_ENTRIES; }
    // Loads one request and moves its objects into the inventory.
    void Take(Request& request);

    Request requests[REQUEST_ENTRIES];
    int head = 0;
    int tail = 0;
    tLoadManager* owner;
    tBufferStore* bufferStore;  // one reference
    int completionCount = 0;
    Completion completions[COMPLETION_ENTRIES];
    bool quit = false;
    bool started = false;
    bool ended = false;
};

// The load task's private store: a queued file is loaded into its table. Lookups search the
// table and then the load manager's default store, so loaders find the objects read earlier from
// the same file as well as everything loaded before.
class tBufferStore : public tEntityStore {
public:
    // The table is held with one reference.
    tBufferStore(tEntityTable* table, tLoadManager* owner);
    ~tBufferStore() override;

    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override;
    void Store(tEntity* entity) override;

    tEntityTable* GetTable() const { return table; }

private:
    tEntityTable* table;
    tLoadManager* owner;
};
