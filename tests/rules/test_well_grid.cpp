// The well's board: shifting and rotating the contents, the danger level, trash layouts and
// garbage rows laid out from the grid's random sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BUtlRandomSequence.h"
#include "BZynWellGrid.h"
#include "board_test_support.h"

using board_test::CellsKeepPlaces;
using board_test::Constant;
using board_test::DrawBoard;
using board_test::SetBoard;
using board_test::TestContext;
// Checks a well grid against small boards drawn as text. A test lays a picture into a grid, moves
// it or adds trash or garbage, then draws the grid again and compares; fields that a picture can't
// show are read from the cells. Garbage depends on the grid's random sequence, so those tests
// either replay the same seed through a second sequence and build the expected layout themselves,
// or choose counts whose outcome does not depend on the draw.
typedef std::vector<std::string> Picture;

namespace {

// Pictures list the top row first, while grid rows count from the bottom: "ijkl" is row 0 and
// "abcd" is row 2.
const Picture kBoard = {"abcd", "efgh", "ijkl"};  // 4 columns, 3 rows

// One move of kBoard and the picture it must leave. The rotate flag picks RotateWell over
// ShiftWell.
struct MoveCase {
    const char* name;
    bool rotate;
    // Held as a plain integer so that the table can also carry values that are not directions,
    // such as 4 and 9; the test casts it to the enum.
    uint32_t direction;
    uint8_t count;
    Picture expected;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in
// messages; without it the struct would appear as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class GridMove : public ::testing::TestWithParam<MoveCase> {};

// Each case starts from a fresh grid, so the order of the table does not matter.
TEST_P(GridMove, MovesTheContents) {
    const MoveCase& c = GetParam();
    TestContext well(3);
    BZynWellGrid grid(4, 3, &well);
    SetBoard(grid, kBoard);
    auto direction = static_cast<BZynWellGrid::EDirection>(c.direction);
    if (c.rotate)
        grid.RotateWell(direction, c.count);
    else
        grid.ShiftWell(direction, c.count);
    EXPECT_EQ(DrawBoard(grid), c.expected);
    // A move carries contents between cells, but each cell's own column and row must go on naming
    // its slot. The picture alone would not show a cell that took its neighbour's coordinates.
    EXPECT_TRUE(CellsKeepPlaces(grid));
}

// Counts wrap at the board's size plus one, for rotations as well as shifts. With 3 rows, up 3 is
// a full shift that empties the board, up 4 is 4 mod 4 = 0 and moves nothing, and up 5 acts as up
// 1. With 4 columns, rotating right by 5 is 5 mod 5 = 0, so the board stays as it was instead of
// turning by one. A count of 0 or an unknown direction also leaves the board alone.
const MoveCase kMoves[] = {
    // Shifts lose what leaves the board and empty what they leave behind.
    {"ShiftUp1", false, BZynWellGrid::UP, 1, {"efgh", "ijkl", "...."}},
    {"ShiftUp2", false, BZynWellGrid::UP, 2, {"ijkl", "....", "...."}},
    {"ShiftUpRows", false, BZynWellGrid::UP, 3, {"....", "....", "...."}},
    {"ShiftUpRowsPlus1", false, BZynWellGrid::UP, 4, kBoard},
    {"ShiftUpRowsPlus2", false, BZynWellGrid::UP, 5, {"efgh", "ijkl", "...."}},
    {"ShiftDown1", false, BZynWellGrid::DOWN, 1, {"....", "abcd", "efgh"}},
    {"ShiftDownRows", false, BZynWellGrid::DOWN, 3, {"....", "....", "...."}},
    {"ShiftDownRowsPlus1", false, BZynWellGrid::DOWN, 4, kBoard},
    {"ShiftLeft1", false, BZynWellGrid::LEFT, 1, {"bcd.", "fgh.", "jkl."}},
    {"ShiftLeftColumns", false, BZynWellGrid::LEFT, 4, {"....", "....", "...."}},
    {"ShiftLeftColumnsPlus1", false, BZynWellGrid::LEFT, 5, kBoard},
    {"ShiftLeft6", false, BZynWellGrid::LEFT, 6, {"bcd.", "fgh.", "jkl."}},
    {"ShiftRight1", false, BZynWellGrid::RIGHT, 1, {".abc", ".efg", ".ijk"}},
    {"ShiftRight3", false, BZynWellGrid::RIGHT, 3, {"...a", "...e", "...i"}},
    {"ShiftCount0", false, BZynWellGrid::UP, 0, kBoard},
    {"ShiftBadDirection", false, 4, 1, kBoard},
    // Rotations bring back at one edge what leaves the other, in the same order.
    {"RotateUp1", true, BZynWellGrid::UP, 1, {"efgh", "ijkl", "abcd"}},
    {"RotateUp2", true, BZynWellGrid::UP, 2, {"ijkl", "abcd", "efgh"}},
    {"RotateUpRows", true, BZynWellGrid::UP, 3, kBoard},
    {"RotateDown1", true, BZynWellGrid::DOWN, 1, {"ijkl", "abcd", "efgh"}},
    {"RotateLeft1", true, BZynWellGrid::LEFT, 1, {"bcda", "fghe", "jkli"}},
    {"RotateLeft3", true, BZynWellGrid::LEFT, 3, {"dabc", "hefg", "lijk"}},
    {"RotateLeftColumns", true, BZynWellGrid::LEFT, 4, kBoard},
    {"RotateRight1", true, BZynWellGrid::RIGHT, 1, {"dabc", "hefg", "lijk"}},
    {"RotateRight2", true, BZynWellGrid::RIGHT, 2, {"cdab", "ghef", "klij"}},
    {"RotateRightColumnsPlus1", true, BZynWellGrid::RIGHT, 5, kBoard},
    {"RotateCount0", true, BZynWellGrid::DOWN, 0, kBoard},
    {"RotateBadDirection", true, 9, 1, kBoard},
};

// The case name becomes part of the test name, so names in the table must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GridMove, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A width of 10 needs eleven distinct counts, 0 to 10, because a shift by the full width must
// still empty the board. That is why the modulus is 11 and not 10.
TEST(WellGrid, ShiftLeftCountsModuloWidthPlusOne) {
    TestContext well;
    BZynWellGrid grid(10, 2, &well);
    SetBoard(grid, {"0123456789", "abcdefghij"});
    grid.ShiftWell(BZynWellGrid::LEFT, 15);  // 15 mod 11 = 4
    EXPECT_EQ(DrawBoard(grid), (Picture{"456789....", "efghij...."}));
}

// Four steps of one column on a board 4 wide bring each cell home. The gaps in the picture check
// that empty cells travel round like occupied ones.
TEST(WellGrid, FourQuarterRotationsRestoreTheBoard) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    SetBoard(grid, {"a.c.", ".f.h", "ij.."});
    for (int k = 0; k < 4; ++k) grid.RotateWell(BZynWellGrid::RIGHT, 1);
    EXPECT_EQ(DrawBoard(grid), (Picture{"a.c.", ".f.h", "ij.."}));
}

// Sets fields that a picture leaves out and follows them through a rotation.
TEST(WellGrid, MovedCellsTakeEveryFieldButTheirPlace) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    grid.Clear(0);
    WellSpace* cell = grid.GetSpace(1, 0);
    cell->minoType = 5;
    cell->groupId = 7;
    cell->polyminoId = 9;
    cell->marked = true;
    cell->visited = true;
    // With 3 rows, row 0 goes to (0 + 2) mod 3 = 2, and row 1 goes to (1 + 2) mod 3 = 0. The
    // marked cell therefore ends at row 2, and its old slot receives the empty cell from row 1.
    grid.RotateWell(BZynWellGrid::UP, 2);
    const WellSpace* moved = grid.GetSpace(1, 2);
    EXPECT_EQ(moved->minoType, 5);
    EXPECT_EQ(moved->groupId, 7);
    EXPECT_EQ(moved->polyminoId, 9);
    EXPECT_TRUE(moved->marked);
    EXPECT_TRUE(moved->visited);
    EXPECT_EQ(moved->column, 1);
    EXPECT_EQ(moved->row, 2);
    // The old slot must have taken over the empty cell's values in full, with -1 for both ids and
    // the mark gone, so that nothing of the moved mino lingers there.
    const WellSpace* left = grid.GetSpace(1, 0);
    EXPECT_FALSE(left->IsOccupied());
    EXPECT_EQ(left->polyminoId, -1);
    EXPECT_EQ(left->groupId, -1);
    EXPECT_FALSE(left->marked);
    EXPECT_TRUE(CellsKeepPlaces(grid));
}

