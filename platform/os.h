// Host stand-in for the console's operating system: arena and OS heap, time base,
// interrupt control, threads and mutexes, data cache and report output.
//
// Game code reaches the OS only through this header. Tests steer it through os_control.h.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// ---- Start-up -------------------------------------------------------------------------------------
// Starts the OS layer (arena, time base). Called once by the core's platform start-up; later calls
// do nothing more.
void hostOsInit(void);

// ---- Arena and OS heap ---------------------------------------------------------------------------
// The arena is one fixed block of host memory (64 MiB by default, see os_control.h) standing for
// the console's main RAM that is left after the program image.

// Low and high bounds of the free arena. Read once by the core's memory start-up.
void* hostOsGetArenaLo(void);
void* hostOsGetArenaHi(void);
// Moves the arena's low bound; the core calls it after creating its one OS heap.
void hostOsSetArenaLo(void* lo);

// Sets up the OS allocator over [lo, hi) with room for maxHeaps heaps. Its bookkeeping is taken
// from the low end, so it returns the new low bound of the arena.
void* hostOsInitAlloc(void* lo, void* hi, int maxHeaps);
// Creates a heap over [start, end) (both 32-byte aligned). Returns its handle, or -1 when no
// heap slot is left or the range is unusable.
int hostOsCreateHeap(void* start, void* end);
// Selects the heap that hostOsAlloc and hostOsFree use; returns the previous current heap.
int hostOsSetCurrentHeap(int heap);
// A 32-byte aligned block of the given size from the current heap, or null when the heap cannot
// satisfy it (a request larger than what is free fails cleanly; the core probes with this).
void* hostOsAlloc(uint32_t size);
// Gives a block back to the current heap. Null is ignored; a block outside the current heap is
// reported and ignored.
void hostOsFree(void* block);

// ---- Time base ------------------------------------------------------------------------------------
// The time base counts at the timer clock, a quarter of the bus clock.
#define HOST_OS_BUS_CLOCK 162000000u
#define HOST_OS_TIMER_CLOCK (HOST_OS_BUS_CLOCK / 4)

// The 64-bit time base. Read by the core clock (every millisecond and timer query).
uint64_t hostOsGetTime(void);
// The low 32 bits of the time base; wraps about every 106 seconds.
uint32_t hostOsGetTick(void);

// ---- Interrupts and threads -----------------------------------------------------------------------
// On the host nothing runs at interrupt time. Work that the console would complete in an
// interrupt (DMA done, card callbacks, ...) is queued by the platform layers and delivered only at
// delivery points: re-enabling interrupts, restoring an enabled state, yielding the thread, or an
// explicit pump from a test. It never runs inside the call that issued the work.

// Disables interrupts; returns true when they were enabled before.
bool hostOsDisableInterrupts(void);
// Enables interrupts (a delivery point); returns true when they were enabled before.
bool hostOsEnableInterrupts(void);
// Restores the state returned by hostOsDisableInterrupts (a delivery point when it enables);
// returns the state before the call.
bool hostOsRestoreInterrupts(bool enable);
// True while interrupts are enabled.
bool hostOsInterruptsEnabled(void);

// Threads run one at a time, as on the console's single processor: the running thread keeps the
// processor until it yields, blocks on a mutex, waits for a thread to end, or ends; the processor
// then goes to the thread that has been ready longest. Nothing preempts, so runs replay exactly.
// The thread that first uses the layer is the main thread. Priorities and stacks are recorded,
// not enforced (host threads run on stacks of their own).

// A delivery point; then, when another thread is ready, the caller goes to the back of the ready
// threads and the one at the front runs. With no other thread ready the caller just goes on.
void hostOsYieldThread(void);

// A thread's record, kept by its creator. `host` is the layer's own (null before creation and
// after the join).
typedef void* (*HostOsThreadEntry)(void* parameter);
#define HOST_OS_THREAD_ATTR_DETACH 1
struct HostOsThread {
    void* host;
    int32_t priority;
    void* stackTop;
    uint32_t stackSize;
    uint16_t attributes;
};

// A mutex: recursive for its owner. Its fields belong to the layer.
struct HostOsMutex {
    void* owner;
    int32_t count;
    void* waitHead;
    void* waitTail;
};

// Makes the mutex free.
void hostOsInitMutex(HostOsMutex* mutex);
// Takes the mutex, or one more level of it for its owner. When another thread holds it the
// caller blocks (the next ready thread runs) until the mutex is handed to it; waiters get it in
// the order they came. A lock that no thread could ever release (no thread ready) is a deadlock:
// it is reported and the program aborts.
void hostOsLockMutex(HostOsMutex* mutex);
// Gives one level back; at the last, the longest waiter becomes the owner and is made ready (it
// runs when the caller yields or blocks). An unlock by a thread that does not hold the mutex is
// reported and ignored.
void hostOsUnlockMutex(HostOsMutex* mutex);

// Fills the record and creates the thread suspended: entry(parameter) runs once it is resumed
// and given the processor. The stack top and size, priority and attributes are recorded. Fails
// (false) for a null record or entry, or a record whose earlier thread has not been joined.
bool hostOsCreateThread(HostOsThread* thread, HostOsThreadEntry entry, void* parameter, void* stackTop,
                        uint32_t stackSize, int32_t priority, uint16_t attributes);
// Makes a created thread ready (it does not run before the caller yields or blocks). Other
// threads are left alone.
void hostOsResumeThread(HostOsThread* thread);
// The record of the calling thread (the main thread's is the layer's own, priority 16).
HostOsThread* hostOsGetCurrentThread(void);
// True once the thread's entry has returned.
bool hostOsIsThreadTerminated(const HostOsThread* thread);
// Waits (blocking like a mutex) until the thread has ended, gives its host resources back, clears
// the record's `host` and stores the entry's result when `result` is not null. False for a record
// with no thread, a thread never resumed, or the caller itself.
bool hostOsJoinThread(HostOsThread* thread, void** result);

// ---- Data cache -----------------------------------------------------------------------------------
// Flush before a device reads main memory; invalidate before the CPU reads what a device wrote.
// Host memory is coherent, so these only record the order of calls for tests.
void hostOsFlushDataCache(const void* address, uint32_t size);
void hostOsInvalidateDataCache(void* address, uint32_t size);

// ---- Sound setting -------------------------------------------------------------------------------
// The console's stored sound mode: 0 mono, 1 stereo (the setting of a new console). Read by the
// sound system's memory start-up and written when the game changes the output mode; any value
// written is kept.
uint32_t hostOsGetSoundMode(void);
void hostOsSetSoundMode(uint32_t mode);

// ---- Report output --------------------------------------------------------------------------------
// Writes text literally to the console's report output (stderr on the host, or the sink a test
// installs). Called by the core's default debug-text function.
void hostOsReport(const char* text);

}  // extern "C"
