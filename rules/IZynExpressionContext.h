// What an expression reads of a well: its properties, its registries, the current mino while a
// pattern, iterator or solidify pass works on one, and the active piece. The well implements it;
// tests implement it with a small fixture.
#pragma once
#include <cstdint>

#include "SZynMino.h"

class BZynMinoTypes;
class BZynPropertyManager;
class BZynTetraminoTypes;

class IZynExpressionContext {
public:
    virtual ~IZynExpressionContext() = default;

    virtual const BZynPropertyManager& GetProperties() const = 0;
    virtual const BZynMinoTypes& GetMinoTypes() const = 0;
    virtual const BZynTetraminoTypes& GetTetraminoTypes() const = 0;
    // Number of rows of the board: rows are counted from the bottom in the grid, from the top in
    // scripts.
    virtual uint8_t GetRowCount() const = 0;
    // The current mino's cell (row 0 = bottom) and its mino type (-1 for an empty cell). False
    // when the well has no current mino: it is not iterating, or it has no current cell.
    virtual bool GetCurrentMino(uint8_t& column, uint8_t& row, int& minoType) const = 0;
    virtual const SZynTetramino& GetActivePiece() const = 0;
};
