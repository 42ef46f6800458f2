#include "m3dTempAlloc.h"

#include <new>

namespace m3d {

namespace {
// Plain words: the hooks are installed by the first allocation, possibly from a static
// constructor, so they must not depend on constructed globals.
constinit TempMallocFunction g_TempMalloc = MallocUsingNew;
constinit TempFreeFunction g_TempFree = FreeUsingDelete;
}  // namespace

void* MallocUsingNew(unsigned long size) { return new (std::nothrow) char[size]; }
void FreeUsingDelete(void* block) { delete[] static_cast<char*>(block); }

void SetTempAlloc(TempMallocFunction malloc, TempFreeFunction free) {
    g_TempMalloc = malloc ? malloc : MallocUsingNew;
    g_TempFree = free ? free : FreeUsingDelete;
}

void* MallocTemp(unsigned int size) { return g_TempMalloc(size); }

void FreeTemp(void* block) {
    if (block) g_TempFree(block);
}

}  // namespace m3d
