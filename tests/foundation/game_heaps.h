// Looks at the game heaps from tests.
#pragma once
#include <gtest/gtest.h>

#include "guMemory.h"
#include "orvMemory.h"
#include "orvMemoryDlAllocator.h"

inline IOrvMemoryHeap* Heap(int id) { return dynamic_cast<IOrvMemoryHeap*>(orvMemoryGetAllocator(id)); }

inline unsigned int Objects(int id) {
    unsigned int objects = 0;
    Heap(id)->GetStatus(nullptr, nullptr, &objects, nullptr);
    return objects;
}

inline bool InHeap(int id, const void* block) {
    return Heap(id) && Heap(id)->CanFreeMemory(const_cast<void*>(block));
}

// The installer's work: ids temporary 1, static 2, main 4, system-new 4; heaps 3 and 1 of their
// sizes and heap 4 from what was left of the root heap less 256 KB; ids 0 and 2 on the root.
inline void ExpectGameHeapsInstalled() {
    EXPECT_TRUE(g_MemorySystemInstalled);
    EXPECT_EQ(GUMEMORY_ALLOC_TEMP, 1);
    EXPECT_EQ(GUMEMORY_ALLOC_STATIC, 2);
    EXPECT_EQ(GUMEMORY_ALLOC_MAIN, 4);
    EXPECT_EQ(guMemoryGetSystemNewAllocator(), 4);
    ASSERT_NE(Heap(3), nullptr);
    ASSERT_NE(Heap(1), nullptr);
    ASSERT_NE(Heap(4), nullptr);
    EXPECT_EQ(Heap(3)->GetSize(), 1261568u);
    EXPECT_EQ(Heap(1)->GetSize(), 921600u);
    EXPECT_GT(Heap(4)->GetSize(), 32u << 20);
    EXPECT_LT(Heap(4)->GetSize(), 64u << 20);
    EXPECT_EQ(Heap(0), nullptr);
    EXPECT_EQ(Heap(2), nullptr);
}

// Walks every chunk of the three game heaps: a block freed into the wrong heap shows here.
inline void ExpectGameHeapsSound() {
    for (int id : {3, 1, 4}) {
        auto* heap = dynamic_cast<orvMemoryDlAllocator*>(Heap(id));
        ASSERT_NE(heap, nullptr) << id;
        dlHeapReport report{};
        EXPECT_TRUE(heap->CheckHeap(&report)) << "heap " << id << ": " << (report.problem ? report.problem : "");
    }
}
