// Region heaps over the allocator engine, and the OS heap that the engine also runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "orvMemoryDlAllocator.h"
#include "os_control.h"

namespace {

constexpr unsigned kSoundSize = 1261568;
constexpr unsigned kTempSize = 921600;
// Heap ids registered by this executable (each once per process).
constexpr int kRegisteredId = 11;

// A region heap owned by the test: the test takes the reference a registration would take.
struct Heap {
    explicit Heap(unsigned size) : heap(static_cast<orvMemoryDlAllocator*>(orvMemoryCreateDougLeaHeap(size, 0))) {
        if (heap) heap->AddRef();
    }
    ~Heap() {
        if (heap) heap->Release();
    }
    orvMemoryDlAllocator* operator->() const { return heap; }
    orvMemoryDlAllocator* heap;
};

uintptr_t U(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Region bounds found through CanFreeMemory, which claims exactly [start, end).
struct Bounds {
    uintptr_t start, end;
};
Bounds BoundsOf(orvMemoryDlAllocator* h, void* inside) {
    uintptr_t lo = U(inside);
    while (h->CanFreeMemory(reinterpret_cast<void*>(lo - 1))) --lo;
    return {lo, lo + h->GetSize()};
}

void ExpectSound(orvMemoryDlAllocator* h) {
    dlHeapReport rep;
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem << " at offset " << rep.offset;
}

unsigned FreeBytes(orvMemoryDlAllocator* h) {
    unsigned freeBytes = 0;
    h->GetStatus(&freeBytes, nullptr, nullptr, nullptr);
    return freeBytes;
}

class RegionHeapTest : public ::testing::Test {
protected:
    void SetUp() override { orvMemoryInitialize(); }
};

}  // namespace

TEST_F(RegionHeapTest, CreationTakesTheRegionFromTheParentWithNoReference) {
    int before = hostOsControlHeapBlocksInUse();
    IOrvMemoryHeap* h = orvMemoryCreateDougLeaHeap(kTempSize, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<orvMemoryDlAllocator*>(h)->GetRefCount(), 0);
    EXPECT_EQ(static_cast<orvMemoryDlAllocator*>(h)->GetAllocator(), 0);
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before + 2);  // the object and the region
    EXPECT_EQ(h->GetSize(), kTempSize);
    EXPECT_TRUE(h->ValidateHeap());
    IOrvMemoryObject* obj = reinterpret_cast<IOrvMemoryObject*>(1);
    h->GetMemoryObject(&obj, 16);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<IOrvMemoryObject*>(1);
    h->GetMemoryObjectAligned(&obj, 16, 32);
    EXPECT_EQ(obj, nullptr);
    // The last release gives both back.
    h->AddRef();
    h->Release();
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);

    // A region the parent cannot give: null, and the callback hears the parent id and size.
    static std::vector<std::pair<int, unsigned>> oom;
    orvMemorySetOutOfMemoryCallback([](void*, int id, unsigned size) { oom.push_back({id, size}); }, nullptr);
    EXPECT_EQ(orvMemoryCreateDougLeaHeap(0xF0000000u, 0), nullptr);
    orvMemorySetOutOfMemoryCallback(nullptr, nullptr);
    ASSERT_EQ(oom.size(), 1u);
    EXPECT_EQ(oom[0], std::make_pair(0, 0xF0000000u));
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);
}