// The level is a row index, not a height, so an empty board and one with minos only in row 0 both
// give 0. In the third board the highest mino, 2, is in the second line of five, which is row 3.
TEST(WellGrid, DangerLevelIsTheHighestOccupiedRow) {
    TestContext well;
    BZynWellGrid grid(4, 5, &well);
    grid.Clear(0);
    EXPECT_EQ(grid.GetDangerLevel(), 0);
    SetBoard(grid, {"....", "....", "....", "....", "1.1."});
    EXPECT_EQ(grid.GetDangerLevel(), 0);
    SetBoard(grid, {"....", "..2.", "....", "3...", "1.1."});
    EXPECT_EQ(grid.GetDangerLevel(), 3);
    SetBoard(grid, {"...4", "....", "....", "....", "...."});
    EXPECT_EQ(grid.GetDangerLevel(), 4);
}

// Row 150 is reported as 127, while row 99 lies below the cap and comes back unchanged.
TEST(WellGrid, DangerLevelOfATallBoardStopsAt127) {
    TestContext well(200);
    BZynWellGrid grid(2, 200, &well);
    grid.Clear(0);
    grid.GetSpace(0, 150)->minoType = 1;
    EXPECT_EQ(grid.GetDangerLevel(), 127);
    grid.GetSpace(0, 150)->Empty();
    grid.GetSpace(1, 99)->minoType = 1;
    EXPECT_EQ(grid.GetDangerLevel(), 99);
}

