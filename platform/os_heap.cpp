// OS heaps over the arena, each run by the region allocator engine with 32-byte aligned blocks.
// The heap table is the allocator's bookkeeping taken from the arena's low end.
#include "os_heap.h"

#include <new>

#include "dlAllocator.h"
#include "os.h"
#include "os_control.h"

namespace {

constexpr uint32_t kHeapAlignment = 32;

struct OsHeap {
    dlMallocState state;
    char* start;
    // Passed by address on every Install, so the engine's moves of the break are kept per heap
    // between switches.
    char* brk;
    uint32_t size;
    int blocks;
    bool live;
};

OsHeap* g_heaps = nullptr;
int g_maxHeaps = 0;
int g_current = -1;
// Goes down by one for each allocation it makes fail, whichever heap is current.
int g_failNext = 0;

// Turns the stored number into a heap, or null for -1, a number outside the table or a slot not
// yet created. Callers rely on this because hostOsHeapSetCurrent stores its argument unchecked.
OsHeap* Current() {
    if (g_current < 0 || g_current >= g_maxHeaps || !g_heaps[g_current].live) return nullptr;
    return &g_heaps[g_current];
}

// Must come before each engine call, since the last call may have worked on another heap.
void Install(OsHeap& h) { dlInstallHeap(&h.state, h.start, h.size, &h.brk); }

}  // namespace

void* hostOsHeapInit(void* lo, void* hi, int maxHeaps) {
    // Rounds up to the next multiple of 32: 0x1004 becomes 0x1020, while 0x1020 stays.
    auto l = (reinterpret_cast<uintptr_t>(lo) + kHeapAlignment - 1) & ~uintptr_t{kHeapAlignment - 1};
    auto h = reinterpret_cast<uintptr_t>(hi);
    if (maxHeaps < 0) maxHeaps = 0;
    // The table size is rounded up too, so the returned address is aligned and can serve as the
    // start of a heap, which hostOsHeapCreate requires.
    uintptr_t table = (sizeof(OsHeap) * static_cast<uintptr_t>(maxHeaps) + kHeapAlignment - 1) & ~uintptr_t{kHeapAlignment - 1};
    // The order matters: with h below l the unsigned difference would wrap to a huge value and
    // pass the size test.
    if (h < l || h - l < table) {
        g_heaps = nullptr;
        g_maxHeaps = 0;
        return lo;
    }
    g_heaps = reinterpret_cast<OsHeap*>(l);
    for (int i = 0; i < maxHeaps; ++i) new (&g_heaps[i]) OsHeap{};
    g_maxHeaps = maxHeaps;
    g_current = -1;
    return reinterpret_cast<void*>(l + table);
}

int hostOsHeapCreate(void* start, void* end) {
    auto s = reinterpret_cast<uintptr_t>(start), e = reinterpret_cast<uintptr_t>(end);
    if (e <= s || (s % kHeapAlignment) != 0 || e - s > DL_MAX_REGION) return -1;
    for (int i = 0; i < g_maxHeaps; ++i) {
        OsHeap& h = g_heaps[i];
        if (h.live) continue;
        h = OsHeap{};
        h.state.alignment = kHeapAlignment;
        h.start = static_cast<char*>(start);
        h.brk = h.start;
        h.size = static_cast<uint32_t>(e - s);
        h.live = true;
        return i;
    }
    return -1;
}

int hostOsHeapSetCurrent(int heap) {
    int old = g_current;
    g_current = heap;
    return old;
}

void* hostOsHeapAlloc(uint32_t size) {
    OsHeap* h = Current();
    if (!h) return nullptr;
    // Tested after the heap lookup, so a call without a current heap does not use up an injected
    // failure.
    if (g_failNext > 0) {
        --g_failNext;
        return nullptr;
    }
    Install(*h);
    void* block = dlmalloc(size);
    if (block) ++h->blocks;
    return block;
}

void hostOsHeapFree(void* block) {
    if (!block) return;
    OsHeap* h = Current();
    auto b = reinterpret_cast<uintptr_t>(block);
    auto s = h ? reinterpret_cast<uintptr_t>(h->start) : 0;
    if (!h || b < s || b - s >= h->size) {
        hostOsReport("OS heap: free of a block outside the current heap ignored\n");
        return;
    }
    Install(*h);
    dlfree(block);
    --h->blocks;
}

extern "C" {
void hostOsControlFailNextAllocs(int k) { g_failNext = k > 0 ? k : 0; }
uint32_t hostOsControlHeapBytesInUse(void) {
    uint32_t bytes = 0;
    for (int i = 0; i < g_maxHeaps; ++i) {
        if (!g_heaps[i].live) continue;
        // Leaves the last live heap installed, not the current one; alloc and free install their
        // own heap again.
        Install(g_heaps[i]);
        bytes += dlmallinfo().uordblks;
    }
    return bytes;
}
int hostOsControlHeapBlocksInUse(void) {
    int blocks = 0;
    for (int i = 0; i < g_maxHeaps; ++i)
        if (g_heaps[i].live) blocks += g_heaps[i].blocks;
    return blocks;
}
}
