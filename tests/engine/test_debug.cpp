// The engine's debug log: severities and their handler slots, the log stream, and the bounded
// message buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_capture.h"
#include "tDebug.h"

namespace {

// Drives the debug log through Verify, Message, the stream and printf, and reads what was printed
// from a ReportCapture, whose Take empties it so that each check sees only new text. Log hands out
// one shared stream that holds its text until LOG_END or the next Log call. The handler table is
// static, so the test that changes it also puts it back.
TEST(DebugLog, VerifyJoinsTheTextsIntoOneErrorPrintedTwice) {
    ReportCapture report;
    tDebug::Verify(1, "never", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(report.Take(), "");
    // Null texts are skipped, wherever they stand, and the joined text gets a single newline.
    tDebug::Verify(0, "a", nullptr, "b", nullptr, nullptr);
    EXPECT_EQ(report.Take(), "ab\nab\n");
    tDebug::Message(tDebug::DEBUG_MESSAGE, "once");
    tDebug::Message(tDebug::DEBUG_WARNING, "once too");
    EXPECT_EQ(report.Take(), "once\nonce too\n");
}

TEST(DebugLog, TheStreamEndsItsMessageWithLogEndOrWithTheNextLog) {
    ReportCapture report;
    tDebug::Log(tDebug::DEBUG_WARNING) << "x" << LOG_END;
    EXPECT_EQ(report.Take(), "x\n");

    // Unlike in Verify, a null string is written out, as "(null)". The reference stays usable
    // after the next Log call, which returns the same stream.
    tDebugLog& log = tDebug::Log(tDebug::DEBUG_ERROR) << "first" << static_cast<const char*>(nullptr);
    EXPECT_TRUE(log.IsPending());
    EXPECT_EQ(report.Get(), "");
    // A second Log ends the first message with its own severity (an error: printed twice).
    tDebug::Log(tDebug::DEBUG_WARNING) << "second";
    EXPECT_EQ(report.Take(), "first(null)\nfirst(null)\n");
    EXPECT_EQ(log.GetSeverity(), tDebug::DEBUG_WARNING);
    log << static_cast<m3dLogManip>(1);  // not LOG_END: nothing happens
    EXPECT_EQ(report.Get(), "");
    log << LOG_END;
    EXPECT_EQ(report.Take(), "second\n");
    EXPECT_FALSE(log.IsPending());
    EXPECT_EQ(log.GetSeverity(), tDebug::DEBUG_MESSAGE);
}

// Handlers are plain functions that receive only the text, so their record has to be global.
std::vector<std::string> g_Seen;
void First(const char* text) { g_Seen.push_back(std::string("first:") + text); }
void Last(const char* text) { g_Seen.push_back(std::string("last:") + text); }

TEST(DebugLog, HandlersRunInSlotOrder) {
    ReportCapture report;
    tDebug::Handler saved[tDebug::HANDLERS];
    for (int i = 0; i < tDebug::HANDLERS; ++i) saved[i] = tDebug::debugHandlers[tDebug::DEBUG_WARNING][i];
    tDebug::debugHandlers[tDebug::DEBUG_WARNING][0] = First;
    tDebug::debugHandlers[tDebug::DEBUG_WARNING][3] = Last;
    tDebug::Message(tDebug::DEBUG_WARNING, "w");
    // Without this, warnings in later tests would still reach First and Last.
    for (int i = 0; i < tDebug::HANDLERS; ++i) tDebug::debugHandlers[tDebug::DEBUG_WARNING][i] = saved[i];
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"first:w", "last:w"}));
    EXPECT_EQ(report.Take(), "w\n");  // dmODS in slot 1 between them
}

TEST(DebugLog, LongMessagesAreCutToTheirBuffers) {
    ReportCapture report;
    const std::string big(5000, 'z');
    tDebug::Log(tDebug::DEBUG_MESSAGE) << big.c_str() << big.c_str() << LOG_END;
    EXPECT_EQ(report.Take(), std::string(tDebugLog::BUFFER_SIZE - 1, 'z') + "\n");
    tDebug::Verify(0, big.c_str(), "tail", nullptr, nullptr, nullptr);
    // The cut text still ends in its newline, after 263 characters.
    const std::string cut = std::string(263, 'z') + "\n";
    EXPECT_EQ(report.Take(), cut + cut);
    // The long string uses up the buffer, so the 7 after it is lost.
    m3d::printf("%s%d", big.c_str(), 7);
    EXPECT_EQ(report.Take(), std::string(267, 'z') + "\n");
    m3d::printf("section %s\n", "x");
    EXPECT_EQ(report.Take(), "section x\n");
}

}  // namespace
