// The engine's temporary-allocation hooks. The game hands the engine a pair of functions at
// memory start-up; from then on every temporary buffer of the engine is taken and given back
// through them.
#pragma once

namespace m3d {

typedef void* (*TempAllocFunction)(unsigned long size);
typedef void (*TempFreeFunction)(void* block);

// Installs the pair; either may be null, which switches that side off.
void SetTempAlloc(TempAllocFunction alloc, TempFreeFunction free);

// A temporary buffer through the installed hook; null when none is installed or it fails.
void* TempAlloc(unsigned long size);
// Gives a buffer from TempAlloc back through the installed hook. Null is ignored.
void TempFree(void* block);

}  // namespace m3d
