// Fixed-capacity stacks of the render context: one per matrix type and one per state block kind.
#pragma once

#include "math/orvMath.h"
#include "mddiTypes.h"

// A stack of capacity elements made with array new, each default-constructed; the element at
// the top index is the one in force. Push copies the top into the level above; Push on a full
// stack and Pop at the base level are refused (false) and change nothing.
template <class T>
class mddiStack {
public:
    explicit mddiStack(int capacity) : m_Elements(capacity > 0 ? new T[capacity] : nullptr) {
        m_Capacity = m_Elements ? capacity : 0;
    }
    virtual ~mddiStack() { delete[] m_Elements; }
    mddiStack(const mddiStack&) = delete;
    mddiStack& operator=(const mddiStack&) = delete;

    // False when the elements could not be allocated: the stack then holds nothing.
    bool IsBuilt() const { return m_Elements != nullptr; }
    int GetCapacity() const { return m_Capacity; }
    int GetTopIndex() const { return m_Top; }
    T* Top() { return m_Elements ? &m_Elements[m_Top] : nullptr; }
    T* At(int index) { return m_Elements && index >= 0 && index < m_Capacity ? &m_Elements[index] : nullptr; }

    bool Push() {
        if (m_Top + 1 >= m_Capacity) return false;
        m_Elements[m_Top + 1] = m_Elements[m_Top];
        ++m_Top;
        return true;
    }
    bool Pop() {
        if (m_Top <= 0) return false;
        --m_Top;
        return true;
    }

private:
    int m_Capacity = 0;
    int m_Top = 0;
    T* m_Elements;
};

// A matrix stack: every element starts as the identity.
class mddiMatrixStack : public mddiStack<mddiMatrix> {
public:
    explicit mddiMatrixStack(int capacity) : mddiStack<mddiMatrix>(capacity) {
        for (int i = 0; i < capacity; ++i)
            if (mddiMatrix* m = At(i)) m->Identity();
    }
};
