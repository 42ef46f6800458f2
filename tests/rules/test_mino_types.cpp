// The mino-type registry: lookup by name, pending alternatives and mutations, stickiness and
// the guards on tags, sticky indices and data slots.
#include <gtest/gtest.h>

#include "BErrHandler.h"
#include "BZynMinoTypes.h"

namespace {

// Shorthand for the value the registry writes when a registered type has no alternative or
// mutation.
constexpr uint32_t NONE = BZynMinoTypes::NONE;

// Returns the stored alternative of a registered type, or NONE. Both outputs start at 12345, so a
// getter that reports nothing but fails to write NONE is caught. Use it only with registered
// types: for an unknown index GetAltMino leaves its outputs alone, and the check on NONE would
// fail. The chance is handed out even when no alternative is set, because a pending request
// already stores its chance.
uint32_t Alt(const BZynMinoTypes& types, uint32_t mino, uint32_t* chance = nullptr) {
    uint32_t alt = 12345;
    uint32_t c = 12345;
    if (!types.GetAltMino(mino, alt, c)) {
        EXPECT_EQ(alt, NONE) << "unset alternative of " << mino;
    }
    if (chance) *chance = c;
    return alt;
}

// Checks that the returned flag and the written value agree: true must come with a real index,
// false with NONE. An output left at 12345 together with false fails the check.
uint32_t Mutation(const BZynMinoTypes& types, uint32_t mino) {
    uint32_t m = 12345;
    bool set = types.GetMutateMino(mino, m);
    EXPECT_EQ(set, m != NONE);
    return m;
}

// Empties the process-wide handler before handing it out, so a later HasSoftError tells only of
// calls made after this one. Call it right before the step under test.
BErrHandler& Errors() {
    BErrHandler* handler = guSingleton<BErrHandler>::GetInstance();
    handler->ClearErrors();
    return *handler;
}

}  // namespace

TEST(MinoTypes, RegistrationAndLookupByName) {
    BZynMinoTypes types;
    EXPECT_EQ(types.RegisterMinoType("Red", false), 0u);
    EXPECT_EQ(types.RegisterMinoType("Green", true), 1u);
    EXPECT_EQ(types.RegisterMinoType("red", true), 2u);  // names may repeat

    // "RED" must give 0 although "red" was registered as 2: lookup ignores case and the first
    // match wins. "Re" shows that a prefix is no match. A failed lookup leaves the output as it
    // was, hence the 77.
    const struct {
        const char* name;
        bool found;
        uint32_t index;
    } lookups[] = {{"Red", true, 0},    {"RED", true, 0}, {"gReEn", true, 1},
                   {"Blue", false, 77}, {"", false, 77},  {"Re", false, 77}};
    for (const auto& l : lookups) {
        uint32_t index = 77;
        EXPECT_EQ(types.GetIndex(l.name, index), l.found) << l.name;
        EXPECT_EQ(index, l.index) << l.name;
    }

    EXPECT_FALSE(types.GetAntigravity(0));
    EXPECT_TRUE(types.GetAntigravity(1));
    EXPECT_TRUE(types.GetAntigravity(2));

    // A new type has no tags, data, alternative or mutation.
    uint32_t chance = 9;
    EXPECT_EQ(Alt(types, 1, &chance), NONE);
    EXPECT_EQ(chance, 0u);
    EXPECT_EQ(Mutation(types, 1), NONE);
    for (uint32_t slot = 0; slot < 10; ++slot) EXPECT_EQ(types.GetDataVal(1, slot), 0.0f);
    EXPECT_FALSE(types.CompareTagBits(1, 0xFFFFFFFFu));

    // Unregistered types: every query says no, every setter does nothing.
    const uint32_t unknown[] = {3, 100, NONE, 0xFFFFFFFFu};
    // Index 3 is the first one past the three registered types. Unlike a registered type without
    // an alternative, which writes NONE, an unknown type leaves the outputs at 8.
    for (uint32_t m : unknown) {
        types.SetTag(m, 1);
        types.SetDataVal(m, 0, 5.0f);
        types.SetAltMino(m, "Red", 50);
        types.SetMutateMino(m, "Red");
        uint32_t a = 8, c = 8;
        EXPECT_FALSE(types.GetAltMino(m, a, c));
        EXPECT_EQ(a, 8u);
        EXPECT_EQ(c, 8u);
        EXPECT_FALSE(types.GetMutateMino(m, a));
        EXPECT_EQ(a, 8u);
        EXPECT_EQ(types.GetDataVal(m, 0), 0.0f);
        EXPECT_FALSE(types.GetAntigravity(m));
        EXPECT_FALSE(types.CompareTagBits(m, 0xFFFFFFFFu));
        EXPECT_FALSE(types.IsStickyByMinoIndex(m, 0));
        // The unknown index is tried as the second argument too, since both sides need the range
        // check.
        EXPECT_FALSE(types.IsStickyByMinoIndex(0, m));
    }
    // The setters called on unknown indices must not have created a type.
    EXPECT_EQ(types.GetCount(), 3u);
}