TEST_F(RegionHeapTest, StatusAndBoundsOfAFreshAndAnEmptiedHeap) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    unsigned freeBytes = 1, largest = 1, objects = 1, fourth = 1;
    h->GetStatus(&freeBytes, &largest, &objects, &fourth);
    EXPECT_EQ(freeBytes, kTempSize);
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(objects, 0u);
    EXPECT_EQ(fourth, 0u);
    h->GetStatus(nullptr, nullptr, nullptr, nullptr);  // every figure may be skipped

    std::vector<void*> blocks;
    for (unsigned size : {8u, 24u, 64u, 100u, 600u, 5000u, 70000u, 200000u}) blocks.push_back(h->GetMemory(size));
    blocks.push_back(h->GetMemoryAligned(300, 256));
    for (void* b : blocks) ASSERT_NE(b, nullptr);
    h->GetStatus(&freeBytes, nullptr, &objects, nullptr);
    EXPECT_EQ(objects, blocks.size());
    dlHeapReport rep;
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem;
    EXPECT_EQ(freeBytes, kTempSize - rep.inUseBytes);  // exact: only allocated chunks count
    Bounds b = BoundsOf(h.heap, blocks[0]);
    for (void* p : blocks) h->FreeMemory(p);
    h->FreeMemory(nullptr);
    h->GetStatus(&freeBytes, nullptr, &objects, nullptr);
    EXPECT_EQ(freeBytes, kTempSize);  // fast chunks still listed count as free
    EXPECT_EQ(objects, 0u);
    ExpectSound(h.heap);

    auto at = [](uintptr_t a) { return reinterpret_cast<void*>(a); };
    EXPECT_TRUE(h->CanFreeMemory(at(b.start)));
    EXPECT_TRUE(h->CanFreeMemory(at(b.end - 1)));
    EXPECT_FALSE(h->CanFreeMemory(at(b.end)));
    EXPECT_FALSE(h->CanFreeMemory(at(b.start - 1)));
    EXPECT_TRUE(h->CanFreeMemoryAligned(at(b.start)));
    EXPECT_FALSE(h->CanFreeMemoryAligned(at(b.end)));
}

TEST_F(RegionHeapTest, TwoHeapsUsedAlternatelyKeepSeparateFreeLists) {
    Heap sound(kSoundSize), temp(kTempSize);
    ASSERT_TRUE(sound.heap && temp.heap);
    std::vector<void*> a, b;
    for (unsigned size : {16u, 48u, 200u, 1000u, 40000u, 16u, 48u, 200u}) {
        a.push_back(sound->GetMemory(size));
        b.push_back(temp->GetMemory(size));
    }
    for (void* p : a) EXPECT_TRUE(sound->CanFreeMemory(p) && !temp->CanFreeMemory(p));
    for (void* p : b) EXPECT_TRUE(temp->CanFreeMemory(p) && !sound->CanFreeMemory(p));

    // A block freed to one heap is handed out again by that heap only.
    for (int i : {0, 2, 4}) sound->FreeMemory(a[i]);
    for (unsigned size : {16u, 200u, 40000u}) {
        void* t = temp->GetMemory(size);
        EXPECT_TRUE(temp->CanFreeMemory(t));
        b.push_back(t);
    }
    void* again = sound->GetMemory(16);
    EXPECT_EQ(again, a[0]);
    a[0] = again;
    a[2] = sound->GetMemory(200);
    a[4] = sound->GetMemory(40000);
    ExpectSound(sound.heap);
    ExpectSound(temp.heap);
    for (void* p : a) sound->FreeMemory(p);
    for (void* p : b) temp->FreeMemory(p);
    EXPECT_EQ(FreeBytes(sound.heap), kSoundSize);
    EXPECT_EQ(FreeBytes(temp.heap), kTempSize);
}

TEST_F(RegionHeapTest, BlocksStayBelowTheRegionsLastByte) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    EXPECT_EQ(h->GetMemory(kTempSize), nullptr);
    EXPECT_EQ(h->GetMemory(kTempSize - 16), nullptr);  // would need the region up to its last byte

    // The largest single block a fresh heap gives ends below the last byte, and one byte more fails.
    unsigned lo = 1, hi = kTempSize;
    Bounds bounds{};
    while (hi - lo > 1) {
        unsigned mid = lo + (hi - lo) / 2;
        void* p = h->GetMemory(mid);
        if (p) {
            bounds = BoundsOf(h.heap, p);
            EXPECT_LE(U(p) + mid, bounds.end - 1);
            h->FreeMemory(p);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    EXPECT_GT(lo, kTempSize - 4096 - 64);  // all but the page the break may not reach
    EXPECT_EQ(h->GetMemory(lo + 1), nullptr);
    EXPECT_EQ(FreeBytes(h.heap), kTempSize);

    // Filled with small blocks until it fails, no block reaches the last byte either.
    std::vector<std::pair<void*, unsigned>> blocks;
    std::mt19937 rng(7);
    for (;;) {
        unsigned size = 1 + rng() % 3000;
        void* p = h->GetMemory(size);
        if (!p) break;
        EXPECT_LE(U(p) + size, bounds.end - 1);
        blocks.push_back({p, size});
    }
    ExpectSound(h.heap);
    for (auto& [p, size] : blocks) h->FreeMemory(p);
    EXPECT_EQ(FreeBytes(h.heap), kTempSize);
}

TEST_F(RegionHeapTest, SmallerRequestSucceedsAfterAFailedLargeOne) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    void* big = h->GetMemory(600000);
    ASSERT_NE(big, nullptr);
    unsigned before = FreeBytes(h.heap);
    EXPECT_EQ(h->GetMemory(400000), nullptr);
    EXPECT_EQ(FreeBytes(h.heap), before);  // the failed growth consumed nothing
    void* smaller = h->GetMemory(300000);
    ASSERT_NE(smaller, nullptr);
    EXPECT_LT(U(smaller) + 300000, BoundsOf(h.heap, big).end);
    ExpectSound(h.heap);
    h->FreeMemory(big);
    h->FreeMemory(smaller);
}

