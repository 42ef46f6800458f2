// Rule-engine test support: a listener that keeps a copy of every message delivered to it, with
// all its fields, and a fixture that gives each case a fresh message handler with a capture
// attached at its root.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BMsgHandler.h"
#include "BMsgMessage.h"
#include "BMsgMessageListener.h"
#include "BUtlSmartPointer.h"

class MessageCapture : public BMsgMessageListener {
public:
    struct Entry {
        uint8_t player = 0;
        uint8_t category = 0;
        uint8_t message = 0;
        std::string className;  // the registered name; "" for a class the capture does not know
        std::shared_ptr<const BMsgMessage> copy;
    };

    MessageCapture() : BMsgMessageListener(BUtlString("MessageCapture")) {}

    // Records a copy of msg, taken now, so later changes to the message do not show.
    bool Process(const BUtlSmartPointer<BMsgMessage>& msg) override;

    size_t Count() const { return m_Entries.size(); }
    const Entry& At(size_t i) const { return m_Entries.at(i); }
    // The copy of entry i as a T, or null when it is another class.
    template <class T>
    const T* As(size_t i) const {
        return i < m_Entries.size() ? dynamic_cast<const T*>(m_Entries[i].copy.get()) : nullptr;
    }
    // Every captured T, in delivery order.
    template <class T>
    std::vector<const T*> All() const {
        std::vector<const T*> found;
        for (const Entry& e : m_Entries)
            if (const T* msg = dynamic_cast<const T*>(e.copy.get())) found.push_back(msg);
        return found;
    }
    // The registered class names in delivery order.
    std::vector<std::string> Names() const;
    void Clear() { m_Entries.clear(); }

private:
    std::vector<Entry> m_Entries;
};

// A smart pointer to a new capture, and the same listener as the tree holds it.
BUtlSmartPointer<MessageCapture> MakeCapture();
BUtlSmartPointer<BMsgMessageListener> AsListener(const BUtlSmartPointer<MessageCapture>& capture);

// Every case: the message classes registered (once per process), errors cleared, a new handler
// with the capture attached; the handler goes at the end of the case.
class CapturedMessages : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Delivers what was sent since the last pump.
    static void Pump() { BMsgHandler::GetInstance()->Pump(); }

    BUtlSmartPointer<MessageCapture> m_Capture;
};