// Group ids must stay unique across a Clear: after 1 and 2 have been handed out, the next id is 3
// even though the board is empty again.
TEST(WellGrid, ClearEmptiesTheBoardAndKeepsTheGroupCounter) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    EXPECT_EQ(grid.NewGroupId(), 1);
    EXPECT_EQ(grid.NewGroupId(), 2);
    SetBoard(grid, kBoard);
    grid.GetSpace(0, 0)->marked = true;
    grid.Clear(0);
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", "....", "...."}));
    EXPECT_FALSE(grid.GetSpace(0, 0)->marked);
    EXPECT_EQ(grid.NewGroupId(), 3);
}

// Column 4 and row 3 are the first indices past the far edges, and (3, 2) is the last valid cell.
// Callers can probe any neighbour and test the result for null.
TEST(WellGrid, OutsideTheBoardThereIsNoCell) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    EXPECT_EQ(grid.GetSpace(-1, 0), nullptr);
    EXPECT_EQ(grid.GetSpace(4, 0), nullptr);
    EXPECT_EQ(grid.GetSpace(0, 3), nullptr);
    EXPECT_EQ(grid.GetSpace(0, -1), nullptr);
    EXPECT_NE(grid.GetSpace(3, 2), nullptr);
}

// ---- Trash ----

