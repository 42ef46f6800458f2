// The listener tree that delivers messages: each node runs its own Process, then hands the
// message to its children (Propagate), newest attached first. A filter node lets only messages of
// one player, category or message id into its subtree.
//
// The tree may change while a message is being delivered: a listener may attach or remove
// children anywhere (also of the node that is delivering to it, and itself from its parent).
// - A child attached during a delivery does not receive the message being delivered; it
//   receives the next one.
// - A child removed before its turn does not receive the message; a child removed while it is
//   being served stays alive until its Percieve returns. Every other child is served once.
// - A delivery that re-enters a node already delivering (a loop in the tree, or a listener
//   that passes a message back up) is refused: the inner call does nothing and returns false.
//
// A message goes down the tree by reference: the reference of whoever delivers it (the
// handler's, during a pump) keeps it alive to the end of its delivery; a listener that keeps a
// message copies the pointer.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BUtlObjectVector.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"

class BMsgMessageListener {
public:
    explicit BMsgMessageListener(const BUtlString& name);
    virtual ~BMsgMessageListener();
    BMsgMessageListener(const BMsgMessageListener&) = delete;
    BMsgMessageListener& operator=(const BMsgMessageListener&) = delete;

    // Delivers msg to this node and its subtree: Process, then Propagate, whatever Process
    // returned. True when the node or any node below handled the message.
    virtual bool Percieve(const BUtlSmartPointer<BMsgMessage>& msg);
    // This node's own reaction; the base handles nothing.
    virtual bool Process(const BUtlSmartPointer<BMsgMessage>& msg);
    // Hands msg to every child; the OR of their results.
    virtual bool Propagate(const BUtlSmartPointer<BMsgMessage>& msg);

    // The child goes first in delivery order. No duplicate check: a listener attached twice
    // receives twice. A listener cannot be its own child.
    void AttachListener(BUtlSmartPointer<BMsgMessageListener> child);
    // Removes the first entry for that listener, keeping the order of the others; nothing when
    // it is not a child.
    void RemoveListener(BUtlSmartPointer<BMsgMessageListener> child);
    void RemoveAllListeners();

    const BUtlString& GetName() const { return m_Name; }
    int GetListenerCount() const { return m_Children.Size(); }

protected:
    // Traces a message marked for tracing.
    static void Trace(BMsgMessage* msg) {
        if (msg->GetReplicationFlag() == BMsgMessage::REP_TRACE) msg->TraceDebug();
    }

private:
    static constexpr int INITIAL_CHILDREN = 12;

    BUtlString m_Name;
    BUtlObjectVector<BUtlSmartPointer<BMsgMessageListener>> m_Children;
    // Index of the next child to serve while Propagate runs; kept in step with attachments and
    // removals so that none is skipped or served twice.
    int m_Next = 0;
    bool m_Perceiving = false;
    bool m_Propagating = false;
};

class BMsgFilterListener : public BMsgMessageListener {
public:
    // A filter byte equal to this matches any id.
    static constexpr uint8_t NULLFILTER = BMsgMessage::NULLID;

    BMsgFilterListener(const BUtlString& name, uint8_t player, uint8_t category, uint8_t message);

    // Nothing of the subtree runs for a message the filter does not pass.
    bool Percieve(const BUtlSmartPointer<BMsgMessage>& msg) override;
    // Each filter byte that is not NULLFILTER must equal the message's id.
    virtual bool DoesPass(const BUtlSmartPointer<BMsgMessage>& msg);

    uint8_t GetPlayerFilter() const { return m_PlayerFilter; }
    uint8_t GetCategoryFilter() const { return m_CategoryFilter; }
    uint8_t GetMessageFilter() const { return m_MessageFilter; }

private:
    uint8_t m_PlayerFilter;
    uint8_t m_CategoryFilter;
    uint8_t m_MessageFilter;
};
