// The piece-type registry: rotations worked out from rotation 0, offset lists and lookups.
#include <gtest/gtest.h>

#include "BZynTetraminoTypes.h"

namespace {

// One row per mino. Each clockwise quarter turn maps (x, y) to (y, -x), so (-1, 2) becomes (2, 1),
// then (1, -2), then (-2, -1). A new row has to follow that chain through all three turns.
struct Turned {
    int8_t x, y;                          // given in rotation 0
    int8_t r1x, r1y, r2x, r2y, r3x, r3y;  // stored in rotations 1-3
};

// Compares the list by index, so minos must come back in the order they were added, in every
// rotation.
void ExpectMinos(const BZynTetraminoTypes& types, uint32_t type, EZynRotation r, const SZynMino* expected,
                 int count) {
    BUtlObjectVector<SZynMino> list;
    list.Append(SZynMino(99, 99, 99));  // replaced, not appended to
    types.GetMinoList(type, r, list);
    // A wrong size ends this helper before the loop can index past the list; the calling test
    // still carries on with its next rotation.
    ASSERT_EQ(list.Size(), count) << "rotation " << r;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].position.x, expected[i].position.x) << "rotation " << r << " mino " << i;
        EXPECT_EQ(list[i].position.y, expected[i].position.y) << "rotation " << r << " mino " << i;
        EXPECT_EQ(list[i].minoType, expected[i].minoType) << "rotation " << r << " mino " << i;
    }
}

}  // namespace

TEST(PieceTypes, RotationsAreQuarterTurnsClockwise) {
    const Turned turns[] = {
        {1, 0, 0, -1, -1, 0, 0, 1},
        {-1, 2, 2, 1, 1, -2, -2, -1},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {3, -4, -4, -3, -3, 4, 4, 3},
        {127, -128, -128, -127, -127, -128, -128, 127},  // 8-bit negation: -(-128) is -128
    };
    BZynTetraminoTypes types;
    uint32_t type = types.RegisterTetramino("T", 5, 3);
    int n = 0;
    // Room for eight minos per rotation; a longer table of turns needs larger rows here.
    SZynMino expected[4][8];
    for (const Turned& t : turns) {
        // Only the rotation 0 position is handed over, the registry derives the rest. The mino
        // type 10 + n differs per row, so a swapped or lost mino shows up even where positions
        // coincide.
        types.AddMinoToPattern(type, SZynMino(t.x, t.y, 10 + n));
        expected[0][n] = SZynMino(t.x, t.y, 10 + n);
        expected[1][n] = SZynMino(t.r1x, t.r1y, 10 + n);
        expected[2][n] = SZynMino(t.r2x, t.r2y, 10 + n);
        expected[3][n] = SZynMino(t.r3x, t.r3y, 10 + n);
        ++n;
    }
    for (uint32_t r = 0; r < ROTATION_COUNT; ++r)
        ExpectMinos(types, type, static_cast<EZynRotation>(r), expected[r], n);

    // Rotations outside 0-3 and unknown types give empty lists.
    BUtlObjectVector<SZynMino> list;
    // Puts an entry in first, so that size 0 proves the call emptied the list rather than left it
    // alone.
    list.Append(SZynMino());
    types.GetMinoList(type, static_cast<EZynRotation>(4), list);
    EXPECT_EQ(list.Size(), 0);
    list.Append(SZynMino());
    // The single registered type has index 0, which makes 1 the first unknown index.
    types.GetMinoList(1, ROTATION_0, list);
    EXPECT_EQ(list.Size(), 0);
    types.AddMinoToPattern(1, SZynMino(1, 1, 1));  // ignored
    EXPECT_EQ(types.GetCount(), 1u);
}