TEST(WellGridTrash, LayoutIsFoundIgnoringCaseAndLaidInAfterTheShift) {
    TestContext well;
    BZynWellGrid grid(4, 4, &well);
    grid.Clear(0);
    // Asking for a name not yet known creates its layout, which the test then fills in through the
    // returned reference.
    BZynWellGrid::STrash& wall = grid.GetTrash("WALL");
    wall.height = 2;
    wall.minos.Append(SZynMino(0, 0, 3));
    wall.minos.Append(SZynMino(3, 1, 4));
    grid.GetTrash("Spikes").height = 1;
    // Compares addresses: a different case must find the same entry, and the reference must still
    // hold after another layout was added.
    EXPECT_EQ(&grid.GetTrash("wall"), &wall);

    SetBoard(grid, {"....", "....", "....", "12.."}, 9);
    grid.GetSpace(0, 0)->polyminoId = 6;
    int before = grid.GetGroupCounter();
    EXPECT_EQ(grid.AddTrash("wall"), 2);
    // The height of 2 lifts the old row 0 to row 2, then the layout's minos go in at their own
    // column and row, counted from the bottom left.
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", "12..", "...4", "3..."}));
    // The minos of one insertion share one new group, so the counter rises by exactly one, while
    // the lifted minos keep the group and polymino ids they had.
    EXPECT_EQ(grid.GetSpace(0, 0)->groupId, before + 1);
    EXPECT_EQ(grid.GetSpace(3, 1)->groupId, before + 1);
    EXPECT_EQ(grid.GetSpace(0, 2)->groupId, 9);
    EXPECT_EQ(grid.GetSpace(0, 2)->polyminoId, 6);
    EXPECT_EQ(grid.GetGroupCounter(), before + 1);
}

// The return value is the number of rows added. For an unknown name it is 0, and neither the board
// nor the group counter may change.
TEST(WellGridTrash, UnknownLayoutChangesNothing) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    SetBoard(grid, kBoard);
    grid.GetTrash("Wall").height = 1;
    EXPECT_EQ(grid.AddTrash("Floor"), 0);
    EXPECT_EQ(DrawBoard(grid), kBoard);
    EXPECT_EQ(grid.GetGroupCounter(), 0);
}

// Four minos lie just or well outside the 4 by 3 board, one past each edge. They are skipped one
// by one, and the valid one at (2, 0) is still laid in.
TEST(WellGridTrash, MinosOffTheBoardAreLeftOut) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    grid.Clear(0);
    BZynWellGrid::STrash& trash = grid.GetTrash("Odd");
    trash.height = 1;
    trash.minos.Append(SZynMino(4, 0, 1));
    trash.minos.Append(SZynMino(-1, 0, 1));
    trash.minos.Append(SZynMino(0, 3, 1));
    trash.minos.Append(SZynMino(0, -2, 1));
    trash.minos.Append(SZynMino(2, 0, 5));
    EXPECT_EQ(grid.AddTrash("odd"), 1);
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", "....", "..5."}));
}

TEST(WellGridTrash, LayoutTallerThanTheBoardFillsItAndKeepsItsHeight) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    SetBoard(grid, kBoard);
    BZynWellGrid::STrash& trash = grid.GetTrash("Tower");
    trash.height = 4;  // rows + 1: as a shift alone it would move nothing
    trash.minos.Append(SZynMino(1, 0, 2));
    // Returns the rows really filled, 3, not the layout's 4. The old board must be gone, and the
    // stored height must stay 4 because the layout can be used again.
    EXPECT_EQ(grid.AddTrash("Tower"), 3);
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", "....", ".2.."}));
    EXPECT_EQ(grid.GetTrash("Tower").height, 4);
}

// ---- Garbage ----

// The template the grid must lay out: special minos first, then normal ones, each in a column
// drawn from the free list by the next value of the sequence.
std::vector<int> ReferenceTemplate(BUtlRandomSequence& random, int columns, uint32_t special, int specialType,
                                   uint32_t normal, int normalType) {
    // -1 marks a hole, the same value an empty cell's minoType has, so a layout can be compared
    // directly with a row of the board.
    std::vector<int> layout(columns, -1);
    std::vector<int> free;
    for (int c = 0; c < columns; ++c) free.push_back(c);
    // Each mino placed uses exactly one value of the sequence. Testing for free columns first ends
    // the loop on a full row and keeps the modulo from dividing by zero.
    for (uint32_t k = 0; k < special && !free.empty(); ++k) {
        uint32_t r = random.Rand(-1) % free.size();
        layout[free[r]] = specialType;
        // Erasing keeps the remaining columns in ascending order. Filling the gap with the last
        // entry instead would map later draws to other columns.
        free.erase(free.begin() + r);
    }
    for (uint32_t k = 0; k < normal && !free.empty(); ++k) {
        uint32_t r = random.Rand(-1) % free.size();
        layout[free[r]] = normalType;
        free.erase(free.begin() + r);
    }
    return layout;
}

