// PROVISIONAL region heap: a plain first-fit heap over one region with boundary tags, enough for
// the memory installer and its tests until the core's region heaps are in the build.
#include "BAppProvisionalRegionHeap.h"

#include <cstdint>

namespace {

// Header in front of every block, 16 bytes long, so that blocks keep the 16-byte alignment of the
// region. Chunks lie end to end: size leads to the next one and prevSize to the one below. Between
// calls no two free chunks are neighbours.
struct Chunk {
    uint32_t size;      // bytes of the chunk, header included
    uint32_t prevSize;  // bytes of the chunk below, 0 for the first
    uint32_t used;
    uint32_t pad;
};
constexpr uint32_t kHeader = sizeof(Chunk);

class ProvisionalRegionHeap final : public IOrvMemoryHeap, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    ProvisionalRegionHeap() { m_RefCount = 0; }
    ~ProvisionalRegionHeap() override { orvMemoryFree(static_cast<void*>(m_pStart)); }

    bool Attach(unsigned char* start, unsigned int size) {
        // Stored before the checks, because the destructor frees m_pStart and must give back a
        // region that is refused as too small.
        m_pStart = start;
        if (!start) return false;
        m_pEnd = start + size;
        m_Size = size;
        if (size < 2 * kHeader) return false;
        // One free chunk covers the region, rounded down to 16 bytes: a region of 1,000 bytes
        // gives a chunk of 992, and the last 8 are never handed out.
        auto* first = reinterpret_cast<Chunk*>(start);
        *first = Chunk{size & ~15u, 0, 0, 0};
        return true;
    }

    void* GetMemory(unsigned int size) override {
        if (size == 0 || size > m_Size) return nullptr;
        // A request of 20 bytes becomes 32 + 16 = 48.
        const uint32_t need = ((size + 15u) & ~15u) + kHeader;
        for (Chunk* c = First(); c; c = Next(c)) {
            if (c->used || c->size < need) continue;
            // Split only if the rest can hold a header and at least 16 bytes. For a need of 48, a
            // chunk of 80 leaves a free one of 32, while a chunk of 64 is handed out whole.
            if (c->size - need >= 2 * kHeader) {
                auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<unsigned char*>(c) + need);
                *rest = Chunk{c->size - need, need, 0, 0};
                if (Chunk* after = Next(rest)) after->prevSize = rest->size;
                c->size = need;
            }
            c->used = 1;
            ++m_Objects;
            // Counts c->size and not need: an unsplit chunk is larger, and FreeMemory subtracts
            // this same stored size.
            m_UsedBytes += c->size;
            return reinterpret_cast<unsigned char*>(c) + kHeader;
        }
        return nullptr;
    }

    void FreeMemory(void* block) override {
        if (!block) return;
        Chunk* c = reinterpret_cast<Chunk*>(static_cast<unsigned char*>(block) - kHeader);
        c->used = 0;
        --m_Objects;
        // Taken off before the merges below, which enlarge the chunk by bytes that already count
        // as free.
        m_UsedBytes -= c->size;
        // One step up and one step down are enough, as free chunks are never neighbours.
        if (Chunk* n = Next(c); n && !n->used) c->size += n->size;
        if (c->prevSize) {
            Chunk* p = reinterpret_cast<Chunk*>(reinterpret_cast<unsigned char*>(c) - c->prevSize);
            if (!p->used) {
                p->size += c->size;
                c = p;
            }
        }
        // After a merge the chunk above still holds the old distance; a stale prevSize would lead
        // its own release to the wrong header.
        if (Chunk* n = Next(c)) n->prevSize = c->size;
    }

    bool CanFreeMemory(void* address) override {
        auto* a = static_cast<unsigned char*>(address);
        return a >= m_pStart && a < m_pEnd;
    }
    // Blocks are 16-byte aligned; larger alignments are not served by this stand-in.
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override {
        return alignment <= 16 ? GetMemory(size) : nullptr;
    }
    void FreeMemoryAligned(void* block) override { FreeMemory(block); }
    bool CanFreeMemoryAligned(void* address) override { return CanFreeMemory(address); }

    void GetMemoryObject(IOrvMemoryObject** out, unsigned int) override {
        if (out) *out = nullptr;
    }
    void GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int, unsigned int) override {
        if (out) *out = nullptr;
    }
    void GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock, unsigned int* numberOfObjects,
                   unsigned int* fourth) override {
        if (freeBytes) *freeBytes = m_Size - m_UsedBytes;
        if (largestFreeBlock) *largestFreeBlock = 0;
        if (numberOfObjects) *numberOfObjects = static_cast<unsigned int>(m_Objects);
        if (fourth) *fourth = 0;
    }
    unsigned int GetSize() override { return m_Size; }
    bool ValidateHeap() override { return true; }

private:
    Chunk* First() { return reinterpret_cast<Chunk*>(m_pStart); }
    Chunk* Next(Chunk* c) {
        // Less than a header left before m_pEnd means that c is the last chunk; this also skips
        // the tail cut off by the rounding in Attach.
        unsigned char* n = reinterpret_cast<unsigned char*>(c) + c->size;
        return n + kHeader <= m_pEnd ? reinterpret_cast<Chunk*>(n) : nullptr;
    }

    unsigned char* m_pStart = nullptr;
    unsigned char* m_pEnd = nullptr;
    unsigned int m_Size = 0;
    unsigned int m_UsedBytes = 0;
    int32_t m_Objects = 0;
};

}  // namespace

IOrvMemoryHeap* orvMemoryCreateDougLeaHeap(unsigned int size, int parent) {
    auto* heap = new (parent) ProvisionalRegionHeap();
    if (!heap) return nullptr;
    auto* region = static_cast<unsigned char*>(orvMemoryAlloc(parent, size));
    if (!heap->Attach(region, size)) {
        delete heap;  // gives the region back too
        return nullptr;
    }
    // Handed out at 0: the registration takes the only reference.
    return heap;
}
