/*
 * Resets, serializes and describes the world messages that carry data. Writing and reading both
 * begin with the base message and then handle the body in the same field order, so the two sides
 * must change together.
 */
#include "BMsgWorld.h"

#include "BUtlBoid.h"

void BMsgWorldGameOver::Clear() {
    BMsgMessage::Clear();
    win = false;
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgWorldGameOver::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << win;
}

void BMsgWorldGameOver::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    if (!boid.IsBroken()) boid >> win;
}

BUtlString BMsgWorldGameOver::ToHumanString() const {
    return BUtlString(win ? "Game Over (WIN)" : "Game Over (LOSE)");
}

void BMsgWorldEnvironment::Clear() {
    environment = ENVIRONMENT_NONE;
    name.Clear();
    signature.Reset();
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgWorldEnvironment::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << static_cast<char>(environment);
    unsigned char bytes[4];
    signature.Get(bytes);
    for (unsigned char b : bytes) boid << b;
}

void BMsgWorldEnvironment::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    if (boid.IsBroken()) return;
    char value = 0;
    boid >> value;
    if (boid.IsBroken()) return;
    // Going through signed char keeps negative values: byte 0xFF becomes -1 even where plain char
    // is unsigned.
    environment = static_cast<signed char>(value);
    unsigned char bytes[4] = {};
    // Starts from the current bytes, because a text token without a number leaves its target as it
    // was.
    signature.Get(bytes);
    for (unsigned char& b : bytes) {
        boid >> b;
        if (boid.IsBroken()) return;
    }
    // Reached only when all four bytes were read, so a stream that breaks midway leaves the old
    // signature whole.
    signature.Set(bytes);
}

BUtlString BMsgWorldScoreboardText::ToHumanString() const {
    BUtlString out;
    out.Format("Scoreboard Text: %s", text.GetChars());
    return out;
}