std::vector<int> RowOf(const BZynWellGrid& grid, int row) {
    std::vector<int> types;
    for (int c = 0; c < grid.GetColumns(); ++c) types.push_back(grid.GetSpace(c, row)->minoType);
    return types;
}

std::vector<int> TemplateOf(const BZynWellGrid& grid) {
    std::vector<int> types;
    for (int c = 0; c < grid.GetColumns(); ++c) types.push_back(grid.GetGarbageTemplate(c));
    return types;
}

// 3 special and 9 normal minos are asked for in 10 columns. The special ones go first and get all
// 3; the normal ones stop at the 7 columns left.
TEST(WellGridGarbage, SpecialMinosComeFirstAndTakeTheirColumns) {
    TestContext well;
    BZynWellGrid grid(10, 20, &well);
    grid.SetNormalGarbageType(1, Constant(9.0f));
    grid.SetSpecialGarbageType(2, Constant(3.0f));
    grid.Clear(12345);
    std::vector<int> layout = TemplateOf(grid);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), 2), 3);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), 1), 7);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), -1), 0);

    BUtlRandomSequence reference;
    // Must seed just as Clear does, since Clear draws its layout from the start of the freshly
    // seeded sequence.
    reference.Seed(12345, 0xFFFFFFFFu);
    EXPECT_EQ(layout, ReferenceTemplate(reference, 10, 3, 2, 9, 1));
}

// The reference sequence runs in step with the grid's, so each layout the grid draws needs one
// matching ReferenceTemplate call, even where the result is not used.
TEST(WellGridGarbage, LayoutsRepeatFromASeed) {
    TestContext well;
    BZynWellGrid a(10, 20, &well);
    BZynWellGrid b(10, 20, &well);
    for (BZynWellGrid* grid : {&a, &b}) {
        grid->SetNormalGarbageType(4, Constant(7.0f));
        grid->SetSpecialGarbageType(5, Constant(1.0f));
        grid->Clear(777);
        grid->AddGarbage(5, true);
    }
    EXPECT_EQ(DrawBoard(a), DrawBoard(b));

    // Each mixed row draws anew, the first one too, after the layout Clear made.
    BUtlRandomSequence reference;
    reference.Seed(777, 0xFFFFFFFFu);
    ReferenceTemplate(reference, 10, 1, 5, 7, 4);
    // Row 0 holds the first layout drawn and row 4 the last.
    for (int row = 0; row < 5; ++row) EXPECT_EQ(RowOf(a, row), ReferenceTemplate(reference, 10, 1, 5, 7, 4)) << row;

    // A seed of 0 keeps the sequence where it was.
    a.Clear(0);
    a.AddGarbage(1, true);
    ReferenceTemplate(reference, 10, 1, 5, 7, 4);  // the layout of Clear(0)
    EXPECT_EQ(RowOf(a, 0), ReferenceTemplate(reference, 10, 1, 5, 7, 4));
}

// Rows that are not mixed copy the template Clear laid out and leave it as it is.
TEST(WellGridGarbage, UnmixedRowsRepeatTheTemplate) {
    TestContext well;
    BZynWellGrid grid(10, 20, &well);
    grid.SetNormalGarbageType(1, Constant(8.0f));
    grid.Clear(99);
    std::vector<int> layout = TemplateOf(grid);
    EXPECT_EQ(grid.AddGarbage(2, false), 2);
    EXPECT_EQ(RowOf(grid, 0), layout);
    EXPECT_EQ(RowOf(grid, 1), layout);
    EXPECT_EQ(TemplateOf(grid), layout);
    // One group for the whole insertion.
    int id = grid.GetGroupCounter();
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 10; ++c)
            if (grid.GetSpace(c, row)->IsOccupied()) {
                EXPECT_EQ(grid.GetSpace(c, row)->groupId, id);
            }
}

