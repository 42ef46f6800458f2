// External memory heap over an audio-RAM range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "orvMemoryExternalHeap.h"
#include "orvString.h"

namespace {

constexpr int kId = 17;

void* At(uintptr_t address) { return reinterpret_cast<void*>(address); }
uintptr_t AddressOf(IOrvMemoryObject* o) { return reinterpret_cast<uintptr_t>(o->GetMemoryAddress()); }

struct Status {
    unsigned int free, largest, objects, fourth;
    bool operator==(const Status&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Status& s) {
    return os << "{free " << s.free << ", largest " << s.largest << ", objects " << s.objects << "}";
}
Status StatusOf(IOrvMemoryHeap* heap) {
    Status s{};
    heap->GetStatus(&s.free, &s.largest, &s.objects, &s.fourth);
    return s;
}

std::string NameOf(IOrvMemoryObject* o) {
    IOrvString* name = static_cast<ExternalMemoryObject*>(o)->GetName();
    return name && name->GetChars() ? name->GetChars() : "<null>";
}

// The region lies in audio RAM: the heap must never touch its bytes (the sanitizer build would
// catch a write to these addresses).
class ExternalHeapTest : public ::testing::Test {
protected:
    void SetUp() override { TestAllocator::Registered(kId); }
    void TearDown() override { EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0); }
    IOrvMemoryHeap* Make(uintptr_t start, unsigned int size) {
        IOrvMemoryHeap* heap = nullptr;
        orvMemoryExternalHeapCreate(&heap, At(start), size, orvMemorySpace_Aram, kId);
        return heap;
    }
    IOrvMemoryObject* Take(IOrvMemoryHeap* heap, unsigned int size, unsigned int alignment) {
        IOrvMemoryObject* o = nullptr;
        heap->GetMemoryObjectAligned(&o, size, alignment);
        return o;
    }
};

}  // namespace

