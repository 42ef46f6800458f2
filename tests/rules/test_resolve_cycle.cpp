// The resolution cycle after a lock, on wells built in code: patterns, iterators, elimination
// with line collapse, gravity with chains, and completion; the shadow playframe is held against
// the board after every step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BMsgPlayframe.h"
#include "BMsgWorld.h"
#include "BZynPattern.h"
#include "board_test_support.h"
#include "play_well.h"
#include "shadow_playframe.h"
#include "well_builder.h"

using namespace well_test;
using board_test::DrawBoard;
typedef std::vector<std::string> Picture;

namespace {

constexpr int kStepMs = 22;
constexpr int kMaxSteps = 400;

class ResolveTest : public WellTest {
protected:
    void TearDown() override {
        shadow = BUtlSmartPointer<ShadowPlayframe>();
        WellTest::TearDown();
    }

    // A fresh well of that size with the shadow playframe watching it; types: 0 Block (sticks to
    // itself), 1 Red, 2 Blue (each sticks to its own kind), 3 Float (antigravity, sticks to nothing).
    void MakeWell(uint8_t columns, uint8_t rows) {
        delete well;
        well = new BZynWell(columns, rows, 1);
        BZynMinoTypes& minos = well->GetMinoTypes();
        const char* names[] = {"Block", "Red", "Blue", "Float"};
        for (uint32_t t = 0; t < 4; ++t) {
            minos.RegisterMinoType(BUtlString(names[t]), t == 3);
            minos.SetTag(t, t);
        }
        minos.SetSticky(0, 0);
        minos.SetSticky(1, 1);
        minos.SetSticky(2, 2);
    }
    // A new game; the playframe starts watching once the reset is delivered (the reset clears
    // the next list once more than it shows).
    void Start() {
        well->NewGame(1);
        Pump();
        shadow = MakeShadow(1);
        Handler()->AttachListener(AsListener(shadow));
    }

    BUtlSmartPointer<BZynPattern> AddPattern(const char* name, BZynPattern::EType type, float count,
                                             uint32_t tags, BUtlSmartPointer<BZynScript> minoScript,
                                             bool automatic = true) {
        BUtlSmartPointer<BZynPattern> pattern(new BZynPattern(*well));
        pattern->SetName(BUtlString(name));
        pattern->SetType(type);
        pattern->SetCountExp(BUtlSmartPointer<BZynExpression>(Const(count)));
        pattern->SetTags(tags);
        pattern->SetMinoScript(minoScript);
        pattern->SetAutomatic(automatic);
        well->AddPattern(pattern);
        return pattern;
    }

    // After NewGame: the settled minos of the picture (groups from the group picture, else 1) are
    // laid on the board and announced as polyminos.
    void Settle(const Picture& board, const Picture& groups = {}) {
        board_test::SetBoard(well->GetWellGrid(), board);
        if (!groups.empty()) board_test::SetGroups(well->GetWellGrid(), groups);
        well->CreatePolyminos();
        Pump();
    }
    // A piece of minos of that type has just locked into the cells: they carry its block group,
    // which the playframe shows as the active piece.
    void Lock(const std::vector<std::pair<int, int>>& cells, int type) {
        const uint32_t id = static_cast<uint32_t>(well->GetWellGrid().NewGroupId());
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeCreate* create =
                well->CreateMessage<BMsgPlayframeCreate>("BMsgPlayframeCreate", msg)) {
            BMsgPlayframeCreate::BlkGrp group;
            group.id = id;
            group.position =
                BMsgCell(static_cast<int8_t>(cells[0].first), static_cast<int8_t>(cells[0].second));
            for (const auto& c : cells) {
                WellSpace* cell = well->GetWellGrid().GetSpace(c.first, c.second);
                cell->minoType = type;
                cell->groupId = static_cast<int>(id);
                cell->polyminoId = -1;
                group.minos.Append(SZynMino(static_cast<int8_t>(c.first - cells[0].first),
                                            static_cast<int8_t>(c.second - cells[0].second), type));
            }
            create->groups.Append(group);
        }
        BZynWell::Send(msg);
        well->GetActivePiece().groupId = id;
        Pump();
    }

