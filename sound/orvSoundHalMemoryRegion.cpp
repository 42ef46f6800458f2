/*
 * Divides one block of audio RAM into a tree of regions, each with its own heap. A child's memory
 * is a block taken from its parent's heap, and the child holds a reference to the parent, so a
 * parent outlives its children. The sibling list holds plain pointers; each region removes itself
 * from it when destroyed. Initialize must come first, since every region uses the shared alignment
 * and memory space.
 */
#include "orvSoundHalMemoryRegion.h"

#include "orvMemory.h"

orvSoundHalMemoryRegion* orvSoundHalMemoryRegion::s_pOrvSoundMemoryRegion_Root = nullptr;
unsigned int orvSoundHalMemoryRegion::s_Alignment = 0;
orvMemorySpace orvSoundHalMemoryRegion::s_MemorySpace = orvMemorySpace_Aram;

bool orvSoundHalMemoryRegion::Initialize(void* base, unsigned int size, unsigned int alignment, orvMemorySpace space,
                                         int allocator) {
    // Both statics are set before the root is made because CreateHeap reads the memory space.
    s_Alignment = alignment;
    s_MemorySpace = space;
    auto* root = orvSoundObjectCreate<orvSoundHalMemoryRegion>("orvSoundHalMemoryRegion (Root)", allocator);
    if (!root) return false;
    root->AddRef();
    root->CreateHeap(base, size);
    s_pOrvSoundMemoryRegion_Root = root;
    return true;
}

void orvSoundHalMemoryRegion::Terminate() {
    orvSoundHalMemoryRegion* root = s_pOrvSoundMemoryRegion_Root;
    s_pOrvSoundMemoryRegion_Root = nullptr;
    if (root) root->Release();
}

void orvSoundHalMemoryRegion::CreateHeap(void* base, unsigned int size) {
    IOrvMemoryHeap* heap = nullptr;
    orvMemoryExternalHeapCreate(&heap, base, size, s_MemorySpace, m_Allocator);
    m_xHeap = heap;
    // m_xHeap keeps its own reference, so the creator's is dropped. If no heap was made, m_xHeap
    // stays null and the region hands out nothing and reports size 0.
    if (heap) heap->Release();
}

orvSoundHalMemoryRegion::~orvSoundHalMemoryRegion() {
    // The links are mended while m_xParent is still set, because a first child has to update the
    // parent's m_pFirstChild.
    if (m_xParent) {
        if (m_pPreviousSibling) {
            m_pPreviousSibling->m_pNextSibling = m_pNextSibling;
        } else {
            m_xParent->m_pFirstChild = m_pNextSibling;
        }
        if (m_pNextSibling) m_pNextSibling->m_pPreviousSibling = m_pPreviousSibling;
    }
    // Order matters: the heap goes before the block it manages, and the parent goes last because
    // its heap takes the block back.
    m_xHeap = nullptr;
    m_xMemory = nullptr;  // the block goes back to the parent's heap
    m_xParent = nullptr;
}

IOrvSoundHalMemoryRegion* orvSoundHalMemoryRegion::CreateChildRegion(unsigned int size, const char* name) {
    if (size == 0 || !m_xHeap) return nullptr;
    orvMemorySetAllocationName(name);
    IOrvMemoryObject* block = nullptr;
    m_xHeap->GetMemoryObjectAligned(&block, size, s_Alignment);
    if (!block) return nullptr;
    auto* child = orvSoundObjectCreate<orvSoundHalMemoryRegion>("orvSoundHalMemoryRegion", m_Allocator);
    if (!child) {
        block->Release();
        return nullptr;
    }
    child->m_xParent = this;
    child->m_xMemory = block;
    // The child's m_xMemory still holds the block, so the next line can use the pointer.
    block->Release();
    child->CreateHeap(block->GetMemoryAddress(), block->GetMemorySize());

    // The newest child goes first; its null previous link is what marks it as first for the
    // destructor. The list takes no reference, so the caller must take one to keep the child.
    child->m_pNextSibling = m_pFirstChild;
    if (m_pFirstChild) m_pFirstChild->m_pPreviousSibling = child;
    m_pFirstChild = child;
    return child;
}

void orvSoundHalMemoryRegion::CreateMemoryObject(IOrvMemoryObject** out, unsigned int size, const char* name) {
    if (!out) return;
    *out = nullptr;
    if (!m_xHeap) return;
    orvMemorySetAllocationName(name);
    m_xHeap->GetMemoryObjectAligned(out, size, s_Alignment);
}

IOrvSoundHalMemoryRegion* orvSoundHalMemoryRegion::GetNextChild(IOrvSoundHalMemoryRegion* child) {
    // A null child gives null here, which ends an enumeration.
    auto* region = dynamic_cast<orvSoundHalMemoryRegion*>(child);
    return region ? region->m_pNextSibling : nullptr;
}

unsigned int orvSoundHalMemoryRegion::GetSize() { return m_xHeap ? m_xHeap->GetSize() : 0; }

void orvSoundHalMemoryRegion::GetStats(unsigned int* freeBytes, unsigned int* usedBlocks, unsigned int* largestFree,
                                       bool recurse) {
    if (freeBytes) *freeBytes = 0;
    if (usedBlocks) *usedBlocks = 0;
    if (largestFree) *largestFree = 0;
    // Adds this region's figures, then (when recursing) those of every region below it.
    struct Walk {
        static void Add(orvSoundHalMemoryRegion* r, unsigned int* f, unsigned int* u, unsigned int* l, bool deep) {
            unsigned int free = 0, largest = 0, used = 0;
            if (r->m_xHeap) r->m_xHeap->GetStatus(&free, &largest, &used, nullptr);
            if (f) *f += free;
            if (u) *u += used;
            // A largest free block of 100 here and 40 in a child gives 140, so a recursive result
            // is not the size of one block that can be had.
            if (l) *l += largest;
            if (!deep) return;
            for (orvSoundHalMemoryRegion* c = r->m_pFirstChild; c; c = c->m_pNextSibling) Add(c, f, u, l, true);
        }
    };
    Walk::Add(this, freeBytes, usedBlocks, largestFree, recurse);
}
