// The program-wide operator new/delete replacement over the game heaps. A static constructor that
// runs before any other (and before the test framework allocates anything) makes the program's
// first allocation through the entry point named by ZV_FIRST_ALLOCATION (plain new by default);
// the FirstAllocation cases check what it did, and CTest runs them once per entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BAppMemory.h"
#include "BUtlString.h"
#include "CLocaleManager.h"
#include "game_heaps.h"
#include "guMemory.h"
#include "m3dTempAlloc.h"
#include "orvDebug.h"
#include "orvMemory.h"

namespace {

struct FirstAllocation {
    const char* entry = nullptr;
    int expectedHeap = 0;
    bool installedBefore = true;
    bool installedAfter = false;
    void* block = nullptr;
    bool blockInExpectedHeap = false;
    BAppMemoryManager* manager = nullptr;
    IOrvMemoryAllocator* heaps[5] = {};
};
// Constant-initialised: written by the earliest static constructor.
constinit FirstAllocation g_First;

struct MakeFirstAllocation {
    MakeFirstAllocation() {
        const char* entry = std::getenv("ZV_FIRST_ALLOCATION");
        if (!entry) entry = "new";
        g_First.entry = entry;
        g_First.installedBefore = g_MemorySystemInstalled;
        if (!std::strcmp(entry, "new")) {
            g_First.block = new int(1);
            g_First.expectedHeap = 4;
        } else if (!std::strcmp(entry, "new_id")) {
            g_First.block = new (3) int(1);
            g_First.expectedHeap = 3;
        } else if (!std::strcmp(entry, "new_array")) {
            g_First.block = new int[4];
            g_First.expectedHeap = 4;
        } else if (!std::strcmp(entry, "new_array_id")) {
            g_First.block = new (3) int[4];
            g_First.expectedHeap = 3;
        } else if (!std::strcmp(entry, "m3d_temp")) {
            g_First.block = m3dTempMalloc(64);
            g_First.expectedHeap = 1;
        }
        // Read through volatile: a compiler may assume that an allocation leaves globals alone.
        g_First.installedAfter = *static_cast<volatile bool*>(&g_MemorySystemInstalled);
        g_First.blockInExpectedHeap = g_First.block && InHeap(g_First.expectedHeap, g_First.block);
        g_First.manager = BAppMemoryManager::s_pTheMemoryManager;
        for (int id = 0; id < 5; ++id) g_First.heaps[id] = orvMemoryGetAllocator(id);
    }
};
__attribute__((init_priority(101))) MakeFirstAllocation g_MakeFirstAllocation;

TEST(FirstAllocation, InstallsTheHeapsOnce) {
    SCOPED_TRACE(g_First.entry);
    ASSERT_NE(g_First.block, nullptr) << "unknown entry point";
    EXPECT_FALSE(g_First.installedBefore);
    EXPECT_TRUE(g_First.installedAfter);
    EXPECT_TRUE(g_First.blockInExpectedHeap);
    ExpectGameHeapsInstalled();

    // Everything the test framework allocated since went to the same, once-installed heaps.
    ASSERT_NE(g_First.manager, nullptr);
    EXPECT_EQ(BAppMemoryManager::s_pTheMemoryManager, g_First.manager);
    EXPECT_FALSE(InHeap(4, g_First.manager));  // made by the installer with id 0 still in force
    for (int id = 0; id < 5; ++id) EXPECT_EQ(orvMemoryGetAllocator(id), g_First.heaps[id]) << id;
    void* temp = m3d::MallocTemp(32);  // the engine's hooks were installed too
    EXPECT_TRUE(InHeap(1, temp));
    m3d::FreeTemp(temp);
}

struct Object {
    int value[6];
};

TEST(ReplacedOperators, EachFormLandsInItsHeapAndDeleteFreesByAddress) {
    const unsigned int sound = Objects(3), main = Objects(4);
    Object* byId = new (3) Object;
    Object* plain = new Object;
    Object* array = new Object[5];
    Object* arrayById = new (3) Object[5];
    char* nothrow = new (std::nothrow) char[10];
    EXPECT_TRUE(InHeap(3, byId));
    EXPECT_TRUE(InHeap(4, plain));
    EXPECT_TRUE(InHeap(4, array));
    EXPECT_TRUE(InHeap(3, arrayById));
    EXPECT_TRUE(InHeap(4, nothrow));
    EXPECT_EQ(Objects(3), sound + 2);
    EXPECT_EQ(Objects(4), main + 3);
    delete byId;  // plain delete of a block asked for with id 3: back to heap 3
    delete[] arrayById;
    delete plain;
    delete[] array;
    delete[] nothrow;
    EXPECT_EQ(Objects(3), sound);
    EXPECT_EQ(Objects(4), main);
    delete static_cast<Object*>(nullptr);
    ExpectGameHeapsSound();
}

TEST(ReplacedOperators, FontFlagSendsObjectsToMainAndArraysKeepTheirId) {
    g_LoadingTextureFont = true;
    Object* byId = new (3) Object;
    Object* plain = new Object;
    Object* arrayById = new (3) Object[2];
    void* temp = m3dTempMalloc(48);
    g_LoadingTextureFont = false;
    EXPECT_TRUE(InHeap(4, byId));
    EXPECT_TRUE(InHeap(4, plain));
    EXPECT_TRUE(InHeap(3, arrayById));
    EXPECT_TRUE(InHeap(4, temp));
    const unsigned int main = Objects(4), tempHeap = Objects(1);
    m3dTempFree(temp);  // after the flag was cleared: still back to the main heap
    EXPECT_EQ(Objects(4), main - 1);
    EXPECT_EQ(Objects(1), tempHeap);
    delete byId;
    delete plain;
    delete[] arrayById;
    ExpectGameHeapsSound();
}

int g_Constructed = 0;
struct Huge {
    Huge() { ++g_Constructed; }
    char bytes[200u << 20];
};

Huge* volatile g_Huge;
char g_DebugText[256];
void CaptureDebugText(const char* text) { std::snprintf(g_DebugText, sizeof g_DebugText, "%s", text); }

TEST(ReplacedOperators, FailedAllocationGivesNullAndRunsNoConstructor) {
#if defined(__clang__) && __clang_major__ < 17
    GTEST_SKIP() << "this compiler has no -fcheck-new";
#endif
    const unsigned int failures = BAppGetOutOfMemoryRecord().failures;
    const orvDebugHandler previous = g_pDebugHandler;
    g_pDebugHandler = CaptureDebugText;
    g_Huge = new Huge;
    g_pDebugHandler = previous;
    EXPECT_EQ(g_Huge, nullptr);
    EXPECT_EQ(g_Constructed, 0);
    const BAppOutOfMemoryRecord& record = BAppGetOutOfMemoryRecord();
    EXPECT_EQ(record.failures, failures + 1);
    EXPECT_EQ(record.lastAllocator, 4);
    EXPECT_EQ(record.lastSize, sizeof(Huge));
    EXPECT_GT(record.heapFreeBytes, 0u);  // the main heap's status at the failure
    EXPECT_GT(record.heapObjects, 0u);
    char expected[256];
    std::snprintf(expected, sizeof expected, "Free: %u\tNumObj: %u\n", record.heapFreeBytes, record.heapObjects);
    EXPECT_STREQ(g_DebugText, expected);
}

// Refuses everything: stands for a system-new heap with nothing left.
class EmptyAllocator final : public IOrvMemoryAllocator {
public:
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int) override { return nullptr; }
    void FreeMemory(void*) override {}
    bool CanFreeMemory(void*) override { return false; }
    void* GetMemoryAligned(unsigned int, unsigned int) override { return nullptr; }
    void FreeMemoryAligned(void*) override {}
    bool CanFreeMemoryAligned(void*) override { return false; }
};

TEST(ReplacedOperators, StringWithoutAHeapBlockIsEmpty) {
    static EmptyAllocator empty;
    orvMemoryRegisterAllocator(25, 0, &empty);
    const std::string text(300, 'h');
    guMemorySetSystemNewAllocator(25);
    BUtlString big(text.c_str());
    BUtlString grown("abc");
    grown.Append(big.GetChars());  // no heap block either
    guMemorySetSystemNewAllocator(4);
    EXPECT_EQ(big.GetStringType(), BUtlString::STRING_EMPTY);
    EXPECT_EQ(big.GetLength(), 0);
    EXPECT_STREQ(big.GetChars(), "");
    EXPECT_STREQ(grown.GetChars(), "abc");

    BUtlString later(text.c_str());  // the heap is back
    EXPECT_EQ(later.GetStringType(), BUtlString::STRING_HEAP);
    EXPECT_TRUE(InHeap(4, later.GetChars()));
}

}  // namespace