    // One update and its messages, logged with the step number; from the first eliminate step of a
    // turn on, the playframe's settled blocks must be the board.
    void Step() {
        well->Update(kStepMs);
        ++steps;
        Pump();
        for (size_t i = 0; i < capture->Count(); ++i) log.push_back({steps, capture->At(i).copy});
        // A landed piece is on the board, shown as the piece's own group, until elimination begins.
        const EZynPhase phase = well->GetPhase();
        if (phase == PHASE_GENERATION || phase == PHASE_FALLING || phase == PHASE_LOCK) eliminating = false;
        if (phase == PHASE_ELIMINATE && well->GetStepsInPhase() > 0) eliminating = true;
        if (!eliminating) return;
        const BZynWellGrid& grid = well->GetWellGrid();
        EXPECT_EQ(shadow->SettledPicture(grid.GetColumns(), grid.GetRows()), DrawBoard(grid))
            << "after step " << steps;
        EXPECT_EQ(shadow->Faults(), std::vector<std::string>()) << "after step " << steps;
    }
    // Steps until the phase is reached (at most kMaxSteps); gives the steps taken.
    int StepUntil(EZynPhase phase) {
        const int start = steps;
        while (well->GetPhase() != phase && steps - start < kMaxSteps) Step();
        return steps - start;
    }
    // The messages of class T delivered since the first step, with the step each came after.
    template <class T>
    std::vector<std::pair<int, const T*>> Logged() const {
        std::vector<std::pair<int, const T*>> found;
        for (const auto& entry : log)
            if (const T* msg = dynamic_cast<const T*>(entry.second.get()))
                found.push_back({entry.first, msg});
        return found;
    }
    uint32_t PolyminoAt(int column, int row) const {
        return static_cast<uint32_t>(well->GetWellGrid().GetSpace(column, row)->polyminoId);
    }

    BUtlSmartPointer<ShadowPlayframe> shadow;
    std::vector<std::pair<int, std::shared_ptr<const BMsgMessage>>> log;
    int steps = 0;
    bool eliminating = false;
};

BZynCommand* Kill() {
    return Cmd(BZynCommand::KILL_MINO);
}

std::vector<uint32_t> Ids(const BMsgPlayframeMoveGrpRelative& move) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < move.ids.Size(); ++i) ids.push_back(move.ids[i]);
    return ids;
}

std::vector<uint32_t> Ids(const BMsgPlayframeClear& clear) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < clear.groups.Size(); ++i) ids.push_back(clear.groups[i].id);
    return ids;
}