TEST(MinoTypes, AlternativesAndMutations) {
    BZynMinoTypes types;
    uint32_t red = types.RegisterMinoType("Red", false);
    uint32_t blue = types.RegisterMinoType("Blue", false);

    // A type registered earlier resolves at once; the chance is kept up to 100.
    const struct {
        uint32_t given, stored;
    } chances[] = {{0, 0}, {37, 37}, {100, 100}, {101, 0}, {0xFFFFFFFFu, 0}};
    // A chance above 100 is stored as 0 rather than cut to 100, and the alternative itself is
    // still set: 101 gives blue with chance 0.
    for (const auto& c : chances) {
        types.SetAltMino(red, "blue", c.given);
        uint32_t chance = 9;
        EXPECT_EQ(Alt(types, red, &chance), blue);
        EXPECT_EQ(chance, c.stored) << c.given;
    }
    types.SetMutateMino(blue, "RED");
    EXPECT_EQ(Mutation(types, blue), red);

    // Two types ask for one not yet registered: only the first request is resolved by it.
    types.SetAltMino(red, "Gold", 20);
    types.SetAltMino(blue, "gold", 30);
    types.SetMutateMino(blue, "Gold");
    types.SetMutateMino(red, "Gold");
    uint32_t chance = 0;
    EXPECT_EQ(Alt(types, red, &chance), blue);  // the earlier alternative until "Gold" exists
    EXPECT_EQ(chance, 20u);                     // the chance is taken at once
    uint32_t gold = types.RegisterMinoType("GOLD", false);
    EXPECT_EQ(Alt(types, red), gold);
    // Registering "GOLD" answered one alternative request and one mutation request. Red asked
    // first for the alternative and blue first for the mutation, so each type now has one of the
    // two and waits for the other.
    EXPECT_EQ(Alt(types, blue, &chance), NONE);  // still waiting
    EXPECT_EQ(chance, 30u);
    EXPECT_EQ(Mutation(types, blue), gold);
    EXPECT_EQ(Mutation(types, red), NONE);

    // A second "Gold" resolves the requests that were left over, in order of request.
    uint32_t gold2 = types.RegisterMinoType("Gold", false);
    // Pending requests get the index of the newly registered type, while a lookup by name goes on
    // returning the first "Gold".
    EXPECT_EQ(Alt(types, blue), gold2);
    EXPECT_EQ(Mutation(types, red), gold2);
    uint32_t index = 0;
    EXPECT_TRUE(types.GetIndex("gold", index));
    EXPECT_EQ(index, gold);

    // A type may name itself; a name never registered leaves the type without one.
    types.SetMutateMino(gold, "gold");
    EXPECT_EQ(Mutation(types, gold), gold);
    types.SetAltMino(gold, "Silver", 10);
    EXPECT_EQ(Alt(types, gold), NONE);
    // Registering an unrelated name must not satisfy the request for "Silver".
    types.RegisterMinoType("Bronze", false);
    EXPECT_EQ(Alt(types, gold), NONE);
}

