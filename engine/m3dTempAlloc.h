// The engine's temporary allocations. Every temporary buffer of the engine (file names, decode
// buffers, streamed-file buffers, channels that only feed tables) is taken and given back through
// two hooks; the game installs its temporary allocator's pair at memory start-up.
#pragma once

namespace m3d {

typedef void* (*TempMallocFunction)(unsigned long size);
typedef void (*TempFreeFunction)(void* block);

// The default hooks: array new (null when memory runs out) and array delete.
void* MallocUsingNew(unsigned long size);
void FreeUsingDelete(void* block);

// Installs the pair; a null hook selects that side's default.
void SetTempAlloc(TempMallocFunction malloc, TempFreeFunction free);

// A temporary buffer from the installed hook; null when it fails.
void* MallocTemp(unsigned int size);
// Gives a buffer back through the hook installed now. Null is ignored (the hook is not called).
void FreeTemp(void* block);

}  // namespace m3d
