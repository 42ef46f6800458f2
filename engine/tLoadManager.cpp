/*
 * Runs file loads either directly or through a ring of requests served by the load task. AsyncLoad
 * writes at head; LoadTask::Run takes at tail and moves tail only when Take has finished, so an
 * empty ring means that every request is loaded, its objects moved and its completion collected.
 * Load and the destructor build on that rule. The main thread waits through WaitForTask, which has
 * to keep lending the engine mutex, or the task could not change what is being waited for.
 */
#include "tLoadManager.h"

#include <new>

#include "orvFileSystem.h"
#include "tDebug.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tInventory.h"
#include "tM3DFileHandler.h"

namespace {
// The load manager whose task runs on this thread: LoadThreadIdle switches its allocators.
thread_local tLoadManager* t_Loading = nullptr;
}  // namespace

// Starts at 1 because AsyncLoad returns 0 for a refused request.
uint32_t tLoadManager::LoadTask::currentHandle = 1;

// ---- tBufferStore ----

tBufferStore::tBufferStore(tEntityTable* t, tLoadManager* manager) : table(t), owner(manager) { table->AddRef(); }

tBufferStore::~tBufferStore() { table->Release(); }

// The private table comes first, so an object of the file being loaded wins over one with the same
// UID that is already in the default store.
tEntity* tBufferStore::Find(tSafeEntityCasterBase& caster, uint64_t uid) {
    if (tEntity* found = table->Find(caster, uid)) return found;
    tEntityStore* loaded = owner->GetDefaultStore();
    return loaded ? loaded->Find(caster, uid) : nullptr;
}

void tBufferStore::Store(tEntity* entity) { table->Store(entity); }

// ---- tLoadManager ----

tLoadManager::tLoadManager(int capacity) : handlers(capacity) {
    tEntityTable* table = new (std::nothrow) tEntityTable();
    tBufferStore* store = table ? new (std::nothrow) tBufferStore(table, this) : nullptr;
    loadTask = store ? new (std::nothrow) LoadTask(this, store) : nullptr;
    if (!loadTask) {
        // Nobody else holds what was made: one Release destroys it.
        if (store) store->Release();
        else if (table) table->Release();
        tDebug::Message(tDebug::DEBUG_ERROR, "tLoadManager: no memory for the load task");
        return;
    }
    loadTask->AddRef();
    loadTask->idle = true;
    tPlatform* platform = tPlatform::GetPlatform();
    if (platform) {
        // The task counts as started only if a slot is found to hold it. The waits and AsyncLoad
        // depend on that flag, as a task that never runs would never empty the ring.
        platform->AddTask(loadTask);
        for (int i = 1; i < tPlatform::TASK_SLOTS; ++i)
            if (platform->GetSlot(i).task == loadTask) loadTask->started = true;
    }
    if (!loadTask->started) tDebug::Message(tDebug::DEBUG_ERROR, "tLoadManager: the load task is not running");
}

tLoadManager::~tLoadManager() {
    if (!loadTask) return;
    LoadTask& task = *loadTask;
    // The ring is drained before quit is set, because Run tests quit before it looks for requests
    // and would leave the rest unloaded.
    WaitForTask([&task] { return !task.RingEmpty(); });
    TriggerCallbacks();
    task.quit = true;
    if (task.started) {
        tPlatform* platform = tPlatform::GetPlatform();
        // The task sees quit at its next turn and ends; its thread is joined by CycleTasks.
        while (!task.ended) platform->CycleTasks();
        platform->RemoveTask(loadTask);
    }
    loadTask->Release();
}

// The predicate is evaluated afresh on every turn. Callbacks can run in here and may queue further
// requests, so callers must read head and the ring entries after the wait, not before it.
template <class Waiting>
void tLoadManager::WaitForTask(Waiting waiting) {
    tPlatform* platform = tPlatform::GetPlatform();
    if (!platform || !loadTask || !loadTask->started) return;
    while (!loadTask->ended && waiting()) {
        // A full list keeps the task from taking the next request.
        if (loadTask->completionCount >= COMPLETION_ENTRIES) TriggerCallbacks();
        platform->CycleTasks();
        // The task may wait for disc data, which arrives only through the file system's service.
        orvFileService();
    }
}

// State 1 keeps the load's allocator and state 0 the main thread's. Each save comes before the
// restore, which would otherwise replace the current state before it was kept.
void tLoadManager::Idle() {
    if (memoryManager) {
        memoryManager->SaveState(1);
        memoryManager->RestoreState(0);
    }
    if (tPlatform* platform = tPlatform::GetPlatform()) platform->CycleTasks();
    if (memoryManager) {
        memoryManager->SaveState(0);
        memoryManager->RestoreState(1);
    }
}

// t_Loading is set only on the task's own thread. A direct load on another thread takes the second
// branch and switches no allocator.
void tLoadManager::LoadThreadIdle() {
    if (t_Loading) t_Loading->Idle();
    else if (tPlatform* platform = tPlatform::GetPlatform()) platform->CycleTasks();
}

bool tLoadManager::AddHandler(tFileHandler* handler) { return handlers.Add(handler, "tLoadManager"); }

void tLoadManager::RemoveAllHandlers() { handlers.RemoveAll(); }

// The search ends at the first handler that accepts the name, so a handler of another kind
// registered earlier hides a scene-file handler behind it.
tM3DFileHandler* tLoadManager::GetM3DHandler() {
    for (int i = 0; i < handlers.GetCount(); ++i) {
        tFileHandler* handler = handlers.Get(i);
        if (handler && handler->CheckExtension(".m3d")) return dynamic_cast<tM3DFileHandler*>(handler);
    }
    return nullptr;
}