TEST_F(ResolveTest, LineClearCollapsesOneRowPerIntervalAfterTheDelay) {
    MakeWell(4, 6);
    AddPattern("Line", BZynPattern::HORIZONTAL, 4, 0, Script({Kill()}));
    Timing(BZynExpressionManager::ELIMINATE_FALL_SPEED, 0.1f);
    On(BZynScriptManager::ELIMINATE_LINE_COLLAPSED, Script({Mark("collapsed")}));
    On(BZynScriptManager::ELIMINATE_GROUP_LANDED, Script({Mark("landed")}));
    On(BZynScriptManager::ELIMINATE_START_FALLING, Script({Mark("start falling")}));
    Start();
    Settle({"....", "....", ".0..", "....", "00.0", "0000"},
           {"....", "....", ".3..", "....", "22.2", "1111"});
    Lock({{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 0);
    const uint32_t piece = well->GetActivePiece().groupId;

    // Pattern, iterate (three steps), then the first eliminate step removes rows 0 and 2.
    StepUntil(PHASE_ELIMINATE);
    Step();
    ASSERT_EQ(well->GetStepsInPhase(), 1u);
    const std::vector<const BMsgPlayframeClear*> clears = capture->All<BMsgPlayframeClear>();
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears.front()->kind, 0);
    EXPECT_EQ(Ids(*clears.front()), (std::vector<uint32_t>{piece}));
    const BMsgPlayframeClear* rows = clears.back();
    EXPECT_EQ(rows->kind, 1);
    EXPECT_EQ(rows->duration, 500);
    EXPECT_EQ(rows->groups.Size(), 8);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "....", ".0..", "....", "00.0", "...."}));
    EXPECT_EQ(Property(EXP_CASCADES), 1.0f);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"start falling"}));
    const int first = steps;
    const uint32_t low = PolyminoAt(0, 1);
    const uint32_t right = PolyminoAt(3, 1);
    const uint32_t high = PolyminoAt(1, 3);

    // The first collapse waits 250 ms more than the interval: -250 + 16 x 22 = 102. Everything
    // above row 0 moves; then only the group above the second line.
    StepUntil(PHASE_SOLIDIFY);
    const auto moves = Logged<BMsgPlayframeMoveGrpRelative>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].first - first, 16);
    EXPECT_EQ(moves[1].first - moves[0].first, 5);  // 5 x 22 = 110 >= 100
    for (const auto& move : moves) {
        EXPECT_EQ(move.second->delta, BMsgCell(0, -1));
        EXPECT_EQ(move.second->time, 100.0f);
    }
    EXPECT_EQ(Ids(*moves[0].second), (std::vector<uint32_t>{high, low, right}));
    EXPECT_EQ(Ids(*moves[1].second), (std::vector<uint32_t>{high}));
    // Each collapse runs its script; the rows that moved in held minos, so a landing follows each.
    std::vector<std::string> marks;
    for (const auto& e : Logged<BMsgZentriCustomEvent>()) marks.push_back(e.second->name.GetChars());
    EXPECT_EQ(marks,
              (std::vector<std::string>{"start falling", "collapsed", "landed", "collapsed", "landed"}));
    EXPECT_EQ(Property(EXP_LINES), 2.0f);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "....", "....", "....", ".0..", "00.0"}));

    // The grid changed: a second cycle finds nothing and the turn completes.
    EXPECT_LT(StepUntil(PHASE_PATTERN), kMaxSteps);
    EXPECT_LT(StepUntil(PHASE_COMPLETION), kMaxSteps);
    EXPECT_EQ(Property(EXP_LINES), 2.0f);
}

// Two cleared lines one on the other: two collapses one interval apart, and minos land only
// with the second, when the row that moves in holds minos.
TEST_F(ResolveTest, AdjacentLinesCollapseOneIntervalApart) {
    MakeWell(4, 5);
    AddPattern("Line", BZynPattern::HORIZONTAL, 4, 0, Script({Kill()}));
    Timing(BZynExpressionManager::ELIMINATE_FALL_SPEED, 0.1f);
    On(BZynScriptManager::ELIMINATE_LINE_COLLAPSED, Script({Mark("collapsed")}));
    On(BZynScriptManager::ELIMINATE_GROUP_LANDED, Script({Mark("landed")}));
    Start();
    Settle({"....", "....", "0.0.", "0000", "...."});
    Lock({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0);
    StepUntil(PHASE_ELIMINATE);
    StepUntil(PHASE_SOLIDIFY);
    const auto moves = Logged<BMsgPlayframeMoveGrpRelative>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].first - moves[0].first, 5);
    std::vector<std::string> marks;
    for (const auto& e : Logged<BMsgZentriCustomEvent>()) marks.push_back(e.second->name.GetChars());
    EXPECT_EQ(marks, (std::vector<std::string>{"collapsed", "collapsed", "landed"}));
    EXPECT_EQ(Property(EXP_LINES), 2.0f);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "....", "....", "....", "0.0."}));
}

enum { RED = 1, BLUE = 2, FLOAT = 3 };

