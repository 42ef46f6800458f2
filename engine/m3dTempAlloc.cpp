#include "m3dTempAlloc.h"

namespace m3d {

namespace {
// Plain words: the hooks are installed by the first allocation, possibly from a static
// constructor, so they must not depend on constructed globals.
constinit TempAllocFunction g_TempAlloc = nullptr;
constinit TempFreeFunction g_TempFree = nullptr;
}  // namespace

void SetTempAlloc(TempAllocFunction alloc, TempFreeFunction free) {
    g_TempAlloc = alloc;
    g_TempFree = free;
}

void* TempAlloc(unsigned long size) { return g_TempAlloc ? g_TempAlloc(size) : nullptr; }

void TempFree(void* block) {
    if (block && g_TempFree) g_TempFree(block);
}

}  // namespace m3d
