// Fixed pool of preallocated objects for one message class. Every concrete message class owns
// one, sized once at registration; creating and releasing messages during play never touches the
// heap. Slots are handed out lowest index first. A full pool gives null: the class's operator
// new returns it, so no constructor runs and the factory reports the exhaustion.
#pragma once
#include <cstddef>
#include <cstdint>

class BMsgPool {
public:
    // A pool of count objects; nothing is allocated until Initialize.
    constexpr BMsgPool(const char* className, int count) : m_ClassName(className), m_Count(count) {}
    BMsgPool(const BMsgPool&) = delete;
    BMsgPool& operator=(const BMsgPool&) = delete;

    // Takes the storage for every slot of objectSize bytes at the given alignment (at most that of
    // std::max_align_t; not constructed) and marks all slots
    // free. Runs once: later calls keep the storage and the live objects in it. False when the
    // memory is not there; the pool then hands out nothing.
    bool Initialize(unsigned int objectSize, unsigned int alignment);
    // The lowest free slot, marked in use; null when every slot is in use or the pool has no
    // storage.
    void* Alloc();
    // Marks the slot at this address free again. An address that is not a slot of the pool is
    // ignored.
    void Free(void* slot);

    bool IsInitialized() const { return m_Storage != nullptr; }
    const char* GetClassName() const { return m_ClassName; }
    int GetSize() const { return m_Count; }
    int GetInUse() const { return m_InUseCount; }
    // The most slots that were ever in use at once.
    int GetHighWater() const { return m_HighWater; }
    // Slot index of an address, or -1 when it is not a slot of the pool.
    int SlotOf(const void* address) const;
    bool IsSlotInUse(int slot) const {
        return slot >= 0 && slot < m_Count && m_MsgsInUse && m_MsgsInUse[slot];
    }

private:
    const char* m_ClassName;
    int m_Count;
    unsigned int m_Stride = 0;
    unsigned char* m_Storage = nullptr;
    unsigned char* m_MsgsInUse = nullptr;
    // No slot below this index is free: the search for the lowest free slot starts here.
    int m_FirstFree = 0;
    int m_InUseCount = 0;
    int m_HighWater = 0;
};

// The pool members of a concrete message class T with N slots: the pool s_Msgs, InitializeMsgs,
// AllocMsg, FreeMsg and the class's allocation operators, which take and give back pool slots.
// operator new is noexcept and returns null when the pool is full, so no object is built there;
// it also refuses a class derived from T that would not fit a slot.
#define BMSG_POOLED_MESSAGE(T, N)                                                              \
public:                                                                                        \
    static constexpr int POOL_SIZE = N;                                                        \
    static inline constinit BMsgPool s_Msgs{#T, N};                                            \
    static void InitializeMsgs() {                                                             \
        static_assert(alignof(T) <= alignof(std::max_align_t), "pool storage is max-aligned"); \
        s_Msgs.Initialize(sizeof(T), alignof(T));                                              \
    }                                                                                          \
    static void* AllocMsg() noexcept {                                                         \
        return s_Msgs.Alloc();                                                                 \
    }                                                                                          \
    static void FreeMsg(void* slot) noexcept {                                                 \
        s_Msgs.Free(slot);                                                                     \
    }                                                                                          \
    static void* operator new(std::size_t size) noexcept {                                     \
        return size <= sizeof(T) ? AllocMsg() : nullptr;                                       \
    }                                                                                          \
    static void* operator new(std::size_t, void* where) noexcept {                             \
        return where;                                                                          \
    }                                                                                          \
    static void operator delete(void* slot) noexcept {                                         \
        FreeMsg(slot);                                                                         \
    }                                                                                          \
    static void operator delete(void*, void*) noexcept {}
