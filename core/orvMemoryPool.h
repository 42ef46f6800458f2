// Fixed-size memory pools: elements of one size from one block, handed out first in, first out,
// without per-element headers; a pool that runs dry may chain a further pool of the same shape.
#pragma once
#include <cstdint>

#include "orvObject.h"

// Kept by a pool and passed on to the pools it chains; it has no effect.
enum orvMemoryDebugLevel : int32_t {
    orvMemoryDebugLevel_None = 0,
};

class IOrvMemoryPool : public IRefCount {
public:
    // An element, or null when every element is out and no further pool can be chained.
    virtual void* GetMemory() = 0;
    // Gives an element back to whichever pool of the chain it came from; anything else is ignored.
    virtual void FreeMemory(void* element) = 0;
    // Element size as asked for, and the free and used elements of the whole chain. Null pointers
    // are skipped.
    virtual void GetStatus(unsigned int* elementSize, unsigned int* numberFree, unsigned int* numberUsed) = 0;
};

// Creates a pool of elementCount elements of elementSize bytes (rounded up to 8) in `allocator`.
// With growth not 0 (and an allocator other than -1) a dry pool chains a new one of the same shape.
// Every element handed out holds a reference on each pool from this one to the pool it came from,
// so the chain outlives the creator's Release until its last element is back. When the element
// area cannot be allocated the pool has no elements and never chains. *out is null when the pool
// object itself cannot be allocated.
void orvMemoryCreatePool(IOrvMemoryPool** out, unsigned int elementSize, unsigned int elementCount,
                         unsigned int growth, bool flag, orvMemoryDebugLevel level, int allocator);
