// Boards for rule-engine tests: a small well context for expressions, constant expressions, and
// boards drawn as pictures, one string per row from the top: '.' an empty cell, '0'-'9' mino
// types 0-9, 'a'-'z' mino types 10-35.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BUtlSmartPointer.h"
#include "BZynExpression.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"
#include "BZynWellGrid.h"
#include "IZynExpressionContext.h"

namespace board_test {

// What expressions read of a well that has no current mino and an empty active piece.
struct TestContext : IZynExpressionContext {
    explicit TestContext(uint8_t rowCount = 20) : rows(rowCount) {}

    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    uint8_t GetRowCount() const override { return rows; }
    bool GetCurrentMino(uint8_t&, uint8_t&, int&) const override { return false; }
    const SZynTetramino& GetActivePiece() const override { return piece; }

    BZynPropertyManager properties;
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
    uint8_t rows;
};

inline BUtlSmartPointer<BZynExpression> Constant(float value) {
    BZynExpression* e = new BZynExpression;
    e->SetType(EXP_CONSTANT);
    e->SetConstant(value);
    return BUtlSmartPointer<BZynExpression>(e);
}

inline int TypeOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return 10 + (c - 'a');
    return -1;
}

inline char CharOf(int type) {
    if (type < 0) return '.';
    if (type < 10) return static_cast<char>('0' + type);
    if (type < 36) return static_cast<char>('a' + type - 10);
    return '?';
}

// Lays the picture in (top row first); every cell drawn gets the group id given, the others are
// emptied.
inline void SetBoard(BZynWellGrid& grid, const std::vector<std::string>& picture, int groupId = 1) {
    int rows = grid.GetRows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            WellSpace* cell = grid.GetSpace(c, r);
            cell->Empty();
            int line = rows - 1 - r;
            if (line >= static_cast<int>(picture.size()) || c >= static_cast<int>(picture[line].size())) continue;
            int type = TypeOf(picture[line][c]);
            if (type < 0) continue;
            cell->minoType = type;
            cell->groupId = groupId;
        }
}

// Sets the group id of every cell drawn in the picture ('0'-'9', 'a'-'z' as for mino types).
inline void SetGroups(BZynWellGrid& grid, const std::vector<std::string>& picture) {
    int rows = grid.GetRows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            int line = rows - 1 - r;
            if (line >= static_cast<int>(picture.size()) || c >= static_cast<int>(picture[line].size())) continue;
            int group = TypeOf(picture[line][c]);
            if (group >= 0) grid.GetSpace(c, r)->groupId = group;
        }
}

inline std::vector<std::string> DrawBoard(const BZynWellGrid& grid) {
    std::vector<std::string> picture;
    for (int r = grid.GetRows() - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < grid.GetColumns(); ++c) line += CharOf(grid.GetSpace(c, r)->minoType);
        picture.push_back(line);
    }
    return picture;
}

// Every cell still knows its own place.
inline bool CellsKeepPlaces(const BZynWellGrid& grid) {
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const WellSpace* cell = grid.GetSpace(c, r);
            if (cell->column != c || cell->row != r) return false;
        }
    return true;
}

}  // namespace board_test