TEST_F(RegionHeapTest, AlignedBlocks) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    struct Case {
        unsigned asked, effective;
    } cases[] = {{8, 16}, {16, 16}, {32, 32}, {48, 64}, {64, 64}, {100, 128}, {256, 256}, {4096, 4096}, {65536, 65536}};
    std::vector<void*> blocks;
    for (const Case& c : cases) {
        for (unsigned size : {1u, 40u, 3000u}) {
            void* p = h->GetMemoryAligned(size, c.asked);
            ASSERT_NE(p, nullptr) << c.asked;
            EXPECT_EQ(U(p) % c.effective, 0u) << c.asked << " " << size;
            std::memset(p, 0xAB, size);
            blocks.push_back(p);
            ExpectSound(h.heap);
        }
    }
    // Ordinary blocks are aligned to the host's fundamental alignment.
    void* plain = h->GetMemory(24);
    EXPECT_EQ(U(plain) % alignof(std::max_align_t), 0u);
    blocks.push_back(plain);
    for (void* p : blocks) h->FreeMemoryAligned(p);
    ExpectSound(h.heap);
    EXPECT_EQ(FreeBytes(h.heap), kTempSize);
}

TEST_F(RegionHeapTest, FastChunksAreMergedByLargeRequestsAndLargeFrees) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    std::vector<void*> small;
    for (int i = 0; i < 200; ++i) small.push_back(h->GetMemory(1 + i % 64));
    void* big = h->GetMemory(70000);
    void* guard = h->GetMemory(100);
    for (void* p : small) h->FreeMemory(p);
    dlHeapReport rep;
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem;
    EXPECT_EQ(rep.fastChunks, 200u);  // not merged yet

    // A request of a large size merges them first.
    void* large = h->GetMemory(1000);
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem;
    EXPECT_EQ(rep.fastChunks, 0u);
    EXPECT_EQ(rep.freeChunks, 1u);  // all 200 became one chunk

    // Freeing a chunk of 64 KiB or more merges them too.
    small.clear();
    for (int i = 0; i < 50; ++i) small.push_back(h->GetMemory(32));
    for (void* p : small) h->FreeMemory(p);
    ASSERT_TRUE(h->CheckHeap(&rep));
    EXPECT_EQ(rep.fastChunks, 50u);
    h->FreeMemory(big);
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem;
    EXPECT_EQ(rep.fastChunks, 0u);
    h->FreeMemory(large);
    h->FreeMemory(guard);
    EXPECT_EQ(FreeBytes(h.heap), kTempSize);
}

TEST_F(RegionHeapTest, LargeTopIsTrimmedThroughTheBreak) {
    Heap h(kSoundSize);
    ASSERT_NE(h.heap, nullptr);
    void* big = h->GetMemory(800000);
    ASSERT_NE(big, nullptr);
    dlHeapReport rep;
    ASSERT_TRUE(h->CheckHeap(&rep));
    EXPECT_GE(rep.breakOffset, 800000u);
    EXPECT_EQ(rep.breakOffset % 4096, 0u);
    h->FreeMemory(big);
    ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem;
    EXPECT_LT(rep.topSize, 4096u + 64u);  // trimming keeps only a page at most
    EXPECT_EQ(rep.breakOffset % 4096, 0u);
    // Below the threshold the top is kept.
    void* mid = h->GetMemory(100000);
    h->FreeMemory(mid);
    ASSERT_TRUE(h->CheckHeap(&rep));
    EXPECT_GE(rep.topSize, 100000u);
}

