// Board work of the eliminate and gravity phases: marked minos removed, cleared lines collapsed,
// unsupported polyminos falling; the cells and the polymino records move together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BZynCascade.h"
#include "BZynMinoTypes.h"
#include "BZynPolyminos.h"
#include "BZynWellGrid.h"
#include "board_test_support.h"
#include "message_capture.h"

using board_test::DrawBoard;
using board_test::SetBoard;
using board_test::SetGroups;
typedef std::vector<std::string> Picture;

namespace {

// These are the indices the types get from the order of registration in Build, and also the digits
// that stand for them in the board pictures.
enum { BLOCK = 0, FLOAT = 1 };

// Sets up a small board, the polymino records made from it and the cascade that changes both. A
// test calls Build first, marks cells or lets polyminos fall, then compares the drawn board with a
// picture and the records with the cells. Pictures list the top row first, while columns and rows
// in calls count from the bottom left.
class Cascade : public CapturedMessages {
protected:
    void Build(int columns, int rows, const Picture& board, const Picture& groups = {}) {
        minos.RegisterMinoType(BUtlString("Block"), false);
        minos.RegisterMinoType(BUtlString("Float"), true);
        minos.SetTag(BLOCK, 0);
        minos.SetTag(FLOAT, 0);
        minos.SetSticky(0, 0);
        grid = new BZynWellGrid(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows), &context);
        polyminos = new BZynPolyminos(*grid, minos, 1);
        cascade = new BZynCascade(*grid, *polyminos, minos);
        SetBoard(*grid, board);
        // Without a groups picture the grouping is left to CreatePolyminos.
        if (!groups.empty()) SetGroups(*grid, groups);
        // Comes last because the records are made from the cells: board and groups must be in
        // place by then.
        polyminos->CreatePolyminos();
    }
    void TearDown() override {
        // Reverse order of building, since the cascade was given the other two objects and the
        // polyminos the grid. The pointers start null, so a test that never called Build can be
        // torn down too.
        delete cascade;
        delete polyminos;
        delete grid;
        CapturedMessages::TearDown();
    }
    // The cell must lie on the board, as the pointer is used unchecked.
    void Mark(int column, int row) { grid->GetSpace(column, row)->marked = true; }

    // Every record lies on cells carrying its id and types, and every mino is in one record.
    void ExpectRecordsMatchBoard() {
        int recorded = 0;
        const BZynPolyminos::Map& map = polyminos->GetPolyminos();
        for (int i = 0; i < map.Size(); ++i) {
            const BZynPolyminos::SPolymino& p = map.PairAt(i).second;
            for (int m = 0; m < p.minos.Size(); ++m) {
                const WellSpace* cell = grid->GetSpace(p.minos[m].position.x, p.minos[m].position.y);
                // On failure this leaves only the helper; the calling test goes on.
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->polyminoId, static_cast<int>(p.id));
                EXPECT_EQ(cell->minoType, p.minos[m].minoType);
                ++recorded;
            }
        }
        int occupied = 0;
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c)
                occupied += grid->GetSpace(c, r)->IsOccupied() ? 1 : 0;
        // The loop above finds records that point at wrong cells; equal totals also rule out a
        // mino that no record holds.
        EXPECT_EQ(recorded, occupied);
    }
    // One fall step: ids that fell and whether something landed.
    std::vector<uint32_t> Fall(bool& landed) {
        BUtlObjectVector<uint32_t> fell;
        // Cleared before each step, so the flag speaks of this step alone.
        landed = false;
        cascade->Fall(fell, landed);
        std::vector<uint32_t> ids;
        for (int i = 0; i < fell.Size(); ++i) ids.push_back(fell[i]);
        return ids;
    }

    board_test::TestContext context;
    BZynMinoTypes minos;
    BZynWellGrid* grid = nullptr;
    BZynPolyminos* polyminos = nullptr;
    BZynCascade* cascade = nullptr;
};

