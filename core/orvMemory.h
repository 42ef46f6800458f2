// Allocator registry and memory interface: every block of the program is asked for by allocator
// id (0-29); the ids form a containment tree under the OS-heap allocator so that a block can be
// freed by its address alone.
#pragma once
#include <cstdint>

#include "orvObject.h"

class IOrvMemoryObject;

class IOrvMemoryAllocator : public IRefCount {
public:
    virtual void* GetMemory(unsigned int size) = 0;
    virtual void FreeMemory(void* block) = 0;
    virtual bool CanFreeMemory(void* address) = 0;
    virtual void* GetMemoryAligned(unsigned int size, unsigned int alignment) = 0;
    virtual void FreeMemoryAligned(void* block) = 0;
    virtual bool CanFreeMemoryAligned(void* address) = 0;
};

class IOrvMemoryHeap : public IOrvMemoryAllocator {
public:
    virtual void GetMemoryObject(IOrvMemoryObject** out, unsigned int size) = 0;
    virtual void GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int size, unsigned int alignment) = 0;
    // Each pointer may be null and is then skipped.
    virtual void GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock, unsigned int* numberOfObjects,
                           unsigned int* fourth) = 0;
    virtual unsigned int GetSize() = 0;
    virtual bool ValidateHeap() = 0;
};

// Number of allocator ids; ids outside 0..ORV_MEMORY_MAX_ALLOCATORS-1 are treated as unregistered.
constexpr int ORV_MEMORY_MAX_ALLOCATORS = 30;

typedef void (*orvMemoryOutOfMemoryCallback)(void* user, int allocator, unsigned int size);

// Starts the memory system; called once before the first allocation. Later calls do nothing.
void orvMemoryInitialize();
void orvMemorySetOutOfMemoryCallback(orvMemoryOutOfMemoryCallback callback, void* user);

// Size 0 gives null without telling the callback; a failed allocation tells the callback
// (user, id, size) once and gives null.
void* orvMemoryAlloc(int allocator, unsigned int size);
void* orvMemoryAllocAligned(int allocator, unsigned int size, unsigned int alignment);
void orvMemoryFree(int allocator, void* block);
// A block from orvMemoryAllocAligned is given back only this way.
void orvMemoryFreeAligned(int allocator, void* block);
// Frees by address: the deepest registered allocator that claims the address takes it, the OS
// heap when none does.
void orvMemoryFree(void* block);

// Registers an allocator under an id as a child of parent (of the root when parent is not
// registered). The registry keeps one reference for the life of the program. Each id is
// registered once.
void orvMemoryRegisterAllocator(int allocator, int parent, IOrvMemoryAllocator* object);
// The id's allocator, or the default (OS-heap) allocator; no reference is added.
IOrvMemoryAllocator* orvMemoryGetAllocator(int allocator);

// One pending name for the next allocation from an external heap.
void orvMemorySetAllocationName(const char* name);
const char* orvMemoryGetAllocationName();

unsigned int orvMemoryRoundUp(unsigned int value, unsigned int multiple);
unsigned int orvMemoryRoundDown(unsigned int value, unsigned int multiple);
bool orvMemoryIsAligned(unsigned int value, unsigned int multiple);

// Platform layer over the console OS heap.
void orvMemoryPlatInitialize();
void* orvMemoryPlatAlloc(unsigned int size);
void orvMemoryPlatFree(void* block);
// The raw address is kept in the pointer-sized word just below the result; alignments below the
// pointer size are raised to it so that word lies inside the block taken.
void* orvMemoryPlatAllocAligned(unsigned int size, unsigned int alignment);
void orvMemoryPlatFreeAligned(void* block);
