// Region heaps: one fixed region taken once from a parent allocator and run by the region
// allocator engine. One copy of the engine serves every heap; each entry installs this heap's
// state first.
#pragma once
#include <cstdint>

#include "dlAllocator.h"
#include "orvMemory.h"

class orvMemoryDlAllocator final : public IOrvMemoryHeap, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    orvMemoryDlAllocator();
    ~orvMemoryDlAllocator() override;

    void* GetMemory(unsigned int size) override;
    void FreeMemory(void* block) override;
    // True for addresses in [region start, region end).
    bool CanFreeMemory(void* address) override;
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override;
    void FreeMemoryAligned(void* block) override;
    bool CanFreeMemoryAligned(void* address) override;

    // This heap hands out no block objects: the out pointer receives null.
    void GetMemoryObject(IOrvMemoryObject** out, unsigned int size) override;
    void GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int size, unsigned int alignment) override;
    // Free bytes = region size - bytes in allocated chunks (the region above the break is free);
    // the largest free block is not computed (0); the number of objects is the allocation count;
    // the fourth figure is 0.
    void GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock, unsigned int* numberOfObjects,
                   unsigned int* fourth) override;
    unsigned int GetSize() override { return m_Size; }
    bool ValidateHeap() override { return true; }

    void Chain(IOrvMemoryHeap*) {}

    // Debug walk of every chunk and free list of the region (tests and tools).
    bool CheckHeap(dlHeapReport* report);

private:
    friend IOrvMemoryHeap* orvMemoryCreateDougLeaHeap(unsigned int size, int parent);
    void Enter();

    char* m_pStart;
    char* m_pEnd;
    unsigned int m_Size;
    char* m_pBreak;
    dlMallocState m_State;
    int32_t m_NumAllocations;
};

// Creates a heap over a region of `size` bytes taken from the parent allocator; the heap object
// lives in the parent too. The heap comes with a reference count of 0: the caller registers it at
// once (orvMemoryRegisterAllocator takes the only reference). Null when either allocation fails
// (the out-of-memory callback has then been told the parent id and the size).
IOrvMemoryHeap* orvMemoryCreateDougLeaHeap(unsigned int size, int parent);
