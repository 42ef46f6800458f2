#include "BUtlSmartPointer.h"

#include <cstring>
#include <new>

#include "BErrHandler.h"

namespace {

// Zero-initialised: all free at program start.
unsigned int g_PointerRefCount[BUTL_POINTER_REFCOUNTS];
unsigned char g_PointerRefCountInUse[BUTL_POINTER_REFCOUNTS];
int g_InUse = 0;
int g_HighWater = 0;
bool g_ExhaustionReported = false;

bool InPool(const unsigned int* counter) {
    return counter >= g_PointerRefCount && counter < g_PointerRefCount + BUTL_POINTER_REFCOUNTS;
}

}  // namespace

unsigned int* allocRefCount(unsigned int value) {
    // The lowest free counter: the first 0 among the byte flags.
    if (auto* flag = static_cast<unsigned char*>(std::memchr(g_PointerRefCountInUse, 0, BUTL_POINTER_REFCOUNTS))) {
        *flag = 1;
        const auto index = flag - g_PointerRefCountInUse;
        g_PointerRefCount[index] = value;
        if (++g_InUse > g_HighWater) g_HighWater = g_InUse;
        return &g_PointerRefCount[index];
    }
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
            --g_InUse;
        }
        return;
    }
    delete counter;
}

int getRefCountsInUse() { return g_InUse; }
int getRefCountHighWater() { return g_HighWater; }
