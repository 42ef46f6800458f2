// Memory spaces and copies between them. Main RAM is what the processor addresses; audio RAM is
// reached only by DMA, and its addresses (32-bit offsets) travel in pointer-typed values.
#pragma once

#include "orvMemory.h"

enum orvMemorySpace : int32_t {
    orvMemorySpace_Main = 1,
    orvMemorySpace_Aram = 2,
};

class IOrvMemorySpaceCopyRequest : public IRefCount {
public:
    // True once the copy has finished. Never blocks.
    virtual bool IsDone() = 0;
};

// Starts a copy of size bytes.
// - Between the spaces: the source is flushed from the data cache (from main RAM) or the
//   destination invalidated (into main RAM), then one DMA transfer is posted. The request comes
//   back holding one reference that belongs to the transfer; the first IsDone that sees the
//   transfer complete drops it.
// - Within main RAM: the bytes are copied at once and the request comes back with no reference.
// - Within audio RAM: not supported, null.
// Every caller therefore takes its own reference before polling (a ref<> holder does it on
// assignment), polls IsDone until true, then releases; the request is destroyed then. Null comes
// back, and nothing is copied, when the request cannot be allocated (allocator 1) or the DMA
// queue refuses the transfer (queue not started, range outside audio RAM).
IOrvMemorySpaceCopyRequest* orvMemorySpaceCopyAsync(void* destination, orvMemorySpace destinationSpace,
                                                    const void* source, orvMemorySpace sourceSpace,
                                                    unsigned int size);

// The allocator over the audio-RAM block allocator (blocks given back most recent first). It
// never takes part in freeing by address; the program registers it nowhere.
IOrvMemoryAllocator* orvMemoryGetAramAllocator();
