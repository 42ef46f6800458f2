/*
 * Sets up the allocator ids and heaps and keeps the record of failed allocations.
 * guMemoryInstallHandler registers the callback before it creates a heap; BAppOutOfMemoryCallback
 * then overwrites one shared record at every failure and raises its count. That record is
 * constant-initialised, so a failure inside a static constructor can already be noted in it.
 */
#include "BAppMemory.h"

#include <cstdarg>
#include <cstdio>

#include "m3dTempAlloc.h"
#include "orvDebug.h"
#include "orvMemory.h"
#include "orvMemoryDlAllocator.h"

// Plain words, constant-initialised: the installer may run inside a static constructor.
constinit BAppMemoryManager* BAppMemoryManager::s_pTheMemoryManager = nullptr;

namespace {
constinit BAppOutOfMemoryRecord g_OutOfMemory = {0, -1, 0, 0, 0};

void CreateHeap(int allocator, unsigned int size) {
    if (IOrvMemoryHeap* heap = orvMemoryCreateDougLeaHeap(size, BAPP_HEAP_PARENT))
        orvMemoryRegisterAllocator(allocator, 0, heap);
}
}  // namespace

void guMemoryInstallHandler() {
    // Plain new: the system-new id is still 0 here, so this comes from the root heap.
    BAppMemoryManager::s_pTheMemoryManager = new BAppMemoryManager();
    orvMemorySetOutOfMemoryCallback(BAppOutOfMemoryCallback, BAppMemoryManager::s_pTheMemoryManager);
    m3d::SetTempAlloc(m3dTempMalloc, m3dTempFree);
    guMemorySetTempAllocator(BAPP_HEAP_TEMP);
    guMemorySetStaticAllocator(BAPP_HEAP_STATIC);
    guMemorySetMainAllocator(BAPP_HEAP_MAIN);
    guMemorySetSystemNewAllocator(BAPP_HEAP_MAIN);
    CreateHeap(BAPP_HEAP_SOUND, BAPP_SOUND_HEAP_SIZE);
    CreateHeap(BAPP_HEAP_TEMP, BAPP_TEMP_HEAP_SIZE);
    // Measured only after the sound and temporary heaps have taken their regions, so the main heap
    // gets what is left: a largest block of 0x1000000 gives 0xFC0000. Below the reserve the
    // subtraction would wrap, so no main heap is created then.
    const unsigned int largest = static_cast<unsigned int>(guGetLargestMemoryBlock(BAPP_HEAP_MEASURE));
    if (largest > BAPP_MAIN_HEAP_RESERVE) CreateHeap(BAPP_HEAP_MAIN, largest - BAPP_MAIN_HEAP_RESERVE);
}

void BAppOutOfMemoryCallback(void*, int allocator, unsigned int size) {
    ++g_OutOfMemory.failures;
    g_OutOfMemory.lastAllocator = allocator;
    g_OutOfMemory.lastSize = size;
    // Cleared first, so that an allocator that is not a heap does not keep the figures of an
    // earlier failure.
    g_OutOfMemory.heapFreeBytes = 0;
    g_OutOfMemory.heapObjects = 0;
    if (auto* heap = dynamic_cast<IOrvMemoryHeap*>(orvMemoryGetAllocator(allocator))) {
        heap->GetStatus(&g_OutOfMemory.heapFreeBytes, nullptr, &g_OutOfMemory.heapObjects, nullptr);
        rReleasePrintf("Free: %u\tNumObj: %u\n", g_OutOfMemory.heapFreeBytes, g_OutOfMemory.heapObjects);
    }
}

void rReleasePrintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    rDebugString_Implementation(text);
}

const BAppOutOfMemoryRecord& BAppGetOutOfMemoryRecord() { return g_OutOfMemory; }
