// An allocator for benchmarks that hands every request to the game's main heap and counts it.
#pragma once

#include "BAppMemory.h"
#include "guMemory.h"
#include "orvMemory.h"

class BenchCountingAllocator final : public IOrvMemoryAllocator {
public:
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override {
        ++allocations;
        return Main()->GetMemory(size);
    }
    void FreeMemory(void* block) override { Main()->FreeMemory(block); }
    bool CanFreeMemory(void* address) override { return Main()->CanFreeMemory(address); }
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override {
        ++allocations;
        return Main()->GetMemoryAligned(size, alignment);
    }
    void FreeMemoryAligned(void* block) override { Main()->FreeMemoryAligned(block); }
    bool CanFreeMemoryAligned(void* address) override { return Main()->CanFreeMemoryAligned(address); }

    unsigned long long allocations = 0;

private:
    static IOrvMemoryAllocator* Main() { return orvMemoryGetAllocator(BAPP_HEAP_MAIN); }
};

// Registers counter under id, below the game's main heap, and routes every named allocation of
// the game through it (main, static, temporary and plain new). Once per process.
inline void BenchCountAllGameAllocations(int id, BenchCountingAllocator* counter) {
    static bool done = false;
    if (done) return;
    done = true;
    guMemoryStartSystem();
    orvMemoryRegisterAllocator(id, BAPP_HEAP_MAIN, counter);
    guMemorySetMainAllocator(id);
    guMemorySetStaticAllocator(id);
    guMemorySetTempAllocator(id);
    guMemorySetSystemNewAllocator(id);
}
