// The game's memory front. Every allocation of the game names an allocator id of the core's
// registry; the first allocation of any kind starts the memory system and lets the application
// shell install the game's heaps (guMemoryInstallHandler).
//
// Two ways in:
// - the program-wide operator new/new[]/delete/delete[] replacement (its own library, linked into
//   the game executable), which sends plain new and new[] to the system-new allocator;
// - new (allocator) T and new (allocator) T[n], defined here for every program.
// Memory from new (allocator) must go back through the front (guMemoryDelete, or a class that
// carries GU_MEMORY_CLASS_OPERATORS, as every gu base does): a program without the replacement
// would otherwise hand it to the system allocator.
#pragma once
#include <cstddef>

#include "tLoadManager.h"

// Allocator ids behind the front's names; -1 until the application shell sets them.
extern int GUMEMORY_ALLOC_MAIN;
extern int GUMEMORY_ALLOC_STATIC;
extern int GUMEMORY_ALLOC_TEMP;
// Allocator of plain new and new[]; 0 (the root heap) until the shell sets it.
extern int g_guMemorySystemNewAllocator;
// Set by the first allocation, before the shell's installer runs.
extern bool g_MemorySystemInstalled;

// The memory-system start: on the first call starts the core's registry, marks the system
// installed and then runs the shell's installer, whose own allocations therefore do not start
// it again. Later calls do nothing.
void guMemoryStartSystem();

// The allocation forms of the front. Each starts the memory system first. While
// g_LoadingTextureFont is set, the two object forms allocate from GUMEMORY_ALLOC_MAIN; the array
// forms never look at the flag. Size 0 is served as 1 byte (C++ wants a distinct block); a size
// beyond 32 bits gives null. A failed allocation gives null after the registry has told the
// out-of-memory callback.
void* guMemoryNew(std::size_t size);
void* guMemoryNew(std::size_t size, int allocator);
void* guMemoryNewArray(std::size_t size);
void* guMemoryNewArray(std::size_t size, int allocator);
// Frees by address, so a block goes back to the heap it came from whatever id it was asked
// with. Null is ignored.
void guMemoryDelete(void* block);

// The engine's temporary allocator (handed to m3d::SetTempAlloc by the installer). Takes from
// GUMEMORY_ALLOC_TEMP, or from GUMEMORY_ALLOC_MAIN while g_LoadingTextureFont is set. The free
// works by address, so a block goes back where it came from whenever the flag changed.
void* m3dTempMalloc(unsigned long size);
void m3dTempFree(void* block);

void guMemorySetMainAllocator(int allocator);  // main and system-new
void guMemorySetStaticAllocator(int allocator);
void guMemorySetTempAllocator(int allocator);
void guMemorySetSystemNewAllocator(int allocator);
int guMemoryGetSystemNewAllocator();

// The size of the largest block the allocator can hand out now, exact to the byte, found by
// probing from 64 MiB down (at most 134,217,727); 0 when it has nothing free. Every failed probe
// is an ordinary failed allocation and reaches the out-of-memory callback.
int guGetLargestMemoryBlock(int allocator);

// Class-level allocation operators that route a class through the front. They return null on
// failure (noexcept), so no constructor runs on a failed allocation. A class that inherits
// allocation operators from two bases (two gu bases, or a gu base and a core object) repeats the
// macro to settle which ones it uses.
#define GU_MEMORY_CLASS_OPERATORS                                                                      \
    static void* operator new(std::size_t size) noexcept { return guMemoryNew(size); }                \
    static void* operator new(std::size_t size, int allocator) noexcept {                             \
        return guMemoryNew(size, allocator);                                                           \
    }                                                                                                  \
    static void* operator new[](std::size_t size) noexcept { return guMemoryNewArray(size); }         \
    static void* operator new[](std::size_t size, int allocator) noexcept {                           \
        return guMemoryNewArray(size, allocator);                                                      \
    }                                                                                                  \
    static void* operator new(std::size_t, void* where) noexcept { return where; }                    \
    static void operator delete(void* block) noexcept { guMemoryDelete(block); }                      \
    static void operator delete(void* block, int) noexcept { guMemoryDelete(block); }                 \
    static void operator delete[](void* block) noexcept { guMemoryDelete(block); }                    \
    static void operator delete[](void* block, int) noexcept { guMemoryDelete(block); }               \
    static void operator delete(void*, void*) noexcept {}

// Switches the system-new allocator for the engine's load manager: slot 0 carries the allocator
// of the loads, slot 1 that of the main work. Both slots start as the main allocator's id at
// construction.
class guMemoryManager : public tLoadManager::MemoryManager {
public:
    GU_MEMORY_CLASS_OPERATORS

    guMemoryManager();
    void SetMemoryPool(unsigned int allocator) override;
    // Slots other than 0 and 1 are ignored.
    void SaveState(unsigned int slot) override;
    void RestoreState(unsigned int slot) override;
    ~guMemoryManager() override {}

private:
    int m_SavedAllocator[2];
};

// new (allocator) T and new (allocator) T[n] for classes without operators of their own.
void* operator new(std::size_t size, int allocator) noexcept;
void* operator new[](std::size_t size, int allocator) noexcept;
void operator delete(void* block, int allocator) noexcept;
void operator delete[](void* block, int allocator) noexcept;
