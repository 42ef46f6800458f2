// The message serialization stream: encodings, overflow and underflow hooks, error reports.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "BErrHandler.h"
#include "BUtlBoid.h"

namespace {

// Writes values into a caller's buffer through the stream and reads them back, in big-endian
// binary or as text tokens that each end in a space. The third constructor argument selects text,
// and the fourth tells a reader how many bytes of the buffer hold data. When a value does not fit
// or the data runs out, a virtual hook is called, which HookedBoid records and can satisfy.
// Failures land in the process-wide error handler, so tests clear it before they check its codes.
BErrHandler* Errors() { return BErrHandler::GetInstance(); }

// Records what reaches the hooks; optionally takes or supplies the bytes.
class HookedBoid : public BUtlBoid {
public:
    using BUtlBoid::BUtlBoid;
    // Keeps the bytes that did not fit. To accept them the hook must clear the broken state itself
    // as well as return success; otherwise the base version answers and the stream stays broken.
    BErrCode WriteOverflow(const unsigned char* bytes, unsigned int count) override {
        overflow.assign(bytes, bytes + count);
        if (!acceptOverflow) return BUtlBoid::WriteOverflow(bytes, count);
        SetBroken(false);
        return BErrCode();
    }
    // Must fill exactly count bytes of room or fail. The supply is copied from its start and not
    // used up, so a second underflow would receive the same bytes.
    BErrCode ReadUnderflow(unsigned char* room, unsigned int count) override {
        underflowCount = count;
        if (supply.size() < count) return BUtlBoid::ReadUnderflow(room, count);
        std::memcpy(room, supply.data(), count);
        SetBroken(false);
        return BErrCode();
    }
    std::vector<unsigned char> overflow;
    bool acceptOverflow = false;
    unsigned int underflowCount = 0;
    std::vector<unsigned char> supply;
};

// The stream writes no terminating null, so the length has to come from GetSize. The buffer must
// be the one the stream writes to.
std::string Text(const unsigned char* buffer, const BUtlBoid& boid) {
    return std::string(reinterpret_cast<const char*>(buffer), boid.GetSize());
}

}  // namespace

TEST(Boid, BinaryEncodingIsBigEndianAndReadsBack) {
    unsigned char buffer[32];
    BUtlBoid out(buffer, sizeof buffer, false);
    // Sizes are 1 + 4 + 1 + 4 + 1 + 1 + 4 = 16 bytes, and the char -2 becomes 0xFE.
    out << static_cast<unsigned char>(0x32) << 1 << static_cast<char>(-2) << 0xA1B2C3D4u << true << false
        << INT_MIN;
    const unsigned char expected[] = {0x32, 0, 0, 0, 1, 0xFE, 0xA1, 0xB2, 0xC3, 0xD4, 1, 0, 0x80, 0, 0, 0};
    ASSERT_EQ(out.GetSize(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof expected));

    // Only 16 of the 32 bytes count as data, which is why AtEnd holds after the last value.
    BUtlBoid in(buffer, sizeof buffer, false, out.GetSize());
    unsigned char u8 = 0;
    int i = 0, low = 0;
    char c = 0;
    unsigned int u32 = 0;
    bool t = false, f = true;
    in >> u8 >> i >> c >> u32 >> t >> f >> low;
    EXPECT_EQ(u8, 0x32);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(low, INT_MIN);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.IsBroken());
}

TEST(Boid, TextEncodingReadsBack) {
    Errors()->ClearErrors();
    unsigned char buffer[128];
    BUtlBoid out(buffer, sizeof buffer, true);
    // Unsigned values are written in lower-case hex without a prefix, a byte as two digits (7
    // gives "07"); signed values, char included, are decimal.
    out << static_cast<unsigned char>(0x32) << -5 << true << static_cast<char>(-128) << 0xDEADBEEFu << false
        << INT_MIN << INT_MAX << static_cast<unsigned char>(7);
    EXPECT_EQ(Text(buffer, out), "32 -5 TRUE -128 deadbeef FALSE -2147483648 2147483647 07 ");

    BUtlBoid in(buffer, sizeof buffer, true, out.GetSize());
    unsigned char a = 0, last = 0;
    int b = 0, low = 0, high = 0;
    bool t = false, f = true;
    char c = 0;
    unsigned int u = 0;
    in >> a >> b >> t >> c >> u >> f >> low >> high >> last;
    EXPECT_EQ(a, 0x32);
    EXPECT_EQ(b, -5);
    EXPECT_TRUE(t);
    EXPECT_EQ(c, -128);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_FALSE(f);
    EXPECT_EQ(low, INT_MIN);
    EXPECT_EQ(high, INT_MAX);
    EXPECT_EQ(last, 7);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(Errors()->HasSoftError());
    EXPECT_FALSE(Errors()->HasFatalError());
}

