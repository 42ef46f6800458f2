// Bases shared by every class of the sound library: the counted object that starts with no
// reference, the list of objects updated by the sound system's service, the class-wide list of
// live objects, and objects whose memory comes from a class-wide fixed pool.
#pragma once
#include <cstddef>

#include "orvMemoryPool.h"
#include "orvObject.h"

// Reference counted like the core's objects, but the count starts at 0: the creator takes the
// first reference (usually by assigning the object to a ref<T>). The Release that reaches 0 sets
// the count to 1000 and deletes the object into its allocator.
class orvSoundObject : public orvRefCount {
public:
    orvSoundObject() {
        m_RefCount = 0;
        ++s_SoundObjectCount;
    }
    ~orvSoundObject() override { --s_SoundObjectCount; }

    // Live sound objects.
    static int s_SoundObjectCount;
    // The class name the last factory allocated for; it only tags allocations.
    static const char* s_SoundObjectName;
};

// The factory convention: names the allocation, allocates from the allocator and constructs;
// the object comes back with a count of 0, or null when the allocation fails.
template <class T, class... Args>
T* orvSoundObjectCreate(const char* name, int allocator, Args... args) {
    orvSoundObject::s_SoundObjectName = name;
    return new (allocator) T(args...);
}

// A sound object the sound system's Service updates while it is in the update list. The list is
// walked from its head; an object joins at the head. Every join and leave marks the list changed,
// and the walk then starts again from the head (see UpdateList).
class orvSoundUpdatableObject : public orvSoundObject {
public:
    orvSoundUpdatableObject() { ++s_UpdatableCount; }
    ~orvSoundUpdatableObject() override {
        LeaveUpdateList();
        --s_UpdatableCount;
    }

    virtual void Update(unsigned int elapsedMilliseconds) = 0;

    // Pushes the object at the head unless it is in the list already.
    void JoinUpdateList();
    // Unlinks the object; nothing when it is not in the list.
    void LeaveUpdateList();
    bool IsInUpdateList() const { return m_pUpdateNext || m_pUpdatePrevious || s_pOrvSoundUpdateHead == this; }

    // Calls Update(elapsed) on every object of the list. After a call that changed the list the
    // walk starts again at the head, so objects before the change point are updated again with
    // the same elapsed time.
    static void UpdateList(unsigned int elapsedMilliseconds);

    static orvSoundUpdatableObject* s_pOrvSoundUpdateHead;
    static bool s_Updating;
    static bool s_ListWasChanged;
    static unsigned int s_UpdatingCount;   // objects in the list
    static unsigned int s_UpdatableCount;  // updatable objects alive

private:
    orvSoundUpdatableObject* m_pUpdateNext = nullptr;
    orvSoundUpdatableObject* m_pUpdatePrevious = nullptr;
};

// Class-wide doubly linked list of the live objects of T: a new object is pushed at the head, the
// destructor unlinks it. T derives from orvLinkedClass<T>.
template <class T>
class orvLinkedClass {
public:
    orvLinkedClass() {
        m_pLinkedClassNext = s_pLinkedClassHead;
        if (s_pLinkedClassHead) s_pLinkedClassHead->m_pLinkedClassPrevious = this;
        s_pLinkedClassHead = this;
    }
    ~orvLinkedClass() {
        if (m_pLinkedClassPrevious) {
            m_pLinkedClassPrevious->m_pLinkedClassNext = m_pLinkedClassNext;
        } else {
            s_pLinkedClassHead = m_pLinkedClassNext;
        }
        if (m_pLinkedClassNext) m_pLinkedClassNext->m_pLinkedClassPrevious = m_pLinkedClassPrevious;
    }
    orvLinkedClass(const orvLinkedClass&) = delete;
    orvLinkedClass& operator=(const orvLinkedClass&) = delete;

    static T* GetLinkedClassHead() { return static_cast<T*>(s_pLinkedClassHead); }
    T* GetLinkedClassNext() const { return static_cast<T*>(m_pLinkedClassNext); }

    static inline orvLinkedClass* s_pLinkedClassHead = nullptr;

private:
    orvLinkedClass* m_pLinkedClassNext = nullptr;
    orvLinkedClass* m_pLinkedClassPrevious = nullptr;
};

// Memory of T from the class-wide pool s_pIOrvMemoryPool (made by the sound system); new gives
// null when there is no pool or it has no element. T brings both operators into its own scope
// (using orvSoundPoolObject<T>::operator new, ...::operator delete), which hides the allocator
// forms of its object base.
template <class T>
class orvSoundPoolObject {
public:
    static void* operator new(size_t) noexcept {
        return s_pIOrvMemoryPool ? s_pIOrvMemoryPool->GetMemory() : nullptr;
    }
    static void operator delete(void* p) noexcept {
        if (p && s_pIOrvMemoryPool) s_pIOrvMemoryPool->FreeMemory(p);
    }

    static inline IOrvMemoryPool* s_pIOrvMemoryPool = nullptr;
};
