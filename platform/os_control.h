// Test and tool controls of the host OS layer. Game code never includes this header.
#pragma once
#include <cstdint>

#include "os.h"

extern "C" {

// ---- Start-up ----
// How many times hostOsInit has been called.
int hostOsControlInitCount(void);

// ---- Arena ----
// Size of the arena in bytes; takes effect at the next hostOsControlReset (or first use).
void hostOsControlSetArenaSize(uint32_t bytes);
// Makes the next k OS-heap allocations fail (0 switches failure injection off).
void hostOsControlFailNextAllocs(int k);
// Bytes currently handed out by the OS heaps, and their count.
uint32_t hostOsControlHeapBytesInUse(void);
int hostOsControlHeapBlocksInUse(void);

// ---- Time ----
// Real time follows the host's monotonic clock; virtual time moves only when told. The program
// runs real time; tests run virtual time (the default under test).
void hostOsControlSetVirtualTime(bool on);
void hostOsControlSetTime(uint64_t ticks);
void hostOsControlAdvanceTime(uint64_t ticks);
// Sets the virtual time `ticksBefore` ticks below the wrap of the 32-bit tick, so that a test
// runs through the wrap.
void hostOsControlStartBelowWrap(uint64_t ticksBefore);
// In virtual mode each read of the time base may advance it by this many ticks (default 1), so
// busy-wait loops on the clock end.
void hostOsControlSetTicksPerRead(uint64_t ticks);
// The time base as it stands, without moving virtual time (for host layers that act on time).
uint64_t hostOsControlPeekTime(void);

// ---- Interrupt-time work ----
// Queues work for the next delivery point. Used by the host layers, not by game code.
typedef void (*HostDeferredFn)(void* context);
void hostOsQueueInterruptWork(HostDeferredFn fn, void* context);
// Makes one delivery point now, whatever the interrupt state: the host devices (audio-RAM DMA,
// ...) advance their pending work by one delivery point, then every queued piece of
// interrupt-time work runs, including work queued while delivering. Returns how many device
// completions and pieces of work ran.
int hostOsControlDeliver(void);
// Number of pieces of interrupt-time work waiting.
int hostOsControlPendingInterruptWork(void);

// ---- Data cache log ----
// Each flush and invalidate is appended to a small log: kind 'F' or 'I', address and size. The
// audio-RAM DMA queue adds its posts to the same log (kind 'P', the main-memory address and the
// length), and the graphics processor its cache invalidations (kind 'T' texture cache, 'V' vertex
// cache, no address), so tests see cache maintenance and transfers in one order.
struct HostCacheOp {
    char kind;
    const void* address;
    uint32_t size;
};
int hostOsControlCacheOpCount(void);
HostCacheOp hostOsControlCacheOp(int index);
void hostOsControlClearCacheLog(void);

// ---- Threads ----
// Threads created and not yet joined.
int hostOsControlThreadCount(void);

// ---- Sound setting ----
// Sets the sound mode the console reports (any value; not counted as a write), and counts the
// writes made through hostOsSetSoundMode.
void hostOsControlSetSoundMode(uint32_t mode);
int hostOsControlSoundModeWrites(void);

// ---- Report output ----
// Replaces the report sink (null restores stderr).
typedef void (*HostReportSink)(const char* text);
void hostOsControlSetReportSink(HostReportSink sink);

}  // extern "C"
