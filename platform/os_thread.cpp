// Host OS threads and mutexes, run one at a time. Every host thread is a real thread that waits on
// its own semaphore until the scheduler hands it the processor; a hand-over names the next thread
// to run and wakes it, so exactly one of them runs between two switches, and which one follows
// only from the order of yields, locks and unlocks.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <semaphore>
#include <thread>

#include "os_control.h"
#include "os_internal.h"

namespace {

struct HostThread {
    enum State { CREATED, READY, RUNNING, BLOCKED, TERMINATED };

    HostOsThread* record = nullptr;
    HostOsThreadEntry entry = nullptr;
    void* parameter = nullptr;
    void* result = nullptr;
    State state = CREATED;
    bool started = false;           // the host thread exists
    HostThread* nextWaiter = nullptr;  // in a mutex's queue
    HostThread* joiner = nullptr;      // waits for this thread to end
    std::binary_semaphore wake{0};  // released once for each turn it is given
    std::thread thread;
};

struct Scheduler {
    std::mutex lock;
    HostThread main;
    HostOsThread mainRecord = {};
    std::deque<HostThread*> ready;
    int threads = 0;  // created, not yet joined
};

// Made once and never destroyed: threads blocked at program exit still reference it.
Scheduler& S() {
    static Scheduler* s = [] {
        void* memory = std::malloc(sizeof(Scheduler));
        if (!memory) std::abort();
        Scheduler* made = new (memory) Scheduler;
        made->mainRecord.host = &made->main;
        made->mainRecord.priority = 16;
        made->main.record = &made->mainRecord;
        made->main.state = HostThread::RUNNING;
        made->main.started = true;
        return made;
    }();
    return *s;
}

thread_local HostThread* t_Current = nullptr;

HostThread* Current() { return t_Current ? t_Current : &S().main; }

[[noreturn]] void Deadlock(const char* where) {
    char text[160];
    std::snprintf(text, sizeof text, "host OS: %s with no thread ready to run: deadlock\n", where);
    hostOsReport(text);
    std::abort();
}

void Trampoline(HostThread* self);

// Takes the thread at the front of the ready queue (which must not be empty) as the running one
// and lets go of the scheduler's lock; then wakes it.
void HandOver(Scheduler& s, std::unique_lock<std::mutex>& held) {
    HostThread* next = s.ready.front();
    s.ready.pop_front();
    next->state = HostThread::RUNNING;
    if (!next->started) {
        // Made under the lock, so that a join (which takes the thread object under it) sees it.
        next->started = true;
        next->thread = std::thread(Trampoline, next);
        held.unlock();
    } else {
        held.unlock();
        next->wake.release();
    }
}

// The caller has queued or blocked itself: hands over and waits for its next turn, then holds the
// scheduler's lock again.
void SwitchAway(Scheduler& s, HostThread* self, std::unique_lock<std::mutex>& held, const char* where) {
    if (s.ready.empty()) Deadlock(where);
    HandOver(s, held);
    self->wake.acquire();
    held.lock();
}

// A thread starts when it is first handed the processor.
void Trampoline(HostThread* self) {
    t_Current = self;
    void* result = self->entry(self->parameter);
    Scheduler& s = S();
    std::unique_lock<std::mutex> held(s.lock);
    self->result = result;
    self->state = HostThread::TERMINATED;
    if (HostThread* joiner = self->joiner) {
        self->joiner = nullptr;
        joiner->state = HostThread::READY;
        s.ready.push_back(joiner);
    }
    if (s.ready.empty()) Deadlock("thread end");
    HandOver(s, held);
}

}  // namespace

