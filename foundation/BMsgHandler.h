// The root of the listener tree and the game's one mail box. Send only queues a message; once
// per frame Pump delivers every message queued since the previous pump to the whole tree, in
// sending order, each to every listener before the next, and then lets them go back to their
// pools. A message sent while a pump delivers waits for the next pump, so a pump always ends.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgMessageListener.h"
#include "BUtlMutex.h"
#include "BUtlObjectQueue.h"
#include "BUtlObjectVector.h"
#include "BUtlSmartPointer.h"
#include "BUtlTime.h"
#include "guSingleton.h"

class BMsgHandler : public BMsgMessageListener, public guSingleton<BMsgHandler> {
public:
    static constexpr int INITIAL_QUEUE = 256;

    // Holder of a message for delayed sending; none is ever made.
    class BDelayHolder {
    public:
        BDelayHolder() = default;
        explicit BDelayHolder(BUtlSmartPointer<BMsgMessage> msg) : m_Msg(msg) {}

    private:
        BUtlSmartPointer<BMsgMessage> m_Msg;
    };

    BMsgHandler();
    ~BMsgHandler() override;

    // Queues msg for the next pump; a null message is not queued.
    void Send(const BUtlSmartPointer<BMsgMessage>& msg) { Percieve(msg); }
    // For the handler, perceiving is queuing: nothing is delivered here. True when queued.
    bool Percieve(const BUtlSmartPointer<BMsgMessage>& msg) override;
    // Delivers what was queued before the call. A Pump called from inside a delivery returns at
    // once: its messages wait for the next pump at the top of the frame.
    void Pump();
    // There is no delayed sending: takes and releases the delay lock only.
    void DelayedPump();
    void DebugDisplayStats() {}

    int GetDeliveredCount() const { return m_Delivered; }
    int GetPumpCount() const { return m_Pumps; }
    // Messages waiting for the next pump.
    int GetQueuedCount() const { return m_Incoming.Size(); }
    int GetIncomingCapacity() const { return m_Incoming.Capacity(); }
    int GetProcessingCapacity() const { return m_Processing.Capacity(); }

private:
    BUtlObjectQueue<BUtlSmartPointer<BMsgMessage>> m_Processing;
    BUtlObjectQueue<BUtlSmartPointer<BMsgMessage>> m_Incoming;
    BUtlMutex m_QueueLock;
    BUtlMutex m_DelayLock;
    int32_t m_Delivered = 0;
    int32_t m_Pumps = 0;
    BUtlObjectVector<BDelayHolder> m_Delayed;
    BUtlTime m_StartTime;
    bool m_Pumping = false;
};
