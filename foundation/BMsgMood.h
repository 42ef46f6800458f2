// The Mino's mood and the game's intensity (category 6), sent by the rule-script mood and
// intensity commands with the well's player; the Minos react to them.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlString.h"

class BMsgMoodMessage : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgMoodMessage, 4)
    BMsgMoodMessage() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    // Body: the mood as one character, read back as 0-255.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Mood %d".
    BUtlString ToHumanString() const override;
    // Same header and same mood.
    bool IsEqual(const BMsgMessage& other) const override;

    int32_t mood = 0;
};

class BMsgIntensityMessage : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgIntensityMessage, 4)
    enum EIntensity : int32_t { INTENSITY_LOW = 0, INTENSITY_MED = 1, INTENSITY_HIGH = 2 };
    // "low", "med", "high"; "??" for any other value.
    static BUtlString IntensityToString(EIntensity intensity);

    BMsgIntensityMessage() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    // Body: the intensity as one character, read back sign-extended.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Intensity " and the intensity's name.
    BUtlString ToHumanString() const override;
    // Same header and same intensity.
    bool IsEqual(const BMsgMessage& other) const override;

    EIntensity intensity = INTENSITY_LOW;
};
