// OS heaps over the arena. Provisional: blocks come from the host with capacity accounting
// against the heap's range; replaced by the region allocator engine.
#include <cstdlib>
#include <cstring>

#include "os_control.h"
#include "os_heap.h"

namespace {
struct Heap {
    uintptr_t start = 0, end = 0;
    uint32_t used = 0;
    bool live = false;
};
constexpr int kMaxHeaps = 8;
Heap g_heaps[kMaxHeaps];
int g_maxHeaps = 0;
int g_current = -1;
int g_failNext = 0;
uint32_t g_bytesInUse = 0;
int g_blocksInUse = 0;
constexpr uint32_t kHeader = 32;
}  // namespace

void* hostOsHeapInit(void* lo, void* hi, int maxHeaps) {
    (void)hi;
    g_maxHeaps = maxHeaps < kMaxHeaps ? maxHeaps : kMaxHeaps;
    // Bookkeeping lives beside the arena on the host; take one 32-byte unit to move the bound.
    return static_cast<char*>(lo) + 32;
}

int hostOsHeapCreate(void* start, void* end) {
    auto s = reinterpret_cast<uintptr_t>(start), e = reinterpret_cast<uintptr_t>(end);
    if (e <= s) return -1;
    for (int i = 0; i < g_maxHeaps; ++i) {
        if (!g_heaps[i].live) {
            g_heaps[i] = Heap{s, e, 0, true};
            return i;
        }
    }
    return -1;
}

int hostOsHeapSetCurrent(int heap) {
    int old = g_current;
    g_current = heap;
    return old;
}

void* hostOsHeapAlloc(uint32_t size) {
    if (g_current < 0 || !g_heaps[g_current].live) return nullptr;
    if (g_failNext > 0) {
        --g_failNext;
        return nullptr;
    }
    Heap& h = g_heaps[g_current];
    uint64_t need = (static_cast<uint64_t>(size) + kHeader + 31) & ~uint64_t{31};
    if (h.used + need > h.end - h.start) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::aligned_alloc(32, need));
    if (!raw) return nullptr;
    h.used += static_cast<uint32_t>(need);
    uint32_t n = static_cast<uint32_t>(need);
    std::memcpy(raw, &n, 4);
    std::memcpy(raw + 4, &g_current, 4);
    g_bytesInUse += n;
    ++g_blocksInUse;
    return raw + kHeader;
}

void hostOsHeapFree(void* block) {
    if (!block) return;
    auto* raw = static_cast<unsigned char*>(block) - kHeader;
    uint32_t n;
    int heap;
    std::memcpy(&n, raw, 4);
    std::memcpy(&heap, raw + 4, 4);
    if (heap >= 0 && heap < kMaxHeaps) g_heaps[heap].used -= n;
    g_bytesInUse -= n;
    --g_blocksInUse;
    std::free(raw);
}

extern "C" {
void hostOsControlFailNextAllocs(int k) { g_failNext = k > 0 ? k : 0; }
uint32_t hostOsControlHeapBytesInUse(void) { return g_bytesInUse; }
int hostOsControlHeapBlocksInUse(void) { return g_blocksInUse; }
}
