// The statistics messages (category 9): goal, rank and the marathon and level timers. Registered
// and serialisable; nothing in the game sends them.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlString.h"

// Base of the statistics messages; not registered. Clear: base Clear, then flag 1.
class BMsgStat : public BMsgMessage {
public:
    BMsgStat() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;
};

class BMsgGoal : public BMsgStat {
    BMSG_POOLED_MESSAGE(BMsgGoal, 8)
    BMsgGoal() = default;
    void Clear() override;
    // Body: the goal as one unsigned byte.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Goal (%d)".
    BUtlString ToHumanString() const override;

    int32_t goal = 0;
};

class BMsgRank : public BMsgStat {
    BMSG_POOLED_MESSAGE(BMsgRank, 8)
    BMsgRank() = default;
    void Clear() override;
    // Body: the rank as one unsigned byte.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Rank (%d)".
    BUtlString ToHumanString() const override;

    int32_t rank = 0;
};

// Base of the timer messages; not registered.
class BMsgTimer : public BMsgStat {
public:
    enum { TIMER_MARATHON = 0, TIMER_LEVEL = 1 };

    // Timer 0, base Clear, flag 1.
    void Clear() override;
    // Body: the timer as one unsigned byte.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Marathon Timer" for timer 0, else "Level Timer".
    BUtlString ToHumanString() const override;

    // A timer float on the wire: value x 256 truncated toward zero, saturated to the 32-bit
    // range (NaN gives 0); read back as the integer / 256.
    static int32_t ToFixed(float value);
    static float FromFixed(int32_t fixed) { return static_cast<float>(fixed * 0.00390625); }

    int32_t timer = TIMER_MARATHON;  // 0 the marathon timer, any other value the level timer
};

class BMsgStartTimer : public BMsgTimer {
    BMSG_POOLED_MESSAGE(BMsgStartTimer, 8)
    BMsgStartTimer() = default;
    void Clear() override;
    // Body: the timer, then the direction, each as one unsigned byte.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Start Timer <timer> (Up)" or "(Down)".
    BUtlString ToHumanString() const override;

    int32_t direction = 0;  // 0 counting up, any other value counting down
};

class BMsgSetTimer : public BMsgTimer {
    BMSG_POOLED_MESSAGE(BMsgSetTimer, 8)
    BMsgSetTimer() = default;
    void Clear() override;
    // Body: the timer as one unsigned byte, then the value in fixed point.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Set Timer <timer> to %0.2f".
    BUtlString ToHumanString() const override;

    float value = 0.0f;
};

class BMsgEndTimer : public BMsgTimer {
    BMSG_POOLED_MESSAGE(BMsgEndTimer, 8)
    BMsgEndTimer() = default;
    void Clear() override;
    // Body: the timer as one unsigned byte, then the stop time in fixed point.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "End Timer <timer> (stop at %f)".
    BUtlString ToHumanString() const override;

    float stopTime = 0.0f;
};
