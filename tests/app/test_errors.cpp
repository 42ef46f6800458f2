// Error codes and the error handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BErrHandler.h"

namespace {

// Checks the texts of error codes and the handler that records soft and fatal errors. The handler
// is one object for the whole program, so tests get it through this function, which clears it
// first. A soft error replaces the one before; the first fatal error locks the record until
// ClearErrors.
BErrHandler& Handler() {
    BErrHandler* handler = guSingleton<BErrHandler>::GetInstance();
    handler->ClearErrors();
    return *handler;
}

TEST(ErrorCode, TextsByMaskedCode) {
    // 0x30110010 differs from 0x30010010 only in bit 0x00100000 and finds the same text.
    // Placeholders such as %s come back unfilled.
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x00000000, "No Error"},
        {0x30000001, "User Defined Error"},
        {0x30010010, "File %s not found"},
        {0x30110010, "File %s not found"},  // a bit outside the mask is ignored
        {0xF0010002, "Read buffer broken"},
        {0x3001001E, "Unable to mount device %s"},
        {0x30020002, "Unregistered message"},
        {0x30070003, "Note track data '%s' out of sequence"},
        {0x30010008, "Unrecognized error value."},
        {0x12345678, "Unrecognized error value."},
    };
    for (const Case& c : cases) EXPECT_STREQ(BErrCode(c.code).GetDesc(), c.text) << std::hex << c.code;
    // This lookup gives null and not the fallback text, so its result needs a check before use as
    // a string.
    EXPECT_EQ(BErrCode::GetDirectX_ErrorDesc(0x30010001), nullptr);
}

TEST(ErrorHandler, OneHandlerForTheProgram) {
    BErrHandler* first = guSingleton<BErrHandler>::GetInstance();
    ASSERT_NE(first, nullptr);
    first->Terminate();  // the handler stays
    EXPECT_EQ(guSingleton<BErrHandler>::GetInstance(), first);
}

TEST(ErrorHandler, SoftErrorsRecordPrefixedTextAndOverwrite) {
    BErrHandler& h = Handler();
    EXPECT_FALSE(h.HasSoftError());
    // The file name and line number do not appear in the recorded message.
    h.SoftError("file.cpp", 12, "Unable to parse %s file!%c", "ZHS", '\n');
    EXPECT_TRUE(h.HasSoftError());
    // A soft error given as plain text is filed under the user defined code.
    EXPECT_EQ(h.GetSoftErrorCode(), 0x30000001u);
    EXPECT_STREQ(h.GetMessage(), "### SOFT ERR: Unable to parse ZHS file!\n");

    EXPECT_EQ(h.SoftError("", 0, BErrCode(BErrCode::UNREGISTERED_MESSAGE)).GetCode(), 0x30020002u);
    EXPECT_EQ(h.GetSoftErrorCode(), 0x30020002u);
    EXPECT_STREQ(h.GetMessage(), "### SOFT ERR: Unregistered message");

    // With a code, the code's own text is the format and the arguments fill it.
    h.SoftError("", 0, BErrCode(0x30010010), "scripts/zentri.zhs");
    EXPECT_STREQ(h.GetMessage(), "### SOFT ERR: File scripts/zentri.zhs not found");
    EXPECT_FALSE(h.HasFatalError());
}

TEST(ErrorHandler, FirstFatalErrorWinsAndSilencesTheRest) {
    BErrHandler& h = Handler();
    h.SoftError("", 0, "before");
    // A fatal error replaces the soft text and carries no prefix.
    EXPECT_EQ(h.FatalError("", 0, BErrCode(BErrCode::INVALID_BOID)).GetCode(), 0x30010007u);
    EXPECT_TRUE(h.HasFatalError());
    EXPECT_EQ(h.GetFatalErrorCode(), 0x30010007u);
    EXPECT_STREQ(h.GetMessage(), "Invalid Boid");

    // Later errors of either kind return at once and leave the record alone.
    EXPECT_EQ(h.FatalError("", 0, BErrCode(0x30010001)).GetCode(), 0x30010001u);
    // The caller gets back the code it passed in, even though nothing is recorded.
    EXPECT_EQ(h.SoftError("", 0, BErrCode(0x30010002)).GetCode(), 0x30010002u);
    h.SoftError("", 0, "after");
    EXPECT_EQ(h.GetFatalErrorCode(), 0x30010007u);
    EXPECT_EQ(h.GetSoftErrorCode(), 0x30000001u);
    EXPECT_STREQ(h.GetMessage(), "Invalid Boid");

    h.ClearErrors();
    EXPECT_FALSE(h.HasFatalError());
    EXPECT_FALSE(h.HasSoftError());
    EXPECT_EQ(h.GetFatalErrorCode(), 0u);
    EXPECT_STREQ(h.GetMessage(), "");
}

TEST(ErrorHandler, LongTextsAreCutInsideTheBuffer) {
    BErrHandler& h = Handler();
    const std::string longText(2000, 'x');
    h.SoftError("", 0, "%s", longText.c_str());
    // The message holds 511 characters plus the terminator. The prefix takes 14, which leaves 497
    // for the text.
    const std::string expected = std::string("### SOFT ERR: ") + std::string(511 - 14, 'x');
    EXPECT_EQ(std::string(h.GetMessage()), expected);

    h.FatalError("", 0, BErrCode(0x30010010), longText.c_str());
    // Here "File " takes 5 characters and 506 of the x follow, so " not found" is cut off.
    EXPECT_EQ(std::strlen(h.GetMessage()), 511u);
    EXPECT_EQ(std::string(h.GetMessage(), 10), "File xxxxx");
    h.ClearErrors();
}

TEST(ErrorHandler, ArgumentMayBeTheMessageItself) {
    BErrHandler& h = Handler();
    h.SoftError("", 0, "first");
    // A copy is needed because the next error overwrites the text GetMessage points to.
    const std::string previous = h.GetMessage();
    // The argument points into the record being written, so the text must be formatted before the
    // record changes. The result is "### SOFT ERR: again: ### SOFT ERR: first".
    h.SoftError("", 0, "again: %s", h.GetMessage());
    EXPECT_EQ(std::string(h.GetMessage()), "### SOFT ERR: again: " + previous);
}

}  // namespace