// Two draws may happen to agree, so the test asks only for more than one distinct layout among the
// four. The template ends up as the last row drawn.
TEST(WellGridGarbage, MixedRowsDrawANewLayoutEach) {
    TestContext well;
    BZynWellGrid grid(10, 20, &well);
    grid.SetNormalGarbageType(1, Constant(5.0f));
    grid.Clear(4242);
    grid.AddGarbage(4, true);
    std::set<std::vector<int>> layouts;
    for (int row = 0; row < 4; ++row) layouts.insert(RowOf(grid, row));
    EXPECT_GT(layouts.size(), 1u);
    EXPECT_EQ(TemplateOf(grid), RowOf(grid, 3));
}

TEST(WellGridGarbage, GarbagePushesTheBoardUp) {
    TestContext well;
    BZynWellGrid grid(4, 4, &well);
    // Four minos in four columns leave no hole, so the new row is "7777" whatever the sequence
    // yields.
    grid.SetNormalGarbageType(7, Constant(4.0f));
    grid.Clear(1);
    SetBoard(grid, {"....", "....", ".a..", "b..c"});
    EXPECT_EQ(grid.AddGarbage(1, false), 1);
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", ".a..", "b..c", "7777"}));
}

TEST(WellGridGarbage, MoreRowsThanTheBoardFillItWithGarbage) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    grid.SetNormalGarbageType(7, Constant(3.0f));
    grid.Clear(5);
    SetBoard(grid, kBoard);
    // rows + 1: the shift must agree with the rows filled, or the old board would stay under the
    // garbage.
    EXPECT_EQ(grid.AddGarbage(4, false), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(RowOf(grid, row), TemplateOf(grid)) << row;
    // A count far above the board's height is also cut to 3 rows. Mixing moves the holes but not
    // their number, so each row still has three minos.
    EXPECT_EQ(grid.AddGarbage(255, true), 3);
    for (const std::string& line : DrawBoard(grid)) EXPECT_EQ(std::count(line.begin(), line.end(), '7'), 3) << line;
}

// A row made only of holes still counts as added, so AddGarbage returns 1 here.
TEST(WellGridGarbage, NoOrNonPositiveCountsPlaceNothing) {
    TestContext well;
    BZynWellGrid grid(4, 3, &well);
    grid.Clear(3);
    // Without a normal count the template stays as it was: all holes.
    EXPECT_EQ(grid.AddGarbage(1, true), 1);
    EXPECT_EQ(DrawBoard(grid), (Picture{"....", "....", "...."}));

    grid.SetNormalGarbageType(1, Constant(-2.0f));
    grid.SetSpecialGarbageType(2, Constant(0.0f));
    uint32_t state = grid.GetRandomSequence().GetState();
    grid.MixGarbage();
    EXPECT_EQ(TemplateOf(grid), (std::vector<int>{-1, -1, -1, -1}));
    // Counts of zero or less clear the template without drawing, so the sequence keeps its state
    // and later layouts from the same seed do not change.
    EXPECT_EQ(grid.GetRandomSequence().GetState(), state);

    // Only a normal count set: once laid out, a count of 0 still clears the template.
    grid.SetNormalGarbageType(1, Constant(4.0f));
    // An empty pointer takes the special count away, leaving all 4 columns to the normal minos.
    grid.SetSpecialGarbageType(2, BUtlSmartPointer<BZynExpression>());
    grid.MixGarbage();
    EXPECT_EQ(TemplateOf(grid), (std::vector<int>{1, 1, 1, 1}));
    grid.SetNormalGarbageType(1, Constant(0.0f));
    grid.MixGarbage();
    EXPECT_EQ(TemplateOf(grid), (std::vector<int>{-1, -1, -1, -1}));
}

}  // namespace
