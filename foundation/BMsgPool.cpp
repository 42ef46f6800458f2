/*
 * Hands out fixed-size slots from one block, with a byte per slot telling whether it is in use.
 * Initialize must succeed before Alloc gives anything but null. Alloc and Free share m_FirstFree,
 * which bounds the search from below, and Free relies on SlotOf to turn an address into an index.
 */
#include "BMsgPool.h"

#include <cstring>
#include <new>

bool BMsgPool::Initialize(unsigned int objectSize, unsigned int alignment) {
    if (m_Storage) return true;
    if (m_Count <= 0 || objectSize == 0 || alignment == 0 || alignment > alignof(std::max_align_t))
        return false;
    // The storage is max-aligned; rounding the stride keeps every slot aligned for the class.
    m_Stride = (objectSize + alignment - 1) / alignment * alignment;
    // Size 20 at alignment 8 gives a stride of 27 / 8 * 8 = 24, so slot 3 starts at byte 72.
    unsigned char* storage = new (std::nothrow) unsigned char[static_cast<std::size_t>(m_Stride) * m_Count];
    unsigned char* inUse = new (std::nothrow) unsigned char[static_cast<std::size_t>(m_Count)];
    if (!storage || !inUse) {
        delete[] storage;
        delete[] inUse;
        return false;
    }
    std::memset(inUse, 0, static_cast<std::size_t>(m_Count));
    m_Storage = storage;
    m_MsgsInUse = inUse;
    m_FirstFree = 0;
    m_InUseCount = 0;
    return true;
}

void* BMsgPool::Alloc() {
    if (!m_Storage) return nullptr;
    for (int i = m_FirstFree; i < m_Count; ++i) {
        if (m_MsgsInUse[i]) continue;
        m_MsgsInUse[i] = 1;
        m_FirstFree = i + 1;
        if (++m_InUseCount > m_HighWater) m_HighWater = m_InUseCount;
        return m_Storage + static_cast<std::size_t>(i) * m_Stride;
    }
    m_FirstFree = m_Count;
    return nullptr;
}

int BMsgPool::SlotOf(const void* address) const {
    if (!m_Storage || !address) return -1;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_Storage);
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(address);
    if (p < base) return -1;
    const std::uintptr_t offset = p - base;
    // An address inside a slot is refused; only its first byte names it.
    if (offset % m_Stride != 0) return -1;
    const std::uintptr_t slot = offset / m_Stride;
    return slot < static_cast<std::uintptr_t>(m_Count) ? static_cast<int>(slot) : -1;
}

void BMsgPool::Free(void* slot) {
    const int i = SlotOf(slot);
    // Freeing a free slot changes nothing, which keeps m_InUseCount exact.
    if (i < 0 || !m_MsgsInUse[i]) return;
    m_MsgsInUse[i] = 0;
    --m_InUseCount;
    // With slots 0 to 2 in use, freeing 1 moves the start from 3 to 1.
    if (i < m_FirstFree) m_FirstFree = i;
}
