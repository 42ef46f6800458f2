// External memory heap: a first-fit heap over a region the processor cannot keep bookkeeping in
// (audio RAM). Every block, free or allocated, is described by a record in main memory; the
// region's own bytes are never read or written. Addresses are 32-bit values carried in pointers.
#pragma once

#include "orvMemory.h"
#include "orvMemorySpace.h"

class IOrvString;

// A block handed out by a heap; its last Release gives the block back.
class IOrvMemoryObject : public IRefCount {
public:
    // The block's address as handed out (for audio RAM, the audio-RAM byte address).
    virtual void* GetMemoryAddress() = 0;
    // The size asked for.
    virtual unsigned int GetMemorySize() = 0;
};

class ExternalMemoryHeap;

// The record of one block. Count 0 = free; 1 or more = allocated, one per holder.
class ExternalMemoryObject final : public IOrvMemoryObject, public orvObject {
public:
    ExternalMemoryObject(ExternalMemoryHeap* heap, uint32_t start, uint32_t size);
    ~ExternalMemoryObject() override;

    void AddRef() override { ++m_RefCount; }
    // Frees the block when the last holder lets go (which may destroy an unreferenced heap).
    void Release() override;
    void* GetMemoryAddress() override { return reinterpret_cast<void*>(uintptr_t{m_Address}); }
    unsigned int GetMemorySize() override { return m_SizeAsked; }

    // Copies the text into the name ("Free" for a free block); null makes the name null.
    void SetName(const char* text);
    // The name for memory reports (null when it could not be allocated).
    IOrvString* GetName() const { return m_Name; }

private:
    friend class ExternalMemoryHeap;
    bool IsFree() const { return m_RefCount == 0; }

    unsigned int m_RefCount = 0;
    uint32_t m_Start;
    uint32_t m_BlockSize;  // padding included
    uint32_t m_SizeAsked = 0;
    uint32_t m_Address = 0;
    ExternalMemoryHeap* m_Heap;
    ExternalMemoryObject* m_Next = nullptr;
    ExternalMemoryObject* m_Previous = nullptr;
    IOrvString* m_Name = nullptr;
};

// Allocation takes the low end of the first free block that fits the size plus the padding that
// aligns its start; freeing coalesces with free neighbours. The heap is destroyed when it has no
// references left and all its blocks are free, whichever comes last.
class ExternalMemoryHeap final : public IOrvMemoryHeap, public orvObject {
public:
    static void operator delete(void* p) noexcept { orvMemoryFree(p); }
    static void operator delete(void* p, int) noexcept { orvMemoryFree(p); }

    void AddRef() override { ++m_RefCount; }
    void Release() override;

    // Alignment 4. GetMemory hands out addresses; the block record holds the reference until
    // FreeMemory. An address of 0 cannot be told from failure, so regions start above 0.
    void* GetMemory(unsigned int size) override;
    void FreeMemory(void* address) override;
    bool CanFreeMemory(void* address) override;
    // Alignment 0 counts as 1.
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override;
    void FreeMemoryAligned(void* address) override { FreeMemory(address); }
    bool CanFreeMemoryAligned(void* address) override { return CanFreeMemory(address); }

    // *out = the block's record with one reference for the caller, or null. The block is named
    // with the pending allocation name; the pending name is cleared after every attempt.
    void GetMemoryObject(IOrvMemoryObject** out, unsigned int size) override;
    void GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int size, unsigned int alignment) override;
    // Free bytes, the largest free block, the number of allocated blocks, and 0.
    void GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock, unsigned int* numberOfObjects,
                   unsigned int* fourth) override;
    unsigned int GetSize() override { return m_Size; }
    bool ValidateHeap() override { return true; }
    void Chain(IOrvMemoryHeap*) {}

private:
    friend class ExternalMemoryObject;
    friend void orvMemoryExternalHeapCreate(IOrvMemoryHeap**, void*, unsigned int, orvMemorySpace, int);

    ExternalMemoryHeap() = default;
    ~ExternalMemoryHeap() override;
    bool Initialize(uint32_t start, unsigned int size, orvMemorySpace space);
    ExternalMemoryObject* Allocate(unsigned int size, unsigned int alignment);
    ExternalMemoryObject* AllocateFirstFit(unsigned int size, unsigned int alignment);
    bool SplitBlockBottom(ExternalMemoryObject* record, unsigned int size, unsigned int alignment);
    ExternalMemoryObject* FindAllocated(void* address) const;
    void Free(ExternalMemoryObject* record);
    bool WhollyFree() const { return m_First && m_First == m_Last && m_First->IsFree(); }
    void Destroy();

    unsigned int m_RefCount = 1;
    unsigned int m_Size = 0;
    orvMemorySpace m_Space = orvMemorySpace_Main;
    ExternalMemoryObject* m_First = nullptr;
    ExternalMemoryObject* m_Last = nullptr;
};

// Creates a heap over [start, start + size) with its records in `allocator`; *out gets one
// reference, or null when the heap or its first record cannot be allocated or the region does not
// lie within 32-bit addresses.
void orvMemoryExternalHeapCreate(IOrvMemoryHeap** out, void* start, unsigned int size, orvMemorySpace space,
                                 int allocator);
