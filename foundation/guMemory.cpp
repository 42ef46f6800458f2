/*
 * Routes allocations to heaps chosen by allocator id, starting the memory system on demand. The
 * allocating functions call guMemoryStartSystem, pick an id from the shared globals and pass it to
 * orvMemoryAlloc; the freeing ones need only the block's address. The setters and guMemoryManager
 * change those globals, which affects later allocations but not blocks already handed out.
 */
#include "guMemory.h"

#include <climits>

#include "BAppMemory.h"
#include "CLocaleManager.h"
#include "orvMemory.h"

// Plain words, constant-initialised: the first allocation may come from a static constructor.
constinit int GUMEMORY_ALLOC_MAIN = -1;
constinit int GUMEMORY_ALLOC_STATIC = -1;
constinit int GUMEMORY_ALLOC_TEMP = -1;
constinit int g_guMemorySystemNewAllocator = 0;
constinit bool g_MemorySystemInstalled = false;

void guMemoryStartSystem() {
    if (g_MemorySystemInstalled) return;
    orvMemoryInitialize();
    g_MemorySystemInstalled = true;
    guMemoryInstallHandler();
}

namespace {

// The system must have been started before the id is read: the installer sets the ids.
void* Allocate(int allocator, std::size_t size) {
    // Without this test the cast below would drop the high bits: a request for 0x100000001 bytes
    // would yield a 1-byte block. This refusal returns before the registry is asked.
    if (size > UINT_MAX) return nullptr;
    return orvMemoryAlloc(allocator, size == 0 ? 1u : static_cast<unsigned int>(size));
}

}  // namespace

void* guMemoryNew(std::size_t size) {
    guMemoryStartSystem();
    return Allocate(g_LoadingTextureFont ? GUMEMORY_ALLOC_MAIN : g_guMemorySystemNewAllocator, size);
}

void* guMemoryNew(std::size_t size, int allocator) {
    guMemoryStartSystem();
    // The id arrives by value, so starting the system here does not update one the caller read
    // beforehand.
    return Allocate(g_LoadingTextureFont ? GUMEMORY_ALLOC_MAIN : allocator, size);
}

void* guMemoryNewArray(std::size_t size) {
    guMemoryStartSystem();
    return Allocate(g_guMemorySystemNewAllocator, size);
}

void* guMemoryNewArray(std::size_t size, int allocator) {
    guMemoryStartSystem();
    return Allocate(allocator, size);
}

void guMemoryDelete(void* block) {
    if (block) orvMemoryFree(block);
}

// Unlike Allocate, this passes a size of 0 on unchanged.
void* m3dTempMalloc(unsigned long size) {
    guMemoryStartSystem();
    if (size > UINT_MAX) return nullptr;
    return orvMemoryAlloc(g_LoadingTextureFont ? GUMEMORY_ALLOC_MAIN : GUMEMORY_ALLOC_TEMP,
                          static_cast<unsigned int>(size));
}

void m3dTempFree(void* block) {
    // By address in every case: a block taken from the main heap while a font was being built
    // must not be handed to the temporary heap after the flag has been cleared.
    if (block) orvMemoryFree(block);
}

// Overwrites an earlier system-new choice too, so a different one must be set after this call.
void guMemorySetMainAllocator(int allocator) {
    GUMEMORY_ALLOC_MAIN = allocator;
    g_guMemorySystemNewAllocator = allocator;
}
void guMemorySetStaticAllocator(int allocator) { GUMEMORY_ALLOC_STATIC = allocator; }
void guMemorySetTempAllocator(int allocator) { GUMEMORY_ALLOC_TEMP = allocator; }
void guMemorySetSystemNewAllocator(int allocator) { g_guMemorySystemNewAllocator = allocator; }
int guMemoryGetSystemNewAllocator() { return g_guMemorySystemNewAllocator; }

// Builds the answer bit by bit, keeping a step when total + step can be allocated. With 100 bytes
// free in one block, 64, 96 and 100 succeed while 112, 104, 102 and 101 fail, giving 100. It calls
// the registry directly, so the font flag cannot redirect the probes.
int guGetLargestMemoryBlock(int allocator) {
    unsigned int total = 0;
    for (unsigned int step = 0x4000000; step != 0; step >>= 1) {
        guMemoryStartSystem();
        if (void* block = orvMemoryAlloc(allocator, total + step)) {
            total += step;
            // Freed before the next probe, which must find the heap as it was.
            orvMemoryFree(block);
        }
    }
    return static_cast<int>(total);
}

// Copies the id once; a later guMemorySetMainAllocator does not reach the slots.
guMemoryManager::guMemoryManager() : m_SavedAllocator{GUMEMORY_ALLOC_MAIN, GUMEMORY_ALLOC_MAIN} {}

void guMemoryManager::SetMemoryPool(unsigned int allocator) {
    guMemorySetSystemNewAllocator(static_cast<int>(allocator));
}

void guMemoryManager::SaveState(unsigned int slot) {
    if (slot < 2) m_SavedAllocator[slot] = guMemoryGetSystemNewAllocator();
}

// The slot keeps its value, so one save can be restored repeatedly.
void guMemoryManager::RestoreState(unsigned int slot) {
    if (slot < 2) guMemorySetSystemNewAllocator(m_SavedAllocator[slot]);
}

void* operator new(std::size_t size, int allocator) noexcept { return guMemoryNew(size, allocator); }
void* operator new[](std::size_t size, int allocator) noexcept { return guMemoryNewArray(size, allocator); }
// Runs when a constructor throws inside new (allocator) T; the id is ignored.
void operator delete(void* block, int) noexcept { guMemoryDelete(block); }
void operator delete[](void* block, int) noexcept { guMemoryDelete(block); }
