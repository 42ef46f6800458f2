// Fixed-size memory pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "core_test_support.h"
#include "orvMemoryPool.h"

namespace {

constexpr int kPoolId = 11;

struct Status {
    unsigned int size, free, used;
};
Status StatusOf(IOrvMemoryPool* pool) {
    Status s{};
    pool->GetStatus(&s.size, &s.free, &s.used);
    return s;
}

IOrvMemoryPool* MakePool(unsigned int size, unsigned int count, unsigned int growth, int allocator = kPoolId) {
    IOrvMemoryPool* pool = nullptr;
    orvMemoryCreatePool(&pool, size, count, growth, false, orvMemoryDebugLevel_None, allocator);
    return pool;
}

}  // namespace

TEST(Pool, ElementsAreRoundedToEightAndRunDryWithoutGrowth) {
    TestAllocator& a = TestAllocator::Registered(kPoolId);
    IOrvMemoryPool* pool = MakePool(5, 3, 0);
    ASSERT_TRUE(pool);
    auto* e0 = static_cast<unsigned char*>(pool->GetMemory());
    auto* e1 = static_cast<unsigned char*>(pool->GetMemory());
    auto* e2 = static_cast<unsigned char*>(pool->GetMemory());
    ASSERT_TRUE(e0 && e1 && e2);
    EXPECT_EQ(e1 - e0, 8);
    EXPECT_EQ(e2 - e1, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e0) % 8, 0u);
    EXPECT_EQ(pool->GetMemory(), nullptr);
    Status s = StatusOf(pool);
    EXPECT_EQ(s.size, 5u);
    EXPECT_EQ(s.free, 0u);
    EXPECT_EQ(s.used, 3u);
    // Every byte of an element is the caller's.
    for (auto* e : {e0, e1, e2}) std::memset(e, 0xAB, 5);
    for (auto* e : {e0, e1, e2}) pool->FreeMemory(e);
    pool->Release();
    EXPECT_EQ(a.Live(), 0);
}

TEST(Pool, FreedElementsComeBackFirstInFirstOut) {
    TestAllocator::Registered(kPoolId);
    IOrvMemoryPool* pool = MakePool(16, 3, 0);
    void* a = pool->GetMemory();
    void* b = pool->GetMemory();
    void* c = pool->GetMemory();
    // The free list is empty: the first element freed becomes head and tail.
    pool->FreeMemory(a);
    pool->FreeMemory(b);
    EXPECT_EQ(pool->GetMemory(), a);
    pool->FreeMemory(c);
    EXPECT_EQ(pool->GetMemory(), b);
    EXPECT_EQ(pool->GetMemory(), c);
    EXPECT_EQ(pool->GetMemory(), nullptr);
    for (void* e : {a, b, c}) pool->FreeMemory(e);
    pool->Release();
}

TEST(Pool, GrowthChainsAPoolOfTheSameShapeAndReportsTheChain) {
    TestAllocator& alloc = TestAllocator::Registered(kPoolId);
    IOrvMemoryPool* pool = MakePool(5, 3, 3);
    void* e[4];
    for (void*& p : e) p = pool->GetMemory();
    ASSERT_TRUE(e[3]);
    Status s = StatusOf(pool);
    EXPECT_EQ(s.free, 2u);
    EXPECT_EQ(s.used, 4u);

    // The chained element goes back through the first pool.
    pool->FreeMemory(e[3]);
    s = StatusOf(pool);
    EXPECT_EQ(s.free, 3u);
    EXPECT_EQ(s.used, 3u);
    // First in, first out in the chained pool too: its never-used elements come before e[3].
    void* next = pool->GetMemory();
    EXPECT_NE(next, e[3]);
    pool->FreeMemory(next);
    e[3] = pool->GetMemory();

    // An address of no pool in the chain changes nothing.
    int unrelated = 0;
    pool->FreeMemory(&unrelated);
    pool->FreeMemory(nullptr);
    s = StatusOf(pool);
    EXPECT_EQ(s.used, 4u);
    EXPECT_EQ(s.free, 2u);

    for (void* p : e) pool->FreeMemory(p);
    pool->Release();
    EXPECT_EQ(alloc.Live(), 0);
}