TEST_F(Cascade, MarkedMinosGoAndOnlyEmptiedRowsBecomeClearedLines) {
    Build(4, 4, {"....", "0...", "00.0", "0000"});
    for (int c = 0; c < 4; ++c) Mark(c, 0);
    Mark(0, 1);
    Mark(1, 2);  // an empty cell's mark goes with it
    Mark(0, 2);
    // Seven marks are counted: four in row 0, one in row 1 and two in row 2. Six of them held a
    // mino; the empty cell counts as well.
    EXPECT_EQ(cascade->RemoveMarked(), 7);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"....", "....", ".0.0", "...."}));
    EXPECT_TRUE(cascade->IsClearedLine(0));
    EXPECT_FALSE(cascade->IsClearedLine(1));  // minos left in it
    EXPECT_TRUE(cascade->IsClearedLine(2));
    EXPECT_EQ(cascade->LowestClearedLine(), 0);
    cascade->ForgetClearedLines();
    EXPECT_FALSE(cascade->HasClearedLine());
}

TEST_F(Cascade, MarkedPolyminosAreListedOnceInBoardOrder) {
    Build(4, 3, {"....", "0...", "0000"});
    Mark(2, 0);
    Mark(0, 1);
    Mark(1, 0);
    // Marked minos form polyminos of their own once the board is grouped again.
    polyminos->CreatePolyminos();
    // Read after the regrouping, because that is when the marked minos get polyminos of their own.
    // The names follow the expected order: row by row from the bottom, left to right, whatever the
    // order of marking.
    const uint32_t first = static_cast<uint32_t>(grid->GetSpace(1, 0)->polyminoId);
    const uint32_t second = static_cast<uint32_t>(grid->GetSpace(2, 0)->polyminoId);
    const uint32_t third = static_cast<uint32_t>(grid->GetSpace(0, 1)->polyminoId);
    const int before = polyminos->GetPolyminos().Size();
    BUtlObjectVector<uint32_t> ids;
    cascade->TakeMarkedPolyminos(ids);
    ASSERT_EQ(ids.Size(), 3);
    EXPECT_EQ(ids[0], first);
    EXPECT_EQ(ids[1], second);
    EXPECT_EQ(ids[2], third);
    // Taking the ids also removes their records; the cells themselves stay until RemoveMarked.
    EXPECT_EQ(polyminos->GetPolyminos().Size(), before - 3);
    EXPECT_EQ(polyminos->Find(first), nullptr);
}

TEST_F(Cascade, AdjacentClearedLinesCollapseOneAtATime) {
    Build(3, 5, {"...", ".0.", "000", "000", "0.."}, {"...", ".2.", "222", "111", "3.."});
    for (int c = 0; c < 3; ++c) {
        Mark(c, 1);
        Mark(c, 2);
    }
    polyminos->CreatePolyminos();
    BUtlObjectVector<uint32_t> marked;
    // Runs before RemoveMarked, while the marks are still on the cells; otherwise records would be
    // left describing emptied cells.
    cascade->TakeMarkedPolyminos(marked);
    cascade->RemoveMarked();
    const uint32_t top = static_cast<uint32_t>(grid->GetSpace(1, 3)->polyminoId);
    const uint32_t bottom = static_cast<uint32_t>(grid->GetSpace(0, 0)->polyminoId);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", ".0.", "...", "...", "0.."}));

    BUtlObjectVector<uint32_t> moved;
    // The row moving into row 1 is the other cleared line: nothing landed yet.
    EXPECT_EQ(cascade->LowestClearedLine(), 1);
    // Rows 2 and up each move down by one. The block from row 3 reaches row 2, and the second
    // cleared line is now row 1.
    EXPECT_FALSE(cascade->CollapseLine(1, moved));
    ASSERT_EQ(moved.Size(), 1);
    EXPECT_EQ(moved[0], top);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "...", ".0.", "...", "0.."}));
    ExpectRecordsMatchBoard();

    moved.clear();
    // Again row 1, not 2: the other cleared line moved down with the first collapse.
    EXPECT_EQ(cascade->LowestClearedLine(), 1);
    // This time the row with the block moves into row 1, directly above the bottom row, and that
    // counts as a landing.
    EXPECT_TRUE(cascade->CollapseLine(1, moved));
    ASSERT_EQ(moved.Size(), 1);
    EXPECT_EQ(moved[0], top);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "...", "...", ".0.", "0.."}));
    EXPECT_FALSE(cascade->HasClearedLine());
    // The polymino below the collapsed lines never moved and must keep its record.
    EXPECT_NE(polyminos->Find(bottom), nullptr);
    ExpectRecordsMatchBoard();
}

