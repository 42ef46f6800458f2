/*
 * Runs heaps over fixed regions by handing each request to a shared allocation engine. A heap
 * keeps its own engine state, break and allocation count, and loads them through Enter before it
 * calls the engine. Creation takes the object and then the region from the parent, and the
 * destructor returns the region by address.
 */
#include "orvMemoryDlAllocator.h"

// Class-level new asks for an aligned block only beyond the language's default alignment for new,
// so every ordinary block must meet that.
static_assert(DL_DEFAULT_ALIGNMENT >= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

orvMemoryDlAllocator::orvMemoryDlAllocator()
    : m_pStart(nullptr), m_pEnd(nullptr), m_Size(0), m_pBreak(nullptr), m_State{}, m_NumAllocations(0) {}

orvMemoryDlAllocator::~orvMemoryDlAllocator() {
    if (m_pStart) orvMemoryFree(static_cast<void*>(m_pStart));
}

// Without this call the engine would work on whichever heap entered last. The break goes in by
// address so that the engine can move it.
void orvMemoryDlAllocator::Enter() { dlInstallHeap(&m_State, m_pStart, m_Size, &m_pBreak); }

void* orvMemoryDlAllocator::GetMemory(unsigned int size) {
    Enter();
    void* block = dlmalloc(size);
    if (block) ++m_NumAllocations;
    return block;
}

void orvMemoryDlAllocator::FreeMemory(void* block) {
    // Null leaves early so that the allocation count is not lowered for a block that never
    // existed.
    if (!block) return;
    Enter();
    dlfree(block);
    --m_NumAllocations;
}

// A pure range test that needs no engine state; it does not tell whether the address is an
// allocated block. A region at 0x1000 of 0x100 bytes claims 0x10FF but not 0x1100.
bool orvMemoryDlAllocator::CanFreeMemory(void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    return a >= reinterpret_cast<uintptr_t>(m_pStart) && a < reinterpret_cast<uintptr_t>(m_pEnd);
}

void* orvMemoryDlAllocator::GetMemoryAligned(unsigned int size, unsigned int alignment) {
    Enter();
    void* block = dlmemalign(alignment, size);
    if (block) ++m_NumAllocations;
    return block;
}

// Aligned blocks are ordinary chunks.
void orvMemoryDlAllocator::FreeMemoryAligned(void* block) { FreeMemory(block); }
bool orvMemoryDlAllocator::CanFreeMemoryAligned(void* address) { return CanFreeMemory(address); }

void orvMemoryDlAllocator::GetMemoryObject(IOrvMemoryObject** out, unsigned int) {
    if (out) *out = nullptr;
}
void orvMemoryDlAllocator::GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int, unsigned int) {
    if (out) *out = nullptr;
}

void orvMemoryDlAllocator::GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock,
                                     unsigned int* numberOfObjects, unsigned int* fourth) {
    if (freeBytes) {
        // Only this figure comes from the engine. The free total may be scattered, so one request
        // of that size can still fail.
        Enter();
        *freeBytes = m_Size - dlmallinfo().uordblks;
    }
    if (largestFreeBlock) *largestFreeBlock = 0;
    if (numberOfObjects) *numberOfObjects = static_cast<unsigned int>(m_NumAllocations);
    if (fourth) *fourth = 0;
}

bool orvMemoryDlAllocator::CheckHeap(dlHeapReport* report) {
    Enter();
    return dlCheckHeap(report);
}

IOrvMemoryHeap* orvMemoryCreateDougLeaHeap(unsigned int size, int parent) {
    auto* heap = new (parent) orvMemoryDlAllocator();
    if (!heap) return nullptr;
    void* region = orvMemoryAlloc(parent, size);
    if (!region) {
        // m_pStart is still null here, so the destructor has no region to give back.
        delete heap;
        return nullptr;
    }
    heap->m_pStart = static_cast<char*>(region);
    heap->m_pEnd = heap->m_pStart + size;
    heap->m_Size = size;
    heap->m_pBreak = heap->m_pStart;
    heap->m_RefCount = 0;
    return heap;
}