TEST(Pool, ChainOutlivesItsCreatorUntilTheLastElementReturns) {
    TestAllocator& alloc = TestAllocator::Registered(kPoolId);
    IOrvMemoryPool* pool = MakePool(24, 2, 2);
    void* front0 = pool->GetMemory();
    void* front1 = pool->GetMemory();
    void* chained = pool->GetMemory();
    ASSERT_TRUE(chained);
    pool->Release();  // the creator lets go; elements still out
    EXPECT_GT(alloc.Live(), 0);

    pool->FreeMemory(front0);
    pool->FreeMemory(front1);
    // The front pool's own elements are back, but the chained element still keeps it alive.
    Status s = StatusOf(pool);
    EXPECT_EQ(s.used, 1u);
    void* again = pool->GetMemory();
    ASSERT_TRUE(again);
    pool->FreeMemory(again);
    pool->FreeMemory(chained);  // the last element: the whole chain goes
    EXPECT_EQ(alloc.Live(), 0);
}

TEST(Pool, UnallocatableAreaGivesAnEmptyPoolThatNeverChains) {
    TestAllocator& alloc = TestAllocator::Registered(kPoolId);
    alloc.FailAfter(1, 1);  // the pool object succeeds, its area fails
    IOrvMemoryPool* pool = MakePool(8, 4, 4);
    ASSERT_TRUE(pool);
    int callsBefore = alloc.calls;
    EXPECT_EQ(pool->GetMemory(), nullptr);
    EXPECT_EQ(alloc.calls, callsBefore);  // no attempt to chain
    Status s = StatusOf(pool);
    EXPECT_EQ(s.free, 0u);
    EXPECT_EQ(s.used, 0u);
    pool->FreeMemory(nullptr);
    pool->Release();

    // An area whose size does not fit 32 bits, and an element size of 0, give no elements either.
    for (auto [size, count] : {std::pair{0x10000u, 0x10001u}, std::pair{0u, 4u}}) {
        IOrvMemoryPool* p = MakePool(size, count, 1);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetMemory(), nullptr);
        p->Release();
    }
    EXPECT_EQ(alloc.Live(), 0);
}

TEST(Pool, FailedChainCreationGivesNull) {
    TestAllocator& alloc = TestAllocator::Registered(kPoolId);
    IOrvMemoryPool* pool = MakePool(8, 1, 1);
    void* only = pool->GetMemory();
    ASSERT_TRUE(only);

    alloc.FailAfter(0, 1);  // the chained pool object cannot be allocated
    EXPECT_EQ(pool->GetMemory(), nullptr);
    alloc.FailAfter(1, 1);  // the chained pool's area cannot be allocated
    EXPECT_EQ(pool->GetMemory(), nullptr);
    EXPECT_EQ(StatusOf(pool).used, 1u);

    void* chained = pool->GetMemory();  // room again: the chain forms now
    EXPECT_TRUE(chained);
    pool->FreeMemory(chained);
    pool->FreeMemory(only);
    pool->Release();
    EXPECT_EQ(alloc.Live(), 0);
}

TEST(Pool, NoGrowthForAllocatorMinusOneAndFailedFactory) {
    TestAllocator& alloc = TestAllocator::Registered(kPoolId);
    // Allocator -1 falls to the default allocator but never chains.
    IOrvMemoryPool* pool = MakePool(8, 1, 5, -1);
    ASSERT_TRUE(pool);
    void* only = pool->GetMemory();
    EXPECT_TRUE(only);
    EXPECT_EQ(pool->GetMemory(), nullptr);
    pool->FreeMemory(only);
    pool->Release();

    alloc.FailAfter(0, 1);
    IOrvMemoryPool* none = reinterpret_cast<IOrvMemoryPool*>(1);
    orvMemoryCreatePool(&none, 8, 1, 0, false, orvMemoryDebugLevel_None, kPoolId);
    EXPECT_EQ(none, nullptr);
}