extern "C" {

void hostOsSwitchThread(void) {
    Scheduler& s = S();
    std::unique_lock<std::mutex> held(s.lock);
    if (s.ready.empty()) return;
    HostThread* self = Current();
    self->state = HostThread::READY;
    s.ready.push_back(self);
    SwitchAway(s, self, held, "yield");
}

void hostOsInitMutex(HostOsMutex* mutex) {
    if (!mutex) return;
    std::lock_guard<std::mutex> held(S().lock);
    *mutex = HostOsMutex{nullptr, 0, nullptr, nullptr};
}

void hostOsLockMutex(HostOsMutex* mutex) {
    if (!mutex) return;
    Scheduler& s = S();
    std::unique_lock<std::mutex> held(s.lock);
    HostThread* self = Current();
    if (!mutex->owner) {
        mutex->owner = self;
        mutex->count = 1;
        return;
    }
    if (mutex->owner == self) {
        ++mutex->count;
        return;
    }
    self->state = HostThread::BLOCKED;
    self->nextWaiter = nullptr;
    if (mutex->waitTail) static_cast<HostThread*>(mutex->waitTail)->nextWaiter = self;
    else mutex->waitHead = self;
    mutex->waitTail = self;
    // Unlock hands the mutex over before it makes this thread ready.
    SwitchAway(s, self, held, "mutex lock");
}

void hostOsUnlockMutex(HostOsMutex* mutex) {
    if (!mutex) return;
    Scheduler& s = S();
    std::unique_lock<std::mutex> held(s.lock);
    if (mutex->owner != Current() || mutex->count < 1) {
        held.unlock();
        hostOsReport("host OS: unlock of a mutex the thread does not hold, ignored\n");
        return;
    }
    if (--mutex->count > 0) return;
    HostThread* waiter = static_cast<HostThread*>(mutex->waitHead);
    if (!waiter) {
        mutex->owner = nullptr;
        return;
    }
    mutex->waitHead = waiter->nextWaiter;
    if (!mutex->waitHead) mutex->waitTail = nullptr;
    waiter->nextWaiter = nullptr;
    mutex->owner = waiter;
    mutex->count = 1;
    waiter->state = HostThread::READY;
    s.ready.push_back(waiter);
}

bool hostOsCreateThread(HostOsThread* thread, HostOsThreadEntry entry, void* parameter, void* stackTop,
                        uint32_t stackSize, int32_t priority, uint16_t attributes) {
    if (!thread || !entry) return false;
    Scheduler& s = S();
    std::lock_guard<std::mutex> held(s.lock);
    if (thread->host) return false;
    void* memory = std::malloc(sizeof(HostThread));
    if (!memory) return false;
    HostThread* made = new (memory) HostThread;
    made->record = thread;
    made->entry = entry;
    made->parameter = parameter;
    thread->host = made;
    thread->priority = priority;
    thread->stackTop = stackTop;
    thread->stackSize = stackSize;
    thread->attributes = attributes;
    ++s.threads;
    return true;
}

void hostOsResumeThread(HostOsThread* thread) {
    if (!thread) return;
    Scheduler& s = S();
    std::lock_guard<std::mutex> held(s.lock);
    HostThread* t = static_cast<HostThread*>(thread->host);
    if (!t || t->state != HostThread::CREATED) return;
    t->state = HostThread::READY;
    s.ready.push_back(t);
}

HostOsThread* hostOsGetCurrentThread(void) {
    Scheduler& s = S();
    std::lock_guard<std::mutex> held(s.lock);
    return Current()->record;
}

bool hostOsIsThreadTerminated(const HostOsThread* thread) {
    if (!thread) return false;
    Scheduler& s = S();
    std::lock_guard<std::mutex> held(s.lock);
    const HostThread* t = static_cast<const HostThread*>(thread->host);
    return t && t->state == HostThread::TERMINATED;
}

bool hostOsJoinThread(HostOsThread* thread, void** result) {
    if (!thread) return false;
    Scheduler& s = S();
    std::unique_lock<std::mutex> held(s.lock);
    HostThread* t = static_cast<HostThread*>(thread->host);
    HostThread* self = Current();
    if (!t || t == self || t->state == HostThread::CREATED || t->joiner) return false;
    if (t->state != HostThread::TERMINATED) {
        t->joiner = self;
        self->state = HostThread::BLOCKED;
        SwitchAway(s, self, held, "thread join");
    }
    std::thread ended = std::move(t->thread);
    held.unlock();
    // The thread has handed the processor on and only returns now.
    if (ended.joinable()) ended.join();
    held.lock();
    if (result) *result = t->result;
    thread->host = nullptr;
    --s.threads;
    t->~HostThread();
    std::free(t);
    return true;
}

int hostOsControlThreadCount(void) {
    Scheduler& s = S();
    std::lock_guard<std::mutex> held(s.lock);
    return s.threads;
}

}  // extern "C"
