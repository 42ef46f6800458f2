// Core object model and allocator registry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "orvMemory.h"
#include "os_control.h"

namespace {

// Counts what passes through it; optionally claims an address range for free-by-address.
class CountingAllocator final : public IOrvMemoryAllocator {
public:
    explicit CountingAllocator(std::vector<int>* askLog = nullptr, int tag = 0) : askLog_(askLog), tag_(tag) {}
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void* GetMemory(unsigned int size) override {
        ++gets;
        if (failAll) return nullptr;
        void* p = orvMemoryPlatAlloc(size);
        blocks.push_back(p);
        return p;
    }
    void FreeMemory(void* block) override {
        ++frees;
        lastFreed = block;
        orvMemoryPlatFree(block);
    }
    bool CanFreeMemory(void* address) override {
        if (askLog_) askLog_->push_back(tag_);
        for (void* b : blocks)
            if (b == address) return true;
        return claimAll;
    }
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override {
        ++gets;
        return orvMemoryPlatAllocAligned(size, alignment);
    }
    void FreeMemoryAligned(void* block) override {
        ++alignedFrees;
        orvMemoryPlatFreeAligned(block);
    }
    bool CanFreeMemoryAligned(void* address) override { return CanFreeMemory(address); }

    int refs = 0, gets = 0, frees = 0, alignedFrees = 0;
    bool failAll = false, claimAll = false;
    void* lastFreed = nullptr;
    std::vector<void*> blocks;

private:
    std::vector<int>* askLog_;
    int tag_;
};

struct OomCall {
    void* user;
    int id;
    unsigned int size;
};
std::vector<OomCall> g_oom;
void RecordOom(void* user, int id, unsigned int size) { g_oom.push_back({user, id, size}); }

class IThing : public IRefCount {
public:
    virtual int Value() = 0;
};

int g_constructed = 0, g_destroyed = 0;

class Thing final : public IThing, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    Thing() { ++g_constructed; }
    ~Thing() override {
        ++g_destroyed;
        // A member that points back at the object takes and drops a reference during destruction.
        if (selfRef) {
            AddRef();
            Release();
        }
    }
    int Value() override { return 7; }
    bool selfRef = false;
};

void ThingCreate(IThing** out, int allocator) { *out = new (allocator) Thing(); }

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvMemoryInitialize();
        g_oom.clear();
        g_constructed = g_destroyed = 0;
        orvMemorySetOutOfMemoryCallback(RecordOom, this);
    }
};

}  // namespace

TEST_F(MemoryTest, ObjectsFreeIntoTheAllocatorRecordedAtCreation) {
    static CountingAllocator a7, a8;
    orvMemoryRegisterAllocator(7, -1, &a7);
    orvMemoryRegisterAllocator(8, -1, &a8);
    EXPECT_EQ(a7.refs, 1);

    IThing *x = nullptr, *y = nullptr;
    ThingCreate(&x, 7);
    ThingCreate(&y, 8);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(static_cast<Thing*>(x)->GetAllocator(), 7);
    x->AddRef();
    x->Release();
    EXPECT_EQ(a7.frees, 0);
    x->Release();
    EXPECT_EQ(a7.frees, 1);
    EXPECT_EQ(a8.frees, 0);
    y->Release();
    EXPECT_EQ(a8.frees, 1);
    EXPECT_EQ(g_destroyed, 2);

    // An unregistered id lives in the default allocator.
    IThing* z = nullptr;
    ThingCreate(&z, 12);
    ASSERT_TRUE(z);
    EXPECT_EQ(orvMemoryGetAllocator(12), orvMemoryGetAllocator(29));
    z->Release();
    EXPECT_EQ(a7.frees + a8.frees, 2);
}

TEST_F(MemoryTest, DestructionGuardPreventsSecondDeletion) {
    IThing* x = nullptr;
    ThingCreate(&x, 0);
    static_cast<Thing*>(x)->selfRef = true;
    x->Release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(MemoryTest, FailingFactoryWritesNullAndConstructsNothing) {
    static CountingAllocator failing;
    failing.failAll = true;
    orvMemoryRegisterAllocator(9, -1, &failing);
    IThing* x = reinterpret_cast<IThing*>(0x1);
    ThingCreate(&x, 9);
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(g_constructed, 0);
    ASSERT_EQ(g_oom.size(), 1u);
    EXPECT_EQ(g_oom[0].id, 9);
    EXPECT_EQ(g_oom[0].size, sizeof(Thing));
    EXPECT_EQ(g_oom[0].user, this);
}

TEST_F(MemoryTest, RefHolderAddsAndReleases) {
    IThing* x = nullptr;
    ThingCreate(&x, 0);
    Thing* t = static_cast<Thing*>(x);
    {
        ref<IThing> r;
        r = x;
        EXPECT_EQ(t->GetRefCount(), 2);
        r = x;  // same pointer: unchanged
        EXPECT_EQ(t->GetRefCount(), 2);
        ref<IThing> copy = r;
        EXPECT_EQ(t->GetRefCount(), 3);
        copy = nullptr;
        EXPECT_EQ(t->GetRefCount(), 2);
        EXPECT_EQ(r->Value(), 7);
    }
    EXPECT_EQ(t->GetRefCount(), 1);
    x->Release();
    EXPECT_EQ(g_destroyed, 1);

    // A ref that is itself allocated gives its storage back by address.
    int before = hostOsControlHeapBlocksInUse();
    auto* heapRef = new (3) ref<IThing>();
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before + 1);
    delete heapRef;
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);
}