TEST(Boid, TextTokensWithoutAValueLeaveTheTarget) {
    const char data[] = "zz MAYBE  12\t-3\n";
    unsigned char buffer[sizeof data];
    std::memcpy(buffer, data, sizeof data);
    // One less than the array size keeps the string's terminating null out of the data.
    BUtlBoid in(buffer, sizeof buffer, true, sizeof data - 1);
    int i = 42;
    bool b = true;
    int empty = 9;
    int tab = 0, line = 0;
    in >> i >> b >> empty >> tab >> line;
    // "zz" is no number and "MAYBE" no truth value, so both targets keep their old values. The
    // second of the two spaces ends an empty token, which leaves 9 in place; tab and newline end
    // tokens too.
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(b);
    EXPECT_EQ(empty, 9);
    EXPECT_EQ(tab, 12);
    EXPECT_EQ(line, -3);
    EXPECT_TRUE(in.AtEnd());
}

TEST(Boid, WriteOverflowGetsTheBytesThatDidNotFit) {
    Errors()->ClearErrors();
    unsigned char buffer[3] = {};
    HookedBoid out(buffer, sizeof buffer, false);
    // Five bytes for a buffer of three: 9, 1 and 2 fit, and 3 and 4 go to the hook.
    out << static_cast<unsigned char>(9) << 0x01020304;
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(out.overflow, (std::vector<unsigned char>{3, 4}));
    EXPECT_TRUE(out.IsBroken());
    EXPECT_FALSE(Errors()->HasFatalError());  // a failed overflow is not reported itself
    // A write to a broken stream is a fatal error and does not reach the hook, so the recorded
    // overflow stays at two bytes.
    out << true;
    EXPECT_EQ(Errors()->GetFatalErrorCode(), BErrCode::INVALID_BOID);
    EXPECT_EQ(out.overflow.size(), 2u);

    Errors()->ClearErrors();
    HookedBoid taken(buffer, 2, false);
    taken.acceptOverflow = true;
    taken << 0x0A0B0C0Du;
    EXPECT_EQ(taken.overflow, (std::vector<unsigned char>{0x0C, 0x0D}));
    EXPECT_FALSE(taken.IsBroken());
    // The size covers only the bytes in the buffer, not the two the hook took.
    EXPECT_EQ(taken.GetSize(), 2u);
    EXPECT_FALSE(Errors()->HasFatalError());
}

TEST(Boid, ReadUnderflowAndErrorReports) {
    unsigned char buffer[8] = {0x11, 0x22, 0x33, 0x44, 0x55};
    // At the end: the hook is asked for the whole value; its failure is a soft error and the
    // target keeps its value.
    Errors()->ClearErrors();
    HookedBoid atEnd(buffer, sizeof buffer, false, 0);
    int value = 5;
    atEnd >> value;
    EXPECT_EQ(atEnd.underflowCount, 4u);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(atEnd.IsBroken());
    EXPECT_EQ(Errors()->GetSoftErrorCode(), BErrCode::READ_BUFFER_BROKEN);
    Errors()->ClearErrors();
    // The first failed read left the stream broken, so this one is reported as fatal rather than
    // soft.
    atEnd >> value;
    EXPECT_EQ(Errors()->GetFatalErrorCode(), BErrCode::INVALID_BOID);

    // A hook that supplies the missing bytes completes the value.
    Errors()->ClearErrors();
    // Two bytes of data, 0x11 and 0x22, start the value; the hook is asked only for the other two.
    HookedBoid partial(buffer, sizeof buffer, false, 2);
    partial.supply = {0xAB, 0xCD};
    partial >> value;
    EXPECT_EQ(partial.underflowCount, 2u);
    EXPECT_EQ(static_cast<unsigned int>(value), 0x1122ABCDu);
    EXPECT_FALSE(partial.IsBroken());
    EXPECT_FALSE(Errors()->HasSoftError());

    // A position beyond the written data.
    Errors()->ClearErrors();
    BUtlBoid offset(buffer, sizeof buffer, false, 3);
    // Offset 6 is inside the 8-byte buffer but past its 3 bytes of data, so the read fails and
    // byte keeps its value.
    offset.Seek(6);
    unsigned char byte = 0;
    offset >> byte;
    EXPECT_EQ(Errors()->GetFatalErrorCode(), BErrCode::INVALID_OFFSET);
    EXPECT_EQ(byte, 0);
    // A bad offset does not break the stream: after seeking back to 1 the next read works.
    offset.Seek(1);
    Errors()->ClearErrors();
    offset >> byte;
    EXPECT_EQ(byte, 0x22);
    EXPECT_FALSE(Errors()->HasFatalError());
}

TEST(Boid, TextTokenThatBreaksStopsAtOnce) {
    Errors()->ClearErrors();
    unsigned char buffer[4] = {'1', '2', '3', ' '};
    // Only "12" is data, with no separator after it. The reader asks the hook for one more byte,
    // gets none, and drops the token instead of storing 12.
    HookedBoid in(buffer, sizeof buffer, true, 2);
    int value = 7;
    in >> value;
    EXPECT_EQ(value, 7);
    EXPECT_EQ(in.underflowCount, 1u);
    EXPECT_TRUE(in.IsBroken());
    EXPECT_EQ(Errors()->GetSoftErrorCode(), BErrCode::READ_BUFFER_BROKEN);
    EXPECT_FALSE(Errors()->HasFatalError());
    EXPECT_TRUE(in.AtEnd());
}
