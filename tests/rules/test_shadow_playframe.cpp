// The test playframe itself: it follows every playframe message of its player, turns groups as
// the pieces turn, and notes what a real playframe could not carry out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBlkBlockManager.h"
#include "BMsgFactory.h"
#include "BMsgPlayframe.h"
#include "message_capture.h"
#include "shadow_playframe.h"

namespace {

// Fixture that attaches a ShadowPlayframe for player 1 to the message handler, next to the
// inherited capture. Messages go through Send, and a test calls Pump before it looks at m_Shadow
// or m_Capture.
class Shadow : public CapturedMessages {
protected:
    void SetUp() override {
        CapturedMessages::SetUp();
        m_Shadow = MakeShadow(1);
        // The base SetUp has to run first, since it prepares the handler that the shadow is
        // attached to here.
        BMsgHandler::GetInstance()->AttachListener(AsListener(m_Shadow));
    }
    void TearDown() override {
        m_Shadow = BUtlSmartPointer<ShadowPlayframe>();
        CapturedMessages::TearDown();
    }

    template <class T>
    BUtlSmartPointer<T> Make(const char* name, uint8_t player = 1) {
        // The message is created by class name and then cast to T, so the name and the template
        // argument must agree. The result is used without a null check.
        BUtlSmartPointer<BMsgMessage> msg = BMsgFactory::GetInstance()->CreateMessage(BUtlString(name));
        msg->SetPlayerID(player);
        return BUtlSmartPointerCast<T>(msg);
    }
    template <class T>
    void Send(const BUtlSmartPointer<T>& msg) {
        BMsgHandler::GetInstance()->Send(BUtlSmartPointerCast<BMsgMessage>(msg));
    }
    void Create(uint32_t id, int x, int y, std::vector<SZynMino> minos, uint8_t player = 1) {
        auto msg = Make<BMsgPlayframeCreate>("BMsgPlayframeCreate", player);
        BMsgPlayframeCreate::BlkGrp group;
        group.id = id;
        // Positions are narrowed to int8_t, so x and y must lie within -128 to 127; the -100 used
        // below fits.
        group.position = BMsgCell(static_cast<int8_t>(x), static_cast<int8_t>(y));
        for (const SZynMino& m : minos) group.minos.Append(m);
        msg->groups.Append(group);
        Send(msg);
    }

    BUtlSmartPointer<ShadowPlayframe> m_Shadow;
};

TEST_F(Shadow, FollowsGroupsListsAndTurns) {
    Create(5, -100, -100, {SZynMino(0, 0, 1), SZynMino(1, 0, 1), SZynMino(0, 1, 1)});
    auto push = Make<BMsgPlayframeListPushPiece>("BMsgPlayframeListPushPiece");
    push->list = 0;
    push->id = 5;
    push->visible = false;
    Send(push);
    Create(6, 0, 0, {SZynMino(0, 0, 2)}, 3);  // another player's: not ours
    Pump();
    EXPECT_EQ(m_Shadow->List(0), std::vector<uint32_t>{5});
    EXPECT_FALSE(m_Shadow->Get(5).visible);
    EXPECT_FALSE(m_Shadow->Has(6));

    auto pop = Make<BMsgPlayframeListPopPiece>("BMsgPlayframeListPopPiece");
    pop->list = 0;
    Send(pop);
    auto set = Make<BMsgPlayframeSetPos>("BMsgPlayframeSetPos");
    set->id = 5;
    set->position = BMsgCell(4, 10);
    set->rotation = 1;
    // SetPos is absolute and the move that follows is relative, so the group ends at (4, 10) + (0,
    // -2) = (4, 8).
    Send(set);
    auto move = Make<BMsgPlayframeMoveGrpRelative>("BMsgPlayframeMoveGrpRelative");
    move->delta = BMsgCell(0, -2);
    move->ids.Append(5);
    Send(move);
    Pump();
    EXPECT_TRUE(m_Shadow->List(0).empty());
    // One quarter turn clockwise: (x, y) becomes (y, -x).
    std::vector<SZynMino> cells = ShadowPlayframe::CellsOf(m_Shadow->Get(5));
    // Around (4, 8), (0, 0) stays put, (1, 0) turns into (0, -1) and lands on (4, 7), and (0, 1)
    // turns into (1, 0) and lands on (5, 8). The order is that of the minos at creation.
    EXPECT_EQ(cells, (std::vector<SZynMino>{SZynMino(4, 8, 1), SZynMino(4, 7, 1), SZynMino(5, 8, 1)}));
    EXPECT_TRUE(m_Shadow->Faults().empty());

    auto clear = Make<BMsgPlayframeClear>("BMsgPlayframeClear");
    BMsgPlayframeClear::SClearGroup gone;
    gone.id = 5;
    clear->groups.Append(gone);
    // A known and an unknown group share one message: group 5 must still go although 77 cannot be
    // found.
    gone.id = 77;
    clear->groups.Append(gone);
    Send(clear);
    Send(pop);
    Pump();
    EXPECT_FALSE(m_Shadow->Has(5));
    EXPECT_EQ(m_Shadow->Faults().size(), 2u);  // group 77 and the pop from an empty list
}

TEST_F(Shadow, SettledPictureShowsOverlapsAndBlocksOffTheBoard) {
    int mark = static_cast<int>(BBlkBlockManager::SETTLED_TYPE_OFFSET);
    Create(1, 0, 0, {SZynMino(0, 0, mark + 3), SZynMino(1, 0, mark + 11)});
    Create(2, 1, 0, {SZynMino(0, 0, mark + 3), SZynMino(0, 1, 4)});  // the piece's mino is not settled
    Create(3, 2, 5, {SZynMino(0, 0, mark)});
    Create(3, 2, 5, {SZynMino(0, 0, mark)});  // created twice
    Pump();
    // The picture is 3 wide and 2 high with the top row first. Column 0 shows 3 for mark + 3;
    // column 1 shows # because groups 1 and 2 both have a settled mino there. The mino of type 4
    // at (1, 1) stays a dot, and group 3 at row 5 lies above the picture.
    EXPECT_EQ(m_Shadow->SettledPicture(3, 2), (std::vector<std::string>{"...", "3#."}));
    EXPECT_EQ(m_Shadow->Faults().size(), 2u);

    auto destroy = Make<BMsgPlayframeDestroyAll>("BMsgPlayframeDestroyAll");
    Send(destroy);
    Pump();
    EXPECT_TRUE(m_Shadow->Groups().empty());
    // The capture saw every message, with its class.
    EXPECT_EQ(m_Capture->Names(), (std::vector<std::string>{"BMsgPlayframeCreate", "BMsgPlayframeCreate",
                                                            "BMsgPlayframeCreate", "BMsgPlayframeCreate",
                                                            "BMsgPlayframeDestroyAll"}));
    // The capture keeps collecting across both Pump calls, so index 2 is still the first creation
    // of group 3, even after the shadow has dropped its groups.
    EXPECT_EQ(m_Capture->As<BMsgPlayframeCreate>(2)->groups[0].position, BMsgCell(2, 5));
}

}  // namespace
