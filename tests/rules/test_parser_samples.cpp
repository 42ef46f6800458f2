// The 14 sample rule scripts of the disc parse completely, with no report and no skipped
// character, and the same script parses to the same calls every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "QEParser.h"
#include "qe_recording_builder.h"

namespace {

// Reads each listed script whole and parses it twice through the same parser into two separate
// recording builders. The first pass must succeed with no report, no skipped character and nothing
// pending; the second must record an equal list of calls.
const char* const kScripts[] = {
    "zentri.zhs",  "cascade.zhs",  "hotline.zhs",  "sticky.zhs",  "square.zhs",  "fusion.zhs",  "original.zhs",
    "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs"};

// A file that cannot be opened gives an empty string, which the test's first assertion catches
// before any parsing.
std::string ReadScript(const char* name) {
    std::ifstream in(std::filesystem::path(ZV_DISC_DIR) / "scripts" / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ParserSamples, EverySampleScriptParses) {
    QEParser parser;
    for (const char* name : kScripts) {
        SCOPED_TRACE(name);
        std::string text = ReadScript(name);
        ASSERT_FALSE(text.empty());
        qe_test::RecordingBuilder first;
        bool ok = parser.Parse(text.data(), text.size(), first, name);
        const SQEDiagnostic& d = parser.GetDiagnostic();
        ASSERT_TRUE(ok) << d.message << " at line " << d.line << " '" << d.token << "'";
        // The streamed message is evaluated only on failure, so reports[0] is read only when the
        // report count is not 0.
        EXPECT_EQ(d.reportCount, 0) << d.reports[0].message << " at line " << d.reports[0].line;
        EXPECT_EQ(d.skipped, 0u) << "first skipped character on line " << d.firstSkippedLine;
        EXPECT_EQ(first.Pending(), 0);
        EXPECT_EQ(first.Only("Abandon"), "");
        EXPECT_NE(first.Only("AddScript"), "");

        qe_test::RecordingBuilder second;
        ASSERT_TRUE(parser.Parse(text.data(), text.size(), second, name));
        EXPECT_EQ(second.calls, first.calls);
    }
}

}  // namespace
