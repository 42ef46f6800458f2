// The program-wide replacement of operator new, new[], delete and delete[]: every allocation of
// the program goes through the game's memory front. Linked only into the game executable and the
// tests that check it. The replaced forms return null when memory runs out; the game builds with
// -fcheck-new so that no constructor runs on null. The over-aligned forms are left to the system.
#include <new>

#include "guMemory.h"

void* operator new(std::size_t size) { return guMemoryNew(size); }
void* operator new[](std::size_t size) { return guMemoryNewArray(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return guMemoryNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return guMemoryNewArray(size); }

void operator delete(void* block) noexcept { guMemoryDelete(block); }
void operator delete[](void* block) noexcept { guMemoryDelete(block); }
void operator delete(void* block, std::size_t) noexcept { guMemoryDelete(block); }
void operator delete[](void* block, std::size_t) noexcept { guMemoryDelete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { guMemoryDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { guMemoryDelete(block); }