TEST_F(Cascade, PartlyMarkedRowKeepsItsOtherMinos) {
    Build(3, 3, {"...", "0..", "000"}, {"...", "2..", "111"});
    Mark(1, 0);
    // Splits the marked mino from its row's polymino. Taking the old one would have removed the
    // record of the two unmarked minos too.
    polyminos->CreatePolyminos();
    BUtlObjectVector<uint32_t> marked;
    cascade->TakeMarkedPolyminos(marked);
    cascade->RemoveMarked();
    EXPECT_FALSE(cascade->HasClearedLine());
    // The mino above the row stays where it is: removing minos does not make others fall.
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "0..", "0.0"}));
}

TEST_F(Cascade, TowerOverAGapFallsTogetherOneRowPerStep) {
    // Two pieces stacked over a gap of two rows; a third on the floor beside them stays.
    Build(3, 6, {"0..", "0..", "0..", "0..", "...", "..0"}, {"1..", "1..", "2..", "2..", "...", "..3"});
    const uint32_t upper = static_cast<uint32_t>(grid->GetSpace(0, 5)->polyminoId);
    const uint32_t lower = static_cast<uint32_t>(grid->GetSpace(0, 2)->polyminoId);
    bool landed = false;
    EXPECT_EQ(Fall(landed), (std::vector<uint32_t>{upper, lower}));
    EXPECT_FALSE(landed);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "0..", "0..", "0..", "0..", "..0"}));
    ExpectRecordsMatchBoard();
    // The tower reaches the floor in this step, yet landed stays false. The next step, which finds
    // it can't fall further, reports the landing, and the one after that is silent again.
    EXPECT_EQ(Fall(landed).size(), 2u);
    EXPECT_FALSE(landed);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "...", "0..", "0..", "0..", "0.0"}));
    // On the floor now: both stop, and that is one landing.
    EXPECT_TRUE(Fall(landed).empty());
    EXPECT_TRUE(landed);
    EXPECT_TRUE(Fall(landed).empty());
    EXPECT_FALSE(landed);
    ExpectRecordsMatchBoard();
}

TEST_F(Cascade, AntigravityMinoHoldsItsPolyminoAndWhatRestsOnIt) {
    Build(2, 5, {"0.", "0.", "1.", "..", "0."}, {"2.", "2.", "1.", "..", "3."});
    bool landed = false;
    // The mino of type 1 in row 2 is the antigravity one. It hangs over the gap in row 1, and the
    // two minos stacked on it count as supported.
    EXPECT_TRUE(Fall(landed).empty());
    EXPECT_EQ(DrawBoard(*grid), (Picture{"0.", "0.", "1.", "..", "0."}));
}

TEST_F(Cascade, PolyminosHookedIntoEachOtherFallTogether) {
    // p rests on q at the bottom and q on p at the top: a cycle that nothing else holds.
    Build(3, 7, {"...", "000", "0.0", "0.0", "000", "000", "..."},
          {"...", "qqq", "p.q", "p.q", "ppq", "qqq", "..."});
    bool landed = false;
    // Support has to lead to something that holds by itself, such as the floor. If p and q counted
    // as holding each other, neither would fall here.
    EXPECT_EQ(Fall(landed).size(), 2u);
    EXPECT_EQ(DrawBoard(*grid), (Picture{"...", "...", "000", "0.0", "0.0", "000", "000"}));
    ExpectRecordsMatchBoard();
    // There was one free row below q, so the second step moves nothing and reports the landing.
    EXPECT_TRUE(Fall(landed).empty());
    EXPECT_TRUE(landed);
}

}  // namespace
