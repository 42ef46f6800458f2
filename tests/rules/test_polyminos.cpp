// Polyminos: the flood fill, how minos join, and the clear and create messages that keep the
// playframe's settled blocks equal to the board, checked with the capture and the shadow playframe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBlkBlockManager.h"
#include "BMsgPlayframe.h"
#include "BZynMinoTypes.h"
#include "BZynPolyminos.h"
#include "BZynWellGrid.h"
#include "board_test_support.h"
#include "message_capture.h"
#include "shadow_playframe.h"

using board_test::DrawBoard;
using board_test::SetBoard;
using board_test::SetGroups;
typedef std::vector<std::string> Picture;

namespace {

constexpr uint8_t kPlayer = 2;
constexpr int kSettled = static_cast<int>(BBlkBlockManager::SETTLED_TYPE_OFFSET);

enum { RED = 0, BLUE = 1, GREEN = 2, STONE = 3 };

// One expected block group of a create message: its position and its minos relative to it,
// unmarked types.
struct ExpectedGroup {
    int x;
    int y;
    std::vector<SZynMino> minos;
};

class Polyminos : public CapturedMessages {
protected:
    void SetUp() override {
        CapturedMessages::SetUp();
        // Red and blue stick to themselves and to each other, green only to itself, stone to
        // nothing.
        for (const char* name : {"Red", "Blue", "Green", "Stone"}) minos.RegisterMinoType(name, false);
        for (uint32_t t = 0; t < 4; ++t) minos.SetTag(t, t);
        minos.SetSticky(RED, RED);
        minos.SetSticky(BLUE, BLUE);
        minos.SetSticky(RED, BLUE);
        minos.SetSticky(GREEN, GREEN);
        NewShadow();
    }
    void TearDown() override {
        m_Shadow = BUtlSmartPointer<ShadowPlayframe>();
        CapturedMessages::TearDown();
    }

    // A playframe that has seen nothing yet.
    void NewShadow() {
        if (m_Shadow.GetPtr()) BMsgHandler::GetInstance()->RemoveListener(AsListener(m_Shadow));
        m_Shadow = MakeShadow(kPlayer);
        BMsgHandler::GetInstance()->AttachListener(AsListener(m_Shadow));
    }

    // A board of that size whose polyminos announce themselves for the test's player.
    void Build(uint8_t columns, uint8_t rows) {
        grid = std::make_unique<BZynWellGrid>(columns, rows, nullptr);
        grid->Clear(0);
        polyminos = std::make_unique<BZynPolyminos>(*grid, minos, kPlayer);
        polyminos->SetEnvironment(ENVIRONMENT_STICKY);
    }

    // Reconciles, delivers and gives the names of the messages that came out.
    std::vector<std::string> Reconcile() {
        m_Capture->Clear();
        polyminos->CreatePolyminos();
        Pump();
        return m_Capture->Names();
    }

    std::vector<uint32_t> ClearedIds() const {
        std::vector<uint32_t> ids;
        for (const BMsgPlayframeClear* clear : m_Capture->All<BMsgPlayframeClear>())
            for (int i = 0; i < clear->groups.Size(); ++i) ids.push_back(clear->groups[i].id);
        return ids;
    }

    const BMsgPlayframeCreate* Created() const {
        std::vector<const BMsgPlayframeCreate*> all = m_Capture->All<BMsgPlayframeCreate>();
        return all.size() == 1 ? all[0] : nullptr;
    }

    void ExpectCreated(const std::vector<ExpectedGroup>& expected) {
        const BMsgPlayframeCreate* create = Created();
        ASSERT_NE(create, nullptr);
        ASSERT_EQ(create->groups.Size(), static_cast<int>(expected.size()));
        for (size_t g = 0; g < expected.size(); ++g) {
            const BMsgPlayframeCreate::BlkGrp& group = create->groups[static_cast<int>(g)];
            EXPECT_EQ(group.id, polyminos->GetNewList()[static_cast<int>(g)]);
            EXPECT_EQ(group.position, BMsgCell(expected[g].x, expected[g].y)) << "group " << g;
            std::vector<SZynMino> marked;
            for (const SZynMino& m : expected[g].minos)
                marked.push_back(SZynMino(m.position.x, m.position.y, m.minoType + kSettled));
            std::vector<SZynMino> got;
            for (int m = 0; m < group.minos.Size(); ++m) got.push_back(group.minos[m]);
            EXPECT_EQ(got, marked) << "group " << g;
        }
    }

