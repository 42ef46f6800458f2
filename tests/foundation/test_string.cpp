// Pooled strings: storage classes, pool fall-through, growth and the text operations.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "BErrHandler.h"
#include "BUtlString.h"

namespace {

using T = BUtlString::BUtlStringType;

// Goes through a C string, so the constructor has to measure the length itself. The length must
// not be negative, because the cast would make it huge, and c must not be the terminator.
BUtlString Text(int length, char c = 'a') { return BUtlString(std::string(static_cast<size_t>(length), c).c_str()); }

// The three pool classes hold two characters fewer than their slot size: 14 of 16, 62 of 64 and
// 254 of 256. The heap class holds 10239 of 10240, all but the terminator. Each limit is tested
// together with the length one above it, except the last, which is the longest text there is.
TEST(PooledString, ClassAtEveryBoundary) {
    struct Case {
        int length;
        T type;
    } cases[] = {
        {0, BUtlString::STRING_EMPTY},   {1, BUtlString::STRING_SMALL},   {14, BUtlString::STRING_SMALL},
        {15, BUtlString::STRING_MEDIUM}, {62, BUtlString::STRING_MEDIUM}, {63, BUtlString::STRING_LARGE},
        {254, BUtlString::STRING_LARGE}, {255, BUtlString::STRING_HEAP},  {10239, BUtlString::STRING_HEAP},
    };
    for (const Case& c : cases) {
        BUtlString s = Text(c.length);
        EXPECT_EQ(s.GetStringType(), c.type) << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.GetChars()[c.length], '\0');
        BUtlString copy(s);
        EXPECT_EQ(copy.GetStringType(), c.type) << c.length;
        EXPECT_STREQ(copy.GetChars(), s.GetChars());
    }
    EXPECT_EQ(BUtlString(nullptr).GetLength(), 0);
    EXPECT_EQ(BUtlString(nullptr).GetStringType(), BUtlString::STRING_EMPTY);
    EXPECT_STREQ(BUtlString().GetChars(), "");
    EXPECT_STREQ(BUtlString::TRUESTRING.GetChars(), "TRUE");
    EXPECT_STREQ(BUtlString::FALSESTRING.GetChars(), "FALSE");

    // Indexed by the enum's value, so this also fixes the order empty, small, medium, large, heap.
    // 5 lies past the last class and gives -1.
    const int sizes[] = {0, 16, 64, 256, 10240, -1};
    for (int type = 0; type <= 5; ++type) EXPECT_EQ(BUtlString::getStringSizeByType(type), sizes[type]);
}

TEST(PooledString, FullPoolsFallThroughAndSlotsComeBack) {
    // A deque leaves its elements in place as it grows. A vector would copy the strings, and the
    // copies would take pool slots of their own and upset the count.
    std::deque<BUtlString> small;
    // Stops with the first string that no longer got a small slot, so the last element is the one
    // that fell through. The cap of 4000 ends the loop if the pool never fills.
    while (small.size() < 4000 && (small.empty() || small.back().GetStringType() == BUtlString::STRING_SMALL))
        small.emplace_back("abc");
    ASSERT_EQ(small.back().GetStringType(), BUtlString::STRING_MEDIUM);
    // Kept only to compare addresses; after pop_back the slot is no longer owned and must not be
    // read.
    const char* mediumSlot = small.back().GetChars();
    small.pop_back();
    {
        BUtlString again("xyz");  // the medium slot given back is the lowest free one
        EXPECT_EQ(again.GetStringType(), BUtlString::STRING_MEDIUM);
        EXPECT_EQ(again.GetChars(), mediumSlot);
    }

    // The small pool is still full, because the first deque lives on, so these short strings go
    // straight to medium. In the same way the next loop needs both deques alive to reach large and
    // then the heap.
    std::deque<BUtlString> medium;
    while (medium.size() < 4000 && (medium.empty() || medium.back().GetStringType() == BUtlString::STRING_MEDIUM))
        medium.emplace_back("def");
    EXPECT_EQ(medium.back().GetStringType(), BUtlString::STRING_LARGE);
    std::deque<BUtlString> large;
    while (large.size() < 4000 && (large.empty() || large.back().GetStringType() == BUtlString::STRING_LARGE))
        large.emplace_back("ghi");
    EXPECT_EQ(large.back().GetStringType(), BUtlString::STRING_HEAP);
    EXPECT_STREQ(large.back().GetChars(), "ghi");

    // Medium and large are still full here. The next short string gets a small slot, so the search
    // begins again at the smallest class that fits.
    small.pop_front();  // a small slot is free again
    EXPECT_EQ(BUtlString("jkl").GetStringType(), BUtlString::STRING_SMALL);
}

