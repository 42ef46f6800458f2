/*
 * Sends held and then pressed as unsigned ints after the base fields; reading follows that order
 * and changes each field only once its value has come.
 */
#include "BMsgUserInput.h"

#include "BUtlBoid.h"

void BMsgUserInput::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << static_cast<unsigned int>(held) << static_cast<unsigned int>(pressed);
}

void BMsgUserInput::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    unsigned int value = held;
    if (!boid.IsBroken()) boid >> value;
    if (boid.IsBroken()) return;
    held = value;
    value = pressed;
    boid >> value;
    if (!boid.IsBroken()) pressed = value;
}
