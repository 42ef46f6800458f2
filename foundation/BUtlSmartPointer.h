// The game's shared-ownership pointer. The count does not live in the object: it is one counter
// taken from a single pool of 2048, so any class, the pooled messages included, can be shared.
// A pointer to an object holds a counter; a null one holds none, so that the empty slots of
// containers keep no counter from the pool. When the pool is exhausted the counter is taken from
// the heap instead (reported once as a soft error).
#pragma once

// Number of counters in the pool.
constexpr int BUTL_POINTER_REFCOUNTS = 2048;

// The lowest-numbered free counter of the pool set to value; when all are in use, a counter from
// the heap. Null only when the heap cannot give one either.
unsigned int* allocRefCount(unsigned int value);
// Gives a counter back: to the pool by its index, or to the heap when it came from there.
void freeRefCount(unsigned int* counter);
// Counters of the pool in use now, and the most that were ever in use at once.
int getRefCountsInUse();
int getRefCountHighWater();

template <class T>
class BUtlSmartPointer {
public:
    // Shares p with a new counter at 1; null takes no counter.
    BUtlSmartPointer(T* p = nullptr) : m_pRefCount(p ? allocRefCount(0) : nullptr), m_pObject(p) { AddRef(); }
    BUtlSmartPointer(const BUtlSmartPointer& other) : m_pRefCount(other.m_pRefCount), m_pObject(other.m_pObject) {
        AddRef();
    }
    // Drops one reference; the last one deletes the object and frees the counter.
    virtual ~BUtlSmartPointer() { Drop(); }

    BUtlSmartPointer& operator=(const BUtlSmartPointer& other) {
        if (this == &other) return *this;
        // Take the new reference before dropping the old one: deleting the old object may
        // destroy the pointer that is being assigned.
        unsigned int* counter = other.m_pRefCount;
        T* object = other.m_pObject;
        if (counter) ++*counter;
        Drop();
        m_pRefCount = counter;
        m_pObject = object;
        return *this;
    }

    void AddRef() {
        if (m_pRefCount) ++*m_pRefCount;
    }
    // Number of smart pointers sharing the counter (0 without a counter, as for null).
    unsigned int GetRefCount() const { return m_pRefCount ? *m_pRefCount : 0; }

    T* operator->() const { return m_pObject; }
    T* GetPtr() const { return m_pObject; }

private:
    template <class U>
    friend class BUtlSmartPointer;
    template <class To, class From>
    friend BUtlSmartPointer<To> BUtlSmartPointerCast(const BUtlSmartPointer<From>& p);

    struct Shared {};
    BUtlSmartPointer(Shared, unsigned int* counter, T* object) : m_pRefCount(counter), m_pObject(object) {
        AddRef();
    }

    void Drop() {
        unsigned int* counter = m_pRefCount;
        T* object = m_pObject;
        if (!counter) return;
        if (--*counter == 0) {
            m_pObject = nullptr;
            m_pRefCount = nullptr;
            freeRefCount(counter);
            delete object;
        }
    }

    unsigned int* m_pRefCount;
    T* m_pObject;
};

// The same object viewed as a To, sharing the counter (one more reference). There is no type
// test: the caller guarantees that the object is a To.
template <class To, class From>
BUtlSmartPointer<To> BUtlSmartPointerCast(const BUtlSmartPointer<From>& p) {
    return BUtlSmartPointer<To>(typename BUtlSmartPointer<To>::Shared{}, p.m_pRefCount, static_cast<To*>(p.m_pObject));
}