TEST_F(ExternalHeapTest, FillsARegionExactlyAndCoalescesBackToOneBlock) {
    IOrvMemoryHeap* heap = Make(0x10000, 1000);
    ASSERT_TRUE(heap);
    EXPECT_EQ(heap->GetSize(), 1000u);
    EXPECT_TRUE(heap->ValidateHeap());
    EXPECT_EQ(StatusOf(heap), (Status{1000, 1000, 0, 0}));
    IOrvMemoryObject* a = Take(heap, 600, 1);
    IOrvMemoryObject* b = Take(heap, 400, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(AddressOf(a), 0x10000u);
    EXPECT_EQ(AddressOf(b), 0x10000u + 600);
    EXPECT_EQ(a->GetMemorySize(), 600u);
    EXPECT_EQ(StatusOf(heap), (Status{0, 0, 2, 0}));  // no free record left
    EXPECT_EQ(Take(heap, 1, 1), nullptr);
    a->Release();
    EXPECT_EQ(StatusOf(heap), (Status{600, 600, 1, 0}));
    b->Release();
    EXPECT_EQ(StatusOf(heap), (Status{1000, 1000, 0, 0}));
    heap->Release();
}

TEST_F(ExternalHeapTest, FreeingTheMiddleThenItsNeighboursCoalescesStepByStep) {
    IOrvMemoryHeap* heap = Make(0x20000, 300);
    IOrvMemoryObject* a = Take(heap, 100, 1);
    IOrvMemoryObject* b = Take(heap, 100, 1);
    IOrvMemoryObject* c = Take(heap, 100, 1);
    struct Step {
        IOrvMemoryObject* release;
        Status after;
    } steps[] = {
        {b, {100, 100, 2, 0}},
        {a, {200, 200, 1, 0}},  // a joins b's free block
        {c, {300, 300, 0, 0}},  // c joins from the left side
    };
    for (const Step& s : steps) {
        s.release->Release();
        EXPECT_EQ(StatusOf(heap), s.after);
    }
    // One block again: the whole region fits in one allocation.
    IOrvMemoryObject* whole = Take(heap, 300, 1);
    ASSERT_TRUE(whole);
    whole->Release();
    heap->Release();
}

TEST_F(ExternalHeapTest, FirstFitWithAlignmentPadding) {
    IOrvMemoryHeap* heap = Make(10, 100);
    IOrvMemoryObject* a = Take(heap, 8, 4);
    ASSERT_TRUE(a);
    EXPECT_EQ(AddressOf(a), 12u);  // block start 10, padding 2
    EXPECT_EQ(StatusOf(heap).free, 100u - 10);
    IOrvMemoryObject* b = Take(heap, 5, 0);  // alignment 0 counts as 1
    EXPECT_EQ(AddressOf(b), 20u);
    IOrvMemoryObject* c = Take(heap, 4, 32);
    EXPECT_EQ(AddressOf(c), 32u);
    // Freeing a block in front makes it the first fit for a request that fits it.
    a->Release();
    IOrvMemoryObject* d = Take(heap, 6, 2);
    EXPECT_EQ(AddressOf(d), 10u);
    // Default alignment 4 for the plain forms; a size the region cannot fit gives null.
    IOrvMemoryObject* e = nullptr;
    heap->GetMemoryObject(&e, 3);
    EXPECT_EQ(AddressOf(e) % 4, 0u);
    EXPECT_EQ(Take(heap, 0, 4), nullptr);
    EXPECT_EQ(Take(heap, 1000, 4), nullptr);
    EXPECT_EQ(Take(heap, 0xFFFFFFFFu, 8), nullptr);  // size + padding does not wrap into a fit
    for (IOrvMemoryObject* o : {b, c, d, e}) o->Release();
    EXPECT_EQ(StatusOf(heap), (Status{100, 100, 0, 0}));
    heap->Release();
}

TEST_F(ExternalHeapTest, AddressFormsFreeOnlyWhatTheyHandedOut) {
    IOrvMemoryHeap* heap = Make(0x4000, 256);
    void* p = heap->GetMemory(64);
    void* q = heap->GetMemoryAligned(32, 64);
    ASSERT_TRUE(p && q);
    EXPECT_EQ(p, At(0x4000));
    EXPECT_EQ(q, At(0x4040));
    EXPECT_TRUE(heap->CanFreeMemory(p));
    EXPECT_TRUE(heap->CanFreeMemoryAligned(q));
    EXPECT_FALSE(heap->CanFreeMemory(At(0x4001)));
    EXPECT_FALSE(heap->CanFreeMemory(nullptr));  // free records hand out nothing
    heap->FreeMemory(At(0x4001));
    heap->FreeMemory(nullptr);
    EXPECT_EQ(StatusOf(heap).objects, 2u);
    heap->FreeMemory(p);
    EXPECT_FALSE(heap->CanFreeMemory(p));
    heap->FreeMemoryAligned(q);
    EXPECT_EQ(StatusOf(heap), (Status{256, 256, 0, 0}));
    heap->Release();
}

TEST_F(ExternalHeapTest, NamesTagOneAllocationEach) {
    IOrvMemoryHeap* heap = Make(0x8000, 512);
    orvMemorySetAllocationName("Silent Buffer");
    IOrvMemoryObject* a = Take(heap, 64, 32);
    EXPECT_EQ(NameOf(a), "Silent Buffer");
    EXPECT_EQ(orvMemoryGetAllocationName(), nullptr);
    IOrvMemoryObject* b = Take(heap, 64, 32);
    EXPECT_EQ(NameOf(b), "<null>");
    // A failed attempt uses up the name as well.
    orvMemorySetAllocationName("too big");
    EXPECT_EQ(Take(heap, 4096, 1), nullptr);
    EXPECT_EQ(orvMemoryGetAllocationName(), nullptr);
    orvMemorySetAllocationName("zero");
    EXPECT_EQ(Take(heap, 0, 1), nullptr);
    EXPECT_EQ(orvMemoryGetAllocationName(), nullptr);
    a->Release();
    // The freed block is reused; without a pending name the new block has a null name.
    IOrvMemoryObject* c = Take(heap, 64, 32);
    EXPECT_EQ(AddressOf(c), 0x8000u);
    EXPECT_EQ(NameOf(c), "<null>");
    static_cast<ExternalMemoryObject*>(c)->SetName("renamed");
    EXPECT_EQ(NameOf(c), "renamed");
    c->Release();
    b->Release();
    heap->Release();
}

TEST_F(ExternalHeapTest, BlocksWithSeveralHoldersAndHeapLifetime) {
    TestAllocator& alloc = TestAllocator::Registered(kId);
    IOrvMemoryHeap* heap = Make(0x100000, 0x10000);
    IOrvMemoryObject* a = Take(heap, 0x100, 32);
    a->AddRef();
    a->Release();
    EXPECT_EQ(StatusOf(heap).objects, 1u);  // one holder left
    heap->AddRef();
    heap->Release();
    heap->Release();  // unreferenced, but a block is out: the heap stays and works
    EXPECT_GT(alloc.Live(), 0);
    IOrvMemoryObject* b = Take(heap, 0x200, 32);
    ASSERT_TRUE(b);
    b->Release();
    EXPECT_GT(alloc.Live(), 0);
    a->Release();  // the last block: the heap goes
    EXPECT_EQ(alloc.Live(), 0);
}

TEST_F(ExternalHeapTest, FailuresLeaveTheRegionUnchanged) {
    TestAllocator& alloc = TestAllocator::Registered(kId);
    IOrvMemoryHeap* heap = Make(0x1000, 0x1000);
    // No main memory for the remainder record.
    alloc.FailAfter(0, 1);
    EXPECT_EQ(Take(heap, 0x100, 4), nullptr);
    EXPECT_EQ(StatusOf(heap), (Status{0x1000, 0x1000, 0, 0}));
    alloc.Clear();
    IOrvMemoryObject* null = reinterpret_cast<IOrvMemoryObject*>(1);
    heap->GetMemoryObjectAligned(&null, 0x2000, 4);
    EXPECT_EQ(null, nullptr);
    heap->GetMemoryObject(nullptr, 16);  // nowhere to put it: nothing stays allocated
    EXPECT_EQ(StatusOf(heap).objects, 0u);
    heap->Release();

    // The heap object, or its first record, cannot be allocated; or the region passes 32 bits.
    for (int skip : {0, 1}) {
        alloc.FailAfter(skip, 1);
        EXPECT_EQ(Make(0x1000, 0x1000), nullptr);
        alloc.Clear();
    }
    EXPECT_EQ(Make(0xFFFFF000u, 0x2000), nullptr);
    IOrvMemoryHeap* top = Make(0xFFFFF000u, 0xFFF);
    ASSERT_TRUE(top);
    top->Release();
}