    // The screen shows exactly the board, and the cells and the records agree.
    void ExpectInStep() {
        EXPECT_EQ(m_Shadow->SettledPicture(grid->GetColumns(), grid->GetRows()), DrawBoard(*grid));
        EXPECT_EQ(m_Shadow->Faults(), std::vector<std::string>());
        EXPECT_EQ(Disagreement(), "");
    }

    std::string Disagreement() const {
        const BZynPolyminos::Map& map = polyminos->GetPolyminos();
        int recorded = 0;
        for (int i = 0; i < map.Size(); ++i) {
            const BZynPolyminos::SPolymino& p = map.PairAt(i).second;
            if (p.id != map.PairAt(i).first) return "key and id differ";
            if (!m_Shadow->Has(p.id)) return "polymino " + std::to_string(p.id) + " not shown";
            for (int m = 0; m < p.minos.Size(); ++m) {
                const WellSpace* cell = grid->GetSpace(p.minos[m].position.x, p.minos[m].position.y);
                if (!cell || cell->polyminoId != static_cast<int>(p.id) || cell->minoType != p.minos[m].minoType)
                    return "record of " + std::to_string(p.id) + " does not match its cell";
                ++recorded;
            }
        }
        int occupied = 0;
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c)
                if (grid->GetSpace(c, r)->IsOccupied()) ++occupied;
        return recorded == occupied ? "" : "occupied cells outside every polymino";
    }

    BZynMinoTypes minos;
    std::unique_ptr<BZynWellGrid> grid;
    std::unique_ptr<BZynPolyminos> polyminos;
    BUtlSmartPointer<ShadowPlayframe> m_Shadow;
};

TEST_F(Polyminos, TouchingPiecesJoinOnlyWhenMinosStickBetweenPieces) {
    for (bool between : {true, false}) {
        SCOPED_TRACE(between);
        Build(4, 2);
        polyminos->SetStickyBetweenPieces(between);
        SetBoard(*grid, {"....", "0011"});
        SetGroups(*grid, {"....", "1122"});
        EXPECT_EQ(Reconcile(), std::vector<std::string>{"BMsgPlayframeCreate"});
        if (between)
            ExpectCreated({{0, 0, {{0, 0, RED}, {1, 0, RED}, {2, 0, BLUE}, {3, 0, BLUE}}}});
        else
            ExpectCreated({{0, 0, {{0, 0, RED}, {1, 0, RED}}}, {2, 0, {{0, 0, BLUE}, {1, 0, BLUE}}}});
        ExpectInStep();
        NewShadow();
    }
}

TEST_F(Polyminos, MinosThatDoNotStickStandAlone) {
    Build(3, 2);
    polyminos->SetStickyBetweenPieces(true);
    SetBoard(*grid, {"2..", "302"});  // green over stone, red, green: nothing touches a sticky partner
    EXPECT_EQ(Reconcile(), std::vector<std::string>{"BMsgPlayframeCreate"});
    // Scanned from the top row down, each row from the left.
    ExpectCreated({{0, 1, {{0, 0, GREEN}}}, {0, 0, {{0, 0, STONE}}}, {1, 0, {{0, 0, RED}}}, {2, 0, {{0, 0, GREEN}}}});
    ExpectInStep();
}

TEST_F(Polyminos, FillOrderIsDepthFirstLeftRightUpDown) {
    Build(3, 3);
    SetBoard(*grid, {"0.0", "0.0", "000"});
    Reconcile();
    ExpectCreated({{0, 2, {{0, 0, RED}, {0, -1, RED}, {0, -2, RED}, {1, -2, RED}, {2, -2, RED}, {2, -1, RED}, {2, 0, RED}}}});
    const BMsgPlayframeCreate* create = Created();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->GetPlayerID(), kPlayer);
    EXPECT_EQ(create->environment, ENVIRONMENT_STICKY);
    EXPECT_EQ(create->groups[0].alpha, 0xFF);
    EXPECT_TRUE(create->visible);
    // The id is the grid's next group id and is written into every cell.
    EXPECT_EQ(create->groups[0].id, static_cast<uint32_t>(grid->GetGroupCounter()));
    EXPECT_EQ(grid->GetSpace(2, 2)->polyminoId, grid->GetGroupCounter());
    EXPECT_EQ(polyminos->GetPolyminos().PairAt(0).second.groupId, 1);
    ExpectInStep();
}

