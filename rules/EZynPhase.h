// The phases of a well's cycle and the drop styles of the falling piece.
#pragma once
#include <cstdint>

enum EZynPhase : int32_t {
    PHASE_GENERATION = 0,  // a new piece enters
    PHASE_FALLING = 1,
    PHASE_LOCK = 2,        // the piece has landed and waits to be fixed
    PHASE_PATTERN = 3,     // the patterns search the grid
    PHASE_ITERATE = 4,     // the mino scripts visit every mino
    PHASE_ELIMINATE = 5,   // marked minos go, lines collapse
    PHASE_SOLIDIFY = 6,    // the polyminos are rebuilt
    PHASE_GRAVITY = 7,     // loose polyminos fall
    PHASE_COMPLETION = 8,  // the turn ends, a level may end
    PHASE_NONE = 9,        // stopped: after construction and at the end of a game
};

// Number of phases with a handler (0 to 8).
inline constexpr int PHASE_COUNT = 9;

enum EZynDropStyle : int32_t {
    DROP_NORMAL = 0,
    DROP_SOFT = 1,
    DROP_HARD = 2,
};
