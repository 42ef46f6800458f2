/*
 * Manages a region through a doubly linked list of records in address order that together cover it
 * without gaps. Allocation finds a free record, splits off the unused upper part and names the
 * block; release merges it with free neighbours. Callers hold either a bare address, looked up
 * again on free, or the record itself with its reference count. Heap and records depend on each
 * other's lifetime: the last block freed can destroy a heap that has already lost its references.
 */
#include "orvMemoryExternalHeap.h"

#include <new>

#include "orvString.h"

namespace {

constexpr unsigned int kNameCapacity = 32;

// Bytes from the address to the next multiple: 0x1006 with alignment 4 gives 2. The alignment must
// not be 0, which Allocate ensures.
uint32_t Padding(uint32_t address, uint32_t alignment) {
    uint32_t rest = address % alignment;
    return rest ? alignment - rest : 0;
}

}  // namespace

// ---- block records ----

ExternalMemoryObject::ExternalMemoryObject(ExternalMemoryHeap* heap, uint32_t start, uint32_t size)
    : m_Start(start), m_BlockSize(size), m_Heap(heap) {
    orvStringCreate(&m_Name, m_Allocator);
    // A record works without a name, so a failed string allocation does not fail the block.
    if (m_Name) {
        m_Name->SetSize(kNameCapacity);
        m_Name->Copy("Free");
    }
}

ExternalMemoryObject::~ExternalMemoryObject() {
    if (m_Name) m_Name->Release();
}

void ExternalMemoryObject::Release() {
    if (m_RefCount == 0) return;  // a free block has no holder to let go
    if (m_RefCount == 1) {
        // The count is left for Free to clear. Free may destroy the heap and this record with it,
        // so no member may be touched afterwards.
        m_Heap->Free(this);
    } else {
        --m_RefCount;
    }
}

void ExternalMemoryObject::SetName(const char* text) {
    if (m_Name) m_Name->Copy(text);
}

// ---- heap ----

void orvMemoryExternalHeapCreate(IOrvMemoryHeap** out, void* start, unsigned int size, orvMemorySpace space,
                                 int allocator) {
    if (!out) return;
    *out = nullptr;
    auto first = reinterpret_cast<uintptr_t>(start);
    // Testing the start first keeps the subtraction from wrapping. A start of 0xFFFFFF00 with size
    // 0x200 is refused, as 0x200 exceeds 0xFF.
    if (first > 0xFFFFFFFFu || size > 0xFFFFFFFFu - first) return;
    auto* heap = new (allocator) ExternalMemoryHeap();
    if (!heap) return;
    if (!heap->Initialize(static_cast<uint32_t>(first), size, space)) {
        delete heap;
        return;
    }
    *out = heap;
}

bool ExternalMemoryHeap::Initialize(uint32_t start, unsigned int size, orvMemorySpace space) {
    m_Size = size;
    m_Space = space;
    // One free record spans the whole region at first, the same state WhollyFree looks for later.
    m_First = m_Last = new (m_Allocator) ExternalMemoryObject(this, start, size);
    return m_First != nullptr;
}

ExternalMemoryHeap::~ExternalMemoryHeap() {
    for (ExternalMemoryObject* r = m_First; r;) {
        ExternalMemoryObject* next = r->m_Next;
        delete r;
        r = next;
    }
}

void ExternalMemoryHeap::Destroy() { delete this; }

void ExternalMemoryHeap::Release() {
    if (m_RefCount == 0) return;
    // With blocks still allocated the heap lives on, and the Free of the last one destroys it.
    if (--m_RefCount == 0 && WhollyFree()) Destroy();
}

ExternalMemoryObject* ExternalMemoryHeap::Allocate(unsigned int size, unsigned int alignment) {
    if (alignment == 0) alignment = 1;
    ExternalMemoryObject* record = nullptr;
    if (size != 0) {
        record = AllocateFirstFit(size, alignment);
        if (record && !SplitBlockBottom(record, size, alignment)) record = nullptr;
        if (record) record->SetName(orvMemoryGetAllocationName());
    }
    // Runs for size 0 and failures as well, so a stale name cannot end up on a later block.
    orvMemorySetAllocationName(nullptr);
    return record;
}

ExternalMemoryObject* ExternalMemoryHeap::AllocateFirstFit(unsigned int size, unsigned int alignment) {
    for (ExternalMemoryObject* r = m_First; r; r = r->m_Next) {
        // The sum is taken in 64 bits: size 0xFFFFFFFF plus padding 3 would wrap to 2 in 32 bits
        // and seem to fit.
        if (r->IsFree() && uint64_t{size} + Padding(r->m_Start, alignment) <= r->m_BlockSize) return r;
    }
    return nullptr;
}

