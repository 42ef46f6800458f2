/*
 * Resets the base fields and packs them into the two header bytes that derived classes write
 * before their bodies.
 */
#include "BMsgMessage.h"

#include "BUtlBoid.h"

void BMsgMessage::Clear() {
    m_PlayerID = NULLID;
    m_RepFlag = REP_NONE;
}

void BMsgMessage::WriteTo(BUtlBoid& boid) const {
    // Message 2 in category 6 gives 2 x 16 + 6 = 38, read back as 2 and 6.
    boid << static_cast<unsigned char>(m_MessageID * 16 + m_CatagoryID);
    // NULLID does not survive: 255 x 16 is cut to 0xF0 and reads back as player 15.
    boid << static_cast<unsigned char>(m_PlayerID * 16 + (static_cast<uint32_t>(m_RepFlag) & 0xFFu));
}

void BMsgMessage::ReadFrom(BUtlBoid& boid) {
    if (boid.AtEnd()) return;
    // A byte the stream could not supply changes nothing.
    unsigned char ids = 0;
    boid >> ids;
    if (boid.IsBroken()) return;
    m_MessageID = static_cast<uint8_t>(ids >> 4);
    m_CatagoryID = static_cast<uint8_t>(ids & 0x0F);
    unsigned char address = 0;
    boid >> address;
    // The ids from the first byte are already stored here; only player and flag keep their old
    // values.
    if (boid.IsBroken()) return;
    m_PlayerID = static_cast<uint8_t>(address >> 4);
    m_RepFlag = static_cast<ERepFlags>(address & 0x0F);
}

BUtlString BMsgMessage::ToHumanString() const { return BUtlString(GetClassName()); }
