// Host OS layer: arena, OS heaps, time base, interrupt state and delivery points, cache log,
// report output. Threads and mutexes are in os_thread.cpp.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_control.h"
#include "os_heap.h"
#include "os_internal.h"

namespace {

// Keeps one shared state record behind the C functions of the OS layer: arena bounds, clock,
// interrupt flag, queued work and logs. The arena is allocated on first need, and the heap calls
// are passed straight on to the OS heap. Work queued for interrupt time waits in that record until
// a delivery point runs it with the flag enabled. Time is either a counter that moves on with each
// read, so runs repeat exactly, or the host's steady clock scaled to timer ticks.
constexpr uint32_t kDefaultArenaSize = 64u * 1024u * 1024u;

struct OsState {
    uint32_t arenaSize = kDefaultArenaSize;
    unsigned char* arena = nullptr;
    unsigned char* arenaLo = nullptr;
    unsigned char* arenaHi = nullptr;

    bool virtualTime = true;
    uint64_t virtualTicks = 0;
    uint64_t ticksPerRead = 1;

    int initCount = 0;

    bool interruptsEnabled = true;
    // True while a delivery pass runs, so queued work that enables interrupts or yields does not
    // start a second pass inside the first.
    bool delivering = false;
    std::vector<std::pair<HostDeferredFn, void*>> deferred;
    std::vector<HostDeliveryHook> hooks;

    std::vector<HostCacheOp> cacheLog;
    HostReportSink reportSink = nullptr;
};

OsState& S() {
    // Built on first use, so calls made during another file's static initialisation find it ready.
    static OsState s;
    return s;
}

void EnsureArena() {
    OsState& s = S();
    // The block is allocated once; an arena size set after that changes neither the block nor its
    // bounds.
    if (s.arena) return;
    s.arena = static_cast<unsigned char*>(std::aligned_alloc(64, s.arenaSize));
    s.arenaLo = s.arena;
    s.arenaHi = s.arena + s.arenaSize;
}

// One delivery point: the device hooks once, then every piece of queued work. Work queued while
// delivering runs in the same pass. Returns how many completions and pieces of work ran.
int Deliver() {
    OsState& s = S();
    if (s.delivering || !s.interruptsEnabled) return 0;
    s.delivering = true;
    int n = 0;
    // Both loops go by index and test the size again each round, because a callback may append to
    // the vector and move its storage.
    for (size_t i = 0; i < s.hooks.size(); ++i) n += s.hooks[i]();
    for (size_t i = 0; i < s.deferred.size(); ++i) {
        // Copied out, since the call may queue more work and reallocate the vector under a
        // reference.
        auto item = s.deferred[i];
        item.first(item.second);
        ++n;
    }
    s.deferred.clear();
    s.delivering = false;
    return n;
}

void LogOp(char kind, const void* address, uint32_t size) {
    auto& log = S().cacheLog;
    // Past 4096 entries new operations are dropped and the oldest stay, until the log is cleared.
    if (log.size() < 4096) log.push_back({kind, address, size});
}

uint64_t RealTicks() {
    using namespace std::chrono;
    // Real time counts from the first call, which is why hostOsInit calls this and discards the
    // result.
    static const auto start = steady_clock::now();
    auto ns = duration_cast<nanoseconds>(steady_clock::now() - start).count();
    // The product needs 128 bits: nanoseconds times 40,500,000 would pass a signed 64-bit value
    // after about 228 seconds. One second gives 40,500,000 ticks.
    return static_cast<uint64_t>(static_cast<__int128>(ns) * HOST_OS_TIMER_CLOCK / 1000000000);
}

}  // namespace

