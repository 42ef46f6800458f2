// Memory front by id, the heap installation, the game's counted and singleton bases and the
// configuration singleton (without the program-wide operator replacement).
#include <gtest/gtest.h>

#include "BAppMemory.h"
#include "BErrHandler.h"
#include "BPltConfig.h"
#include "CLocaleManager.h"
#include "game_heaps.h"
#include "guMemory.h"
#include "guRefCount.h"
#include "guSingleton.h"
#include "m3dTempAlloc.h"
#include "orvMemory.h"
#include "os_control.h"

namespace {

// Checks which heap a memory request reaches, and how the game's reference-counted and singleton
// objects are created and destroyed. Blocks are requested through operator new or the gu and m3d
// functions, located with InHeap and counted per heap with Objects, and a drop of one in the count
// shows where a freed block went. Id 1 serves as the temp heap, 3 as sound and 4 as main. The main
// allocator id, the font flag and the singleton pointers are process-wide state, so the order of
// set, check and reset inside a test matters.
struct Plain {
    int value[4];
};

TEST(MemoryFront, FirstAllocationByIdInstallsTheGameHeaps) {
    // No guMemoryStartSystem call comes before this, so the allocation itself has to bring up the
    // heaps.
    void* block = operator new(24, 3);
    ASSERT_NE(block, nullptr);
    ExpectGameHeapsInstalled();
    EXPECT_TRUE(InHeap(3, block));
    ASSERT_NE(BAppMemoryManager::s_pTheMemoryManager, nullptr);
    // The placement form is called by name because a delete expression has no way to pass the id.
    operator delete(block, 3);
}

TEST(MemoryFront, IdFormsLandInTheirHeapAndFreeByAddress) {
    Plain* object = new (3) Plain;
    Plain* array = new (1) Plain[3];
    ASSERT_NE(object, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(InHeap(3, object));
    EXPECT_TRUE(InHeap(1, array));
    // Counted while both blocks are live. The deletes below take no id, so the heap must be found
    // from the address, and one fewer object in each heap proves it was.
    const unsigned int sound = Objects(3), temp = Objects(1);
    guMemoryDelete(object);
    guMemoryDelete(array);
    EXPECT_EQ(Objects(3), sound - 1);
    EXPECT_EQ(Objects(1), temp - 1);
    guMemoryDelete(nullptr);
    ExpectGameHeapsSound();
}

TEST(MemoryFront, FontFlagSendsObjectsToMainButNotArrays) {
    // While set, the flag overrides the id of single objects: the request for heap 3 below lands
    // in 4. The array request keeps its id.
    g_LoadingTextureFont = true;
    void* object = guMemoryNew(40, 3);
    void* plain = guMemoryNew(40);
    void* array = guMemoryNewArray(40, 3);
    void* temp = m3dTempMalloc(40);
    g_LoadingTextureFont = false;
    EXPECT_TRUE(InHeap(4, object));
    EXPECT_TRUE(InHeap(4, plain));
    EXPECT_TRUE(InHeap(3, array));
    EXPECT_TRUE(InHeap(4, temp));

    // Given back after the flag is cleared: still to the heap it came from.
    const unsigned int main = Objects(4), tempHeap = Objects(1);
    m3dTempFree(temp);
    EXPECT_EQ(Objects(4), main - 1);
    // A free that went by the usual heap of m3dTempFree would have touched heap 1, so its count
    // must not move.
    EXPECT_EQ(Objects(1), tempHeap);
    guMemoryDelete(object);
    guMemoryDelete(plain);
    guMemoryDelete(array);
    ExpectGameHeapsSound();
}

TEST(MemoryFront, EngineTemporaryHooksUseTheTempHeap) {
    guMemoryStartSystem();  // the installer hands the hooks to the engine
    void* block = m3d::MallocTemp(100);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(InHeap(1, block));
    const unsigned int temp = Objects(1);
    m3d::FreeTemp(block);
    EXPECT_EQ(Objects(1), temp - 1);
    m3dTempFree(nullptr);
}

TEST(MemoryFront, ZeroAndOversizedRequests) {
    void* zero = guMemoryNew(0, 4);  // C++ wants a distinct block even for 0 bytes
    EXPECT_NE(zero, nullptr);
    guMemoryDelete(zero);
    // 2^33 bytes does not fit in 32 bits. Cut to 32 bits it would become 0, which succeeds as
    // shown above, so null proves the size is not truncated.
    EXPECT_EQ(guMemoryNew(std::size_t{1} << 33, 4), nullptr);
    // Unlike guMemoryNew, the temp allocator answers a request for 0 bytes with null.
    EXPECT_EQ(m3dTempMalloc(0), nullptr);
}

// An allocator that hands out tokens against a fixed capacity, for exact measurements.
class CapacityAllocator final : public IOrvMemoryAllocator {
public:
    explicit CapacityAllocator(unsigned int capacity) : capacity_(capacity) {}
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override {
        // One block at a time: while taken_ is nonzero every request fails, so a search by trial
        // sizes must free each success before the next try. A request for 0 bytes succeeds even at
        // capacity 0 and leaves nothing taken.
        if (taken_ || size > capacity_) return nullptr;
        taken_ = size;
        // Only an address to compare: there is a single byte behind it, so a caller must not write
        // to the block.
        return &token_;
    }
    void FreeMemory(void*) override { taken_ = 0; }
    bool CanFreeMemory(void* address) override { return address == &token_; }
    void* GetMemoryAligned(unsigned int, unsigned int) override { return nullptr; }
    void FreeMemoryAligned(void*) override {}
    bool CanFreeMemoryAligned(void*) override { return false; }

private:
    unsigned int capacity_;
    unsigned int taken_ = 0;
    char token_ = 0;
};

TEST(MemoryFront, LargestBlockIsExact) {
    struct Case {
        int id;
        unsigned int capacity;
        int expected;
    } cases[] = {
        {20, 1000003, 1000003},
        {21, 0, 0},  // exhausted
        {22, 1, 1},
        {23, 0x7FFFFFF, 0x7FFFFFF},
        {24, 0xFFFFFFFF, 0x7FFFFFF},  // the probe never asks for more
    };
    guMemoryStartSystem();  // allocators register into a started registry
    // The allocators stay registered after the test and are never deleted, so the registry keeps
    // valid pointers.
    static CapacityAllocator* allocators[5];
    int i = 0;
    for (const Case& c : cases) {
        allocators[i] = new CapacityAllocator(c.capacity);
        orvMemoryRegisterAllocator(c.id, 0, allocators[i]);
        EXPECT_EQ(guGetLargestMemoryBlock(c.id), c.expected) << c.capacity;
        ++i;
    }
}

TEST(MemoryFront, MemoryManagerSavesAndRestoresTheSystemNewAllocator) {
    guMemorySetMainAllocator(4);
    guMemoryManager manager;
    guMemorySetMainAllocator(7);  // after construction: not seen by the slots
    manager.RestoreState(0);      // before any save: the main id at construction
    EXPECT_EQ(guMemoryGetSystemNewAllocator(), 4);

    // Slot 1 gets 3 and slot 0 gets 1. Restoring them in the other order gives 3 and then 1, which
    // shows that the slots are independent.
    manager.SetMemoryPool(3);
    manager.SaveState(1);
    manager.SetMemoryPool(1);
    manager.SaveState(0);
    manager.RestoreState(1);
    EXPECT_EQ(guMemoryGetSystemNewAllocator(), 3);
    manager.RestoreState(0);
    EXPECT_EQ(guMemoryGetSystemNewAllocator(), 1);
    manager.SaveState(2);  // no such slot: ignored
    manager.RestoreState(5);
    EXPECT_EQ(guMemoryGetSystemNewAllocator(), 1);
    guMemorySetMainAllocator(4);
}

int g_Deleted = 0;
// Makes deletion visible through g_Deleted and opens the inherited counter to the test.
struct Counted : guEntity {
    ~Counted() override { ++g_Deleted; }
    int Count() const { return m_RefCount; }
};

TEST(GameBase, RefCountDeletesAtTheLastReference) {
    g_Deleted = 0;
    Counted* c = new (4) Counted;
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(InHeap(4, c));
    // A new object starts at 0, so its creator holds no reference until it calls AddRef. Below,
    // the count runs 1, 2, 1, and then 0, where the object goes.
    EXPECT_EQ(c->Count(), 0);
    c->AddRef();
    c->AddRef();
    c->Release();
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(g_Deleted, 0);
    c->Render();
    c->Release();
    EXPECT_EQ(g_Deleted, 1);

    // Released without a first AddRef: the count goes to -1 and the object stays.
    Counted* orphan = new Counted;
    orphan->Release();
    EXPECT_EQ(orphan->Count(), -1);
    EXPECT_EQ(g_Deleted, 1);
    // At -1 a further Release would move away from 0, so only a plain delete ends this object.
    delete orphan;
}

int g_Initialized = 0, g_Constructed = 0, g_Destroyed = 0;
// Counts construction, Initialize and destruction apart, so a repeated GetInstance can be told
// from a second creation.
struct Manager : guSingleton<Manager> {
    Manager() { ++g_Constructed; }
    ~Manager() override { ++g_Destroyed; }
    void Initialize() override { ++g_Initialized; }
};

TEST(GameBase, SingletonLivesFromFirstUseToTerminate) {
    g_Initialized = g_Constructed = g_Destroyed = 0;
    EXPECT_EQ(guSingleton<Manager>::sInstance, nullptr);
    Manager* first = guSingleton<Manager>::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(guSingleton<Manager>::GetInstance(), first);
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(g_Initialized, 1);
    EXPECT_FALSE(InHeap(4, first));  // allocator 0: the root heap

    // Destroys the object and clears sInstance, so first dangles from here on and the next
    // GetInstance builds and initializes a new one.
    first->Terminate();
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(guSingleton<Manager>::sInstance, nullptr);
    Manager* second = guSingleton<Manager>::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_Constructed, 2);
    EXPECT_EQ(g_Initialized, 2);
    second->Terminate();
}

int g_UnluckyConstructed = 0;
struct Unlucky : guSingleton<Unlucky> {
    Unlucky() { ++g_UnluckyConstructed; }
};

TEST(GameBase, SingletonWithoutMemoryIsAFatalErrorAndNull) {
    // The error handler is itself a singleton, so it is created before the failure is armed;
    // otherwise its own allocation could use up the failure.
    BErrHandler* errors = guSingleton<BErrHandler>::GetInstance();
    ASSERT_NE(errors, nullptr);
    errors->ClearErrors();
    g_UnluckyConstructed = 0;
    hostOsControlFailNextAllocs(1);
    EXPECT_EQ(guSingleton<Unlucky>::GetInstance(), nullptr);
    hostOsControlFailNextAllocs(0);
    // The constructor must not run when there is no memory for the object.
    EXPECT_EQ(g_UnluckyConstructed, 0);
    EXPECT_TRUE(errors->HasFatalError());
    EXPECT_EQ(errors->GetFatalErrorCode(), 0x30020001u);
    errors->ClearErrors();

    Unlucky* later = guSingleton<Unlucky>::GetInstance();  // memory again: created
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(g_UnluckyConstructed, 1);
    later->Terminate();
}

TEST(GameBase, ConfigurationValues) {
    BPltConfig* config = guSingleton<BPltConfig>::GetInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetFirstRepeatFactor(), 3.0f);
    EXPECT_TRUE(config->GetLineClearEffects());
    EXPECT_TRUE(config->GetRandomMusic());
    config->Terminate();  // the configuration stays
    EXPECT_EQ(guSingleton<BPltConfig>::GetInstance(), config);
}

}  // namespace