TEST_F(Polyminos, ALockedPieceOnAnUnchangedBoardOnlyAddsPolyminos) {
    Build(4, 4);
    SetBoard(*grid, {"....", "....", "0...", "00.3"});
    Reconcile();
    std::vector<uint32_t> before = {polyminos->GetNewList()[0], polyminos->GetNewList()[1]};
    // A green piece lands beside them, touching nothing it sticks to.
    grid->GetSpace(2, 1)->minoType = GREEN;
    grid->GetSpace(2, 1)->groupId = 7;
    grid->GetSpace(2, 2)->minoType = GREEN;
    grid->GetSpace(2, 2)->groupId = 7;
    EXPECT_EQ(Reconcile(), std::vector<std::string>{"BMsgPlayframeCreate"});
    ExpectCreated({{2, 2, {{0, 0, GREEN}, {0, -1, GREEN}}}});
    EXPECT_TRUE(polyminos->GetChangedList().Size() == 0);
    EXPECT_EQ(polyminos->GetPolyminos().PairAt(0).first, before[0]);
    EXPECT_EQ(polyminos->GetPolyminos().PairAt(1).first, before[1]);
    ExpectInStep();
    // Nothing changed: nothing is sent.
    EXPECT_EQ(Reconcile(), std::vector<std::string>{});
}

TEST_F(Polyminos, APolyminoCutInTwoIsDissolvedAndReformedUpperFirst) {
    Build(2, 4);
    SetBoard(*grid, {"0...", "0...", "0...", "00.."});
    Reconcile();
    uint32_t old = polyminos->GetNewList()[0];
    grid->GetSpace(0, 1)->Empty();  // a cleared line through it
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), std::vector<uint32_t>{old});
    EXPECT_EQ(m_Capture->All<BMsgPlayframeClear>()[0]->kind, 0);
    ExpectCreated({{0, 3, {{0, 0, RED}, {0, -1, RED}}}, {0, 0, {{0, 0, RED}, {1, 0, RED}}}});
    EXPECT_GT(polyminos->GetNewList()[0], old);
    ExpectInStep();
}

TEST_F(Polyminos, AMarkedMinoBecomesTypeZeroAndStandsAlone) {
    Build(3, 1);
    SetBoard(*grid, {"010"});
    grid->GetSpace(1, 0)->marked = true;
    Reconcile();
    ExpectCreated({{0, 0, {{0, 0, RED}}}, {1, 0, {{0, 0, 0}}}, {2, 0, {{0, 0, RED}}}});
    EXPECT_EQ(grid->GetSpace(1, 0)->minoType, 0);
    ExpectInStep();
}

TEST_F(Polyminos, AMutatedMinoDissolvesItsPolyminoOnTheSameCells) {
    Build(2, 1);
    SetBoard(*grid, {"00"});
    Reconcile();
    uint32_t old = polyminos->GetNewList()[0];
    grid->GetSpace(1, 0)->minoType = BLUE;  // still sticky, same cells
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), std::vector<uint32_t>{old});
    ExpectCreated({{0, 0, {{0, 0, RED}, {1, 0, BLUE}}}});
    ExpectInStep();
}

TEST_F(Polyminos, APolyminoPushedPastTheTopIsDissolved) {
    Build(2, 2);
    SetBoard(*grid, {"0.", "0."});
    Reconcile();
    uint32_t old = polyminos->GetNewList()[0];
    // Trash pushes the board and the records up one row together: the first mino's record
    // leaves the board.
    grid->ShiftWell(BZynWellGrid::UP, 1);
    BZynPolyminos::SPolymino* p = polyminos->Find(old);
    ASSERT_NE(p, nullptr);
    for (int m = 0; m < p->minos.Size(); ++m) p->minos[m].position.y += 1;
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), std::vector<uint32_t>{old});
    // Only the cells below the top lose the id; the one left is grouped anew.
    ExpectCreated({{0, 1, {{0, 0, RED}}}});
    ExpectInStep();
}