TEST_F(ResolveTest, CascadeTowersFallAndChainIntoAnotherCycle) {
    MakeWell(4, 6);
    AddPattern("Blues", BZynPattern::FLOOD_FILL_4D, 3, 1u << BLUE, Script({Kill()}));
    AddPattern("Reds", BZynPattern::FLOOD_FILL_4D, 3, 1u << RED, Script({Kill()}));
    well->CollapseEmptyLines(false);
    well->SetGravityEnabled(true);
    Timing(BZynExpressionManager::GRAVITY_FALL_SPEED, 0.05f);
    On(BZynScriptManager::GRAVITY_GROUP_LANDED, Script({Mark("landed")}));
    OnBegin(PHASE_PATTERN, Script({Mark("cycle")}));
    Start();
    // A red over a blue stand on the piece's blue column; a red rests on an antigravity mino.
    Settle({"....", ".2.1", ".1.3", "....", "....", "1.1."},
           {"....", ".3.7", ".2.6", "....", "....", "4.5."});
    Lock({{1, 0}, {1, 1}, {1, 2}}, BLUE);
    const uint32_t blueOnTop = PolyminoAt(1, 4);
    const uint32_t redBelow = PolyminoAt(1, 3);

    // The blues go; the column leaves holes, and the tower falls into them one row per interval.
    StepUntil(PHASE_GRAVITY);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", ".2.1", ".1.3", "....", "....", "1.1."}));
    const int start = steps;
    StepUntil(PHASE_PATTERN);
    const auto falls = Logged<BMsgPlayframeMoveGrpRelative>();
    ASSERT_EQ(falls.size(), 3u);
    // Strictly more than 50 ms each: 66 ms, then 16 + 44 = 60, then 10 + 44 = 54.
    EXPECT_EQ(falls[0].first - start, 3);
    EXPECT_EQ(falls[1].first - falls[0].first, 2);
    EXPECT_EQ(falls[2].first - falls[1].first, 2);
    for (const auto& fall : falls) {
        EXPECT_EQ(Ids(*fall.second), (std::vector<uint32_t>{blueOnTop, redBelow}));
        EXPECT_EQ(fall.second->delta, BMsgCell(0, -1));
        EXPECT_EQ(fall.second->time, 50.0f);
    }
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "...1", "...3", "....", ".2..", "111."}));

    // The red that landed completes a row of three reds: a second cycle clears them, the blue
    // falls once more, and a third cycle finds nothing.
    EXPECT_LT(StepUntil(PHASE_COMPLETION), kMaxSteps);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "...1", "...3", "....", "....", ".2.."}));
    EXPECT_EQ(Logged<BMsgPlayframeMoveGrpRelative>().size(), 4u);
    int rowClears = 0;
    for (const auto& clear : Logged<BMsgPlayframeClear>()) rowClears += clear.second->kind == 1 ? 1 : 0;
    EXPECT_EQ(rowClears, 2);
    std::vector<std::string> marks;
    for (const auto& e : Logged<BMsgZentriCustomEvent>()) marks.push_back(e.second->name.GetChars());
    EXPECT_EQ(marks, (std::vector<std::string>{"landed", "cycle", "landed", "cycle"}));
    EXPECT_EQ(Property(EXP_LINES), 0.0f);
}

// A played piece completes the bottom row: the row clears and the board is empty again.
TEST_F(ResolveTest, PlayedPieceClearsTheRowItCompletes) {
    delete well;
    well = new BZynWell(10, 20, 1);
    play_test::BuildPlayWell(*well, {1, 0, 0, 0, 0, 0, 0});  // I pieces only
    AddPattern("Line", BZynPattern::HORIZONTAL, 10, 0, Script({Kill()}));
    Timing(BZynExpressionManager::ELIMINATE_FALL_SPEED, 0.05f);
    Start();
    Picture board(19, "..........");
    board.push_back("000000....");
    Settle(board);
    StepUntil(PHASE_FALLING);
    ASSERT_EQ(well->GetPhase(), PHASE_FALLING);
    // The flat I covers columns x - 1 .. x + 2: three shifts right bring it over the gap.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(well->ShiftActivePiece(1));
    well->SetDropStyle(DROP_HARD);
    EXPECT_LT(StepUntil(PHASE_ELIMINATE), kMaxSteps);
    EXPECT_LT(StepUntil(PHASE_GENERATION), kMaxSteps);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), Picture(20, ".........."));
    EXPECT_EQ(Property(EXP_LINES), 1.0f);
    int rowClears = 0;
    for (const auto& clear : Logged<BMsgPlayframeClear>()) rowClears += clear.second->kind == 1 ? 1 : 0;
    EXPECT_EQ(rowClears, 1);
}