TEST_F(MemoryTest, AllocationByIdAndOutOfMemory) {
    EXPECT_EQ(orvMemoryAlloc(0, 0), nullptr);
    EXPECT_EQ(orvMemoryAllocAligned(0, 0, 32), nullptr);
    EXPECT_TRUE(g_oom.empty());

    void* p = orvMemoryAlloc(5, 100);
    ASSERT_NE(p, nullptr);
    orvMemoryFree(5, p);

    hostOsControlFailNextAllocs(1);
    EXPECT_EQ(orvMemoryAlloc(5, 64), nullptr);
    ASSERT_EQ(g_oom.size(), 1u);
    EXPECT_EQ(g_oom[0].id, 5);
    EXPECT_EQ(g_oom[0].size, 64u);
    void* q = orvMemoryAlloc(5, 64);  // the failure is not sticky
    EXPECT_NE(q, nullptr);
    orvMemoryFree(5, q);
    EXPECT_EQ(g_oom.size(), 1u);

    // A null callback switches reporting off.
    orvMemorySetOutOfMemoryCallback(nullptr, nullptr);
    hostOsControlFailNextAllocs(1);
    EXPECT_EQ(orvMemoryAlloc(5, 64), nullptr);
    EXPECT_EQ(g_oom.size(), 1u);
}

TEST_F(MemoryTest, IdsOutsideTheRegistryAreUnregistered) {
    static CountingAllocator a;
    orvMemoryRegisterAllocator(30, -1, &a);
    orvMemoryRegisterAllocator(-1, -1, &a);
    EXPECT_EQ(a.refs, 0);
    IOrvMemoryAllocator* def = orvMemoryGetAllocator(0);
    for (int id : {-1000, -1, 30, 31, 1 << 30}) {
        EXPECT_EQ(orvMemoryGetAllocator(id), def) << id;
        void* p = orvMemoryAlloc(id, 16);
        ASSERT_NE(p, nullptr) << id;
        orvMemoryFree(id, p);
        void* q = orvMemoryAllocAligned(id, 16, 64);
        ASSERT_NE(q, nullptr);
        orvMemoryFreeAligned(id, q);
    }
}

TEST_F(MemoryTest, FreeByAddressFindsTheDeepestOwner) {
    // The registry keeps the allocators for the rest of the process, and with them the log.
    static std::vector<int> asks;
    static CountingAllocator h3(&asks, 3), h1(&asks, 1), h4(&asks, 4), nested(&asks, 40);
    orvMemoryRegisterAllocator(3, -1, &h3);
    orvMemoryRegisterAllocator(1, -1, &h1);
    orvMemoryRegisterAllocator(4, -1, &h4);
    orvMemoryRegisterAllocator(20, 4, &nested);   // a nested level under 4
    orvMemoryRegisterAllocator(21, 17, &nested);  // unregistered parent: root child (not linked twice below)
    (void)asks;

    // A block of the OS heap in none of their regions: asked 21, 4, 1, 3 and freed by the OS heap.
    asks.clear();
    int before = hostOsControlHeapBlocksInUse();
    void* os = orvMemoryPlatAlloc(48);
    orvMemoryFree(os);
    // (Cases run in one process may have registered more root children before these.)
    ASSERT_GE(asks.size(), 4u);
    EXPECT_EQ((std::vector<int>{40, 4, 1, 3}), std::vector<int>(asks.begin(), asks.begin() + 4));
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);

    // A block of heap 3.
    asks.clear();
    void* b3 = orvMemoryAlloc(3, 32);
    orvMemoryFree(b3);
    EXPECT_EQ(h3.lastFreed, b3);
    EXPECT_EQ((std::vector<int>{40, 4, 1, 3}), asks);  // heap 3 claims it, so the walk stops there

    // A block of 4 that the nested child also claims goes to the child.
    void* b4 = orvMemoryAlloc(4, 32);
    nested.blocks.push_back(b4);
    orvMemoryFree(b4);
    EXPECT_EQ(nested.lastFreed, b4);
    EXPECT_EQ(h4.frees, 0);

    orvMemoryFree(nullptr);
    EXPECT_EQ(h1.frees + h3.frees, 1);
}

TEST(MemoryHelpers, RoundingAndAlignment) {
    struct Case {
        unsigned v, m, up, down;
    } cases[] = {{10, 4, 12, 8}, {12, 4, 12, 12}, {10, 0, 10, 10}, {0, 8, 0, 0}, {33, 32, 64, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(orvMemoryRoundUp(c.v, c.m), c.up) << c.v << "," << c.m;
        EXPECT_EQ(orvMemoryRoundDown(c.v, c.m), c.down) << c.v << "," << c.m;
        EXPECT_EQ(orvMemoryIsAligned(c.v, c.m), c.up == c.v);
    }
}

TEST_F(MemoryTest, PlatformAlignedBlocksKeepTheRawAddressBelow) {
    for (unsigned align : {8u, 16u, 32u, 64u, 4096u}) {
        int before = hostOsControlHeapBlocksInUse();
        auto* p = static_cast<unsigned char*>(orvMemoryPlatAllocAligned(100, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        void* raw;
        std::memcpy(&raw, p - sizeof(void*), sizeof(void*));
        // OS-heap blocks are 32-byte aligned, so an aligned raw block moves up by a whole alignment.
        if (align <= 32) {
            EXPECT_EQ(p, static_cast<unsigned char*>(raw) + align);
        }
        EXPECT_GT(p, static_cast<unsigned char*>(raw));
        EXPECT_LE(p, static_cast<unsigned char*>(raw) + align);
        orvMemoryPlatFreeAligned(p);
        EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);
    }
    orvMemoryPlatFreeAligned(nullptr);
}
