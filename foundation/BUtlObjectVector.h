// Contiguous array of T that grows by 10 elements at a time. Elements are copied by assignment
// and new slots are default constructed. Copies are deep.
#pragma once
#include <cassert>
#include <utility>

#include "BUtlContainerStorage.h"

template <class T>
class BUtlObjectVector {
public:
    BUtlObjectVector() = default;
    // Starts with room for capacity elements.
    explicit BUtlObjectVector(int capacity) { Reserve(capacity); }
    BUtlObjectVector(const BUtlObjectVector& other) { CopyFrom(other); }
    // Copies into the storage it has when that is large enough, so that vectors of vectors keep
    // their inner storage when elements are assigned, shifted or reset.
    BUtlObjectVector& operator=(const BUtlObjectVector& other) {
        if (this == &other) return *this;
        if (m_Capacity > 0 && m_Capacity >= other.m_Count) {
            for (int i = 0; i < other.m_Count; ++i) m_Data[i] = other.m_Data[i];
            for (int i = other.m_Count; i < m_Count; ++i) m_Data[i] = T();
            m_Count = other.m_Count;
        } else {
            BUtlObjectVector copy(other);
            Swap(copy);
        }
        return *this;
    }
    virtual ~BUtlObjectVector() { delete[] m_Data; }

    // Makes room for n elements, keeping the elements in use. False when the memory is not
    // there; the vector is then unchanged.
    bool Reserve(int n) {
        if (m_Capacity >= n) return true;
        T* fresh = BUtlNewArray<T>(n);
        if (!fresh) return false;
        if (m_Capacity != 0 && m_Count != 0) {
            for (int i = 0; i < m_Count; ++i) fresh[i] = m_Data[i];
        }
        delete[] m_Data;
        m_Data = fresh;
        m_Capacity = n;
        return true;
    }

    // Inserts value before index (clamped to 0..count); the later elements move up one place.
    // Gives the count before the insertion, or -1 when growing failed (nothing inserted).
    int Insert(const T& value, int index) {
        if (BUtlIsInside(&value, m_Data, m_Capacity)) {
            T copy(value);
            return InsertOwned(copy, index);
        }
        return InsertOwned(value, index);
    }
    int Append(const T& value) {
        // With room at the end nothing moves, so even a value from this vector's own storage is
        // copied safely.
        if (m_Count < m_Capacity) {
            m_Data[m_Count] = value;
            return m_Count++;
        }
        return Insert(value, m_Count);
    }
    int Prepend(const T& value) { return Insert(value, 0); }
    int push_back(const T& value) { return Append(value); }
    int push_front(const T& value) { return Prepend(value); }

    // Removes the element at index: the later elements move down one place (order kept) and the
    // slot left at the end is reset to a default value. An index out of range does nothing.
    void Erase(int index) {
        if (index < 0 || index >= m_Count) return;
        for (int i = index; i + 1 < m_Count; ++i) m_Data[i] = m_Data[i + 1];
        --m_Count;
        m_Data[m_Count] = T();
    }

    int Size() const { return m_Count; }
    int size() const { return m_Count; }
    int Capacity() const { return m_Capacity; }

    // The index is not checked in release builds.
    T& operator[](int i) {
        assert(i >= 0 && i < m_Count);
        return m_Data[i];
    }
    const T& operator[](int i) const {
        assert(i >= 0 && i < m_Count);
        return m_Data[i];
    }

    // Resets every element in use to a default value; the storage is kept.
    void clear() {
        for (int i = 0; i < m_Count; ++i) m_Data[i] = T();
        m_Count = 0;
    }

    // Drops the elements from index n on without resetting them: their slots keep what they hold
    // (and the storage of elements that own some) until an insertion assigns them again.
    void Truncate(int n) {
        if (n >= 0 && n < m_Count) m_Count = n;
    }

    void Swap(BUtlObjectVector& other) {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Count, other.m_Count);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    // value does not live in this vector's storage.
    int InsertOwned(const T& value, int index) {
        if (m_Count >= m_Capacity && !Reserve(m_Count + BUTL_CONTAINER_GROWTH)) return -1;
        if (index < 0) index = 0;
        if (index > m_Count) index = m_Count;
        for (int i = m_Count; i > index; --i) m_Data[i] = m_Data[i - 1];
        m_Data[index] = value;
        return m_Count++;
    }

    void CopyFrom(const BUtlObjectVector& other) {
        m_Data = BUtlNewArray<T>(other.m_Capacity);
        if (!m_Data) return;
        m_Capacity = other.m_Capacity;
        m_Count = other.m_Count;
        for (int i = 0; i < m_Count; ++i) m_Data[i] = other.m_Data[i];
    }

    T* m_Data = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
};
