// Ring buffer of T that serves as a FIFO queue (PushBack, PopFront) and as a stack (push, top,
// pop). It grows by 10 elements at a time, laying the elements out in queue order from index 0.
// Copies are deep. Callers check Size() before taking an element.
#pragma once
#include <cassert>
#include <utility>

#include "BUtlContainerStorage.h"

template <class T>
class BUtlObjectQueue {
public:
    BUtlObjectQueue() = default;
    explicit BUtlObjectQueue(int capacity) { Reserve(capacity); }
    BUtlObjectQueue(const BUtlObjectQueue& other) { CopyFrom(other); }
    BUtlObjectQueue& operator=(const BUtlObjectQueue& other) {
        if (this != &other) {
            BUtlObjectQueue copy(other);
            Swap(copy);
        }
        return *this;
    }
    virtual ~BUtlObjectQueue() { delete[] m_Data; }

    // Makes room for n elements; the elements in use move to indices 0..count-1 in queue order
    // and the other slots hold default values. False (queue unchanged) when the memory is not
    // there.
    bool Reserve(int n) {
        if (m_Capacity >= n) return true;
        T* fresh = BUtlNewArray<T>(n);
        if (!fresh) return false;
        if (m_Capacity != 0 && m_Count != 0) {
            for (int i = 0; i < m_Count; ++i) fresh[i] = m_Data[Physical(i)];
            m_Tail = m_Count - 1;
        } else {
            m_Tail = -1;
        }
        delete[] m_Data;
        m_Data = fresh;
        m_Head = 0;
        m_Capacity = n;
        return true;
    }

    // Adds value at the back. Gives the count before the push, or -1 when growing failed.
    int PushBack(const T& value) { return Insert(m_Count, value); }
    int push(const T& value) { return PushBack(value); }

    // Takes the front element out; its slot is reset to a default value (a smart pointer drops
    // the queue's reference). An empty queue gives a default value and stays as it is.
    T PopFront() {
        if (m_Count == 0) return T();
        T value = m_Data[m_Head];
        m_Data[m_Head] = T();
        m_Head = m_Head + 1 == m_Capacity ? 0 : m_Head + 1;
        --m_Count;
        return value;
    }

    // Removes the back element (the stack's top). Does nothing on an empty queue.
    void pop() {
        if (m_Count == 0) return;
        m_Data[m_Tail] = T();
        m_Tail = m_Tail == 0 ? m_Capacity - 1 : m_Tail - 1;
        --m_Count;
    }
    // The back element; the queue must not be empty.
    T& top() {
        assert(m_Count > 0);
        return m_Data[m_Tail];
    }

    // Inserts value at position i counted from the front (clamped to 0..count); the elements
    // from there to the back move one place toward the back. Insert(Size(), v) is PushBack(v).
    // Gives the count before the insertion, or -1 when growing failed.
    int Insert(int i, const T& value) {
        if (BUtlIsInside(&value, m_Data, m_Capacity)) {
            T copy(value);
            return InsertOwned(i, copy);
        }
        return InsertOwned(i, value);
    }
    int insert(int i, const T& value) { return Insert(i, value); }

    // The element at position i counted from the front (0 = the next PopFront); i must lie in
    // 0..count-1.
    T& At(int i) {
        assert(i >= 0 && i < m_Count);
        return m_Data[Physical(i)];
    }
    const T& At(int i) const {
        assert(i >= 0 && i < m_Count);
        return m_Data[Physical(i)];
    }

    int Size() const { return m_Count; }
    int size() const { return m_Count; }
    int Capacity() const { return m_Capacity; }

    void Swap(BUtlObjectQueue& other) {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Count, other.m_Count);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Head, other.m_Head);
        std::swap(m_Tail, other.m_Tail);
    }

private:
    // Array index of the element at queue position i (0 = front).
    int Physical(int i) const {
        int p = m_Head + i;
        return p >= m_Capacity ? p - m_Capacity : p;
    }

    // value does not live in this queue's storage.
    int InsertOwned(int i, const T& value) {
        if (m_Count >= m_Capacity && !Reserve(m_Count + BUTL_CONTAINER_GROWTH)) return -1;
        if (i < 0) i = 0;
        if (i > m_Count) i = m_Count;
        m_Tail = m_Tail + 1 == m_Capacity ? 0 : m_Tail + 1;
        for (int j = m_Count; j > i; --j) m_Data[Physical(j)] = m_Data[Physical(j - 1)];
        m_Data[Physical(i)] = value;
        return m_Count++;
    }

    void CopyFrom(const BUtlObjectQueue& other) {
        m_Data = BUtlNewArray<T>(other.m_Capacity);
        if (!m_Data) return;
        m_Capacity = other.m_Capacity;
        m_Count = other.m_Count;
        for (int i = 0; i < m_Count; ++i) m_Data[i] = other.m_Data[other.Physical(i)];
        m_Tail = m_Count - 1;
    }

    T* m_Data = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    int m_Head = 0;
    int m_Tail = -1;
};
