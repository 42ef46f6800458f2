/*
 * Routes allocation requests by id to registered allocators, and finds a block's owner when the
 * caller has nothing but its address. Calls that carry an id look it up in a fixed node table and
 * fall back to the default allocator. The address-only free walks the same nodes as a tree.
 * Class-level new and delete of orvObject pass through these functions too. orvMemoryInitialize
 * has to run first: until then there is no default allocator and the tree root claims nothing.
 */
#include "orvMemory.h"

#include <cstring>
#include <new>

#include "ar.h"
#include "os.h"

int orvObject::s_Allocator = -1;

// Being noexcept, a null result makes the new-expression yield null without running the
// constructor, so callers test the pointer.
void* orvObject::operator new(size_t size, int allocator) noexcept {
    s_Allocator = allocator;
    return orvMemoryAlloc(allocator, static_cast<unsigned int>(size));
}
void orvObject::operator delete(void* p, int allocator) noexcept { orvMemoryFree(allocator, p); }
// No id reaches a plain delete, so s_Allocator must name the block's own allocator by the time
// this runs.
void orvObject::operator delete(void* p) noexcept { orvMemoryFree(s_Allocator, p); }

// The language picks this form for types aligned beyond the default for new; such blocks must go
// back through the aligned free.
void* orvObject::operator new(size_t size, std::align_val_t alignment, int allocator) noexcept {
    s_Allocator = allocator;
    return orvMemoryAllocAligned(allocator, static_cast<unsigned int>(size), static_cast<unsigned int>(alignment));
}
void orvObject::operator delete(void* p, std::align_val_t, int allocator) noexcept {
    orvMemoryFreeAligned(allocator, p);
}
void orvObject::operator delete(void* p, std::align_val_t) noexcept { orvMemoryFreeAligned(s_Allocator, p); }

namespace {

struct orvMemoryAllocatorTreeNode {
    IOrvMemoryAllocator* allocator = nullptr;
    orvMemoryAllocatorTreeNode* child = nullptr;
    orvMemoryAllocatorTreeNode* sibling = nullptr;
    orvMemoryAllocatorTreeNode* parent = nullptr;
};

// The root allocator over the OS heap: static, not counted.
class orvMemoryAllocatorMalloc final : public IOrvMemoryAllocator {
public:
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override { return orvMemoryPlatAlloc(size); }
    void FreeMemory(void* block) override { orvMemoryPlatFree(block); }
    // Claiming every address makes the root the last resort of the free-by-address walk.
    bool CanFreeMemory(void*) override { return true; }
    void* GetMemoryAligned(unsigned int size, unsigned int alignment) override {
        return orvMemoryPlatAllocAligned(size, alignment);
    }
    void FreeMemoryAligned(void* block) override { orvMemoryPlatFreeAligned(block); }
    bool CanFreeMemoryAligned(void*) override { return true; }
};

orvMemoryAllocatorTreeNode g_AllocatorTreeNodes[ORV_MEMORY_MAX_ALLOCATORS];
orvMemoryAllocatorTreeNode g_AllocatorTreeNode_Root;
// Static storage lets the root allocator be built before any heap exists.
alignas(orvMemoryAllocatorMalloc) unsigned char g_MallocStorage[sizeof(orvMemoryAllocatorMalloc)];
IOrvMemoryAllocator* g_DefaultAllocator = nullptr;
orvMemoryOutOfMemoryCallback g_OutOfMemoryCallback = nullptr;
void* g_OutOfMemoryUser = nullptr;
const char* g_AllocationName = nullptr;
int g_OsHeap = -1;

bool ValidId(int allocator) { return allocator >= 0 && allocator < ORV_MEMORY_MAX_ALLOCATORS; }

// An unregistered id shares the default allocator. Register an id before allocating under it: a
// block taken earlier came from the default, yet a later free by id would go to the new allocator.
IOrvMemoryAllocator* Resolve(int allocator) {
    if (ValidId(allocator) && g_AllocatorTreeNodes[allocator].allocator) return g_AllocatorTreeNodes[allocator].allocator;
    return g_DefaultAllocator;
}

// Sibling regions are taken as disjoint, so the first node that claims the address settles the
// search at its level.
bool orvMemoryFreeRecursive(orvMemoryAllocatorTreeNode* node, void* address) {
    for (; node; node = node->sibling) {
        if (node->allocator && node->allocator->CanFreeMemory(address)) {
            // Children are asked first because a nested heap's region lies inside its parent's.
            // For a block in heap B inside heap A, root and A both claim it, but B frees it and
            // the true result stops A and root from freeing it again.
            if (!orvMemoryFreeRecursive(node->child, address)) node->allocator->FreeMemory(address);
            return true;
        }
    }
    return false;
}

}  // namespace

void orvMemoryInitialize() {
    if (g_DefaultAllocator) return;
    orvMemoryPlatInitialize();
    g_DefaultAllocator = new (g_MallocStorage) orvMemoryAllocatorMalloc();
    g_AllocatorTreeNode_Root = orvMemoryAllocatorTreeNode{g_DefaultAllocator, nullptr, nullptr, nullptr};
}

void orvMemorySetOutOfMemoryCallback(orvMemoryOutOfMemoryCallback callback, void* user) {
    g_OutOfMemoryCallback = callback;
    g_OutOfMemoryUser = user;
}