TEST(MinoTypes, StickinessIsSymmetricAndByTag) {
    BZynMinoTypes types;
    uint32_t one = types.RegisterMinoType("One", false);
    uint32_t two = types.RegisterMinoType("Two", false);
    uint32_t oneToo = types.RegisterMinoType("OneToo", false);
    uint32_t both = types.RegisterMinoType("Both", false);
    uint32_t bare = types.RegisterMinoType("Bare", false);
    uint32_t high = types.RegisterMinoType("High", false);
    types.SetTag(one, 1);
    types.SetTag(two, 2);
    types.SetTag(oneToo, 1);
    types.SetTag(both, 1);
    types.SetTag(both, 2);
    types.SetTag(high, 31);

    // Stickiness is stored between tags, not between types. Tag 31 with tag 0 covers the two ends
    // of the range.
    types.SetSticky(1, 2);
    types.SetSticky(31, 0);
    // Sharing a tag does not make two types stick: one and oneToo both have tag 1, but only the
    // pair 1 and 2 was set. Both sticks to itself because it carries the two tags of that pair,
    // and a type without tags sticks to nothing.
    const struct {
        uint32_t a, b;
        bool sticky;
    } before[] = {
        {one, two, true},  {two, one, true},    {one, oneToo, false}, {two, two, false},   {both, both, true},
        {both, one, true}, {bare, bare, false}, {bare, both, false},  {high, high, false}, {high, one, false},
    };
    for (const auto& c : before)
        EXPECT_EQ(types.IsStickyByMinoIndex(c.a, c.b), c.sticky) << c.a << " " << c.b;

    // A tag sticks to itself only once that pair is set. Setting 1 with 1 leaves tag 2 as it was,
    // so two still does not stick to itself.
    types.SetSticky(1, 1);
    types.SetSticky(31, 31);
    EXPECT_TRUE(types.IsStickyByMinoIndex(one, oneToo));
    EXPECT_TRUE(types.IsStickyByMinoIndex(oneToo, one));
    EXPECT_TRUE(types.IsStickyByMinoIndex(high, high));
    EXPECT_FALSE(types.IsStickyByMinoIndex(two, two));

    // Tag masks.
    EXPECT_TRUE(types.CompareTagBits(both, BZynMinoTypes::GetTagMask(2)));
    EXPECT_FALSE(types.CompareTagBits(one, BZynMinoTypes::GetTagMask(2)));
    EXPECT_TRUE(types.CompareTagBits(high, 0x80000000u));
    EXPECT_FALSE(types.CompareTagBits(both, 0));
    EXPECT_EQ(BZynMinoTypes::GetTagMask(0), 1u);
    EXPECT_EQ(BZynMinoTypes::GetTagMask(31), 0x80000000u);
    // A tag past 31 yields an empty mask, which matches no type; shifting a 32-bit value by 32 or
    // more would be undefined in C++.
    EXPECT_EQ(BZynMinoTypes::GetTagMask(32), 0u);
    EXPECT_EQ(BZynMinoTypes::GetTagMask(0xFFFFFFFFu), 0u);
}

TEST(MinoTypes, OutOfRangeTagsAndSlotsAreReportedAndIgnored) {
    BZynMinoTypes types;
    uint32_t m = types.RegisterMinoType("M", false);
    uint32_t n = types.RegisterMinoType("N", false);
    // With tag 0 on n, a tag 32 that wrapped round to 0 would show up as stickiness between m and
    // n further down.
    types.SetTag(n, 0);

    struct Bad {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; those that
        // need no mino ignore the index.
        void (*apply)(BZynMinoTypes&, uint32_t m);
    };
    const Bad bad[] = {
        {"tag 32", [](BZynMinoTypes& t, uint32_t mino) { t.SetTag(mino, 32); }},
        {"tag max", [](BZynMinoTypes& t, uint32_t mino) { t.SetTag(mino, 0xFFFFFFFFu); }},
        {"sticky 32, 0", [](BZynMinoTypes& t, uint32_t) { t.SetSticky(32, 0); }},
        {"sticky 0, 40", [](BZynMinoTypes& t, uint32_t) { t.SetSticky(0, 40); }},
        {"slot 10", [](BZynMinoTypes& t, uint32_t mino) { t.SetDataVal(mino, 10, 1.0f); }},
        {"slot max", [](BZynMinoTypes& t, uint32_t mino) { t.SetDataVal(mino, 0xFFFFFFFFu, 1.0f); }},
    };
    for (const Bad& b : bad) {
        // Cleared for each case, so that the report of one bad call cannot stand in for the next.
        BErrHandler& errors = Errors();
        b.apply(types, m);
        EXPECT_TRUE(errors.HasSoftError()) << b.what;
    }
    // Nothing was stored: no tags, no stickiness, no data.
    EXPECT_FALSE(types.CompareTagBits(m, 0xFFFFFFFFu));
    types.SetTag(m, 0);
    EXPECT_FALSE(types.IsStickyByMinoIndex(m, n));
    EXPECT_EQ(types.GetDataVal(m, 10), 0.0f);
    for (uint32_t slot = 0; slot < 10; ++slot) EXPECT_EQ(types.GetDataVal(m, slot), 0.0f);

    // In range: stored, with no report.
    BErrHandler& errors = Errors();
    // Slot 9 is the last of the ten and tag 31 the last of the 32.
    types.SetDataVal(m, 9, -2.5f);
    types.SetTag(m, 31);
    types.SetSticky(31, 0);
    EXPECT_FALSE(errors.HasSoftError());
    EXPECT_EQ(types.GetDataVal(m, 9), -2.5f);
    // m now has tags 0 and 31 and n has tag 0, so the pair 31 and 0 set above joins them.
    EXPECT_TRUE(types.IsStickyByMinoIndex(m, n));
}