extern "C" {

void hostOsInit(void) {
    ++S().initCount;
    EnsureArena();
    if (!S().virtualTime) RealTicks();
}

void* hostOsGetArenaLo(void) {
    EnsureArena();
    return S().arenaLo;
}
void* hostOsGetArenaHi(void) {
    EnsureArena();
    return S().arenaHi;
}
void hostOsSetArenaLo(void* lo) { S().arenaLo = static_cast<unsigned char*>(lo); }

void* hostOsInitAlloc(void* lo, void* hi, int maxHeaps) { return hostOsHeapInit(lo, hi, maxHeaps); }
int hostOsCreateHeap(void* start, void* end) { return hostOsHeapCreate(start, end); }
int hostOsSetCurrentHeap(int heap) { return hostOsHeapSetCurrent(heap); }
void* hostOsAlloc(uint32_t size) { return hostOsHeapAlloc(size); }
void hostOsFree(void* block) { hostOsHeapFree(block); }

uint64_t hostOsGetTime(void) {
    OsState& s = S();
    if (!s.virtualTime) return RealTicks();
    uint64_t t = s.virtualTicks;
    // Moving on after each read lets a loop that polls the clock finish in virtual time;
    // hostOsGetTick advances it too.
    s.virtualTicks += s.ticksPerRead;
    return t;
}
uint32_t hostOsGetTick(void) { return static_cast<uint32_t>(hostOsGetTime()); }

bool hostOsDisableInterrupts(void) {
    bool was = S().interruptsEnabled;
    S().interruptsEnabled = false;
    return was;
}
bool hostOsEnableInterrupts(void) {
    bool was = S().interruptsEnabled;
    // Set before delivering, as Deliver returns at once while interrupts are disabled.
    S().interruptsEnabled = true;
    Deliver();
    return was;
}
bool hostOsRestoreInterrupts(bool enable) {
    bool was = S().interruptsEnabled;
    S().interruptsEnabled = enable;
    // In nested disable and restore pairs the inner one restores false, so work waits for the
    // outermost restore.
    if (enable) Deliver();
    return was;
}
bool hostOsInterruptsEnabled(void) { return S().interruptsEnabled; }
void hostOsYieldThread(void) {
    Deliver();
    hostOsSwitchThread();
}

void hostOsFlushDataCache(const void* address, uint32_t size) { LogOp('F', address, size); }
void hostOsInvalidateDataCache(void* address, uint32_t size) { LogOp('I', address, size); }

void hostOsReport(const char* text) {
    if (!text) return;
    if (S().reportSink) {
        S().reportSink(text);
    } else {
        std::fputs(text, stderr);
    }
}

// ---- services for the other host layers ----
void hostOsAddDeliveryHook(HostDeliveryHook hook) {
    auto& hooks = S().hooks;
    if (!hook) return;
    for (HostDeliveryHook h : hooks)
        if (h == hook) return;
    hooks.push_back(hook);
}
void hostOsLogOp(char kind, const void* address, uint32_t size) { LogOp(kind, address, size); }
int hostOsDeliveryPoint(void) { return Deliver(); }
bool hostOsIsVirtualTime(void) { return S().virtualTime; }

// ---- controls ----
int hostOsControlInitCount(void) { return S().initCount; }
void hostOsControlSetArenaSize(uint32_t bytes) { S().arenaSize = bytes; }
void hostOsControlSetVirtualTime(bool on) { S().virtualTime = on; }
void hostOsControlSetTime(uint64_t ticks) { S().virtualTicks = ticks; }
void hostOsControlAdvanceTime(uint64_t ticks) { S().virtualTicks += ticks; }
void hostOsControlStartBelowWrap(uint64_t ticksBefore) {
    // With 16 the counter starts at 0xFFFFFFF0, so at one tick per read the 17th read has low 32
    // bits of 0. A distance of 2^32 or more starts at 0.
    S().virtualTicks = ticksBefore < (uint64_t{1} << 32) ? (uint64_t{1} << 32) - ticksBefore : 0;
}
void hostOsControlSetTicksPerRead(uint64_t ticks) { S().ticksPerRead = ticks; }
uint64_t hostOsControlPeekTime(void) { return S().virtualTime ? S().virtualTicks : RealTicks(); }

void hostOsQueueInterruptWork(HostDeferredFn fn, void* context) {
    if (fn) S().deferred.push_back({fn, context});
}
int hostOsControlDeliver(void) {
    OsState& s = S();
    bool was = s.interruptsEnabled;
    // Enabled just for this pass, so a test can deliver even while interrupts are disabled; the
    // earlier state is then put back.
    s.interruptsEnabled = true;
    int n = Deliver();
    s.interruptsEnabled = was;
    return n;
}
int hostOsControlPendingInterruptWork(void) { return static_cast<int>(S().deferred.size()); }

int hostOsControlCacheOpCount(void) { return static_cast<int>(S().cacheLog.size()); }
HostCacheOp hostOsControlCacheOp(int index) {
    auto& log = S().cacheLog;
    if (index < 0 || static_cast<size_t>(index) >= log.size()) return HostCacheOp{0, nullptr, 0};
    return log[static_cast<size_t>(index)];
}
void hostOsControlClearCacheLog(void) { S().cacheLog.clear(); }
void hostOsControlSetReportSink(HostReportSink sink) { S().reportSink = sink; }

}  // extern "C"
