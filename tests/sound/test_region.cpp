// Audio-RAM memory regions: the root over the sound system's block, aligned blocks, child regions
// and their figures.
#include <gtest/gtest.h>

#include "core/core_test_support.h"
#include "orvSoundHalMemoryRegion.h"

namespace {

constexpr int kId = 3;
constexpr uint32_t kBase = 0x4000;
constexpr unsigned int kSize = 0x580000;

uint32_t Address(IOrvMemoryObject* block) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block->GetMemoryAddress()));
}

unsigned int FreeBytes(IOrvSoundHalMemoryRegion* region, bool recurse = true) {
    unsigned int free = 0;
    region->GetStats(&free, nullptr, nullptr, recurse);
    return free;
}

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestAllocator::Registered(kId);
        ASSERT_TRUE(orvSoundHalMemoryRegion::Initialize(reinterpret_cast<void*>(uintptr_t{kBase}), kSize, 32,
                                                        orvMemorySpace_Aram, kId));
        root = orvSoundHalMemoryRegion::GetRootRegion();
    }
    void TearDown() override {
        orvSoundHalMemoryRegion::Terminate();
        EXPECT_EQ(orvSoundHalMemoryRegion::GetRootRegion(), nullptr);
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
    }
    orvSoundHalMemoryRegion* root = nullptr;
};

}  // namespace

TEST_F(RegionTest, RootHandsOutAlignedBlocks) {
    EXPECT_EQ(root->GetSize(), kSize);
    EXPECT_EQ(FreeBytes(root), 5767168u);
    EXPECT_EQ(root->GetParent(), nullptr);

    IOrvMemoryObject* one = nullptr;
    IOrvMemoryObject* two = nullptr;
    root->CreateMemoryObject(&one, 1, "one byte");
    root->CreateMemoryObject(&two, 100, "two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(Address(one), kBase);
    EXPECT_EQ(Address(two), kBase + 32);  // the 1-byte block still pushes the next to 32
    EXPECT_EQ(one->GetMemorySize(), 1u);
    unsigned int used = 0;
    root->GetStats(nullptr, &used, nullptr, false);
    EXPECT_EQ(used, 2u);

    IOrvMemoryObject* none = reinterpret_cast<IOrvMemoryObject*>(1);
    root->CreateMemoryObject(&none, kSize, "too big");
    EXPECT_EQ(none, nullptr);
    one->Release();
    two->Release();
    EXPECT_EQ(FreeBytes(root), kSize);
}

TEST_F(RegionTest, ChildRegionsLiveInsideTheirParent) {
    EXPECT_EQ(root->CreateChildRegion(0, "empty"), nullptr);
    EXPECT_EQ(root->CreateChildRegion(kSize + 1, "too big"), nullptr);

    ref<IOrvSoundHalMemoryRegion> a = root->CreateChildRegion(1000, "a");
    ref<IOrvSoundHalMemoryRegion> b = root->CreateChildRegion(5000, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetSize(), 1000u);
    EXPECT_EQ(a->GetParent(), static_cast<IOrvSoundHalMemoryRegion*>(root));
    EXPECT_EQ(root->GetFirstChild(), b.Get());  // the newest first
    EXPECT_EQ(root->GetNextChild(b), a.Get());
    EXPECT_EQ(root->GetNextChild(a), nullptr);

    // A grandchild, and blocks taken from the children at 32-byte boundaries.
    ref<IOrvSoundHalMemoryRegion> c = a->CreateChildRegion(200, "c");
    ASSERT_TRUE(c);
    IOrvMemoryObject* inB = nullptr;
    b->CreateMemoryObject(&inB, 10, "in b");
    ASSERT_TRUE(inB);
    EXPECT_EQ(Address(inB) % 32, 0u);
    IOrvMemoryObject* tooBig = nullptr;
    c->CreateMemoryObject(&tooBig, 201, "too big for c");
    EXPECT_EQ(tooBig, nullptr);

    // Free bytes add up over the tree: the root's rest, a's rest, b's rest and all of c.
    unsigned int rootFree = FreeBytes(root, false);
    EXPECT_EQ(FreeBytes(root), rootFree + FreeBytes(a, false) + FreeBytes(b, false) + 200);
    unsigned int freeAll = 0, usedAll = 0, largestAll = 0;
    root->GetStats(&freeAll, &usedAll, &largestAll, true);
    EXPECT_EQ(usedAll, 2u + 1u + 1u);  // a and b in the root, c in a, one block in b
    EXPECT_EQ(largestAll, rootFree + FreeBytes(a, false) + FreeBytes(b, false) + 200);  // added, not compared

    // Releasing a child gives its block back to the parent.
    unsigned int before = FreeBytes(a, false);
    c = nullptr;
    EXPECT_EQ(FreeBytes(a, false), before + 200);
    EXPECT_EQ(a->GetFirstChild(), nullptr);
    inB->Release();
    b = nullptr;
    EXPECT_EQ(root->GetFirstChild(), a.Get());
}

TEST_F(RegionTest, AChildKeepsItsParentAlive) {
    ref<IOrvSoundHalMemoryRegion> a = root->CreateChildRegion(1000, "a");
    ref<IOrvSoundHalMemoryRegion> c = a->CreateChildRegion(100, "c");
    orvSoundHalMemoryRegion::Terminate();
    a = nullptr;
    // Root and a are held by their children only.
    ASSERT_NE(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent()->GetSize(), 1000u);
    EXPECT_EQ(c->GetParent()->GetParent()->GetSize(), kSize);
    EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 3);
    c = nullptr;
    EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
}
