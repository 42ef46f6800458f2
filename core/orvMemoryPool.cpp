/*
 * Carves one block into equal elements and threads the free ones into a linked list stored in the
 * elements themselves. Initialize allocates and links the block; after that GetMemory takes from
 * the head and FreeMemory returns to the tail. When the list runs empty, GetMemory may create a
 * second pool and forward to it, and that pool can do the same, which forms a chain that
 * FreeMemory and GetStatus walk recursively. Elements that are out hold references along this
 * chain, so a pool can delete itself inside FreeMemory.
 */
#include "orvMemoryPool.h"

#include <cstring>
#include <new>

#include "orvMemory.h"

namespace {

// The mask works only when alignment is a power of two. With 20 and 8: 27 with its low three bits
// cleared gives 24.
unsigned int RoundUpAlignment(unsigned int value, unsigned int alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// A free element's first pointer-sized word links to the next free element.
void* NextOf(void* element) {
    // The link is moved with memcpy because the element is raw storage in which no pointer object
    // lives.
    void* next;
    std::memcpy(&next, element, sizeof(next));
    return next;
}
void SetNext(void* element, void* next) { std::memcpy(element, &next, sizeof(next)); }

class MemoryPool final : public IOrvMemoryPool {
public:
    // Being noexcept, a null result makes the new expression yield null without running the
    // constructor, which orvMemoryCreatePool tests for.
    static void* operator new(size_t size, int allocator) noexcept {
        return orvMemoryAlloc(allocator, static_cast<unsigned int>(size));
    }
    static void operator delete(void* p, int) noexcept { orvMemoryFree(p); }
    static void operator delete(void* p) noexcept { orvMemoryFree(p); }

    MemoryPool() = default;
    // Runs when the last reference goes, so no element of this pool is still out. Drops the
    // reference on the chained pool, then frees the area; a block passed to Initialize as area is
    // therefore owned by the pool.
    virtual ~MemoryPool() {
        Chain(nullptr);
        orvMemoryFree(m_Area);
    }

    void AddRef() override { ++m_RefCount; }
    void Release() override {
        if (--m_RefCount == 0) delete this;
    }

    // Must run before any other method, since the constructor leaves the pool without elements. An
    // elementSize of 0 rounds to 0 and ends in the branch without elements.
    void Initialize(void* area, unsigned int elementSize, unsigned int elementCount, unsigned int growth, bool flag,
                    orvMemoryDebugLevel level, int allocator) {
        m_RefCount = 1;
        m_Chained = nullptr;
        m_ElementSize = elementSize;
        m_ElementCount = elementCount;
        m_Growth = growth;
        m_Flag = flag;
        m_DebugLevel = level;
        m_Allocator = allocator;
        // Multiples of 8 leave room for the link in the smallest element and keep neighbours
        // aligned: 10 elements of 20 bytes take 240 bytes, the last one starting at offset 216.
        m_RoundedSize = RoundUpAlignment(elementSize, 8);
        m_NumberUsed = 0;

        // An area whose size does not fit 32 bits cannot be allocated.
        uint64_t areaSize = uint64_t{elementCount} * m_RoundedSize;
        // The product is formed in 64 bits so that it cannot wrap: 0x10000000 elements of 16 bytes
        // would come out as 0 in 32 bits.
        m_AreaSize = areaSize > 0xFFFFFFFFu ? 0 : static_cast<unsigned int>(areaSize);
        m_Area = area;
        if (!m_Area && m_AreaSize) m_Area = orvMemoryAlloc(allocator, m_AreaSize);
        if (!m_Area || m_AreaSize == 0) {
            // No elements: an empty range that matches no address, and no chaining.
            m_ElementCount = 0;
            m_NumberFree = 0;
            m_First = m_Last = nullptr;
            m_Head = m_Tail = nullptr;
            return;
        }
        m_NumberFree = m_ElementCount;

        auto first = reinterpret_cast<uintptr_t>(m_Area);
        first = (first + 7) & ~uintptr_t{7};
        auto* base = reinterpret_cast<unsigned char*>(first);
        // Links each element to its neighbour. Writing the bound as i + 1 leaves out the last
        // element, which has no successor; a pool of one skips the loop.
        for (unsigned int i = 0; i + 1 < m_ElementCount; ++i) SetNext(base + i * m_RoundedSize, base + (i + 1) * m_RoundedSize);
        m_First = base;
        m_Last = base + (m_ElementCount - 1) * m_RoundedSize;
        SetNext(m_Last, nullptr);
        m_Head = m_First;
        m_Tail = m_Last;
    }

    void* GetMemory() override {
        if (m_Head) {
            void* element = m_Head;
            // The last free element is leaving. The tail must be cleared too, or the next Take
            // would link through an element that is already in use.
            if (m_Head == m_Tail) {
                m_Head = m_Tail = nullptr;
            } else {
                m_Head = NextOf(element);
            }
            SetNext(element, nullptr);
            // One reference per element out, given back by the Release in Take.
            AddRef();
            --m_NumberFree;
            ++m_NumberUsed;
            return element;
        }
        if (m_ElementCount == 0) return nullptr;
        if (!m_Chained) {
            // The value of growth matters only as zero or not: a pool of 32 with growth 1 chains
            // another 32.
            if (m_Allocator == -1 || m_Growth == 0) return nullptr;
            IOrvMemoryPool* pool = nullptr;
            orvMemoryCreatePool(&pool, m_ElementSize, m_ElementCount, m_Growth, m_Flag, m_DebugLevel, m_Allocator);
            if (!pool) return nullptr;
            // The cast holds because orvMemoryCreatePool constructs nothing but MemoryPool.
            if (static_cast<MemoryPool*>(pool)->m_ElementCount == 0) {
                // Its area could not be allocated; chaining it would give nothing.
                pool->Release();
                return nullptr;
            }
            Chain(static_cast<MemoryPool*>(pool));
            // Chain took its own reference, so the creator's one goes and the chained pool lives
            // as long as this pool or its elements need it.
            pool->Release();
        }
        // The chained pool may extend the chain in turn. An element from the third pool leaves one
        // reference on each of the three.
        void* element = m_Chained->GetMemory();
        // The element also keeps this pool alive, so the chain behind it stays reachable.
        if (element) AddRef();
        return element;
    }

    void FreeMemory(void* element) override { Take(element); }

    // Recurses down the chain for the counts; the element size is the same throughout, so null is
    // passed for it.
    void GetStatus(unsigned int* elementSize, unsigned int* numberFree, unsigned int* numberUsed) override {
        unsigned int chainFree = 0, chainUsed = 0;
        if (m_Chained) m_Chained->GetStatus(nullptr, &chainFree, &chainUsed);
        if (elementSize) *elementSize = m_ElementSize;
        if (numberFree) *numberFree = m_NumberFree + chainFree;
        if (numberUsed) *numberUsed = m_NumberUsed + chainUsed;
    }

    // Makes `pool` the chained pool, holding one reference on it.
    void Chain(MemoryPool* pool) {
        if (pool) {
            pool->AddRef();
        } else if (m_Chained) {
            m_Chained->Release();
        }
        m_Chained = pool;
    }

    // m_Last is the start of the last element, hence the inclusive comparison. A pool without
    // elements has a null m_First and matches nothing.
    bool WithinRange(void* address) const {
        auto a = static_cast<unsigned char*>(address);
        return m_First && m_First <= a && a <= m_Last;
    }

private:
    // Takes the element back into the pool of the chain it came from; true when one did.
    bool Take(void* element) {
        if (!element) return false;
        if (WithinRange(element)) {
            SetNext(element, nullptr);
            if (m_Tail) {
                SetNext(m_Tail, element);
            } else {
                m_Head = element;
            }
            m_Tail = element;
            ++m_NumberFree;
            --m_NumberUsed;
            // May delete this pool, so no member may be touched afterwards. The same holds for the
            // Release after the chained Take.
            Release();
            return true;
        }
        // The chained pool survives its own Release in there, because this pool still holds a
        // reference on it.
        if (m_Chained && m_Chained->Take(element)) {
            Release();
            return true;
        }
        return false;
    }

    unsigned char* m_First = nullptr;
    unsigned char* m_Last = nullptr;
    // Ends of the free list: both null when it is empty, equal when one element is left.
    void* m_Head = nullptr;
    void* m_Tail = nullptr;
    MemoryPool* m_Chained = nullptr;
    int m_Allocator = -1;
    // One for the creator or the pool chaining this one, plus one per element out that was handed
    // through this pool.
    int32_t m_RefCount = 1;
    unsigned int m_ElementSize = 0;
    unsigned int m_RoundedSize = 0;
    unsigned int m_ElementCount = 0;
    unsigned int m_Growth = 0;
    bool m_Flag = false;
    orvMemoryDebugLevel m_DebugLevel = orvMemoryDebugLevel_None;
    unsigned int m_AreaSize = 0;
    void* m_Area = nullptr;
    // Own elements only; GetStatus adds those of the chain.
    unsigned int m_NumberFree = 0;
    unsigned int m_NumberUsed = 0;
};

}  // namespace

// Hands the caller the reference that Initialize sets. A pool whose area failed still comes back,
// with zero elements.
void orvMemoryCreatePool(IOrvMemoryPool** out, unsigned int elementSize, unsigned int elementCount,
                         unsigned int growth, bool flag, orvMemoryDebugLevel level, int allocator) {
    if (!out) return;
    *out = nullptr;
    auto* pool = new (allocator) MemoryPool();
    if (!pool) return;
    pool->Initialize(nullptr, elementSize, elementCount, growth, flag, level, allocator);
    *out = pool;
}