TEST_F(Polyminos, CurrentMinoIsACellOfTheBoardOrNone) {
    Build(4, 3);
    polyminos->SetCurrentMino(3, 2);
    EXPECT_EQ(polyminos->GetCurrentCell(), grid->GetSpace(3, 2));
    polyminos->SetCurrentMino(4, 0);
    EXPECT_EQ(polyminos->GetCurrentCell(), nullptr);
    polyminos->SetCurrentMino(0, 3);
    EXPECT_EQ(polyminos->GetCurrentCell(), nullptr);
    // A fill from outside the board finds nothing.
    polyminos->BuildStickyPieceList(9, 9);
    EXPECT_EQ(polyminos->GetStickyList().Size(), 0);
}

// ---- Boards moved under the records ----

TEST_F(Polyminos, AShiftedBoardIsRegroupedWithNothingLeftInvisible) {
    Build(4, 4);
    SetBoard(*grid, {"....", "....", "....", "00.1"});
    Reconcile();
    std::vector<uint32_t> old = {polyminos->GetNewList()[0], polyminos->GetNewList()[1]};
    grid->ShiftWell(BZynWellGrid::UP, 1);  // the cells keep their polymino ids as they move
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), old);
    ExpectCreated({{0, 1, {{0, 0, RED}, {1, 0, RED}}}, {3, 1, {{0, 0, BLUE}}}});
    ExpectInStep();
}

TEST_F(Polyminos, ARotationThatKeepsTheShapesStillRegroupsTheMovedCells) {
    Build(3, 1);
    SetBoard(*grid, {"333"});  // stones: three single-mino polyminos of one look
    Reconcile();
    std::vector<uint32_t> old = {polyminos->GetNewList()[0], polyminos->GetNewList()[1], polyminos->GetNewList()[2]};
    grid->RotateWell(BZynWellGrid::RIGHT, 1);
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), old);
    ExpectInStep();
}

TEST_F(Polyminos, APieceBridgingToASingleMinoJoinsIt) {
    Build(4, 1);
    polyminos->SetStickyBetweenPieces(true);
    SetBoard(*grid, {"00.0"});
    Reconcile();
    std::vector<uint32_t> old = {polyminos->GetNewList()[0], polyminos->GetNewList()[1]};
    grid->GetSpace(2, 0)->minoType = RED;
    grid->GetSpace(2, 0)->groupId = 9;
    EXPECT_EQ(Reconcile(), (std::vector<std::string>{"BMsgPlayframeClear", "BMsgPlayframeCreate"}));
    EXPECT_EQ(ClearedIds(), old);
    ExpectCreated({{0, 0, {{0, 0, RED}, {1, 0, RED}, {2, 0, RED}, {3, 0, RED}}}});
    ExpectInStep();
}

TEST_F(Polyminos, MinosLeftByARemovedPolyminoAreGroupedAnew) {
    Build(3, 1);
    SetBoard(*grid, {"000"});
    Reconcile();
    // The eliminate phase takes a polymino with a marked mino off the map itself and empties
    // only the marked cell; the others still carry its id.
    uint32_t old = polyminos->GetNewList()[0];
    polyminos->GetPolyminos().Erase(old);
    grid->GetSpace(1, 0)->Empty();
    EXPECT_EQ(Reconcile(), std::vector<std::string>{"BMsgPlayframeCreate"});
    ExpectCreated({{0, 0, {{0, 0, RED}}}, {2, 0, {{0, 0, RED}}}});
    EXPECT_EQ(Disagreement(), "");
}

TEST_F(Polyminos, ResetForgetsEveryPolymino) {
    Build(2, 1);
    SetBoard(*grid, {"0."});
    Reconcile();
    polyminos->SetCurrentMino(0, 0);
    polyminos->Reset();
    EXPECT_EQ(polyminos->GetPolyminos().Size(), 0);
    EXPECT_EQ(polyminos->GetCurrentCell(), nullptr);
}

}  // namespace
