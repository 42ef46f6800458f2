// Core object model: counted interfaces, objects that remember the allocator id they came from,
// and the holder ref<T>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

// Every core interface starts with these two operations.
class IRefCount {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IRefCount() = default;
};

class orvBaseObject {
public:
    virtual ~orvBaseObject() {}
};

// An object whose memory came from an allocator id. The id travels through s_Allocator between
// the allocation operator and the constructor, and between the destructor and the deallocation
// operator, so every class keeps the ordinary deletion operator.
class orvObject : public orvBaseObject {
public:
    orvObject() : m_Allocator(s_Allocator) {}
    ~orvObject() override { s_Allocator = m_Allocator; }

    // new (allocator): null when the allocator cannot give the memory; no constructor runs then.
    static void* operator new(size_t size, int allocator) noexcept;
    static void operator delete(void* p, int allocator) noexcept;
    // The deallocation operator frees into the id the destructor left in s_Allocator.
    static void operator delete(void* p) noexcept;
    // The same for a class aligned beyond what every heap gives (16 bytes, the language's default
    // for new): its block is an aligned one of the allocator, and goes back as such.
    static void* operator new(size_t size, std::align_val_t alignment, int allocator) noexcept;
    static void operator delete(void* p, std::align_val_t alignment, int allocator) noexcept;
    static void operator delete(void* p, std::align_val_t alignment) noexcept;

    int GetAllocator() const { return m_Allocator; }

    static int s_Allocator;

protected:
    int m_Allocator;
};

// Reference count starting at 1. The Release that reaches 0 sets the count to 1000 and deletes the
// object, so an AddRef/Release pair made during destruction cannot start a second deletion.
class orvRefCount : public orvObject {
public:
    orvRefCount() : m_RefCount(1) {}
    void AddRef() { ++m_RefCount; }
    void Release() {
        if (--m_RefCount == 0) {
            m_RefCount = 1000;
            delete this;
        }
    }
    int32_t GetRefCount() const { return m_RefCount; }

protected:
    int32_t m_RefCount;
};

// Implements an interface's AddRef and Release with the class's orvRefCount base.
#define ORV_IMPLEMENT_REFCOUNT                      \
    void AddRef() override { orvRefCount::AddRef(); } \
    void Release() override { orvRefCount::Release(); }

// Holder of one interface pointer: adds a reference on assignment and releases on destruction.
template <class T>
class ref {
public:
    ref() = default;
    ref(T* p) { Set(p); }
    ref(const ref& other) { Set(other.m_p); }
    ~ref() {
        T* p = m_p;
        m_p = nullptr;
        if (p) p->Release();
    }
    ref& operator=(T* p) {
        Set(p);
        return *this;
    }
    ref& operator=(const ref& other) {
        Set(other.m_p);
        return *this;
    }

    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }

    // A ref that is itself allocated gives its storage back by address.
    static void* operator new(size_t size, int allocator) noexcept;
    static void operator delete(void* p) noexcept;

private:
    void Set(T* p) {
        if (p == m_p) return;
        T* old = m_p;
        m_p = p;
        if (p) p->AddRef();
        if (old) old->Release();
    }
    T* m_p = nullptr;
};

void* orvMemoryAlloc(int allocator, unsigned int size);
void orvMemoryFree(void* block);

template <class T>
void* ref<T>::operator new(size_t size, int allocator) noexcept {
    return orvMemoryAlloc(allocator, static_cast<unsigned int>(size));
}
template <class T>
void ref<T>::operator delete(void* p) noexcept {
    orvMemoryFree(p);
}
