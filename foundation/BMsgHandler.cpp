#include "BMsgHandler.h"

#include "BMsgFactory.h"

BMsgHandler::BMsgHandler()
    : BMsgMessageListener(BUtlString("Main Message Handler")),
      m_Processing(INITIAL_QUEUE),
      m_Incoming(INITIAL_QUEUE),
      m_QueueLock("BUtlMutex"),
      m_DelayLock("BUtlMutex") {}

BMsgHandler::~BMsgHandler() {
    DebugDisplayStats();
}

bool BMsgHandler::Percieve(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (!msg.GetPtr()) return false;
    m_QueueLock.WaitForSingle();
    const bool queued = m_Incoming.PushBack(msg) >= 0;
    m_QueueLock.Release();
    return queued;
}

void BMsgHandler::DelayedPump() {
    m_DelayLock.WaitForSingle();
    m_DelayLock.Release();
}

void BMsgHandler::Pump() {
    ++m_Pumps;
    if (m_Pumping) return;
    m_Pumping = true;
    m_QueueLock.WaitForSingle();
    DelayedPump();
    // Only what was queued before this point is delivered now.
    while (m_Incoming.Size() > 0) {
        BUtlSmartPointer<BMsgMessage> msg = m_Incoming.PopFront();
        if (m_Processing.PushBack(msg) < 0) {
            // No room to grow: the rest waits, in order, for the next pump.
            m_Incoming.Insert(0, msg);
            break;
        }
    }
    BMsgFactory* factory = BMsgFactory::GetInstance();
    while (m_Processing.Size() > 0) {
        ++m_Delivered;
        BUtlSmartPointer<BMsgMessage> msg = m_Processing.PopFront();
        Process(msg);
        Propagate(msg);
        // Nobody kept it: the class's destroyer drops the last other reference and the slot is
        // freed when msg goes.
        if (msg.GetRefCount() == 1 && factory) factory->DestroyMessage(msg);
    }
    m_QueueLock.Release();
    m_Pumping = false;
}
