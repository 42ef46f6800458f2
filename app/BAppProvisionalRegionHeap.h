// PROVISIONAL: stands in for the core's region heaps until they are in the build. Declares the
// core's heap factory with the core's signature; the installer calls only this.
#pragma once

#include "orvMemory.h"

// A heap over a region of `size` bytes taken from the parent allocator, the heap object in the
// parent too, handed out with a reference count of 0 for the caller to register. Null when
// either allocation fails.
IOrvMemoryHeap* orvMemoryCreateDougLeaHeap(unsigned int size, int parent);
