// Audio-RAM memory regions: a root region over the sound system's audio-RAM block and child
// regions carved out of a parent. Each region hands out aligned blocks from a heap whose
// bookkeeping lives in main RAM, since audio RAM cannot hold it.
#pragma once

#include "orvMemoryExternalHeap.h"
#include "orvSoundObject.h"

class IOrvSoundHalMemoryRegion : public IRefCount {
public:
    // A child over a block of `size` bytes of this region (named `name`), with a count of 0; null
    // for size 0 or when this region has no room.
    virtual IOrvSoundHalMemoryRegion* CreateChildRegion(unsigned int size, const char* name) = 0;
    // *out = a block of `size` bytes named `name` (one reference), or null when there is no room.
    virtual void CreateMemoryObject(IOrvMemoryObject** out, unsigned int size, const char* name) = 0;
    // No reference added by these three.
    virtual IOrvSoundHalMemoryRegion* GetParent() = 0;
    virtual IOrvSoundHalMemoryRegion* GetFirstChild() = 0;
    virtual IOrvSoundHalMemoryRegion* GetNextChild(IOrvSoundHalMemoryRegion* child) = 0;
    virtual unsigned int GetSize() = 0;
    // Each output that is not null gets this region's sum of free block sizes, number of used
    // blocks and largest free block; with `recurse` every region below adds its figures (largest
    // free sizes are added, not compared).
    virtual void GetStats(unsigned int* freeBytes, unsigned int* usedBlocks, unsigned int* largestFree,
                          bool recurse) = 0;
};

class orvSoundHalMemoryRegion final : public IOrvSoundHalMemoryRegion, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT
    ~orvSoundHalMemoryRegion() override;

    IOrvSoundHalMemoryRegion* CreateChildRegion(unsigned int size, const char* name) override;
    void CreateMemoryObject(IOrvMemoryObject** out, unsigned int size, const char* name) override;
    IOrvSoundHalMemoryRegion* GetParent() override { return m_xParent.Get(); }
    IOrvSoundHalMemoryRegion* GetFirstChild() override { return m_pFirstChild; }
    IOrvSoundHalMemoryRegion* GetNextChild(IOrvSoundHalMemoryRegion* child) override;
    unsigned int GetSize() override;
    void GetStats(unsigned int* freeBytes, unsigned int* usedBlocks, unsigned int* largestFree, bool recurse) override;

    // Sets the alignment and memory space of every region and creates the root over
    // [base, base + size) in `allocator`; false when the root cannot be made. Called by the sound
    // system's memory start-up.
    static bool Initialize(void* base, unsigned int size, unsigned int alignment, orvMemorySpace space, int allocator);
    // Releases the root (it lives on while children hold it).
    static void Terminate();
    // The root, no reference added; null before Initialize and after Terminate.
    static orvSoundHalMemoryRegion* GetRootRegion() { return s_pOrvSoundMemoryRegion_Root; }

    static orvSoundHalMemoryRegion* s_pOrvSoundMemoryRegion_Root;
    static unsigned int s_Alignment;
    static orvMemorySpace s_MemorySpace;

private:
    // A heap over [base, base + size) with its records in this region's allocator.
    void CreateHeap(void* base, unsigned int size);

    orvSoundHalMemoryRegion* m_pNextSibling = nullptr;
    orvSoundHalMemoryRegion* m_pPreviousSibling = nullptr;
    orvSoundHalMemoryRegion* m_pFirstChild = nullptr;
    ref<orvSoundHalMemoryRegion> m_xParent;
    ref<IOrvMemoryObject> m_xMemory;
    ref<IOrvMemoryHeap> m_xHeap;
};
