// One statement of a rule script: a kind, up to two expression operands, a constant fixed at load
// time (a property number, a piece or mino type index, a direction, an intensity) and a name.
// Executing it changes the well, its properties, its piece supply or its grid, or sends a message
// to the rest of the game. The structure kinds (If, Else, End, Exit) are walked by the script.
#pragma once
#include <cstdint>

#include "BUtlString.h"
#include "guMemory.h"

class BZynExpression;
class BZynWell;

class BZynCommand {
public:
    GU_MEMORY_CLASS_OPERATORS

    enum EType : int32_t {
        NONE = 0,
        IF = 1,  // "If" e: 1.0 when e is non-zero (NaN too), else 0.0
        ELSE = 2,
        END = 3,
        SET = 4,  // property constant := e
        NEXT_LEVEL = 5,
        GAME_WIN = 6,
        GAME_LOSE = 7,
        SCORE = 8,  // score += e, then gain += e (e evaluated for each)
        SCORE_RESET = 9,
        EXIT = 10,
        SET_BAG = 11,  // piece type constant: number in bag := e, bag entry refilled
        RESET_BAG = 12,
        SEQUENCE = 13,  // sequence text inserted at queue position e
        MIX_GARBAGE = 14,
        GARBAGE = 15,        // e rows (1 without e) of garbage
        MIXED_GARBAGE = 16,  // the same, the template mixed before each row
        TRASH = 17,
        PATTERN = 18,   // pattern text recorded at (x = e0, script row = e1)
        IPATTERN = 19,  // pattern text tested at once there; result in property 50
        SHAPE = 20,     // shape text tested at once there; result in property 50
        SOUND = 21,
        LOOPING_SOUND = 22,
        STOP_SOUND = 23,
        STOP_ALL_SOUNDS = 24,
        PRELOAD_SOUND = 25,
        UNLOAD_SOUND = 26,
        UNLOAD_ALL_SOUNDS = 27,
        SHUFFLE = 28,      // keeps e pieces at the queue's head, draws the rest anew
        SHIFT_WELL = 29,   // board moved one cell in direction constant (0 up .. 3 right)
        ROTATE_WELL = 30,  // the same with wrap-around
        PATTERN_PHASE_ON = 31,
        PATTERN_PHASE_OFF = 32,
        SEND = 33,   // custom-event message text to the other players
        EVENT = 34,  // runs this well's manual custom event text
        GRAVITY_OFF = 35,
        GRAVITY_ON = 36,
        TOUCH = 37,             // marks the grid changed
        SOLIDIFY = 38,          // rebuilds the polyminos
        SET_GHOST = 39,         // nothing
        SET_MINO = 45,          // current mino := mino type constant
        SET_MINO_STICKY = 46,   // marks the grid changed only
        KILL_MINO = 48,         // current mino marked for elimination
        KILL_MINO_STICKY = 49,  // nothing
        MUTATE_MINO = 51,       // current mino := its type's mutation
        MINO_MOOD = 52,         // mood message, e clamped to -5 .. 5
        MINO_INTENSITY = 53,    // intensity message: constant 1, 2, 3 -> 0, 1, 2
        // 42-44 (line colour) and 54-56 (trace, grid dump) do nothing.
        LINE_COLOR_EXPRESSION = 42,
        LINE_COLOR = 43,
        LINE_COLOR_CLEAR = 44,
        TRACE = 54,
        TRACE_EXPRESSION = 55,
        DUMP_GRID = 56,
    };

    static constexpr unsigned int CHILD_COUNT = 2;

    BZynCommand() = default;
    ~BZynCommand();
    BZynCommand(const BZynCommand&) = delete;
    BZynCommand& operator=(const BZynCommand&) = delete;

    void SetType(EType kind) { m_Type = kind; }
    void SetConstant(int constant) { m_Constant = constant; }
    void SetString(const BUtlString& text) { m_String = text; }
    // Index 0 or 1: destroys the expression held there and takes ownership of child (which may be
    // null). A larger index changes nothing and gives false; child then stays the caller's.
    bool SetChild(BZynExpression* child, unsigned int index);

    EType GetType() const { return m_Type; }
    int GetConstant() const { return m_Constant; }
    const BUtlString& GetString() const { return m_String; }
    const BZynExpression* GetChild(unsigned int index) const {
        return index < CHILD_COUNT ? m_pChildren[index] : nullptr;
    }

    // Performs the kind's effect on the well. Every kind but If gives 0.0.
    float Execute(BZynWell& well) const;

private:
    // Value of an operand for the well; 0.0 when it is missing.
    float Value(unsigned int index, const BZynWell& well) const;
    void SendSound(BZynWell& well, int command) const;

    BZynExpression* m_pChildren[CHILD_COUNT] = {};
    int m_Constant = 0;
    BUtlString m_String;
    EType m_Type = NONE;
};
