#include "BMsgMessageListener.h"

BMsgMessageListener::BMsgMessageListener(const BUtlString& name) : m_Name(name), m_Children(INITIAL_CHILDREN) {}

BMsgMessageListener::~BMsgMessageListener() { RemoveAllListeners(); }

bool BMsgMessageListener::Percieve(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (m_Perceiving || !msg.GetPtr()) return false;
    m_Perceiving = true;
    Trace(msg.GetPtr());
    bool processed = Process(msg);
    bool propagated = Propagate(msg);
    m_Perceiving = false;
    return processed || propagated;
}

bool BMsgMessageListener::Process(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (msg.GetPtr()) Trace(msg.GetPtr());
    return false;
}

bool BMsgMessageListener::Propagate(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (m_Propagating || !msg.GetPtr()) return false;
    m_Propagating = true;
    Trace(msg.GetPtr());
    bool result = false;
    for (m_Next = 0; m_Next < m_Children.Size();) {
        // The reference keeps a child that is removed while it is served alive until it returns.
        BUtlSmartPointer<BMsgMessageListener> child = m_Children[m_Next];
        ++m_Next;
        if (child.GetPtr() && child->Percieve(msg)) result = true;
    }
    m_Propagating = false;
    return result;
}

void BMsgMessageListener::AttachListener(BUtlSmartPointer<BMsgMessageListener> child) {
    if (!child.GetPtr() || child.GetPtr() == this) return;
    if (m_Children.Insert(child, 0) < 0) return;
    // The new child sits before the next one to serve.
    if (m_Propagating) ++m_Next;
}

void BMsgMessageListener::RemoveListener(BUtlSmartPointer<BMsgMessageListener> child) {
    for (int i = 0; i < m_Children.Size(); ++i) {
        if (m_Children[i].GetPtr() != child.GetPtr()) continue;
        // Held here so the listener goes away only once the array is consistent again.
        BUtlSmartPointer<BMsgMessageListener> removed = m_Children[i];
        m_Children.Erase(i);
        if (m_Propagating && i < m_Next) --m_Next;
        return;
    }
}

void BMsgMessageListener::RemoveAllListeners() {
    // The children are released after the array is empty, so a listener that goes away and
    // touches this node sees a consistent (empty) child list.
    BUtlObjectVector<BUtlSmartPointer<BMsgMessageListener>> released;
    released.Swap(m_Children);
    m_Children.Reserve(released.Capacity());
    m_Next = 0;
}

BMsgFilterListener::BMsgFilterListener(const BUtlString& name, uint8_t player, uint8_t category, uint8_t message)
    : BMsgMessageListener(name), m_PlayerFilter(player), m_CategoryFilter(category), m_MessageFilter(message) {}

bool BMsgFilterListener::Percieve(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (!msg.GetPtr() || !DoesPass(msg)) return false;
    return BMsgMessageListener::Percieve(msg);
}

bool BMsgFilterListener::DoesPass(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (!msg.GetPtr()) return false;
    if (m_PlayerFilter != NULLFILTER && m_PlayerFilter != msg->GetPlayerID()) return false;
    if (m_CategoryFilter != NULLFILTER && m_CategoryFilter != msg->GetCatagoryID()) return false;
    if (m_MessageFilter != NULLFILTER && m_MessageFilter != msg->GetMessageID()) return false;
    return true;
}