// Steps spent in the pattern phase: one per pattern, and one to hand over.
TEST_F(ResolveTest, PatternPhaseTakesOneStepPerPatternAndOneMore) {
    for (int patterns : {0, 3}) {
        SCOPED_TRACE(patterns);
        MakeWell(4, 4);
        for (int i = 0; i < patterns; ++i) AddPattern("p", BZynPattern::HORIZONTAL, 4, 0, Script({}));
        Start();
        EXPECT_EQ(StepUntil(PHASE_ITERATE), patterns + 1);
        EXPECT_EQ(well->GetRecordedPatternCount(), 0);
    }
}

TEST_F(ResolveTest, TriggeredPatternsRunAtTheirRecordedPlacesOnly) {
    MakeWell(4, 4);
    // Counts its matches in property 11; a match records its own place again, which waits for the
    // next pattern phase instead of keeping this one going.
    BUtlSmartPointer<BZynPattern> t = AddPattern("Trig", BZynPattern::FLOOD_FILL_4D, 1, 0, Script({}), false);
    t->SetBeginScript(Script({Count(11), Cmd(BZynCommand::PATTERN, 0, "trig", Const(0), Const(3))}));
    AddPattern("Auto", BZynPattern::HORIZONTAL, 1, 0, Script({}))->SetBeginScript(Script({Count(12)}));
    Start();
    Settle({"....", "....", "....", "1.1."});
    well->MatchPattern(BUtlString("other"), 0, 0, false);
    well->MatchPattern(BUtlString("TRIG"), 0, 0, false);
    well->MatchPattern(BUtlString("trig"), 2, 0, false);
    well->MatchPattern(BUtlString("Trig"), 3, 0, false);  // empty: no match
    Step();
    EXPECT_EQ(Property(11), 2.0f);
    EXPECT_EQ(well->GetRecordedPatternCount(), 6);
    Step();
    EXPECT_EQ(Property(12), 2.0f);  // the automatic pattern searched the whole board
    Step();
    EXPECT_EQ(well->GetPhase(), PHASE_ITERATE);
    EXPECT_EQ(well->GetRecordedPatternCount(), 0);
}

TEST_F(ResolveTest, ImmediatePatternAndShapeTestsSetTheResult) {
    MakeWell(4, 4);
    AddPattern("Pair", BZynPattern::HORIZONTAL, 2, 0, Script({}));
    SZynShape& corner = well->GetShape(BUtlString("Corner"));
    corner.points.Append(SZynPoint(0, 0));
    corner.points.Append(SZynPoint(1, 0));
    corner.points.Append(SZynPoint(0, 1));
    SZynShape& left = well->GetShape(BUtlString("Left"));
    left.points.Append(SZynPoint(-1, 0));
    well->GetShape(BUtlString("None"));
    Start();
    Settle({"....", "....", "1...", "11.1"});
    struct Case {
        const char* what;
        bool pattern;
        const char* name;
        int x, y;
        float before, after;
    } cases[] = {
        {"a pair from its first mino", true, "pair", 0, 0, 0.0f, 1.0f},
        {"a single mino is no pair", true, "Pair", 3, 0, 1.0f, 0.0f},
        {"an unknown pattern leaves the result", true, "Trio", 0, 0, 7.0f, 7.0f},
        {"a shape on occupied cells", false, "corner", 0, 0, 0.0f, 1.0f},
        {"a shape over an empty cell", false, "Corner", 1, 0, 1.0f, 0.0f},
        {"a point left of column 0 wraps off the board", false, "Left", 0, 0, 1.0f, 0.0f},
        {"a shape without points matches", false, "None", 2, 2, 0.0f, 1.0f},
        {"an unknown shape leaves the result", false, "Nowhere", 0, 0, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProperty(EXP_RESULT, c.before);
        if (c.pattern)
            well->MatchPattern(BUtlString(c.name), static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y),
                               true);
        else
            well->MatchShape(BUtlString(c.name), static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y));
        EXPECT_EQ(Property(EXP_RESULT), c.after);
    }
}