void* orvMemoryAlloc(int allocator, unsigned int size) {
    if (size == 0) return nullptr;
    IOrvMemoryAllocator* a = Resolve(allocator);
    void* block = a ? a->GetMemory(size) : nullptr;
    // The callback hears the id asked for, even if the default allocator served it. It is a
    // notice: no retry follows.
    if (!block && g_OutOfMemoryCallback) g_OutOfMemoryCallback(g_OutOfMemoryUser, allocator, size);
    return block;
}

void* orvMemoryAllocAligned(int allocator, unsigned int size, unsigned int alignment) {
    if (size == 0) return nullptr;
    IOrvMemoryAllocator* a = Resolve(allocator);
    void* block = a ? a->GetMemoryAligned(size, alignment) : nullptr;
    if (!block && g_OutOfMemoryCallback) g_OutOfMemoryCallback(g_OutOfMemoryUser, allocator, size);
    return block;
}

void orvMemoryFree(int allocator, void* block) {
    if (!block) return;
    if (IOrvMemoryAllocator* a = Resolve(allocator)) a->FreeMemory(block);
}

void orvMemoryFreeAligned(int allocator, void* block) {
    if (!block) return;
    if (IOrvMemoryAllocator* a = Resolve(allocator)) a->FreeMemoryAligned(block);
}

void orvMemoryFree(void* block) {
    if (!block) return;
    orvMemoryFreeRecursive(&g_AllocatorTreeNode_Root, block);
}

void orvMemoryRegisterAllocator(int allocator, int parent, IOrvMemoryAllocator* object) {
    if (!ValidId(allocator) || !object) return;
    orvMemoryAllocatorTreeNode* parentNode = &g_AllocatorTreeNode_Root;
    // Register a parent before its children; otherwise the child hangs under the root, beside the
    // heap that encloses it, and the walk may stop at the outer one.
    if (ValidId(parent) && g_AllocatorTreeNodes[parent].allocator) parentNode = &g_AllocatorTreeNodes[parent];
    object->AddRef();
    orvMemoryAllocatorTreeNode& node = g_AllocatorTreeNodes[allocator];
    node.allocator = object;
    node.child = nullptr;
    node.parent = parentNode;
    node.sibling = parentNode->child;
    parentNode->child = &node;
}

IOrvMemoryAllocator* orvMemoryGetAllocator(int allocator) { return Resolve(allocator); }

void orvMemorySetAllocationName(const char* name) { g_AllocationName = name; }
const char* orvMemoryGetAllocationName() { return g_AllocationName; }

// Rounding 70 up to a multiple of 32 gives 70 + 32 - 6 = 96; a multiple of 0 leaves the value as
// it is.
unsigned int orvMemoryRoundUp(unsigned int value, unsigned int multiple) {
    if (multiple == 0 || value % multiple == 0) return value;
    return value + multiple - value % multiple;
}
unsigned int orvMemoryRoundDown(unsigned int value, unsigned int multiple) {
    if (multiple == 0) return value;
    return multiple * (value / multiple);
}
bool orvMemoryIsAligned(unsigned int value, unsigned int multiple) {
    return orvMemoryRoundUp(value, multiple) == value;
}

// ---- platform layer ----

void orvMemoryPlatInitialize() {
    auto lo = reinterpret_cast<uintptr_t>(hostOsGetArenaLo());
    auto hi = reinterpret_cast<uintptr_t>(hostOsGetArenaHi());
    // The heap bookkeeping is carved from the arena first, so the heap must start at the returned
    // address, not the old low end.
    lo = reinterpret_cast<uintptr_t>(hostOsInitAlloc(reinterpret_cast<void*>(lo), reinterpret_cast<void*>(hi), 1));
    // The start rounds up and the end down to 32 bytes, keeping the heap inside the arena: 0x1001
    // becomes 0x1020.
    uintptr_t start = (lo + 31) & ~uintptr_t{31};
    uintptr_t end = hi & ~uintptr_t{31};
    g_OsHeap = hostOsCreateHeap(reinterpret_cast<void*>(start), reinterpret_cast<void*>(end));
    hostOsSetCurrentHeap(g_OsHeap);
    // Moving the arena's low end to the heap's end keeps later arena users out of the heap.
    hostOsSetArenaLo(reinterpret_cast<void*>(end));
    hostArInit(20);
}

void* orvMemoryPlatAlloc(unsigned int size) { return hostOsAlloc(size); }

void orvMemoryPlatFree(void* block) {
    if (block) hostOsFree(block);
}

void* orvMemoryPlatAllocAligned(unsigned int size, unsigned int alignment) {
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // Refuses sizes whose sum with the alignment would wrap and yield a block that is too small.
    if (size > 0xFFFFFFFFu - alignment) return nullptr;
    auto* raw = static_cast<unsigned char*>(hostOsAlloc(size + alignment));
    if (!raw) return nullptr;
    uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    // The shift is at least 1 and at most the alignment; an already aligned raw address still
    // moves a full step, leaving room for the stored pointer. With alignment 64, raw 0x1010 moves
    // 48 bytes to 0x1040.
    unsigned char* result = raw + (alignment - r % alignment);
    std::memcpy(result - sizeof(void*), &raw, sizeof(void*));
    return result;
}

void orvMemoryPlatFreeAligned(void* block) {
    if (!block) return;
    void* raw;
    // Works only on results of orvMemoryPlatAllocAligned; below any other block this word is not a
    // raw address.
    std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
    if (raw) hostOsFree(raw);
}
