// The application's memory set-up: allocator ids, the three game heaps and the out-of-memory
// callback, installed by the first allocation of the program.
#pragma once

#include "guMemory.h"

constexpr int BAPP_HEAP_TEMP = 1;
constexpr int BAPP_HEAP_STATIC = 2;
constexpr int BAPP_HEAP_SOUND = 3;
constexpr int BAPP_HEAP_MAIN = 4;

constexpr unsigned int BAPP_SOUND_HEAP_SIZE = 0x134000;  // 1,261,568 bytes
constexpr unsigned int BAPP_TEMP_HEAP_SIZE = 921600;
// The main heap takes the largest block of the root heap less this much, which stays for the
// allocations of ids 0 and 2 (singletons, static data).
constexpr unsigned int BAPP_MAIN_HEAP_RESERVE = 0x40000;
// Id under which the root heap is measured and from which the heaps are taken (unregistered, so
// it falls to the root heap).
constexpr int BAPP_HEAP_MEASURE = 29;
constexpr int BAPP_HEAP_PARENT = 5;

class BAppMemoryManager : public guMemoryManager {
public:
    static BAppMemoryManager* s_pTheMemoryManager;
};

// Called once by the memory front's first allocation: creates the memory manager, installs the
// out-of-memory callback and the engine's temporary hooks, sets the allocator ids (temporary 1,
// static 2, main 4, system-new 4) and creates and registers the heaps 3, 1 and 4.
void guMemoryInstallHandler();

// What the out-of-memory callback has seen. Besides a debug line with the status of a failing
// heap it only records: the out-of-memory screen belongs to the game flow.
struct BAppOutOfMemoryRecord {
    unsigned int failures;
    int lastAllocator;
    unsigned int lastSize;
    // Free bytes and objects of the failing allocator when it is a heap, else 0.
    unsigned int heapFreeBytes;
    unsigned int heapObjects;
};
void BAppOutOfMemoryCallback(void* user, int allocator, unsigned int size);
const BAppOutOfMemoryRecord& BAppGetOutOfMemoryRecord();

// Formats into a 1,024-byte buffer (longer texts are cut) and hands the text to the core's
// debug-text output.
void rReleasePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