TEST(PieceTypes, RegistrationLookupAndBag) {
    BZynTetraminoTypes types;
    EXPECT_EQ(types.RegisterTetramino("I", 2, 10), 0u);
    EXPECT_EQ(types.RegisterTetramino("Square", 1, 20), 1u);
    // Differs from the first name only in case, yet gets an index of its own. Lookups ignore case
    // and return the earliest match, so both spellings give 0.
    EXPECT_EQ(types.RegisterTetramino("i", 3, 30), 2u);
    const struct {
        const char* name;
        bool found;
        uint32_t index;
    } lookups[] = {{"I", true, 0}, {"i", true, 0}, {"SQUARE", true, 1}, {"S", false, 55}, {"", false, 55}};
    for (const auto& l : lookups) {
        // 55 is no valid index here; finding it unchanged shows that a failed lookup does not
        // write its output. "S" fails although "Square" begins with it, as the whole name has to
        // match.
        uint32_t index = 55;
        EXPECT_EQ(types.GetIndex(l.name, index), l.found) << l.name;
        EXPECT_EQ(index, l.index) << l.name;
    }
    EXPECT_EQ(types.GetPieceID(1), 20u);
    EXPECT_EQ(types.GetNumberInBag(2), 3u);
    types.SetNumberInBag(2, 0);
    EXPECT_EQ(types.GetNumberInBag(2), 0u);
    // Emptying type 2 must leave the count of its neighbours as registered.
    EXPECT_EQ(types.GetNumberInBag(0), 2u);
    // Unknown types read as empty and take no writes.
    types.SetNumberInBag(3, 9);
    EXPECT_EQ(types.GetNumberInBag(3), 0u);
    EXPECT_EQ(types.GetPieceID(3), 0u);
    EXPECT_EQ(types.GetCount(), 3u);
}

TEST(PieceTypes, OffsetListsAndKicks) {
    BZynTetraminoTypes types;
    uint32_t type = types.RegisterTetramino("J", 1, 1);
    // Rotation r gets r + 1 offsets: (r, 0), (r, 1), ...
    for (uint32_t r = 0; r < ROTATION_COUNT; ++r)
        for (uint32_t k = 0; k <= r; ++k)
            types.InsertOffset(type, static_cast<EZynRotation>(r),
                               SZynPoint(static_cast<int8_t>(r), static_cast<int8_t>(-static_cast<int>(k))));
    types.InsertOffset(type, static_cast<EZynRotation>(4), SZynPoint(1, 1));  // ignored
    // Only index 0 exists, so 7 is unknown; the zero count checked further down shows that this
    // call created no list.
    types.InsertOffset(7, ROTATION_0, SZynPoint(1, 1));                       // ignored

    for (uint32_t r = 0; r < ROTATION_COUNT; ++r) {
        auto rot = static_cast<EZynRotation>(r);
        ASSERT_EQ(types.GetOffsetCount(type, rot), r + 1);
        for (uint32_t k = 0; k <= r; ++k) {
            // A value no list contains, so an offset that was never written cannot pass for a
            // stored one.
            SZynPoint offset(100, 100);
            types.GetOffset(type, rot, k, offset);
            // The second coordinate runs downwards: rotation 2 holds (2, 0), (2, -1), (2, -2).
            EXPECT_EQ(offset, SZynPoint(static_cast<int8_t>(r), static_cast<int8_t>(-static_cast<int>(k))));
        }
        // Past the end the output is untouched.
        SZynPoint offset(100, 100);
        // With r + 1 entries the last valid index is r, so this asks for the first one past the
        // end.
        types.GetOffset(type, rot, r + 1, offset);
        EXPECT_EQ(offset, SZynPoint(100, 100));
    }
    EXPECT_EQ(types.GetOffsetCount(type, static_cast<EZynRotation>(4)), 0u);
    EXPECT_EQ(types.GetOffsetCount(7, ROTATION_0), 0u);

    // A turn tries as many kicks as the shorter of its two lists holds.
    const struct {
        // The lists hold 1, 2, 3 and 4 offsets for rotations 0 to 3, so 270 to 180 gives min(4, 3)
        // = 3. A rotation out of range counts as an empty list and gives 0.
        EZynRotation from, to;
        uint32_t kicks;
    } turns[] = {{ROTATION_0, ROTATION_90, 1},
                 {ROTATION_270, ROTATION_180, 3},
                 {ROTATION_90, ROTATION_270, 2},
                 {ROTATION_270, ROTATION_0, 1},
                 {ROTATION_0, static_cast<EZynRotation>(5), 0}};
    for (const auto& t : turns)
        EXPECT_EQ(types.GetKickCount(type, t.from, t.to), t.kicks) << t.from << "->" << t.to;
}
