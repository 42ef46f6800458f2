// Core string and wildcard matching.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core_test_support.h"
#include "orvString.h"

namespace {

constexpr int kId = 15;

class StringTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestAllocator::Registered(kId);
        orvStringCreate(&s, kId);
        ASSERT_TRUE(s);
    }
    void TearDown() override {
        s->Release();
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
    }
    IOrvString* New() {
        IOrvString* t = nullptr;
        orvStringCreate(&t, kId);
        return t;
    }
    std::string Text() const { return s->GetChars() ? s->GetChars() : "<null>"; }
    IOrvString* s = nullptr;
};

}  // namespace

TEST_F(StringTest, NewStringIsNull) {
    EXPECT_EQ(s->GetChars(), nullptr);
    EXPECT_EQ(s->GetLength(), 0u);
    EXPECT_EQ(s->GetSize(), 1u);
    EXPECT_TRUE(s->Equals(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(s->Equals(""));
    IOrvString* other = New();
    EXPECT_TRUE(s->Equals(other));  // two null strings
    EXPECT_FALSE(s->Equals(static_cast<IOrvString*>(nullptr)));
    other->Release();
    char out[4] = {'x', 'x', 'x', 'x'};
    s->GetChars(out, 4);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'x');
}

TEST_F(StringTest, BufferGrowsOnlyWhenNeeded) {
    TestAllocator& a = TestAllocator::Registered(kId);
    s->Copy("");
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(s->GetSize(), 1u);
    EXPECT_EQ(a.Live(), 2);  // the string and its 1-byte buffer

    struct Step {
        const char* op;  // "copy" or "append"
        const char* text;
        const char* after;
        unsigned int size;
        int allocations;  // new buffers taken by the step
    } steps[] = {
        {"copy", "abc", "abc", 4, 1},
        {"copy", "x", "x", 4, 0},
        {"append", "yz", "xyz", 4, 0},
        {"append", "w", "xyzw", 5, 1},
        {"append", nullptr, "xyzw", 5, 0},
        {"copy", "0123456789", "0123456789", 11, 1},
    };
    for (const Step& st : steps) {
        int before = a.calls;
        if (std::strcmp(st.op, "copy") == 0) {
            s->Copy(st.text);
        } else {
            s->Append(st.text);
        }
        EXPECT_EQ(Text(), st.after) << st.op << " " << (st.text ? st.text : "null");
        EXPECT_EQ(s->GetSize(), st.size);
        EXPECT_EQ(a.calls - before, st.allocations);
    }
    EXPECT_EQ(a.Live(), 2);  // old buffers went back

    // Null text makes the string null but keeps the buffer; a later copy reuses it.
    s->Copy(static_cast<const char*>(nullptr));
    EXPECT_EQ(s->GetChars(), nullptr);
    EXPECT_EQ(s->GetLength(), 0u);
    EXPECT_EQ(s->GetSize(), 11u);
    int before = a.calls;
    s->Copy("back");
    EXPECT_EQ(Text(), "back");
    EXPECT_EQ(a.calls, before);

    // SetSize only grows and keeps the text; on a string without a buffer it only records the size.
    s->SetSize(8);
    EXPECT_EQ(s->GetSize(), 11u);
    s->SetSize(40);
    EXPECT_EQ(s->GetSize(), 40u);
    EXPECT_EQ(Text(), "back");
    IOrvString* fresh = New();
    fresh->SetSize(32);
    EXPECT_EQ(fresh->GetSize(), 32u);
    EXPECT_EQ(fresh->GetChars(), nullptr);
    fresh->Copy("Free");  // one buffer of 32 bytes
    EXPECT_EQ(fresh->GetSize(), 32u);
    fresh->Compact();
    EXPECT_EQ(fresh->GetSize(), 32u);
    fresh->Release();
}

TEST_F(StringTest, FailedAllocationKeepsTheOldValue) {
    TestAllocator& a = TestAllocator::Registered(kId);
    s->Copy("keep");
    a.FailAfter(0, 10);
    s->Copy("a longer text");
    EXPECT_EQ(Text(), "keep");
    EXPECT_EQ(s->GetSize(), 5u);
    s->Append(" and more");
    EXPECT_EQ(Text(), "keep");
    s->SetSize(100);
    EXPECT_EQ(s->GetSize(), 5u);
    s->Append("!");  // needs a 6-byte buffer: refused as well
    EXPECT_EQ(Text(), "keep");
    a.Clear();

    // A null string without a buffer stays null when its first buffer fails.
    IOrvString* t = New();
    a.FailAfter(0, 1);
    t->Copy("");
    EXPECT_EQ(t->GetChars(), nullptr);
    t->Release();
}

TEST_F(StringTest, AppendsValuesAndItsOwnCharacters) {
    s->Copy("ab");
    s->Append(s->GetChars());  // grows: copies before the old buffer goes
    EXPECT_EQ(Text(), "abab");
    s->SetSize(64);
    s->Append(s->GetChars());  // in place
    EXPECT_EQ(Text(), "abababab");
    s->Append(s);
    EXPECT_EQ(Text(), "abababababababab");

    struct Case {
        std::function<void(IOrvString*)> append;
        const char* expected;
    } cases[] = {
        {[](IOrvString* t) { t->Append(-42); }, "-42"},
        {[](IOrvString* t) { t->Append(4000000000u); }, "4000000000"},
        {[](IOrvString* t) { t->Append('z'); }, "z"},
        {[](IOrvString* t) { t->Append(1.5f); }, "1.500000"},
        {[](IOrvString* t) { t->Append(true); }, "true"},
        {[](IOrvString* t) { t->Append(false); }, "false"},
        {[](IOrvString* t) { t->Append(reinterpret_cast<const void*>(uintptr_t{0xBEEF})); }, "0xbeef"},
        {[](IOrvString* t) { t->Append(static_cast<IOrvString*>(nullptr)); }, "<null>"},
    };
    for (const Case& c : cases) {
        IOrvString* t = New();
        c.append(t);  // on a null string appending copies
        EXPECT_EQ(std::string(t->GetChars() ? t->GetChars() : "<null>"), c.expected);
        t->Release();
    }

    // Appending a null string changes nothing; appending to text concatenates.
    IOrvString* empty = New();
    s->Copy("n=");
    s->Append(empty);
    s->Append(7u);
    EXPECT_EQ(Text(), "n=7");
    empty->Release();
}

TEST_F(StringTest, CopyEqualsCaseAndBoundedRead) {
    IOrvString* t = New();
    s->Copy("MiXed 12");
    t->Copy(s);
    EXPECT_TRUE(t->Equals(s));
    EXPECT_TRUE(t->Equals("MiXed 12"));
    EXPECT_FALSE(t->Equals("mixed 12"));
    t->ToLowercase();
    EXPECT_STREQ(t->GetChars(), "mixed 12");
    t->ToUppercase();
    EXPECT_STREQ(t->GetChars(), "MIXED 12");
    t->Copy(t);  // itself: nothing
    EXPECT_STREQ(t->GetChars(), "MIXED 12");
    IOrvString* null = New();
    t->Copy(null);  // copying a null string makes this one null
    EXPECT_EQ(t->GetChars(), nullptr);
    t->ToLowercase();
    null->Release();
    t->Release();

    s->Copy("abcdef");
    char out[8];
    std::memset(out, '#', sizeof out);
    s->GetChars(out, 3);
    EXPECT_EQ(std::string(out, 4), "abc#");  // no terminator
    s->GetChars(out, 8);
    EXPECT_EQ(std::string(out, 8), std::string("abcdef\0\0", 8));  // zero-filled
    s->GetChars(nullptr, 8);
    s->GetChars(out, 0);
}

TEST(WildCard, MatchesWholeTextAgainstWholePattern) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"a*c", "abc", true},     {"a*c", "ac", true},     {"a*c", "abd", false},
        {"a?c", "abc", true},     {"a?c", "ac", false},    {"*", "", true},
        {"abc", "ABC", false},    {"a*", "a", true},       {"", "", true},
        {"", "a", false},         {"*.zhs", "scripts/zentri.zhs", true},
        {"*.zhs", "zentri.zhsx", false},                   {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbx", false}, {"??", "a", false},    {"a**c", "abbc", true},
        {"?*", "", false},        {nullptr, "", true},     {"*", nullptr, true},
        {"a", nullptr, false},    {nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvStringMatchesWildCardPattern(c.text, c.pattern), c.matches)
            << (c.pattern ? c.pattern : "null") << " / " << (c.text ? c.text : "null");
    }

    orvMemoryInitialize();
    IOrvString *s = nullptr, *p = nullptr;
    orvStringCreate(&s, 0);
    orvStringCreate(&p, 0);
    EXPECT_TRUE(s->MatchesWildCardPattern("*"));  // a null string counts as empty
    EXPECT_FALSE(s->MatchesWildCardPattern(static_cast<const IOrvString*>(nullptr)));
    s->Copy("fe.ocf");
    p->Copy("*.ocf");
    EXPECT_TRUE(s->MatchesWildCardPattern(p));
    EXPECT_FALSE(s->MatchesWildCardPattern("*.OCF"));
    s->Release();
    p->Release();
}