// Asking 0x20 bytes at alignment 0x20 from a free block at 0x1004 of 0x100 bytes gives padding
// 0x1C and need 0x3C. The caller gets 0x1020, and the rest starts at 0x1040 with 0xC4 bytes.
bool ExternalMemoryHeap::SplitBlockBottom(ExternalMemoryObject* record, unsigned int size, unsigned int alignment) {
    uint32_t padding = Padding(record->m_Start, alignment);
    uint32_t need = size + padding;  // fits: the block is at least this large
    if (record->m_BlockSize != need) {
        auto* rest = new (m_Allocator) ExternalMemoryObject(this, record->m_Start + need, record->m_BlockSize - need);
        // Nothing has been changed yet, so the block simply stays free.
        if (!rest) return false;
        rest->m_Previous = record;
        rest->m_Next = record->m_Next;
        if (record->m_Next) {
            record->m_Next->m_Previous = rest;
        } else {
            m_Last = rest;
        }
        record->m_Next = rest;
    }
    record->m_RefCount = 1;
    // The padding stays part of the block, so freeing returns it along with the rest.
    record->m_BlockSize = need;
    record->m_SizeAsked = size;
    record->m_Address = record->m_Start + padding;
    return true;
}

// No two free records are ever adjacent, so one merge on each side is enough, and a wholly free
// heap is back to a single record. The freed record absorbs its neighbours: 0x20 bytes at 0x1040
// between free blocks of 0x40 at 0x1000 and 0xA0 at 0x1060 become 0x100 at 0x1000.
void ExternalMemoryHeap::Free(ExternalMemoryObject* record) {
    record->SetName("Free");
    record->m_RefCount = 0;
    record->m_Address = 0;
    record->m_SizeAsked = 0;
    if (ExternalMemoryObject* next = record->m_Next; next && next->IsFree()) {
        record->m_BlockSize += next->m_BlockSize;
        record->m_Next = next->m_Next;
        if (next->m_Next) {
            next->m_Next->m_Previous = record;
        } else {
            m_Last = record;
        }
        delete next;
    }
    if (ExternalMemoryObject* prev = record->m_Previous; prev && prev->IsFree()) {
        record->m_BlockSize += prev->m_BlockSize;
        record->m_Start = prev->m_Start;
        record->m_Previous = prev->m_Previous;
        if (prev->m_Previous) {
            prev->m_Previous->m_Next = record;
        } else {
            m_First = record;
        }
        delete prev;
    }
    // Must stay last, since Destroy deletes this heap and the record.
    if (m_RefCount == 0 && WhollyFree()) Destroy();
}

ExternalMemoryObject* ExternalMemoryHeap::FindAllocated(void* address) const {
    auto a = reinterpret_cast<uintptr_t>(address);
    for (ExternalMemoryObject* r = m_First; r; r = r->m_Next) {
        // The address must match exactly; one inside a block is not found. Free records hold
        // address 0, so without the free test a null address would match them.
        if (!r->IsFree() && r->m_Address == a) return r;
    }
    return nullptr;
}

void* ExternalMemoryHeap::GetMemory(unsigned int size) { return GetMemoryAligned(size, 4); }

void* ExternalMemoryHeap::GetMemoryAligned(unsigned int size, unsigned int alignment) {
    ExternalMemoryObject* record = Allocate(size, alignment);
    return record ? record->GetMemoryAddress() : nullptr;
}

void ExternalMemoryHeap::FreeMemory(void* address) {
    // Drops one reference, so the block stays allocated while another holder remains; unknown
    // addresses are ignored.
    if (ExternalMemoryObject* record = FindAllocated(address)) record->Release();
}

bool ExternalMemoryHeap::CanFreeMemory(void* address) { return FindAllocated(address) != nullptr; }

void ExternalMemoryHeap::GetMemoryObject(IOrvMemoryObject** out, unsigned int size) {
    GetMemoryObjectAligned(out, size, 4);
}

void ExternalMemoryHeap::GetMemoryObjectAligned(IOrvMemoryObject** out, unsigned int size, unsigned int alignment) {
    ExternalMemoryObject* record = Allocate(size, alignment);
    if (out) {
        *out = record;
    } else if (record) {
        record->Release();  // nobody to hand it to
    }
}

void ExternalMemoryHeap::GetStatus(unsigned int* freeBytes, unsigned int* largestFreeBlock,
                                   unsigned int* numberOfObjects, unsigned int* fourth) {
    unsigned int free = 0, largest = 0, objects = 0;
    for (ExternalMemoryObject* r = m_First; r; r = r->m_Next) {
        if (r->IsFree()) {
            free += r->m_BlockSize;
            // Alignment padding is not deducted, so a request of this size fits only if the
            // block's start is already aligned.
            if (r->m_BlockSize > largest) largest = r->m_BlockSize;
        } else {
            ++objects;
        }
    }
    if (freeBytes) *freeBytes = free;
    if (largestFreeBlock) *largestFreeBlock = largest;
    if (numberOfObjects) *numberOfObjects = objects;
    if (fourth) *fourth = 0;
}
