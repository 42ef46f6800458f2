// Pattern searches over a drawn board: every search method, tags, piece counts, start cells on
// and off the board, in one table; then the scripts of a match and searches started from them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "BZynExpression.h"
#include "BZynPattern.h"
#include "pattern_test_well.h"

using pattern_test::PatternWell;

namespace {

// Draws small boards as text, runs a BZynPattern over each and compares what the PatternWell
// recorded while the pattern's scripts ran: the cells of each match, the visited marks and the
// current mino. Strings list the top row first, so the last string is row y = 0, and cells read
// "x,y". The table cases share one test body, with a fresh well and pattern for each; the tests
// below the table build their own. The board has to be set before the search starts.
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr int kWholeBoard = -1;

// Empty scripts: the board records that they ran.
void GiveScripts(BZynPattern& pattern) {
    // The well records matches through the scripts, so a pattern without them finds cells but adds
    // nothing to well.matches.
    pattern.SetBeginScript(BUtlSmartPointer<BZynScript>(new BZynScript));
    pattern.SetMinoScript(BUtlSmartPointer<BZynScript>(new BZynScript));
    pattern.SetEndScript(BUtlSmartPointer<BZynScript>(new BZynScript));
}

// The pattern takes its count as an expression, so a plain number has to be wrapped as a constant.
BUtlSmartPointer<BZynExpression> Count(float value) {
    BZynExpression* e = new BZynExpression;
    e->SetType(EXP_CONSTANT);
    e->SetConstant(value);
    return BUtlSmartPointer<BZynExpression>(e);
}

// The shapes every case can use.
void AddShapes(PatternWell& well) {
    SZynShape& l = well.Shape("L");  // three cells: the hotspot, right of it, above it
    l.points.Append(SZynPoint(0, 0));
    l.points.Append(SZynPoint(1, 0));
    l.points.Append(SZynPoint(0, 1));
    SZynShape& left = well.Shape("Left");  // the hotspot and the cell left of it
    // A cell is the start plus the point minus the hotspot. From start 1,0 the points land on 0,0
    // and 1,0; from start 0,0 the first lands at x = -1, off the board, and the shape fails.
    left.hotspot = SZynPoint(1, 0);
    left.points.Append(SZynPoint(0, 0));
    left.points.Append(SZynPoint(1, 0));
    // Serves the 8-bit case: from start x = 250 the cell is 250 + 6 = 256, which wraps to 0, so
    // the mino at 0,0 matches.
    SZynShape& far = well.Shape("Far");  // six cells right of the hotspot
    far.points.Append(SZynPoint(6, 0));
}

// Each entry is a match that began but collected no cell. The count must not be negative, since
// the cast would turn it into a huge size.
std::vector<PatternWell::MatchCells> EmptyMatches(int count) {
    return std::vector<PatternWell::MatchCells>(static_cast<size_t>(count));
}

// Keeps the order in which matches run. On the ribbon 0 board, starts go along the bottom row and
// then upward: 7 empty cells on row 0 and 2 on row 1 give 9 empty matches. After the group at 2,1
// come its visited cell 3,1, 4 empty cells on row 1 and 16 above, which give 21.
std::vector<PatternWell::MatchCells> Joined(std::vector<PatternWell::MatchCells> a,
                                            const std::vector<PatternWell::MatchCells>& b,
                                            const std::vector<PatternWell::MatchCells>& c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// Must stay defined above kCases, which copies it: these objects are initialized in their order of
// definition.
const std::vector<std::string> kEveryCellVisited(kRows, std::string(kColumns, 'v'));

// One row of kCases. Rows are filled by position, so a field moved or inserted here shifts the
// values in every row.
struct PatternCase {
    const char* name;
    std::vector<std::string> board;
    // Drawn like the board; cells with the same character belong to one group. Empty in the rows
    // that do not test piece counts.
    std::vector<std::string> groups;
    BZynPattern::EType type;
    // For lines and fills, the least number of cells. For RIBBON it is a wall code: 0 touches
    // neither wall, 1 the left only, 2 the right only, 3 both. SHAPE rows leave it at 0.
    float count;
    // Bit n accepts a mino drawn as digit n, and 0 accepts any mino. With 1u << 1 the row 11211
    // splits at the 2 into two matches of two cells.
    uint32_t tags;
    // Limits the groups in one match. With 2, a line over groups 1, 2, 3 is refused, while the
    // shape over 4, 4, 5 spans two groups and matches.
    uint32_t pieces;
    // Looked up without regard to case: "l" finds "L". A name the well does not know still matches
    // at every start, with no cell.
    const char* shape;
    int atX;  // kWholeBoard: Match, else MatchAt(atX, atY)
    // Ignored for a whole-board search. Both coordinates are cast to uint8_t, so a row must keep
    // them within 0 to 255.
    int atY;
    bool result;
    // One entry per match, with cells in the order collected. In a full column, a vertical search
    // from 1,1 lists 1,1, 1,2 and 1,3 before it goes down to 1,0.
    std::vector<PatternWell::MatchCells> matches;
    std::vector<std::string> visited;  // checked when given
};

// clang-format off
const PatternCase kCases[] = {
    {"horizontal five over a count of four match once, left to right",
     {"........", "........", "........", "..11111."}, {}, BZynPattern::HORIZONTAL, 4, 0, 0, "", kWholeBoard, 0, true,
     {{"2,0", "3,0", "4,0", "5,0", "6,0"}}, {}},
    {"three in a row fall short of four and stay visited",
     {"........", "........", "........", "111....."}, {}, BZynPattern::HORIZONTAL, 4, 0, 0, "", 0, 0, false, {},
     {"........", "........", "........", "vvvv...."}},
    {"two lines of one row match one after the other",
     {"........", "........", "........", "111.111."}, {}, BZynPattern::HORIZONTAL, 3, 0, 0, "", kWholeBoard, 0, true,
     {{"0,0", "1,0", "2,0"}, {"4,0", "5,0", "6,0"}}, {}},
    {"vertical from the middle collects upward first, then downward",
     {".1......", ".1......", ".1......", ".1......"}, {}, BZynPattern::VERTICAL, 3, 0, 0, "", 1, 1, true,
     {{"1,1", "1,2", "1,3", "1,0"}}, {}},
    {"diagonal up and to the right",
     {"...1....", "..1.....", ".1......", "1......."}, {}, BZynPattern::DIAG_NESW, 4, 0, 0, "", 1, 1, true,
     {{"1,1", "2,2", "3,3", "0,0"}}, {}},
    {"diagonal up and to the left",
     {"1.......", ".1......", "..1.....", "...1...."}, {}, BZynPattern::DIAG_NWSE, 4, 0, 0, "", 2, 1, true,
     {{"2,1", "1,2", "0,3", "3,0"}}, {}},
    {"a line from an empty cell collects the minos on one side",
     {"........", "........", "........", "1.111..."}, {}, BZynPattern::HORIZONTAL, 1, 0, 0, "", 1, 0, true,
     {{"0,0"}}, {}},
    {"a line from a start off the board collects nothing",
     {"........", "........", "........", "11111111"}, {}, BZynPattern::HORIZONTAL, 1, 0, 0, "", 8, 0, false, {}, {}},
    {"a count of 0 succeeds off the board with no cell",
     {"........", "........", "........", "11111111"}, {}, BZynPattern::HORIZONTAL, 0, 0, 0, "", 8, 0, true,
     EmptyMatches(1), {}},
    {"a count of 0 runs the scripts once for every cell",
     {"........", "........", "........", "........"}, {}, BZynPattern::VERTICAL, 0, 0, 0, "", kWholeBoard, 0, true,
     EmptyMatches(kColumns * kRows), {}},
    {"a negative count is 0",
     {"........", "........", "........", "........"}, {}, BZynPattern::FLOOD_FILL_4D, -3, 0, 0, "", 0, 0, true,
     EmptyMatches(1), {}},
    {"a mino without the tags ends a line",
     {"........", "........", "........", "11211..."}, {}, BZynPattern::HORIZONTAL, 2, 1u << 1, 0, "", kWholeBoard, 0,
     true, {{"0,0", "1,0"}, {"3,0", "4,0"}}, {}},
    {"tags: any one of several is enough",
     {"........", "........", "........", "1231...."}, {}, BZynPattern::HORIZONTAL, 4, (1u << 1) | (1u << 2) | (1u << 3),
     0, "", kWholeBoard, 0, true, {{"0,0", "1,0", "2,0", "3,0"}}, {}},
    {"4-direction fill collects depth first: left, right, up, down",
     {"........", "........", ".1......", "111....."}, {}, BZynPattern::FLOOD_FILL_4D, 4, 0, 0, "", kWholeBoard, 0,
     true, {{"0,0", "1,0", "2,0", "1,1"}}, {}},
    {"4-direction fill does not join minos touching at a corner",
     {"........", ".1.1....", "..1.....", ".1.1...."}, {}, BZynPattern::FLOOD_FILL_4D, 2, 0, 0, "", kWholeBoard, 0,
     false, {}, {}},
    {"8-direction fill joins corners in all four diagonal directions",
     {"........", ".1.1....", "..1.....", ".1.1...."}, {}, BZynPattern::FLOOD_FILL_8D, 5, 0, 0, "", 2, 1, true,
     {{"2,1", "3,2", "3,0", "1,0", "1,2"}}, {}},
    {"8-direction fill from the board's first mino",
     {"........", "........", "1.......", ".1......"}, {}, BZynPattern::FLOOD_FILL_8D, 2, 0, 0, "", kWholeBoard, 0,
     true, {{"1,0", "0,1"}}, {}},
    {"a fill from an empty start collects nothing",
     {"........", "........", "........", ".1111..."}, {}, BZynPattern::FLOOD_FILL_4D, 1, 0, 0, "", 0, 0, false, {},
     {}},
    {"a piece count of 2 refuses three groups and releases the cells",
     {"........", "........", "........", "111....."}, {"........", "........", "........", "123....."},
     BZynPattern::HORIZONTAL, 3, 0, 2, "", 0, 0, false, {}, {"........", "........", "........", "...v...."}},
    {"released cells are searched again from later cells",
     {"........", "........", "........", "111....."}, {"........", "........", "........", "123....."},
     BZynPattern::HORIZONTAL, 3, 0, 2, "", kWholeBoard, 0, false, {},
     {"vvvvvvvv", "vvvvvvvv", "vvvvvvvv", "...vvvvv"}},
    {"a piece count of 3 takes three groups",
     {"........", "........", "........", "111....."}, {"........", "........", "........", "1a2....."},
     BZynPattern::HORIZONTAL, 3, 0, 3, "", kWholeBoard, 0, true, {{"0,0", "1,0", "2,0"}}, kEveryCellVisited},
    {"ribbon 3 takes a group from wall to wall, bends included",
     {"........", "........", "1111....", "...11111"}, {}, BZynPattern::RIBBON, 3, 0, 0, "", kWholeBoard, 0, true,
     {{"3,0", "4,0", "5,0", "6,0", "7,0", "3,1", "2,1", "1,1", "0,1"}}, {}},
    {"ribbon 1 refuses a group that also touches the right wall",
     {"........", "........", "........", "11111111"}, {}, BZynPattern::RIBBON, 1, 0, 0, "", kWholeBoard, 0, false, {},
     {}},
    {"ribbon 1 takes a group on the left wall only",
     {"........", "........", "........", "111...11"}, {}, BZynPattern::RIBBON, 1, 0, 0, "", kWholeBoard, 0, true,
     {{"0,0", "1,0", "2,0"}}, {}},
    {"ribbon 2 takes a group on the right wall only",
     {"........", "........", "........", "111...11"}, {}, BZynPattern::RIBBON, 2, 0, 0, "", kWholeBoard, 0, true,
     {{"6,0", "7,0"}}, {}},
    // Wall code 0 is also what an empty or visited start collects: each of them matches with no
    // cell; the group on the left wall does not.
    {"ribbon 0 takes groups touching neither wall and every empty start",
     {"........", "........", "..11....", "1......."}, {}, BZynPattern::RIBBON, 0, 0, 0, "", kWholeBoard, 0, true,
     Joined(EmptyMatches(9), {{"2,1", "3,1"}}, EmptyMatches(21)), {}},
    {"a shape on occupied cells matches in point order",
     {"........", "........", "1.......", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "L", kWholeBoard, 0, true,
     {{"0,0", "1,0", "0,1"}}, {}},
    {"a shape with an empty cell does not match and marks nothing",
     {"........", "........", "........", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "L", 0, 0, false, {},
     {"........", "........", "........", "........"}},
    {"a shape's minos are marked once it matched",
     {"........", "........", "1.......", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "l", 0, 0, true,
     {{"0,0", "1,0", "0,1"}}, {"........", "........", "v.......", "vv......"}},
    {"a shape point left of the board fails",
     {"........", "........", "........", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "Left", 0, 0, false, {}, {}},
    {"the hotspot places the shape",
     {"........", "........", "........", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "Left", 1, 0, true,
     {{"0,0", "1,0"}}, {}},
    {"shape cells are placed in signed 8-bit arithmetic",
     {"........", "........", "........", "1......."}, {}, BZynPattern::SHAPE, 0, 0, 0, "Far", 250, 0, true, {{"0,0"}},
     {}},
    {"an unknown shape matches every cell with no cell",
     {"........", "........", "........", "11......"}, {}, BZynPattern::SHAPE, 0, 0, 0, "Nowhere", kWholeBoard, 0, true,
     EmptyMatches(kColumns * kRows), {}},
    {"a whole-board shape refused for its pieces releases its cells, and later places still match",
     {"........", "........", "1..1....", "11.11..."}, {"........", "........", "3..5....", "12.44..."},
     BZynPattern::SHAPE, 0, 0, 2, "L", kWholeBoard, 0, true, {{"3,0", "4,0", "3,1"}},
     {"........", "........", "...v....", "...vv..."}},
    {"a shape with tags refuses a mino without them",
     {"........", "........", "2.......", "11......"}, {}, BZynPattern::SHAPE, 0, 1u << 1, 0, "L", 0, 0, false, {}, {}},
};
// clang-format on

class PatternCases : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternCases, SearchCollectsAndRunsScripts) {
    const PatternCase& c = GetParam();
    PatternWell well(kColumns, kRows);
    AddShapes(well);
    well.SetBoard(c.board, c.groups);
    BZynPattern pattern(well);
    pattern.SetType(c.type);
    pattern.SetCountExp(Count(c.count));
    pattern.SetTags(c.tags);
    pattern.SetOriginalPieceCount(c.pieces);
    pattern.SetShapeName(BUtlString(c.shape));
    GiveScripts(pattern);

    // Match tries the cells of the board as starts, and marks left by earlier starts keep a group
    // from matching again: five in a row over a count of four match once. MatchAt searches from
    // one start, which may lie off the board, as 8,0 does with 8 columns.
    const bool found = c.atX == kWholeBoard
                           ? pattern.Match()
                           : pattern.MatchAt(static_cast<uint8_t>(c.atX), static_cast<uint8_t>(c.atY));
    EXPECT_EQ(found, c.result);
    EXPECT_EQ(well.matches, c.matches);
    if (!c.visited.empty()) {
        // A search that falls short keeps its marks: three minos under a count of four leave vvvv,
        // the last being the empty cell that ended the line. A group refused for its pieces is
        // released, so only that empty cell stays marked.
        EXPECT_EQ(well.Visited(), c.visited);
    }
    // Begin and end scripts run with no current mino.
    for (const std::string& cell : well.currentAtBegin) EXPECT_EQ(cell, "");
    for (const std::string& cell : well.currentAtEnd) EXPECT_EQ(cell, "");
    // Every match begun must also have ended; without this check the loop above would pass with no
    // end script run at all.
    EXPECT_EQ(well.currentAtEnd.size(), well.matches.size());
    EXPECT_EQ(well.current, "");
}

INSTANTIATE_TEST_SUITE_P(Table, PatternCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PatternCase>& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so two rows must not differ in punctuation alone. "a
                             // count of 0" becomes "a_count_of_0". The cast keeps isalnum defined
                             // for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A mino script that searches with its own pattern again refills the pattern's matched cells;
// the match that runs it still visits every one of its own cells.
TEST(PatternScripts, SearchFromMinoScriptKeepsTheOuterWalk) {
    PatternWell well(kColumns, kRows);
    well.SetBoard({"........", "........", "1.......", "111....."});
    BZynPattern pattern(well);
    pattern.SetType(BZynPattern::FLOOD_FILL_4D);
    pattern.SetCountExp(Count(1));
    GiveScripts(pattern);
    int nested = 0;
    well.onScript = [&](const BZynPattern& p, IZynPatternWell::EPatternScript script) {
        // Nested matches run their own mino scripts through this same hook; without the test on
        // nested they would recurse without end.
        if (script != IZynPatternWell::PATTERN_MINO || nested > 0) return;
        ++nested;
        // From the last mino of the row: the whole group again, in another order.
        const_cast<BZynPattern&>(p).MatchAt(2, 0);
        --nested;
    };
    EXPECT_TRUE(pattern.Match());
    // The outer match began first; each of its four minos ran one nested match. The board's marks
    // the nested searches left keep the rest of the outer Match from finding the group again.
    ASSERT_EQ(well.matches.size(), 5u);
    // Had the outer walk read the refilled cells, the entries after the first would follow the
    // nested order, which starts at 2,0.
    EXPECT_EQ(well.matches[0], (PatternWell::MatchCells{"0,0", "1,0", "2,0", "0,1"}));
    for (size_t i = 1; i < well.matches.size(); ++i)
        EXPECT_EQ(well.matches[i], (PatternWell::MatchCells{"2,0", "1,0", "0,0", "0,1"}));
}

// Boards wider than 64 columns are searched cell by cell: shapes and lines at the far right
// match as they do on a narrow board.
TEST(PatternScripts, BoardsWiderThanSixtyFourColumns) {
    // Puts the minos at columns 66 and 67 beyond the first 64 columns, yet still inside the board.
    constexpr int kWide = 70;
    PatternWell well(kWide, kRows);
    AddShapes(well);
    std::string top(kWide, '.'), bottom(kWide, '.');
    top[66] = '1';
    bottom[66] = bottom[67] = '1';
    well.SetBoard({std::string(kWide, '.'), std::string(kWide, '.'), top, bottom});
    BZynPattern shape(well);
    shape.SetType(BZynPattern::SHAPE);
    shape.SetShapeName(BUtlString("L"));
    GiveScripts(shape);
    EXPECT_TRUE(shape.Match());
    EXPECT_EQ(well.matches, (std::vector<PatternWell::MatchCells>{{"66,0", "67,0", "66,1"}}));

    // Matches pile up in the well, so the shape's match has to go before the line's result is
    // compared. The marks on 66,0 and 67,0 must not stop the new search.
    well.matches.clear();
    BZynPattern line(well);
    line.SetType(BZynPattern::HORIZONTAL);
    // A count of 2 keeps the single mino at 66,1 from matching as a line of its own.
    line.SetCountExp(Count(2));
    GiveScripts(line);
    EXPECT_TRUE(line.Match());
    EXPECT_EQ(well.matches, (std::vector<PatternWell::MatchCells>{{"66,0", "67,0"}}));
}

// Only the scripts a pattern has run: without a mino script no matched cell becomes current.
TEST(PatternScripts, MissingScriptsAreSkipped) {
    PatternWell well(kColumns, kRows);
    well.SetBoard({"........", "........", "........", "11......"});
    BZynPattern pattern(well);
    pattern.SetType(BZynPattern::HORIZONTAL);
    pattern.SetCountExp(Count(2));
    pattern.SetBeginScript(BUtlSmartPointer<BZynScript>(new BZynScript));
    pattern.SetEndScript(BUtlSmartPointer<BZynScript>(new BZynScript));
    EXPECT_TRUE(pattern.Match());
    EXPECT_EQ(well.matches, EmptyMatches(1));
    EXPECT_EQ(well.currentAtEnd.size(), 1u);

    // With no scripts at all the search still succeeds and keeps its matched cells, while the
    // well's list stays at the one entry left by the first pattern.
    BZynPattern silent(well);
    silent.SetType(BZynPattern::HORIZONTAL);
    silent.SetCountExp(Count(2));
    EXPECT_TRUE(silent.MatchAt(0, 0));
    EXPECT_EQ(well.matches.size(), 1u);
    EXPECT_EQ(silent.GetMatchedCells().Size(), 2);
}

}  // namespace