TEST_F(RegionHeapTest, RegisteredHeapTakesItsBlocksBackByAddress) {
    static std::vector<std::pair<int, unsigned>> oom;
    orvMemorySetOutOfMemoryCallback([](void*, int id, unsigned size) { oom.push_back({id, size}); }, nullptr);
    IOrvMemoryHeap* h = orvMemoryCreateDougLeaHeap(kTempSize, 0);
    ASSERT_NE(h, nullptr);
    orvMemoryRegisterAllocator(kRegisteredId, 0, h);
    auto* dl = static_cast<orvMemoryDlAllocator*>(h);
    EXPECT_EQ(dl->GetRefCount(), 1);
    void* p = orvMemoryAlloc(kRegisteredId, 500);
    ASSERT_TRUE(h->CanFreeMemory(p));
    unsigned objects = 0;
    h->GetStatus(nullptr, nullptr, &objects, nullptr);
    EXPECT_EQ(objects, 1u);
    orvMemoryFree(p);  // by address: the heap claims it
    h->GetStatus(nullptr, nullptr, &objects, nullptr);
    EXPECT_EQ(objects, 0u);
    EXPECT_EQ(orvMemoryAlloc(kRegisteredId, kTempSize), nullptr);
    ASSERT_EQ(oom.size(), 1u);
    EXPECT_EQ(oom[0], std::make_pair(kRegisteredId, kTempSize));
    orvMemorySetOutOfMemoryCallback(nullptr, nullptr);
}

