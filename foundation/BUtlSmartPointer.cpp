#include "BUtlSmartPointer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "BErrHandler.h"

namespace {

// Zero-initialised: all free at program start.
unsigned int g_PointerRefCount[BUTL_POINTER_REFCOUNTS];
unsigned char g_PointerRefCountInUse[BUTL_POINTER_REFCOUNTS];
int g_InUse = 0;
// The use flags again as bits (1 in use), so the lowest free counter is found a word at a time;
// no word below g_FirstFreeWord has a free counter.
constexpr int kWords = BUTL_POINTER_REFCOUNTS / 64;
uint64_t g_UsedBits[kWords];
int g_FirstFreeWord = 0;
int g_HighWater = 0;
bool g_ExhaustionReported = false;

bool InPool(const unsigned int* counter) {
    return counter >= g_PointerRefCount && counter < g_PointerRefCount + BUTL_POINTER_REFCOUNTS;
}

}  // namespace

unsigned int* allocRefCount(unsigned int value) {
    static_assert(BUTL_POINTER_REFCOUNTS % 64 == 0);
    for (int w = g_FirstFreeWord; w < kWords; ++w) {
        if (g_UsedBits[w] == ~uint64_t{0}) continue;
        g_FirstFreeWord = w;
        const int bit = __builtin_ctzll(~g_UsedBits[w]);
        const int i = w * 64 + bit;
        g_UsedBits[w] |= uint64_t{1} << bit;
        g_PointerRefCountInUse[i] = 1;
        g_PointerRefCount[i] = value;
        if (++g_InUse > g_HighWater) g_HighWater = g_InUse;
        return &g_PointerRefCount[i];
    }
    g_FirstFreeWord = kWords;
    if (!g_ExhaustionReported) {
        g_ExhaustionReported = true;
        if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
            handler->SoftError("", 0, "BUtlSmartPointer: all %d counters in use, counting on the heap",
                               BUTL_POINTER_REFCOUNTS);
    }
    return new (std::nothrow) unsigned int(value);
}

void freeRefCount(unsigned int* counter) {
    if (!counter) return;
    if (InPool(counter)) {
        const auto index = counter - g_PointerRefCount;
        if (g_PointerRefCountInUse[index]) {
            g_PointerRefCountInUse[index] = 0;
            g_UsedBits[index / 64] &= ~(uint64_t{1} << (index % 64));
            if (index / 64 < g_FirstFreeWord) g_FirstFreeWord = static_cast<int>(index / 64);
            --g_InUse;
        }
        return;
    }
    delete counter;
}

int getRefCountsInUse() { return g_InUse; }
int getRefCountHighWater() { return g_HighWater; }
