// What a pattern search needs of its well: the board with its search marks, the mino types for
// the tag test, the shapes, the context the count expression is evaluated in, and the
// current cell and script runs of a match. The well implements it; tests implement it with a
// small board of their own.
#pragma once
#include <cstdint>

class BUtlString;
class BZynMinoTypes;
class BZynPattern;
class BZynWellGrid;
class IZynExpressionContext;
struct SZynShape;

class IZynPatternWell {
public:
    // The three scripts a match runs: begin once, mino once per matched cell, end once.
    enum EPatternScript : int32_t {
        PATTERN_BEGIN = 0,
        PATTERN_MINO = 1,
        PATTERN_END = 2,
    };

    virtual ~IZynPatternWell() = default;

    // The board searched; its cells' visited flags are the search marks, shared by every search
    // of the board.
    virtual BZynWellGrid& GetWellGrid() = 0;
    virtual const BZynMinoTypes& GetMinoTypes() const = 0;
    virtual const IZynExpressionContext& GetExpressionContext() const = 0;
    // The shape of that name (case ignored), or null when there is none.
    virtual const SZynShape* FindShape(const BUtlString& name) const = 0;

    // The current cell becomes (column, row), or none when that is off the board.
    virtual void SetCurrentMino(uint8_t column, uint8_t row) = 0;
    // Runs one of the pattern's scripts on the well; nothing when the pattern has none there.
    virtual void RunPatternScript(const BZynPattern& pattern, EPatternScript script) = 0;
};
