// What an expression node computes. Kinds 1-90 are also the numbers of the rule properties: a
// node of such a kind reads that property.
#pragma once
#include <cstdint>

enum EZynExpType : int32_t {
    EXP_NONE = 0,

    // Properties of one well (1-80).
    EXP_LEVEL = 1,
    EXP_LINES = 2,
    EXP_SCORE = 3,
    EXP_GAME_TIME = 4,   // seconds since the game started
    EXP_LEVEL_TIME = 5,  // seconds since the level started
    EXP_CASCADES = 6,
    EXP_GOAL = 7,
    EXP_GAIN = 8,  // score gained by the current piece
    EXP_SPIN = 9,  // 1 after a rotation, 0 after a shift or a fall
    EXP_RANK = 10,
    EXP_PLAYFIELD_D0 = 11,  // 11-20, script variables
    EXP_PLAYER_D0 = 21,     // 21-30, script variables
    EXP_PHASE_D0 = 31,      // 31-40, cleared at every change of phase
    EXP_D0 = 41,            // 41-50, cleared at the start of every script run
    EXP_RESULT = 50,        // D 9: result of the last immediate pattern or shape test
    EXP_STATISTICS0_D0 = 51,
    EXP_STATISTICS1_D0 = 61,
    EXP_STATISTICS2_D0 = 71,
    EXP_LAST_WELL_PROPERTY = 80,
    // Shared by all wells (81-90).
    EXP_GLOBAL_D0 = 81,
    EXP_LAST_PROPERTY = 90,

    // The current mino and the active piece.
    EXP_MINO_X = 91,
    EXP_MINO_Y = 92,
    EXP_MINO_D0 = 93,  // 93-102, data values of the current mino's type
    EXP_MINO_ID = 103,
    EXP_PIECE_X = 104,
    EXP_PIECE_Y = 105,
    EXP_PIECE_DIR = 106,
    EXP_PIECE_ID = 107,

    EXP_CONSTANT = 108,
    EXP_RANDOM = 109,  // "X"

    // Unary operators on child 0.
    EXP_NEGATE = 110,    // -
    EXP_NOT = 111,       // !
    EXP_TRUNCATE = 112,  // #
    EXP_ABS = 113,       // @

    // Binary operators, child 0 left and child 1 right.
    EXP_MULTIPLY = 114,       // *
    EXP_DIVIDE = 115,         // /
    EXP_INT_DIVIDE = 116,     // '\'
    EXP_MODULO = 117,         // %
    EXP_POWER = 118,          // ^
    EXP_ADD = 119,            // +
    EXP_SUBTRACT = 120,       // -
    EXP_LESS = 121,           // <
    EXP_GREATER = 122,        // >
    EXP_LESS_EQUAL = 123,     // <=
    EXP_GREATER_EQUAL = 124,  // >=
    EXP_EQUAL = 125,          // =
    EXP_NOT_EQUAL = 126,      // !=
    EXP_AND = 127,            // &
    EXP_OR = 128,             // |
    EXP_CONDITIONAL = 129,    // p ? a : b
};