TEST_F(ResolveTest, IteratorsHonourTagsExpressionsAndRepeat) {
    MakeWell(4, 4);
    well->SetPrimaryIteratorTags(1u << RED);
    well->SetSecondaryIteratorTags(0);
    On(BZynScriptManager::PRIMARY_ITERATOR, Script({Count(11)}));
    On(BZynScriptManager::SECONDARY_ITERATOR, Script({Count(12)}));
    Start();
    Settle({"....", "2...", "1...", "12.3"});
    StepUntil(PHASE_ITERATE);
    Step();
    EXPECT_EQ(Property(11), 2.0f);  // the reds only
    EXPECT_EQ(well->GetIteratorStep(), 2);
    // A pass asked for again runs again on the next step.
    well->SetRepeatIteration(true);
    Step();
    Step();
    EXPECT_EQ(Property(12), 10.0f);  // every mino, twice
    EXPECT_EQ(well->GetIteratorStep(), 0);
    Step();
    EXPECT_EQ(well->GetPhase(), PHASE_ELIMINATE);
    EXPECT_EQ(well->GetIteratorStep(), 1);
}

TEST_F(ResolveTest, IteratorExpressionOfZeroSkipsThePass) {
    MakeWell(4, 4);
    On(BZynScriptManager::PRIMARY_ITERATOR, Script({Count(11)}));
    On(BZynScriptManager::SECONDARY_ITERATOR, Script({Count(12)}));
    well->GetExpressionManager().SetExpression(BZynExpressionManager::PRIMARY_ITERATOR, Const(0.0f));
    well->GetExpressionManager().SetExpression(BZynExpressionManager::SECONDARY_ITERATOR, Const(2.0f));
    Start();
    Settle({"....", "....", "....", "1.1."});
    StepUntil(PHASE_ITERATE);
    Step();
    EXPECT_EQ(Property(11), 0.0f);
    EXPECT_EQ(well->GetIteratorStep(), 2);  // the step still advances
    Step();
    EXPECT_EQ(Property(12), 2.0f);
}

TEST_F(ResolveTest, EachIteratedMinoGetsAStampOfItsOwn) {
    MakeWell(4, 4);
    On(BZynScriptManager::PRIMARY_ITERATOR, Script({Cmd(BZynCommand::SET_MINO, BLUE)}));
    Start();
    Settle({"....", "....", "....", "11.."});
    StepUntil(PHASE_ITERATE);
    Step();
    const WellSpace* a = well->GetWellGrid().GetSpace(0, 0);
    const WellSpace* b = well->GetWellGrid().GetSpace(1, 0);
    EXPECT_EQ(a->minoType, BLUE);
    EXPECT_EQ(b->minoType, BLUE);
    EXPECT_NE(a->groupId, b->groupId);
    EXPECT_EQ(b->groupId, a->groupId + 1);
    EXPECT_EQ(well->GetCurrentCell(), nullptr);
}

