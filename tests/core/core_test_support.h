// Shared fixtures of the core tests: an allocator that counts its blocks and fails on demand.
#pragma once
#include <set>

#include "orvMemory.h"

// Takes its blocks from the OS heap (or from a backing allocator a test sets), keeps count of the
// live ones and fails the allocations a test asks it to. Register one per allocator id and process
// with TestAllocator::Registered(id).
class TestAllocator final : public IOrvMemoryAllocator {
public:
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override {
        ++calls;
        if (failNext > 0) {
            --failNext;
            return nullptr;
        }
        if (skipThenFail > 0) {
            if (--skipThenFail == 0) failNext = failCount;
        }
        if (failAtOrAbove && size >= failAtOrAbove) return nullptr;
        void* p = backing ? backing->GetMemory(size) : orvMemoryPlatAlloc(size);
        if (p) live.insert(p);
        return p;
    }
    void FreeMemory(void* block) override {
        if (!block) return;
        ++frees;
        if (!live.erase(block)) ++foreignFrees;
        else if (backing) backing->FreeMemory(block);
        else orvMemoryPlatFree(block);
    }
    bool CanFreeMemory(void* address) override { return live.count(address) != 0; }
    // The OS heap's blocks are 32-byte aligned already; a backing allocator aligns its own.
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override {
        if (!backing) return GetMemory(size);
        ++calls;
        void* p = backing->GetMemoryAligned(size, alignment);
        if (p) live.insert(p);
        return p;
    }
    void FreeMemoryAligned(void* block) override {
        if (!backing || !block) return FreeMemory(block);
        ++frees;
        if (live.erase(block)) backing->FreeMemoryAligned(block);
        else ++foreignFrees;
    }
    bool CanFreeMemoryAligned(void* address) override { return CanFreeMemory(address); }

    // Lets `skip` allocations through, then fails `count` of them.
    void FailAfter(int skip, int count) {
        if (skip == 0) {
            failNext = count;
        } else {
            skipThenFail = skip;
            failCount = count;
        }
    }
    void Clear() {
        failNext = skipThenFail = failCount = 0;
        failAtOrAbove = 0;
    }
    int Live() const { return static_cast<int>(live.size()); }

    // The allocator registered under `id` (registered on first use; the registry keeps it for
    // the life of the process).
    static TestAllocator& Registered(int id) {
        static TestAllocator instances[ORV_MEMORY_MAX_ALLOCATORS];
        static bool registered[ORV_MEMORY_MAX_ALLOCATORS];
        orvMemoryInitialize();
        if (!registered[id]) {
            registered[id] = true;
            orvMemoryRegisterAllocator(id, -1, &instances[id]);
        }
        instances[id].Clear();
        return instances[id];
    }

    int calls = 0, frees = 0, foreignFrees = 0;
    int failNext = 0, skipThenFail = 0, failCount = 0;
    unsigned int failAtOrAbove = 0;
    // Set and cleared by a test while none of its blocks are live (Clear leaves it).
    IOrvMemoryAllocator* backing = nullptr;
    std::set<void*> live;
};
