// The sample rule scripts of the disc scan cleanly and keep the section order at the top level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer_scan.h"

namespace {

using namespace lexer_test;

// Compares the .zhs files in the scripts directory with a fixed list of names, then scans each one
// found. The token stream is walked with a brace depth, so that only tokens outside all braces are
// ranked as section keywords and counted. Rescans with other chunk arguments must then give the
// same tokens and lines as the first scan.
const char* const kScriptNames[] = {
    "zentri.zhs",  "cascade.zhs",  "hotline.zhs",  "sticky.zhs",  "square.zhs",  "fusion.zhs",  "original.zhs",
    "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs"};

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored. A file that can't be opened yields an empty
    // string, which the test rejects.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Index of a top-level section keyword in the fixed order of a script, or -1.
int SectionRank(int token) {
    static const int kOrder[] = {TOK_GeneralInfo, TOK_MinoSticky,     TOK_Mino,          TOK_Tetramino,
                                 TOK_GarbageInfo, TOK_Sequence,       TOK_Shape,         TOK_Pattern,
                                 TOK_Trash,       TOK_Level,          TOK_GenerationPhase, TOK_FallingPhase,
                                 TOK_LockPhase,   TOK_PatternPhase,   TOK_IteratePhase,  TOK_EliminatePhase,
                                 TOK_SolidifyPhase, TOK_GravityPhase, TOK_CompletionPhase, TOK_EventScripts,
                                 TOK_CustomEvent};
    for (int i = 0; i < int(sizeof kOrder / sizeof kOrder[0]); ++i)
        if (kOrder[i] == token) return i;
    return -1;
}

TEST(SampleScripts, ScanCleanlyInSectionOrder) {
    const std::filesystem::path dir = std::filesystem::path(ZV_DISC_DIR) / "scripts";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".zhs") found.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so both lists are sorted before comparing.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected(std::begin(kScriptNames), std::end(kScriptNames));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    for (const std::string& name : found) {
        SCOPED_TRACE(name);
        std::string text = ReadFile(dir / name);
        ASSERT_FALSE(text.empty());
        Scan scan = ScanAll(text);
        EXPECT_EQ(scan.last, TOK_END);
        EXPECT_EQ(scan.skipped, 0u) << "first skipped character on line " << scan.firstSkippedLine;

        // Braces balance, and the top-level sections come in the fixed order, each once where
        // only one is allowed, with every required one present.
        int depth = 0, rank = -1;
        // One slot per entry of kOrder. A change to kOrder must also update this size and the
        // literal ranks checked below.
        std::vector<int> count(21, 0);
        for (const SQEToken& t : scan.tokens) {
            if (t.type == TOK_LBRACE) ++depth;
            else if (t.type == TOK_RBRACE) {
                --depth;
                ASSERT_GE(depth, 0) << "line " << t.line;
            } else if (depth == 0) {
                int r = SectionRank(t.type);
                ASSERT_GE(r, 0) << "line " << t.line << ": " << t.text;
                // Equal ranks pass, so a section may repeat in a row, but Mino, Tetramino, Mino
                // fails because rank 2 follows rank 3.
                ASSERT_GE(r, rank) << "line " << t.line << ": " << t.text;
                rank = r;
                ++count[r];
            }
        }
        EXPECT_EQ(depth, 0);
        // Ranks 10 to 19 run from TOK_GenerationPhase to TOK_EventScripts; 5, 6, 8, 9 and 20 have
        // no count limit.
        for (int r : {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_EQ(count[r], 1) << r;
        for (int r : {2, 3, 7}) EXPECT_GE(count[r], 1) << r;
        EXPECT_LE(count[4], 1);

        for (int chunk : {1, 7}) {
            Scan part = ScanAll(text, chunk);
            // A size mismatch ends the whole test here, leaving later scripts unchecked.
            ASSERT_EQ(part.tokens.size(), scan.tokens.size());
            EXPECT_EQ(Render(part), Render(scan));
            EXPECT_EQ(Lines(part), Lines(scan));
        }
    }
}

}  // namespace
