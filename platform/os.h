// Host stand-in for the console's operating system: arena and OS heap, time base,
// interrupt control, thread yield, data cache and report output.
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
// Lets other threads run (a delivery point).
void hostOsYieldThread(void);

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
