// Shifting, falling, entry, ghost and turning tests of the falling piece over small boards drawn
// as pictures: '.' empty, '#' a mino of a polymino, 'm' a mino not yet in any polymino.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BUtlString.h"
#include "BZynPieceMotion.h"
#include "BZynTetraminoTypes.h"

namespace {

struct Cell {
    int polyminoId = -1;
    int minoType = -1;
};

struct Board {
    // Top row first.
    explicit Board(const std::vector<std::string>& picture)
        : columns(static_cast<int>(picture[0].size())), rows(static_cast<int>(picture.size())),
          cells(columns * rows) {
        for (int line = 0; line < rows; ++line)
            for (int c = 0; c < columns; ++c) {
                Cell& cell = cells[(rows - 1 - line) * columns + c];
                char ch = picture[line][c];
                if (ch == '#') cell = Cell{1, 0};
                if (ch == 'm') cell = Cell{-1, 0};
            }
    }
    int GetColumns() const { return columns; }
    int GetRows() const { return rows; }
    const Cell* GetSpace(int column, int row) const {
        ++reads;
        if (column < 0 || column >= columns || row < 0 || row >= rows) {
            ++outside;
            return nullptr;
        }
        return &cells[row * columns + column];
    }

    int columns;
    int rows;
    std::vector<Cell> cells;
    mutable int reads = 0;
    mutable int outside = 0;
};

SZynTetramino Piece(int x, int y, std::initializer_list<std::pair<int, int>> minos, uint32_t type = 0) {
    SZynTetramino p;
    p.pieceType = type;
    p.position = SZynPoint(static_cast<int8_t>(x), static_cast<int8_t>(y));
    for (auto [mx, my] : minos) p.minos.Append(SZynMino(static_cast<int8_t>(mx), static_cast<int8_t>(my), 0));
    return p;
}

// A horizontal bar of three (-1,0) (0,0) (1,0); turned clockwise it stands (0,1) (0,0) (0,-1).
SZynTetramino Bar(int x, int y, uint32_t type = 0) { return Piece(x, y, {{-1, 0}, {0, 0}, {1, 0}}, type); }

using namespace BZynPieceMotion;

TEST(PieceMotion, ShiftStopsAtWallsAndPolyminoCellsOnly) {
    Board board({
        ".....",
        ".....",
        "#...m",
    });
    struct Case {
        int x, y, direction;
        bool moves;
    } cases[] = {
        {1, 2, -1, false},  // leftmost mino in column 0
        {3, 2, +1, false},  // rightmost mino in column 4
        {2, 0, -1, false},  // polymino cell beside
        {2, 0, +1, true},   // a mino outside any polymino does not block a shift
        {2, 1, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanShift(board, Bar(c.x, c.y), c.direction), c.moves) << c.x << "," << c.y << " " << c.direction;
}

TEST(PieceMotion, ShiftAboveTheTopReadsNoCell) {
    Board board({
        "#....",
        "#....",
    });
    board.reads = 0;
    EXPECT_TRUE(CanShift(board, Bar(2, 5), -1));
    EXPECT_EQ(board.reads, 0);
    // Out of the walls on the right: the cell beside lies outside and blocks.
    EXPECT_FALSE(CanShift(board, Bar(7, 0), -1));
}

TEST(PieceMotion, FallingAndEntryLookOnlyBelowEachMino) {
    Board board({
        ".....",
        ".###.",
        ".....",
        "..#..",
    });
    // Own cells occupied, free below: the entry test passes.
    EXPECT_TRUE(CanMoveDown(board, Bar(2, 2)));
    EXPECT_FALSE(CanMoveDown(board, Bar(2, 1)));   // middle mino over the bottom block
    EXPECT_FALSE(CanMoveDown(board, Bar(1, 0)));   // already at the bottom
    EXPECT_TRUE(CanMoveDown(board, Bar(2, 9)));    // high above the top
    EXPECT_FALSE(CanMoveDown(board, Bar(2, 3)));   // resting on the bar of blocks
    // A mino with no polymino yet is not support for falling.
    Board loose({
        ".....",
        "mmmmm",
    });
    EXPECT_TRUE(CanMoveDown(loose, Bar(2, 1)));
    EXPECT_EQ(loose.outside, 0);
    // Nothing to fall with: an empty piece rests, so a fall at zero interval ends.
    EXPECT_FALSE(CanMoveDown(loose, Piece(2, 5, {})));
}

TEST(PieceMotion, GhostLandsOnTheFirstObstacleBelow) {
    Board board({
        ".....",
        ".....",
        ".....",
        "...#.",
        ".....",
    });
    EXPECT_EQ(GhostRow(board, Bar(1, 4)), 0);   // columns 0-2 free to the bottom
    EXPECT_EQ(GhostRow(board, Bar(2, 4)), 2);   // column 3 blocked at row 1
    EXPECT_EQ(GhostRow(board, Bar(2, 2)), 2);   // already resting: the ghost is the piece
    EXPECT_EQ(GhostRow(board, Bar(1, 12)), 0);  // from above the top
    EXPECT_EQ(board.outside, 0);
    EXPECT_EQ(GhostRow(board, Piece(2, 3, {})), 3);
}

// A type whose minos are the bar of three.
uint32_t BarType(BZynTetraminoTypes& types, uint32_t id = 0) {
    uint32_t t = types.RegisterTetramino(BUtlString("P"), 1, id);
    types.AddMinoToPattern(t, SZynMino(-1, 0, 0));
    types.AddMinoToPattern(t, SZynMino(0, 0, 0));
    types.AddMinoToPattern(t, SZynMino(1, 0, 0));
    return t;
}

TEST(PieceMotion, TurnTakesTheFirstFittingCandidateInOffsetOrder) {
    // Rotation 1's offsets differ: entry 1 kicks one column right, entry 2 one left.
    BZynTetraminoTypes types;
    uint32_t t = BarType(types);
    const SZynPoint r0[] = {SZynPoint(0, 0), SZynPoint(0, 0), SZynPoint(0, 0)};
    const SZynPoint r1[] = {SZynPoint(0, 0), SZynPoint(-1, 0), SZynPoint(1, 0)};
    for (const SZynPoint& o : r0) types.InsertOffset(t, ROTATION_0, o);
    for (const SZynPoint& o : r1) types.InsertOffset(t, ROTATION_90, o);

    // Standing at column 2 would hit the block above the origin; column 3 is free.
    Board board({
        ".....",
        "..m..",
        ".....",
        ".....",
    });
    SRotation turn;
    ASSERT_TRUE(FindRotation(board, types, Bar(2, 1), true, false, turn));
    EXPECT_EQ(turn.position, SZynPoint(3, 1));  // position + (0,0) - (-1,0)
    EXPECT_EQ(turn.rotation, ROTATION_90);
    ASSERT_EQ(turn.minos.Size(), 3);
    EXPECT_EQ(turn.minos[0].position, SZynPoint(0, 1));

    // Column 3 blocked as well: the third candidate, column 1.
    Board both({
        ".....",
        "..mm.",
        ".....",
        ".....",
    });
    ASSERT_TRUE(FindRotation(both, types, Bar(2, 1), true, false, turn));
    EXPECT_EQ(turn.position, SZynPoint(1, 1));

    // Turns see minos that belong to no polymino; nothing fits in a full row above.
    Board full({
        ".....",
        "mmmmm",
        ".....",
        ".....",
    });
    EXPECT_FALSE(FindRotation(full, types, Bar(2, 1), true, false, turn));
    EXPECT_EQ(full.outside, 0);
}

TEST(PieceMotion, UpwardKicksNeedLockRestartOrTypeSix) {
    // Candidate 0 turns in place (blocked at the bottom); candidate 1 lifts the piece a row.
    BZynTetraminoTypes types;
    for (uint32_t t = 0; t < 7; ++t) {
        uint32_t i = BarType(types, t);
        types.InsertOffset(i, ROTATION_0, SZynPoint(0, 0));
        types.InsertOffset(i, ROTATION_0, SZynPoint(0, 1));
        types.InsertOffset(i, ROTATION_90, SZynPoint(0, 0));
        types.InsertOffset(i, ROTATION_90, SZynPoint(0, 0));
    }
    Board board({
        ".....",
        ".....",
        ".....",
        ".....",
    });
    struct Case {
        uint32_t type;
        bool restarts;
        bool turns;
    } cases[] = {
        {0, false, false}, {5, false, false}, {6, false, true}, {0, true, true},
    };
    for (const Case& c : cases) {
        SRotation turn;
        // Standing at row 0 puts a mino at row -1: only the lifted candidate fits.
        EXPECT_EQ(FindRotation(board, types, Bar(2, 0, c.type), true, c.restarts, turn), c.turns) << c.type;
        if (c.turns) {
            EXPECT_EQ(turn.position, SZynPoint(2, 1));
        }
    }
}

TEST(PieceMotion, TurnsWithoutOffsetsOrWithUnequalListsReadNoFurther) {
    BZynTetraminoTypes types;
    uint32_t t = BarType(types);
    Board board({
        ".....",
        ".....",
        ".....",
    });
    SRotation turn;
    EXPECT_FALSE(FindRotation(board, types, Bar(2, 1), true, false, turn));  // no offsets at all

    // Rotation 3 has three entries, rotation 0 only one: the one shared entry is tried, which
    // fits, and a turn that would need the missing entries fails instead of reading them.
    types.InsertOffset(t, ROTATION_0, SZynPoint(0, 0));
    types.InsertOffset(t, ROTATION_270, SZynPoint(0, 0));
    types.InsertOffset(t, ROTATION_270, SZynPoint(1, 0));
    types.InsertOffset(t, ROTATION_270, SZynPoint(2, 0));
    ASSERT_TRUE(FindRotation(board, types, Bar(2, 1), false, false, turn));
    EXPECT_EQ(turn.rotation, ROTATION_270);
    EXPECT_EQ(turn.position, SZynPoint(2, 1));
    EXPECT_FALSE(FindRotation(board, types, Bar(2, 0), false, false, turn));
}

TEST(PieceMotion, RaisedRowStaysInRange) {
    EXPECT_EQ(RaisedRow(10, 3), 13);
    EXPECT_EQ(RaisedRow(120, 20), INT8_MAX);
}

}  // namespace
