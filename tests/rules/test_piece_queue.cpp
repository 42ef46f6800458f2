// The piece queue: draws from the weighted bag with and without removal, alternative minos,
// sequences, shuffles and the guards for a bag without tickets and a short queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BErrHandler.h"
#include "BUtlRandomSequence.h"
#include "BZynMinoTypes.h"
#include "BZynTetraminoQueue.h"
#include "BZynTetraminoTypes.h"

namespace {

// Piece types registered with the given numbers in bag; each has one mino of type 0 ("Plain")
// at (0, 0) and a second of type `minoOfSecond` at (1, 0).
struct Registry {
    explicit Registry(const std::vector<uint32_t>& tickets, uint32_t minoOfSecond = 0) {
        minos.RegisterMinoType("Plain", false);
        for (size_t i = 0; i < tickets.size(); ++i) {
            uint32_t type = pieces.RegisterTetramino(("P" + std::to_string(i)).c_str(), tickets[i], 100 + i);
            pieces.AddMinoToPattern(type, SZynMino(0, 0, 0));
            pieces.AddMinoToPattern(type, SZynMino(1, 0, static_cast<int>(minoOfSecond)));
        }
    }
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
};

std::vector<uint32_t> Types(const BZynTetraminoQueue& queue) {
    std::vector<uint32_t> types;
    for (uint32_t k = 0; k < queue.GetCount(); ++k) types.push_back(queue.GetTetramino(k)->pieceType);
    return types;
}

// Pops the front n times, giving the types that left the queue.
std::vector<uint32_t> Deal(BZynTetraminoQueue& queue, int n) {
    std::vector<uint32_t> dealt;
    for (int k = 0; k < n; ++k) {
        dealt.push_back(queue.GetFront()->pieceType);
        queue.Pop();
    }
    return dealt;
}

TEST(PieceQueue, SevenPieceBagDealsEachTypeOncePerBag) {
    Registry reg({1, 1, 1, 1, 1, 1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.SetRemovePiecesFromBag(true);
    queue.Initialize(2024);
    EXPECT_EQ(queue.GetCount(), 8u);
    // Seven draws emptied the bag; the eighth refilled it first and took one ticket.
    EXPECT_EQ(queue.GetBagTotal(), 6u);
    std::vector<uint32_t> dealt = Deal(queue, 70);
    for (int bag = 0; bag < 10; ++bag) {
        std::set<uint32_t> once(dealt.begin() + bag * 7, dealt.begin() + bag * 7 + 7);
        EXPECT_EQ(once.size(), 7u) << "bag " << bag;
    }
}

TEST(PieceQueue, WeightedDrawsWithoutRemovalFollowTheTicketRanges) {
    Registry reg({3, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.Initialize(31337);
    BUtlRandomSequence reference;
    reference.Seed(31337, 0xFFFFFFFFu);
    std::vector<uint32_t> dealt = Deal(queue, 200);
    std::vector<uint32_t> queued = Types(queue);
    dealt.insert(dealt.end(), queued.begin(), queued.end());
    std::set<uint32_t> seen;
    for (size_t k = 0; k < dealt.size(); ++k) {
        uint32_t v = reference.Rand(-1);
        EXPECT_EQ(dealt[k], v % 4 == 3 ? 1u : 0u) << k;
        seen.insert(dealt[k]);
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(queue.GetBagTotal(), 4u);
}

TEST(PieceQueue, SameSeedDealsTheSamePiecesAndAlternatives) {
    Registry reg({2, 3, 1, 4}, 1);
    reg.minos.RegisterMinoType("Spark", false);
    reg.minos.RegisterMinoType("Gem", false);
    reg.minos.SetAltMino(1, "Gem", 40);
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    auto snapshot = [&queue] {
        std::vector<int> all;
        for (uint32_t k = 0; k < queue.GetCount(); ++k) {
            const SZynTetramino* piece = queue.GetTetramino(k);
            all.push_back(static_cast<int>(piece->pieceType));
            for (int m = 0; m < piece->minos.Size(); ++m) all.push_back(piece->minos[m].minoType);
        }
        return all;
    };
    queue.Initialize(55);
    std::vector<int> first = snapshot();
    Deal(queue, 5);
    queue.Initialize(55);
    EXPECT_EQ(snapshot(), first);
    queue.Initialize(56);
    EXPECT_NE(snapshot(), first);
}

TEST(PieceQueue, SeedZeroKeepsTheSequencesRunning) {
    Registry reg({1, 1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.Initialize(9);
    queue.Initialize(0);
    // Sixteen draws in all from the one seed: the second deal continues the first.
    EXPECT_EQ(queue.GetPieceRandomiser().GetState(), [] {
        BUtlRandomSequence r;
        r.Seed(9, 0xFFFFFFFFu);
        for (int k = 0; k < 16; ++k) r.Rand(-1);
        return r.GetState();
    }());
}

TEST(PieceQueue, AlternativeMinosFollowTheirChance) {
    for (uint32_t chance : {0u, 37u, 100u}) {
        Registry reg({1, 1}, 1);
        reg.minos.RegisterMinoType("Spark", false);
        reg.minos.RegisterMinoType("Gem", false);
        reg.minos.SetAltMino(1, "Gem", chance);
        BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
        queue.Initialize(4711);
        // Only the second mino has an alternative: one draw of 0-99 per piece, in queue order.
        BUtlRandomSequence draws;
        draws.Seed(4711, 100);
        std::vector<uint32_t> seen;
        for (int k = 0; k < 300; ++k) {
            const SZynTetramino* piece = queue.GetFront();
            uint32_t r = draws.Rand(-1);
            seen.push_back(r);
            EXPECT_EQ(piece->minos[0].minoType, 0);
            EXPECT_EQ(piece->minos[1].minoType, r <= chance ? 2 : 1) << "chance " << chance << " draw " << r;
            queue.Pop();
        }
        // The draws reached 0, so chance 0 was shown to replace once.
        if (chance == 0) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), 0u), seen.end());
        }
    }
}

TEST(PieceQueue, SetBagToZeroStopsATypeAtOnce) {
    Registry reg({2, 2, 2});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.SetRemovePiecesFromBag(true);
    queue.Initialize(321);
    uint64_t total = queue.GetBagTotal();
    uint32_t left = queue.GetBagCount(1);
    reg.pieces.SetNumberInBag(1, 0);
    queue.ResetIndexCount(1);
    EXPECT_EQ(queue.GetBagCount(1), 0u);
    EXPECT_EQ(queue.GetBagTotal(), total - left);
    queue.RegenerateQueueAfter(0);
    for (uint32_t type : Deal(queue, 100)) EXPECT_NE(type, 1u);
    // Back to a number: dealt again with the next refill of the entry.
    reg.pieces.SetNumberInBag(1, 5);
    queue.ResetIndexCount(1);
    EXPECT_EQ(queue.GetBagCount(1), 5u);
    // Out of range: nothing.
    queue.ResetIndexCount(3);
    EXPECT_EQ(queue.GetBagEntries(), 3u);
}

TEST(PieceQueue, BagWithoutTicketsDealsTypeZeroAndReportsIt) {
    Registry reg({0, 0});
    BErrHandler::GetInstance()->ClearErrors();
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.SetRemovePiecesFromBag(true);
    queue.Initialize(8);
    EXPECT_EQ(Types(queue), std::vector<uint32_t>(8, 0));
    EXPECT_TRUE(BErrHandler::GetInstance()->HasSoftError());
    Deal(queue, 3);
    EXPECT_EQ(queue.GetCount(), 8u);

    // "Set Bag" can take the last ticket away during play.
    Registry one({1});
    BZynTetraminoQueue later(&one.pieces, &one.minos);
    later.Initialize(8);
    one.pieces.SetNumberInBag(0, 0);
    later.ResetIndexCount(0);
    EXPECT_EQ(later.GetBagTotal(), 0u);
    Deal(later, 2);
    EXPECT_EQ(later.GetCount(), 8u);
}

TEST(PieceQueue, SequenceAtZeroGoesInFrontInOrderAndTakesNoTickets) {
    Registry reg({1, 1, 1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.AddToSequence("Opening", 3);
    queue.AddToSequence("OPENING", 0);
    queue.AddToSequence("opening", 3);
    queue.Initialize(77);
    std::vector<uint32_t> before = Types(queue);
    uint32_t state = queue.GetPieceRandomiser().GetState();
    EXPECT_TRUE(queue.InsertSequence("Opening", 0));
    std::vector<uint32_t> expected = {3, 0, 3};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(Types(queue), expected);
    EXPECT_EQ(queue.GetCount(), 11u);
    // The next three pops leave the queue at its size or more: nothing is drawn.
    EXPECT_EQ(Deal(queue, 3), (std::vector<uint32_t>{3, 0, 3}));
    EXPECT_EQ(queue.GetCount(), 8u);
    EXPECT_EQ(queue.GetPieceRandomiser().GetState(), state);
    queue.Pop();
    EXPECT_NE(queue.GetPieceRandomiser().GetState(), state);
    EXPECT_EQ(queue.GetCount(), 8u);
}

TEST(PieceQueue, SequenceInsertPlaces) {
    Registry reg({1, 1, 1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.AddToSequence("Pair", 2);
    queue.AddToSequence("Pair", 1);
    queue.AddToSequence("Nothing", 0);
    queue.Initialize(5);
    std::vector<uint32_t> before = Types(queue);

    // In the middle.
    EXPECT_TRUE(queue.InsertSequence("pair", 3));
    std::vector<uint32_t> expected = before;
    expected.insert(expected.begin() + 3, {2, 1});
    EXPECT_EQ(Types(queue), expected);

    // At or past the end: appended, in order.
    EXPECT_TRUE(queue.InsertSequence("Pair", 10));
    expected.insert(expected.end(), {2, 1});
    EXPECT_TRUE(queue.InsertSequence("Pair", 4000000000u));
    expected.insert(expected.end(), {2, 1});
    EXPECT_EQ(Types(queue), expected);

    // Unknown names change nothing; an empty sequence inserts nothing.
    EXPECT_FALSE(queue.InsertSequence("Missing", 0));
    EXPECT_EQ(Types(queue), expected);
}

TEST(PieceQueue, ShuffleKeepsTheFrontAndRedrawsTheRest) {
    Registry reg({1, 1, 1, 1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.Initialize(600);
    const SZynTetramino* first = queue.GetTetramino(0);
    const SZynTetramino* second = queue.GetTetramino(1);
    BUtlRandomSequence reference;
    reference.Seed(600, 0xFFFFFFFFu);
    for (int k = 0; k < 8; ++k) reference.Rand(-1);

    queue.RegenerateQueueAfter(2);
    EXPECT_EQ(queue.GetCount(), 8u);
    EXPECT_EQ(queue.GetTetramino(0), first);
    EXPECT_EQ(queue.GetTetramino(1), second);
    for (uint32_t k = 2; k < 8; ++k) EXPECT_EQ(queue.GetTetramino(k)->pieceType, reference.Rand(-1) % 5) << k;

    // Keeping the whole size or more changes nothing.
    std::vector<uint32_t> types = Types(queue);
    uint32_t state = queue.GetPieceRandomiser().GetState();
    queue.RegenerateQueueAfter(8);
    queue.RegenerateQueueAfter(20);
    EXPECT_EQ(Types(queue), types);
    EXPECT_EQ(queue.GetPieceRandomiser().GetState(), state);

    // Keeping none redraws all eight.
    queue.RegenerateQueueAfter(0);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(queue.GetTetramino(k)->pieceType, reference.Rand(-1) % 5) << k;

    // After a sequence made the queue longer, a shuffle trims it back to its size.
    queue.AddToSequence("Three", 0);
    queue.AddToSequence("Three", 0);
    queue.AddToSequence("Three", 0);
    queue.InsertSequence("Three", 0);
    queue.RegenerateQueueAfter(4);
    EXPECT_EQ(queue.GetCount(), 8u);
    EXPECT_EQ(Types(queue)[0], 0u);
}

TEST(PieceQueue, SizeIsAtLeastSixAndAppliesOnceDealt) {
    Registry reg({1, 1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.SetSize(3);  // before any deal: only kept, raised to what the next list shows
    EXPECT_EQ(queue.GetSize(), 6u);
    EXPECT_EQ(queue.GetCount(), 0u);
    queue.Initialize(1);
    EXPECT_EQ(queue.GetCount(), 6u);
    queue.SetSize(10);
    EXPECT_EQ(queue.GetCount(), 10u);
    std::vector<uint32_t> types = Types(queue);
    queue.SetSize(7);
    types.resize(7);
    EXPECT_EQ(Types(queue), types);
    Deal(queue, 20);
    EXPECT_EQ(queue.GetCount(), 7u);
}

TEST(PieceQueue, PiecesStartAtTheOriginUngroupedInRotationZero) {
    Registry reg({1});
    BZynTetraminoQueue queue(&reg.pieces, &reg.minos);
    queue.Initialize(3);
    const SZynTetramino* piece = queue.GetFront();
    EXPECT_EQ(piece->groupId, 0u);
    EXPECT_EQ(piece->position, SZynPoint(0, 0));
    EXPECT_EQ(piece->rotation, ROTATION_0);
    ASSERT_EQ(piece->minos.Size(), 2);
    EXPECT_EQ(piece->minos[1], SZynMino(1, 0, 0));
    EXPECT_EQ(queue.GetTetramino(8), nullptr);
}

}  // namespace
