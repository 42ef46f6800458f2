// One record of an attract-mode demo: after `frames` updates of the player's front (counted from
// the previous record, or from the start for the first), the input `pressed` and `held` arrives as
// if from player 0's controller. The demo tables are arrays of these, 12 bytes each.
#pragma once
#include <cstddef>
#include <cstdint>

// The two bytes after `frames` are padding, so a row of a table reads {frames, pressed, held}.
struct SZynDemoRecord {
    uint16_t frames;
    uint32_t pressed;
    uint32_t held;
};
static_assert(sizeof(SZynDemoRecord) == 12 && offsetof(SZynDemoRecord, pressed) == 4, "a demo record is 12 bytes");