tLoadStatus tLoadManager::Load(tFile* file, tEntityStore* store) {
    if (loadTask && !loadTask->RingEmpty()) {
        LoadTask& task = *loadTask;
        WaitForTask([&task] { return !task.RingEmpty(); });
        TriggerCallbacks();
    }
    return LoadInternal(file, store);
}

tLoadStatus tLoadManager::LoadInternal(tFile* file, tEntityStore* store) {
    if (!store) store = defaultStore;
    if (!file) return LOAD_ERROR;
    // The branches below set result instead of returning, so that this reference meets its Release
    // at the end.
    file->AddRef();
    tLoadStatus result = LOAD_OK;
    if (!store) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tLoadManager: no store to load into");
        result = LOAD_ERROR;
    } else {
        for (int i = 0; i < handlers.GetCount(); ++i) {
            tFileHandler* handler = handlers.Get(i);
            if (handler && handler->CheckExtension(file->GetFilename())) {
                result = handler->Load(file, store);
                break;
            }
        }
    }
    file->Release();
    return result;
}

// The callback and userData are kept as plain pointers and must stay valid until Done has been
// called.
unsigned int tLoadManager::AsyncLoad(tFile* file, const char* section, AsyncDone* callback, void* userData,
                                     unsigned int memoryPool) {
    if (!loadTask || !loadTask->started || loadTask->ended) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tLoadManager: no load task, the request is refused");
        // A file nobody else holds is destroyed, as a load would have done.
        if (file) {
            file->AddRef();
            file->Release();
        }
        return 0;
    }
    LoadTask& task = *loadTask;
    // One entry stays free to tell full from empty: with tail 0 and head 31, (31 + 1) % 32 is 0,
    // so the ring is full with 31 requests.
    WaitForTask([&task] { return task.RingFull(); });
    if (file) file->AddRef();
    LoadTask::Request& request = task.requests[task.head];
    request.file = file;
    request.callback = callback;
    request.userData = userData;
    request.handle = LoadTask::currentHandle++;
    request.section = tEntity::MakeUID(section ? section : "default");
    request.memoryPool = memoryPool;
    task.idle = false;
    // Moving head hands the entry to the task, so it comes after all fields are filled; from 31 it
    // wraps to 0.
    task.head = (task.head + 1) % REQUEST_ENTRIES;
    return request.handle;
}

// The count is tested again after each callback, so completions collected while a callback waits
// are reported in the same call.
void tLoadManager::TriggerCallbacks() {
    if (!loadTask) return;
    while (loadTask->completionCount > 0) {
        // Copied first: a callback may wait for the task, which then collects into this entry.
        const LoadTask::Completion done = loadTask->completions[--loadTask->completionCount];
        if (done.callback) done.callback->Done(done.status, done.handle, done.userData);
    }
}

int tLoadManager::GetQueuedCount() const { return loadTask ? loadTask->Queued() : 0; }

int tLoadManager::GetCompletionCount() const { return loadTask ? loadTask->completionCount : 0; }

// ---- LoadTask ----

tLoadManager::LoadTask::LoadTask(tLoadManager* manager, tBufferStore* store) : owner(manager), bufferStore(store) {
    bufferStore->AddRef();
}

tLoadManager::LoadTask::~LoadTask() {
    // Requests never taken (the task did not run) still hold their files.
    for (Request& request : requests)
        if (request.file) request.file->Release();
    bufferStore->Release();
}

void tLoadManager::LoadTask::Run() {
    t_Loading = owner;
    while (!quit) {
        // Testing for a full list here guarantees Take a free entry for its completion.
        if (RingEmpty() || completionCount >= COMPLETION_ENTRIES) {
            if (RingEmpty()) idle = true;
            owner->Idle();
            continue;
        }
        // The request stays in the ring while it loads. Take may lend the mutex to the main
        // thread, and AsyncLoad must not reuse this entry meanwhile.
        Take(requests[tail]);
        tail = (tail + 1) % REQUEST_ENTRIES;
        // The main thread runs after every request.
        owner->Idle();
    }
    t_Loading = nullptr;
    ended = true;
}

void tLoadManager::LoadTask::Take(Request& request) {
    if (owner->memoryManager) owner->memoryManager->SetMemoryPool(request.memoryPool);
    const tLoadStatus status = owner->LoadInternal(request.file, bufferStore);

    // The objects move into the requested section; the current section stays as it was.
    tEntityTable* table = bufferStore->GetTable();
    tEntityStore* target = owner->GetDefaultStore();
    tInventory* inventory = dynamic_cast<tInventory*>(target);
    const uint64_t remembered = inventory ? inventory->GetSelectedSection() : 0;
    // Selecting, moving and restoring must stay together without an idle step between them, or the
    // main thread would run with the wrong section selected.
    if (inventory) inventory->SelectSection(request.section);
    if (target) {
        tEntityTable::RawIterator it(table);
        for (tEntity* entity = it.First(); entity; entity = it.Next()) target->Store(entity);
    }
    // Emptied only after the iterator is done, and before the next request, whose lookups would
    // otherwise find these objects first.
    table->RemoveAll();
    if (inventory) inventory->SelectSection(remembered);

    if (request.callback)
        completions[completionCount++] = Completion{status, request.callback, request.userData, request.handle};
    if (request.file) request.file->Release();
    // Clears the file pointer as well, so that the destructor does not release the file a second
    // time.
    request = Request{};
}