// Many blocks of 64 bytes or less, 32-byte aligned blocks and 2-100 KB blocks, allocated and freed
// at random in a heap of the Temp size; every step ends with a full walk of the heap, and every
// live block keeps the bytes written into it.
TEST_F(RegionHeapTest, SeededRandomStressKeepsTheHeapSound) {
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    struct Block {
        unsigned char* p;
        unsigned size;
        bool aligned;
        unsigned char fill;
    };
    std::vector<Block> live;
    std::mt19937 rng(20240611);
    Bounds bounds{};
    bool haveBounds = false;
    unsigned failures = 0;
    auto intact = [](const Block& b) {
        for (unsigned i = 0; i < b.size; ++i)
            if (b.p[i] != b.fill) return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step) {
        bool alloc = live.empty() || rng() % 100 < 55;
        if (alloc) {
            unsigned kind = rng() % 100;
            Block b{};
            if (kind < 65) {
                b.size = 1 + rng() % 64;
            } else if (kind < 72) {
                b.size = 65 + rng() % 1935;
            } else if (kind < 85) {
                b.size = 1 + rng() % 512;
                b.aligned = true;
            } else {
                b.size = 2000 + rng() % 98000;
            }
            b.p = static_cast<unsigned char*>(b.aligned ? h->GetMemoryAligned(b.size, 32) : h->GetMemory(b.size));
            if (!b.p) {
                ++failures;
            } else {
                if (!haveBounds) {
                    bounds = BoundsOf(h.heap, b.p);
                    haveBounds = true;
                }
                ASSERT_GE(U(b.p), bounds.start);
                ASSERT_LT(U(b.p) + b.size, bounds.end);
                if (b.aligned) {
                    ASSERT_EQ(U(b.p) % 32, 0u);
                }
                b.fill = static_cast<unsigned char>(rng());
                std::memset(b.p, b.fill, b.size);
                live.push_back(b);
            }
        } else {
            size_t i = rng() % live.size();
            ASSERT_TRUE(intact(live[i])) << "block overwritten at step " << step;
            if (live[i].aligned)
                h->FreeMemoryAligned(live[i].p);
            else
                h->FreeMemory(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
        dlHeapReport rep;
        ASSERT_TRUE(h->CheckHeap(&rep)) << rep.problem << " at offset " << rep.offset << ", step " << step;
        ASSERT_EQ(rep.inUseChunks, live.size()) << step;
        ASSERT_EQ(FreeBytes(h.heap), kTempSize - rep.inUseBytes) << step;
    }
    EXPECT_GT(failures, 0u);  // the stress reached the region's end
    for (const Block& b : live) {
        EXPECT_TRUE(intact(b));
        h->FreeMemory(b.p);
    }
    EXPECT_EQ(FreeBytes(h.heap), kTempSize);
    ExpectSound(h.heap);
}

#ifndef NDEBUG
TEST_F(RegionHeapTest, DebugBuildsStopOnADoubleFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    void* keep = h->GetMemory(100);
    void* small = h->GetMemory(24);
    void* large = h->GetMemory(3000);
    void* guard = h->GetMemory(100);
    void* last = h->GetMemory(5000);
    h->FreeMemory(small);  // to a fast list
    h->FreeMemory(large);  // merged and listed
    h->FreeMemory(last);   // merged into the top chunk
    EXPECT_DEATH(h->FreeMemory(small), "double free");
    EXPECT_DEATH(h->FreeMemory(large), "double free");
    EXPECT_DEATH(h->FreeMemory(last), "double free");
    EXPECT_DEATH(h->FreeMemory(static_cast<char*>(keep) + 4), "did not hand out");
    h->FreeMemory(guard);
    h->FreeMemory(keep);
}
#endif

#if DL_POISONING
// The sanitizer sees inside the regions: a freed block, a fast-list block, a block's rounding
// slack and the top chunk are all out of bounds, in region heaps and in the OS heap alike.
TEST_F(RegionHeapTest, SanitizerCatchesUseAfterFreeAndOverrunsInsideARegion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Heap h(kTempSize);
    ASSERT_NE(h.heap, nullptr);
    auto* small = static_cast<volatile char*>(h->GetMemory(20));
    auto* large = static_cast<volatile char*>(h->GetMemory(3000));
    auto* aligned = static_cast<volatile char*>(h->GetMemoryAligned(40, 256));
    void* guard = h->GetMemory(100);
    ASSERT_TRUE(small && large && aligned && guard);
    small[19] = 1;  // every requested byte is in bounds
    large[2999] = 1;
    aligned[39] = 1;
    EXPECT_DEATH(small[20] = 1, "use-after-poison");  // rounding slack
    EXPECT_DEATH(aligned[40] = 1, "use-after-poison");
    h->FreeMemory(const_cast<char*>(small));  // to a fast list
    h->FreeMemory(const_cast<char*>(large));  // merged and listed
    EXPECT_DEATH(small[0] = 1, "use-after-poison");
    EXPECT_DEATH((void)large[1500], "use-after-poison");
    EXPECT_DEATH((void)(static_cast<volatile char*>(guard) - 4)[0], "use-after-poison");  // boundary tag
    // Handed out again, the bytes asked for are usable once more.
    auto* again = static_cast<volatile char*>(h->GetMemory(3000));
    ASSERT_NE(again, nullptr);
    again[0] = 1;
    again[2999] = 1;
    h->FreeMemory(const_cast<char*>(again));
    h->FreeMemoryAligned(const_cast<char*>(aligned));
    h->FreeMemory(guard);

    auto* os = static_cast<volatile char*>(orvMemoryPlatAlloc(64));
    ASSERT_NE(os, nullptr);
    orvMemoryPlatFree(const_cast<char*>(os));
    EXPECT_DEATH(os[0] = 1, "use-after-poison");
}
#endif

TEST_F(RegionHeapTest, OsHeapGivesAlignedBlocksAndFailsCleanlyWhenFull) {
    std::vector<void*> blocks;
    for (unsigned size : {1u, 31u, 32u, 33u, 100u, 5000u}) {
        void* p = orvMemoryPlatAlloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(U(p) % 32, 0u) << size;
        blocks.push_back(p);
    }
    // Probe for the largest block, the way start-up sizes the main heap.
    EXPECT_EQ(orvMemoryPlatAlloc(0xFFFFFF00u), nullptr);
    unsigned lo = 0, hi = 0xFFFFFF00u;
    while (hi - lo > 1) {
        unsigned mid = lo + (hi - lo) / 2;
        void* p = orvMemoryPlatAlloc(mid);
        if (p) {
            orvMemoryPlatFree(p);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    EXPECT_GT(lo, 32u * 1024 * 1024);  // most of the 64 MiB arena
    void* largest = orvMemoryPlatAlloc(lo);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(orvMemoryPlatAlloc(lo), nullptr);
    orvMemoryPlatFree(largest);
    for (void* p : blocks) orvMemoryPlatFree(p);
    void* after = orvMemoryPlatAlloc(4096);
    EXPECT_NE(after, nullptr);
    orvMemoryPlatFree(after);

    // A block that is not the heap's is reported and left alone.
    static std::string report;
    hostOsControlSetReportSink([](const char* text) { report += text; });
    int before = hostOsControlHeapBlocksInUse();
    int local = 0;
    orvMemoryPlatFree(&local);
    hostOsControlSetReportSink(nullptr);
    EXPECT_NE(report.find("outside the current heap"), std::string::npos);
    EXPECT_EQ(hostOsControlHeapBlocksInUse(), before);
}
