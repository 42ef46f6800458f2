// The user-input message (category 4): one controller's button change, sent by the controller
// and delivered to the rule-engine front of its player, the front end and the Minos.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"

// A controller's buttons (the controller's EInput bits). Its Clear zeroes both words only: the
// player id stays NULLID until the sender sets it.
class BMsgUserInput : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgUserInput, 256)
    BMsgUserInput() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override {
        pressed = 0;
        held = 0;
    }
    // Body: held, then pressed, each as a 32-bit unsigned value.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;

    uint32_t pressed = 0;  // bits that went down since the controller's previous report
    uint32_t held = 0;     // bits down now
};