// A search started from an iterator's mino script leaves no current mino for the statements after
// it; a pattern whose match searches for itself stops at the well's nesting depth.
TEST_F(ResolveTest, NestedSearchesEndWithoutACurrentMinoAndStopAtTheDepthLimit) {
    MakeWell(4, 4);
    AddPattern("Any", BZynPattern::FLOOD_FILL_4D, 1, 0, Script({}), false);
    BUtlSmartPointer<BZynPattern> self =
        AddPattern("Self", BZynPattern::FLOOD_FILL_4D, 1, 0, Script({}), false);
    self->SetMinoScript(Script({Count(13), Cmd(BZynCommand::IPATTERN, 0, "self", Const(0), Const(3))}));
    On(BZynScriptManager::PRIMARY_ITERATOR,
       Script({Cmd(BZynCommand::IPATTERN, 0, "any", Const(0), Const(3)), Kill()}));
    Start();
    Settle({"....", "....", "....", "1..."});
    StepUntil(PHASE_ITERATE);
    Step();
    EXPECT_FALSE(well->GetWellGrid().GetSpace(0, 0)->marked);
    EXPECT_EQ(Property(EXP_RESULT), 1.0f);

    well->MatchPattern(BUtlString("Self"), 0, 0, true);
    // Each run of the mino script is one level deeper; the runs beyond the limit are dropped.
    EXPECT_EQ(Property(13), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
}

// A match whose mino script searches its own group again from every cell fans out (4 cells give
// 4 runs per level); the nested-run budget ends it instead of the depth cap alone.
TEST_F(ResolveTest, SelfSearchFromEveryCellOfAGroupEndsWithinTheRunBudget) {
    MakeWell(4, 4);
    BUtlSmartPointer<BZynPattern> self =
        AddPattern("Self", BZynPattern::FLOOD_FILL_4D, 1, 0, Script({}), false);
    self->SetMinoScript(Script({Count(13), Cmd(BZynCommand::IPATTERN, 0, "self", Const(0), Const(3))}));
    Start();
    Settle({"....", "....", "11..", "11.."});
    BErrHandler::GetInstance()->ClearErrors();
    SetProperty(13, 0.0f);
    well->MatchPattern(BUtlString("Self"), 0, 0, true);
    EXPECT_GT(Property(13), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
    // The search from C++ runs one outermost script per cell of the group.
    EXPECT_LE(Property(13), 4.0f * (BZynWell::MAX_NESTED_RUNS + 1));
    EXPECT_TRUE(BErrHandler::GetInstance()->HasSoftError());
}

TEST_F(ResolveTest, CompletionRaisesTheLevelUpToItsCapAndTellsTheWorld) {
    struct Case {
        EZentriEnvironment environment;
        bool request;
        float level;
        float after;
    } cases[] = {
        {ENVIRONMENT_ZENTRI, true, 3.0f, 4.0f},     {ENVIRONMENT_ZENTRI, true, 14.0f, 15.0f},
        {ENVIRONMENT_ZENTRI, true, 15.0f, 15.0f},   {ENVIRONMENT_ORIGINAL, true, 9.0f, 10.0f},
        {ENVIRONMENT_ORIGINAL, true, 10.0f, 10.0f}, {ENVIRONMENT_ZENTRI, false, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "environment " << c.environment << ", level " << c.level);
        MakeWell(4, 4);
        well->SetEnvironment(c.environment);
        On(BZynScriptManager::LEVEL_END, Script({Mark("level end")}));
        Start();
        StepUntil(PHASE_COMPLETION);
        ASSERT_EQ(well->GetPhase(), PHASE_COMPLETION);
        SetProperty(EXP_LEVEL, c.level);
        if (c.request) well->SetNextLevelRequest();
        log.clear();
        Step();
        EXPECT_EQ(well->GetPhase(), PHASE_GENERATION);
        EXPECT_EQ(Property(EXP_LEVEL), c.after);
        EXPECT_FALSE(well->GetNextLevelRequest());
        EXPECT_EQ(Logged<BMsgWorldNextLevel>().size(), c.request ? 1u : 0u);
        EXPECT_EQ(Logged<BMsgZentriCustomEvent>().size(), c.request ? 1u : 0u);
    }
}

// In a level game the level's own end script runs first, then the level-end event script.
TEST_F(ResolveTest, LevelGameRunsTheLevelsEndScriptFirst) {
    for (bool levels : {true, false}) {
        SCOPED_TRACE(levels);
        MakeWell(4, 4);
        well->SetLevelGame(levels);
        BZynLevelManager& manager = well->GetLevelManager();
        manager.AddLevel(BUtlString("One"));
        manager.AddLevel(BUtlString("Two"));
        manager.SetEndScript(BUtlString("one"), Script({Mark("end of one")}));
        manager.SetEndScript(BUtlString("two"), Script({Mark("end of two")}));
        On(BZynScriptManager::LEVEL_END, Script({Mark("level end")}));
        Start();
        StepUntil(PHASE_COMPLETION);
        ASSERT_EQ(well->GetPhase(), PHASE_COMPLETION);
        SetProperty(EXP_LEVEL, 2.0f);
        well->SetNextLevelRequest();
        log.clear();
        Step();
        std::vector<std::string> marks;
        for (const auto& e : Logged<BMsgZentriCustomEvent>()) marks.push_back(e.second->name.GetChars());
        EXPECT_EQ(marks, levels ? (std::vector<std::string>{"end of two", "level end"})
                                : (std::vector<std::string>{"level end"}));
        EXPECT_EQ(Property(EXP_LEVEL), 3.0f);
    }
}

TEST_F(ResolveTest, EliminationWithoutCollapseLeavesHolesAndCountsNoLines) {
    MakeWell(4, 4);
    AddPattern("Line", BZynPattern::HORIZONTAL, 4, 0, Script({Kill()}));
    well->CollapseEmptyLines(false);
    Timing(BZynExpressionManager::ELIMINATE_FALL_SPEED, 1.0f);
    Start();
    Settle({"....", ".1..", "1111", "...."});
    StepUntil(PHASE_ELIMINATE);
    EXPECT_EQ(StepUntil(PHASE_SOLIDIFY), 2);  // no wait for the interval
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", ".1..", "....", "...."}));
    EXPECT_EQ(Property(EXP_LINES), 0.0f);
    EXPECT_EQ(Property(EXP_CASCADES), 0.0f);
}

TEST_F(ResolveTest, PlayfieldFlagSuppressesTheCascadeCountNotTheCollapse) {
    MakeWell(4, 4);
    AddPattern("Line", BZynPattern::HORIZONTAL, 4, 0, Script({Kill()}));
    On(BZynScriptManager::ELIMINATE_START_FALLING, Script({Mark("start falling")}));
    Start();
    Settle({"....", ".1..", "1111", "...."});
    SetProperty(16, 1.0f);
    StepUntil(PHASE_SOLIDIFY);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"....", "....", ".1..", "...."}));
    EXPECT_EQ(Property(EXP_LINES), 1.0f);
    EXPECT_EQ(Property(EXP_CASCADES), 0.0f);
    EXPECT_TRUE(Logged<BMsgZentriCustomEvent>().empty());
}

