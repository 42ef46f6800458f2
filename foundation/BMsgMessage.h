// Base of every game message: a three-byte address (player, category, message id) and a
// replication flag, serialised as a two-byte header before each class's body. Messages are held
// and passed as BUtlSmartPointer<BMsgMessage>; the ids are the only type information.
#pragma once
#include <cstdint>

#include "BUtlString.h"

class BUtlBoid;

class BMsgMessage {
public:
    enum ERepFlags : int32_t {
        REP_NONE = 0,       // constructor and base Clear
        REP_REPLICATE = 1,  // set by the Clear of most concrete messages
        REP_TRACE = 5,      // every listener that receives the message calls TraceDebug first
    };

    // The id that means none (or any).
    static constexpr uint8_t NULLID = 0xFF;

    BMsgMessage(uint8_t player, uint8_t category, uint8_t message, ERepFlags flag)
        : m_PlayerID(player), m_CatagoryID(category), m_MessageID(message), m_RepFlag(flag) {}
    virtual ~BMsgMessage() = default;

    // Player id := NULLID, flag := REP_NONE; the category and message ids stay.
    virtual void Clear();
    // The header: (message id x 16 + category id) and (player id x 16 + flag), each kept to 8
    // bits, so only ids and flags 0-15 travel unchanged.
    virtual void WriteTo(BUtlBoid& boid) const;
    // Reads the header back; reads nothing and leaves the message as it is at the stream's end.
    virtual void ReadFrom(BUtlBoid& boid);
    virtual BUtlString ToHumanString() const;
    virtual bool IsEqual(const BMsgMessage& other) const { return HasSameHeader(other); }
    virtual const char* GetClassName() const { return "BMsgMessage"; }

    void SetPlayerID(uint8_t id) { m_PlayerID = id; }
    uint8_t GetPlayerID() const { return m_PlayerID; }
    void SetCatagoryID(uint8_t id) { m_CatagoryID = id; }
    uint8_t GetCatagoryID() const { return m_CatagoryID; }
    void SetMessageID(uint8_t id) { m_MessageID = id; }
    uint8_t GetMessageID() const { return m_MessageID; }
    void SetReplicationFlag(ERepFlags flag) { m_RepFlag = flag; }
    ERepFlags GetReplicationFlag() const { return m_RepFlag; }

    // Player, category and message ids and flag all equal.
    bool HasSameHeader(const BMsgMessage& other) const {
        return m_PlayerID == other.m_PlayerID && m_CatagoryID == other.m_CatagoryID &&
               m_MessageID == other.m_MessageID && m_RepFlag == other.m_RepFlag;
    }
    // Hook for tracing a message through the listener tree; empty.
    void TraceDebug() {}

private:
    uint8_t m_PlayerID;
    uint8_t m_CatagoryID;
    uint8_t m_MessageID;
    ERepFlags m_RepFlag;
};