TEST(PooledString, AssignmentKeepsLargerStorage) {
    BUtlString s = Text(100);
    ASSERT_EQ(s.GetStringType(), BUtlString::STRING_LARGE);
    const char* slot = s.GetChars();
    // Five characters would fit a small slot, but the large one is kept, so the address from
    // before the assignment stays valid.
    s = BUtlString("hello");
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_LARGE);
    EXPECT_EQ(s.GetChars(), slot);
    EXPECT_STREQ(s.GetChars(), "hello");
    EXPECT_EQ(s.GetLength(), 5);

    const BUtlString& same = s;
    s = same;  // self-assignment keeps the text
    EXPECT_STREQ(s.GetChars(), "hello");
    s = BUtlString();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_STREQ(s.GetChars(), "");

    BUtlString small("abc");
    // 20 characters exceed the 14 of a small slot, so this assignment has to change storage.
    small = Text(20);  // too small: moves
    EXPECT_EQ(small.GetStringType(), BUtlString::STRING_MEDIUM);
    EXPECT_EQ(small.GetLength(), 20);

    // 300 is above the 254 of a large slot, so this leads to the heap even though the string is
    // empty.
    s.Reserve(300);
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_HEAP);
    BUtlString r("keep");
    // 40 fits medium, and the text has to move along with the storage.
    r.Reserve(40);
    EXPECT_EQ(r.GetStringType(), BUtlString::STRING_MEDIUM);
    EXPECT_STREQ(r.GetChars(), "keep");
    r.Reserve(2);  // never smaller
    EXPECT_EQ(r.GetStringType(), BUtlString::STRING_MEDIUM);
    // Clearing drops the text but not the slot, so later growth up to 62 characters needs no move.
    r.Clear();
    EXPECT_EQ(r.GetLength(), 0);
    EXPECT_EQ(r.GetStringType(), BUtlString::STRING_MEDIUM);
}

// The class follows from the sum: 13 + 1 = 14 stays small and 14 + 1 = 15 moves to medium. 10 +
// 300 = 310 skips two classes in one step.
TEST(PooledString, AppendMovesWithTheTextIntact) {
    struct Case {
        int from, add;
        T type;
    } cases[] = {
        {14, 1, BUtlString::STRING_MEDIUM}, {13, 1, BUtlString::STRING_SMALL}, {62, 1, BUtlString::STRING_LARGE},
        {61, 1, BUtlString::STRING_MEDIUM}, {254, 1, BUtlString::STRING_HEAP}, {0, 1, BUtlString::STRING_SMALL},
        {10, 300, BUtlString::STRING_HEAP},
    };
    for (const Case& c : cases) {
        BUtlString s = Text(c.from, 'a');
        s.Append(std::string(static_cast<size_t>(c.add), 'b').c_str());
        EXPECT_EQ(s.GetStringType(), c.type) << c.from << "+" << c.add;
        EXPECT_EQ(std::string(s.GetChars()), std::string(static_cast<size_t>(c.from), 'a') + std::string(static_cast<size_t>(c.add), 'b'));
        EXPECT_EQ(s.GetLength(), c.from + c.add);
    }

    BUtlString s("Main");
    s.Append(' ');
    s += BUtlString("Message");
    s.Append(BUtlString(" Handler"));
    // Null appends nothing, the same as an empty text.
    s.Append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.GetChars(), "Main Message Handler");
    // Adding builds a new string, and the left operand keeps its text, as the last check shows.
    BUtlString a("ab");
    EXPECT_STREQ((a + BUtlString("cd")).GetChars(), "abcd");
    EXPECT_STREQ((a + "ef").GetChars(), "abef");
    EXPECT_STREQ(a.GetChars(), "ab");
}

TEST(PooledString, SelfAppendAcrossEveryMove) {
    BUtlString s("0123456789");
    s.Append(s);  // 20: moves small -> medium while reading its own old storage
    EXPECT_STREQ(s.GetChars(), "01234567890123456789");
    // The source is the tail of the string's own buffer. The first byte written replaces the
    // terminator that ends the source, so its length must be known before copying starts.
    s.Append(s.GetChars() + 10);  // 30, in place
    EXPECT_STREQ(s.GetChars(), "012345678901234567890123456789");
    // The length goes 30, 60, 120, 240, 480. 60 still fits medium, 120 moves to large, 240 stays
    // there and 480 needs the heap.
    for (int i = 0; i < 4; ++i) s.Append(s);  // 480: through large to heap
    EXPECT_EQ(s.GetLength(), 480);
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_HEAP);
    // Each piece appended was a multiple of ten long and began at '0', so the digits must run on
    // without a break.
    for (int i = 0; i < 480; ++i) ASSERT_EQ(s.GetChars()[i], '0' + i % 10) << i;
}