TEST_F(ResolveTest, NoMarkedMinoMeansNoClearAndNoCollapse) {
    MakeWell(4, 4);
    Start();
    Settle({"....", "....", "....", "1.1."});
    StepUntil(PHASE_ELIMINATE);
    log.clear();
    EXPECT_EQ(StepUntil(PHASE_SOLIDIFY), 2);
    for (const auto& clear : Logged<BMsgPlayframeClear>()) EXPECT_NE(clear.second->kind, 1);
    EXPECT_TRUE(Logged<BMsgPlayframeMoveGrpRelative>().empty());
}

TEST_F(ResolveTest, GravityOffGoesOnByWhetherTheGridChanged) {
    for (bool patterns : {true, false}) {
        for (bool changed : {true, false}) {
            SCOPED_TRACE(std::string(patterns ? "patterns" : "no patterns") +
                         (changed ? ", changed" : ", unchanged"));
            MakeWell(4, 4);
            well->SetPatternPhaseEnabled(patterns);
            Start();
            StepUntil(PHASE_GRAVITY);
            if (changed) well->SetGridChanged();
            Step();
            EXPECT_EQ(well->GetPhase(),
                      changed ? (patterns ? PHASE_PATTERN : PHASE_ITERATE) : PHASE_COMPLETION);
            EXPECT_FALSE(well->GetGridChanged());
        }
    }
}

TEST_F(ResolveTest, GravityWaitsWhileTheClockEqualsTheInterval) {
    MakeWell(2, 4);
    well->SetGravityEnabled(true);
    well->CollapseEmptyLines(false);
    Timing(BZynExpressionManager::GRAVITY_FALL_SPEED, 0.044f);
    Start();
    Settle({"1.", "..", "..", ".."});
    StepUntil(PHASE_GRAVITY);
    Step();
    Step();  // 44 ms: not more than the interval
    EXPECT_TRUE(Logged<BMsgPlayframeMoveGrpRelative>().empty());
    Step();  // 66 ms
    EXPECT_EQ(Logged<BMsgPlayframeMoveGrpRelative>().size(), 1u);
    EXPECT_EQ(DrawBoard(well->GetWellGrid()), (Picture{"..", "1.", "..", ".."}));
}

}  // namespace
