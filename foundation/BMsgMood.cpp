/*
 * Serialises, prints and compares the mood and intensity messages. Each writes the base header and
 * then one character, and reads them back in the same order; a broken stream leaves the value as
 * it was.
 */
#include "BMsgMood.h"

#include "BUtlBoid.h"

void BMsgMoodMessage::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    // Only the low 8 bits travel: 200 comes back as 200, but 300 comes back as 44.
    boid << static_cast<char>(mood);
}

void BMsgMoodMessage::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    // Read through the character operator (so the text form round-trips) and kept as 0-255.
    if (boid.IsBroken()) return;
    char value = 0;
    boid >> value;
    // Where char is signed, 200 arrives as -56; the unsigned cast restores it.
    if (!boid.IsBroken()) mood = static_cast<unsigned char>(value);
}

BUtlString BMsgMoodMessage::ToHumanString() const {
    BUtlString text;
    text.Format("Mood %d", static_cast<int>(mood));
    return text;
}

bool BMsgMoodMessage::IsEqual(const BMsgMessage& other) const {
    // The header is compared first because the cast has no type check of its own and relies on
    // matching ids.
    return HasSameHeader(other) && static_cast<const BMsgMoodMessage&>(other).mood == mood;
}

BUtlString BMsgIntensityMessage::IntensityToString(EIntensity intensity) {
    switch (intensity) {
        case INTENSITY_LOW:
            return BUtlString("low");
        case INTENSITY_MED:
            return BUtlString("med");
        case INTENSITY_HIGH:
            return BUtlString("high");
        default:
            return BUtlString("??");
    }
}

void BMsgIntensityMessage::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << static_cast<char>(intensity);
}

void BMsgIntensityMessage::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    if (boid.IsBroken()) return;
    char value = 0;
    boid >> value;
    if (!boid.IsBroken()) intensity = static_cast<EIntensity>(static_cast<signed char>(value));
}

BUtlString BMsgIntensityMessage::ToHumanString() const {
    BUtlString text;
    // The temporary string lives until Format returns, so its characters stay valid for the call.
    text.Format("Intensity %s", IntensityToString(intensity).GetChars());
    return text;
}

bool BMsgIntensityMessage::IsEqual(const BMsgMessage& other) const {
    return HasSameHeader(other) && static_cast<const BMsgIntensityMessage&>(other).intensity == intensity;
}