TEST(PooledString, LongTextsAreCutAtTheLastByteWithASoftError) {
    BErrHandler* errors = guSingleton<BErrHandler>::GetInstance();
    // The error handler is shared by the whole process, so errors are cleared here and after each
    // check; otherwise an older one would satisfy the next.
    errors->ClearErrors();
    BUtlString s = Text(10239);
    EXPECT_FALSE(errors->HasSoftError());
    // The text is already at its limit, so the new character is dropped and the length stays.
    s.Append('z');
    EXPECT_EQ(s.GetLength(), 10239);
    EXPECT_TRUE(errors->HasSoftError());
    errors->ClearErrors();

    BUtlString t = Text(20000);
    EXPECT_EQ(t.GetLength(), 10239);
    EXPECT_EQ(t.GetChars()[10239], '\0');
    EXPECT_TRUE(errors->HasSoftError());
    errors->ClearErrors();

    BUtlString f;
    // 12000 characters are wanted and 10239 kept: all 6000 x at 0 to 5999, then the first 4239 y,
    // ending at 10238.
    f.Format("%s%s", std::string(6000, 'x').c_str(), std::string(6000, 'y').c_str());
    EXPECT_EQ(f.GetLength(), 10239);
    EXPECT_EQ(f.GetChars()[5999], 'x');
    EXPECT_EQ(f.GetChars()[10238], 'y');
    EXPECT_TRUE(errors->HasSoftError());
    errors->ClearErrors();
}

// The result is true for equal, unlike strcmp. The pairs '@' and '`', '{' and '[', and 0xE9 and
// 0xC9 all lie 32 apart, as a letter and its capital do, so folding by that bit alone would
// wrongly match them.
TEST(PooledString, CompareNoCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Main Message Handler", "MAIN MESSAGE HANDLER", true},
        {"Main Message Handler", "Main Message Handlers", false},
        {"", "", true},
        {"a", "", false},
        {"BMsgUserInput", "bmsguserinput", true},
        {"[x]_1", "[X]_1", true},
        {"@", "`", false},  // only letters are folded
        {"\xe9", "\xc9", false},
        {"{", "[", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BUtlString(c.a).CompareNoCase(BUtlString(c.b)), c.equal) << c.a << " / " << c.b;
        // The swapped order catches a comparison that stops at the end of just one side, as with
        // "a" and "".
        EXPECT_EQ(BUtlString(c.b).CompareNoCase(BUtlString(c.a)), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_STREQ(BUtlString::ToLowerCase(BUtlString("MiXeD [Case] 9Z")).GetChars(), "mixed [case] 9z");
}

// The start position itself counts, so "drop" is found from 10 but not from 11. A negative start
// acts as 0, a start past the end finds nothing, and an empty text is never found.
TEST(PooledString, Find) {
    const BUtlString s("hold.hold.drop");
    struct Case {
        const char* text;
        int start, expected;
    } cases[] = {
        {"hold", 0, 0},  {"hold", 1, 5},   {"hold", 6, -1}, {"drop", 10, 10}, {"drop", 11, -1},
        {"", 0, -1},     {"Hold", 0, -1},  {"hold", -7, 0}, {"p", 13, 13},    {"hold.hold.drop!", 0, -1},
        {"hold.hold.drop", 0, 0},          {"x", 100, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(s.Find(c.text, c.start), c.expected) << c.text << " @" << c.start;
    EXPECT_EQ(s.Find(nullptr, 0), -1);
    EXPECT_EQ(BUtlString().Find("a", 0), -1);
}

TEST(PooledString, Format) {
    BUtlString s;
    // Format replaces the old text instead of adding to it.
    s.Format("%s%d", "Score: ", 1200);
    EXPECT_STREQ(s.GetChars(), "Score: 1200");
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_SMALL);
    s.Format("%s", "");
    EXPECT_EQ(s.GetLength(), 0);
    s.Format("%08.3f|%-4s|%x", 3.14159, "ab", 255u);
    EXPECT_STREQ(s.GetChars(), "0003.142|ab  |ff");
    s.Format("%s", std::string(100, 'q').c_str());
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_LARGE);
    s.Format("short");  // keeps the large slot
    EXPECT_EQ(s.GetStringType(), BUtlString::STRING_LARGE);
    EXPECT_STREQ(s.GetChars(), "short");

    // Arguments pointing into the string itself.
    BUtlString own("abc");
    // All three arguments lie in the buffer that receives the result, so the text must be complete
    // elsewhere before the old one is overwritten.
    own.Format("%s-%s-%s", own.GetChars(), own.GetChars(), own.GetChars() + 1);
    EXPECT_STREQ(own.GetChars(), "abc-abc-bc");
    BUtlString big = Text(100, 'k');
    // 102 characters still fit the large slot, so source and target are the same storage even
    // without a move.
    big.Format("[%s]", big.GetChars());
    EXPECT_EQ(big.GetLength(), 102);
    EXPECT_EQ(big.GetChars()[0], '[');
    EXPECT_EQ(big.GetChars()[100], 'k');
    EXPECT_EQ(big.GetChars()[101], ']');
}

}  // namespace
