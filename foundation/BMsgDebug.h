// Debug text (category 7) and the network test and keep-alive (category 8): registered, pooled
// and serialisable like every message; nothing in the game sends them.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlString.h"

// Debug text. Only the header travels (written and read back); the text does not. Its Clear
// empties the text only.
class BMsgDebug : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgDebug, 16)
    static constexpr const char* SPECIALDEBUGMSGFLAG = "$#%@##";

    BMsgDebug() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override { text.Clear(); }
    // The marker, "Debug" and the text in parentheses.
    BUtlString ToHumanString() const override;

    BUtlString text;
};

class BMsgNetTest : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgNetTest, 8)
    BMsgNetTest() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
};

class BMsgNetKeepalive : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgNetKeepalive, 8)
    BMsgNetKeepalive() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
};
