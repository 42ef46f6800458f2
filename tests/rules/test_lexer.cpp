// Scanner of the rule-script language: tokens, case rules, comments, line counting, limits
// and chunked input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lexer_scan.h"

namespace {

using namespace lexer_test;

struct Case {
    const char* name;
    std::string input;
    const char* tokens;
    uint32_t skipped;
};

const Case kCases[] = {
    // Longest match, and keywords found inside other text.
    {"levels_brace", "Levels{", "Levels | {", 0},
    {"level_brace", "Level{", "Level | {", 0},
    {"x_before_keyword", "xFallSpeed", "X | FallSpeed", 0},
    {"keyword_prefix_of_word", "Ending", "End", 3},
    {"unknown_word", "Foo", "", 3},
    {"two_blanks_split", "Mixed  Garbage", "X | D | Garbage", 3},
    {"two_blanks_dump", "Dump  Grid", "D | D", 6},
    {"tracer", "Tracer", "TRACE", 1},
    // Numbers.
    {"reals_and_dot", "1.5 .5 5.", "REAL:1.5 | REAL:0.5 | INT:5 | .", 0},
    {"no_sign", "-3", "- | INT:3", 0},
    {"no_exponent", "1e5", "INT:1 | INT:5", 1},
    {"leading_zeros", "007 0.250 12.0", "INT:7 | REAL:0.25 | REAL:12", 0},
    {"int_saturates", "99999999999 2147483647 2147483648", "INT:2147483647 | INT:2147483647 | INT:2147483647", 0},
    {"real_saturates", std::string(60, '9') + ".5 0." + std::string(400, '0') + "1",
     "REAL:3.40282e+38 | REAL:0", 0},
    {"dot_dot", "1..2", "INT:1 | . | REAL:0.2", 0},
    // Strings.
    {"strings", "\"abc\" \"\" \"a b//c*\"", "STR:abc | STR: | STR:a b//c*", 0},
    {"string_closed_by_newline", "\"abc\nScore \"", "STR:abc | Score", 1},
    {"string_keeps_cr", "\"ab\r\n1", "STR:ab\r | INT:1", 0},
    {"unclosed_quote_skipped", "Name \"abc", "Name", 4},
    {"quote_pairs", "\"ab\"Goal\"", "STR:ab | Goal", 1},
    {"unclosed_then_keywords", "\"Score 1", "Score | INT:1", 1},
    // Comments.
    {"slash_comment", "Score // Goal \"x\nGoal", "Score | Goal", 0},
    {"divide", "1/2 / /3", "INT:1 | / | INT:2 | / | / | INT:3", 0},
    {"star_comment_at_line_start", "   * anything Score\n2*3", "INT:2 | * | INT:3", 0},
    {"star_comment_tabs", "\t \t*x\n*\n*", "", 0},
    {"star_not_at_line_start", "Score * 2\nGoal *3", "Score | * | INT:2 | Goal | * | INT:3", 0},
    {"star_after_blank_skipped", "1\n  2 * 3", "INT:1 | INT:2 | * | INT:3", 0},
    {"star_after_string_line_end", "\"a\n * c\n1", "STR:a | INT:1", 0},
    {"star_after_garbage_line_end", "Garbage\n* c\n1", "Garbage<newline> | INT:1", 0},
    // Line-end keywords.
    {"garbage_line_end", "Garbage \t \nScore", "Garbage<newline> | Score", 0},
    {"garbage_cr_lf", "Garbage\r\nScore", "Garbage | Score", 1},
    {"garbage_comment", "Garbage // x\nScore", "Garbage | Score", 0},
    {"garbage_end_of_input", "Garbage  ", "Garbage", 0},
    {"garbage_expression", "Garbage 2", "Garbage | INT:2", 0},
    {"mixed_garbage_line_end", "Mixed Garbage\nmixed garbage\t\nMix Garbage\n", "Mixed Garbage<newline> | Mixed Garbage<newline> | Mix Garbage", 0},
    {"garbage_info_not_line_end", "GarbageInfo\n", "GarbageInfo", 0},
    // Letter case.
    {"word_initials", "Dump Grid dump grid Dump grid dump Grid DUMP Grid", "Dump Grid | Dump Grid | Dump Grid | Dump Grid | D | D", 6},
    {"exact_case", "GeneralInfo generalInfo GENERALINFO", "GeneralInfo", 22},
    {"exact_lower", "dontkeep Dontkeep", "dontkeep | D", 7},
    {"any_case", "trace Trace TRACE tRaCe ph pL Pf st0 St1 sT2", "TRACE | TRACE | TRACE | TRACE | Phase | Player | Playfield | Statistics0 | Statistics1 | Statistics2", 0},
    {"dotted", "Mino.X mino.x Mino.y piece.X Piece.y piece.dir Piece.DIR", "Mino.X | Mino.X | Mino.Y | Piece.X | Piece.Y | Piece.Dir | . | D", 7},
    {"dotted_id", "Mino.ID mino.id Mino.Id piece.iD", "Mino.ID | Mino.ID | Mino.ID | Piece.ID", 0},
    {"dot_other", "Mino.D3 Mino . X", "Mino | . | D | INT:3 | Mino | . | X", 0},
    {"first_two", "IPattern ipattern iPattern Ipattern IPATTERN", "IPattern | IPattern | IPattern | IPattern", 8},
    {"digit_in_keyword", "Set Pattern T0 1 set pattern t0 0 Set Pattern TO 1", "Set Pattern T0 1 | Set Pattern T0 0 | Set | Pattern | INT:1", 2},
    {"gravity", "Set Gravity To 0 set gravity to 1 Set Gravity To 2", "Set Gravity To 0 | Set Gravity To 1 | Set | To | INT:2", 7},
    // Synonyms and look-alikes.
    {"synonyms", "Lose Game Lose Win game win Statistics0 PH Phase", "Game Lose | Game Lose | Game Win | Game Win | Statistics0 | Phase | Phase", 0},
    {"times", "Game Time GameTime Level Time LevelTime", "Game Time | GameTime | Level Time | LevelTime", 0},
    {"line_color", "Line Color Clear Line Color ( 0 , 0 , 255 )", "Line Color Clear | Line Color | ( | INT:0 | , | INT:0 | , | INT:255 | )", 0},
    {"set_forms", "Set Bag Set Mino Using Sticky To Set D1 To 2", "Set Bag | Set | Mino | Using Sticky | To | Set | D | INT:1 | To | INT:2", 0},
    // Operators.
    {"operators", "{ } : , ( ) ? . - ! # @ / \\ % ^ + < > <= >= = != & | 1*2",
     "{ | } | : | , | ( | ) | ? | . | - | ! | # | @ | / | \\ | % | ^ | + | < | > | <= | >= | = | != | & | \\| | INT:1 | * | INT:2", 0},
    {"split_operators", "< = ! = > =", "< | = | ! | = | > | =", 0},
    {"others_skipped", "~$`'[];\x01\x7f\xff\t\r", "", 11},
    {"nul_skipped", std::string("1\0" "2", 3), "INT:1 | INT:2", 1},
    {"empty", "", "", 0},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LexerCases : public ::testing::TestWithParam<Case> {};

TEST_P(LexerCases, Tokens) {
    const Case& c = GetParam();
    std::string expected = c.tokens;
    // The table writes the operator "|" as "\|" to keep it apart from the separator.
    for (size_t at; (at = expected.find("\\|")) != std::string::npos;) expected.replace(at, 2, "|");
    // Alone, and with blanks behind it, so that the scanner has plenty read ahead of every token.
    for (const std::string& input : {c.input, c.input + std::string(100, ' ')}) {
        Scan scan = ScanAll(input);
        EXPECT_EQ(scan.last, TOK_END);
        EXPECT_EQ(Render(scan), expected) << input.size();
        EXPECT_EQ(scan.skipped, c.skipped) << input.size();
    }
}

// The same tokens whatever the block size of the input.
TEST_P(LexerCases, ChunkedInputGivesSameTokens) {
    const Case& c = GetParam();
    Scan whole = ScanAll(c.input);
    for (int chunk : {1, 7, 8192}) ExpectSameScan(ScanAll(c.input, chunk), whole, chunk);
}

INSTANTIATE_TEST_SUITE_P(All, LexerCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Lexer, EveryKeywordScansAsItself) {
    EXPECT_EQ(TOK_COUNT - TOK_FIRST_KEYWORD, 217);
    for (int t = TOK_FIRST_KEYWORD; t < TOK_COUNT; ++t) {
        if (t == TOK_Garbage_EOL || t == TOK_Mixed_Garbage_EOL) continue;
        const std::string text = QETokenName(t);
        // Alone at the end of input, and followed by text that could not continue it.
        for (const std::string& input : {text, text + " ", text + "{"}) {
            Scan scan = ScanAll(input);
            ASSERT_GE(scan.tokens.size(), 1u) << input;
            EXPECT_EQ(scan.tokens[0].type, t) << input;
            EXPECT_EQ(scan.tokens[0].length, text.size()) << input;
            EXPECT_STREQ(scan.tokens[0].text, text.c_str());
            EXPECT_EQ(scan.skipped, 0u) << input;
        }
    }
    EXPECT_STREQ(QETokenName(TOK_END), "end of input");
    EXPECT_STREQ(QETokenName(-1), "?");
    EXPECT_STREQ(QETokenName(TOK_COUNT), "?");
}

// Long texts of keywords in either case, numbers, strings, comments, operators and stray bytes,
// run together or apart: scanned with plenty read ahead (the whole text at once) they give the
// tokens that a byte-at-a-time input gives, where every token needs a look-ahead call.
TEST(Lexer, ReadAheadGivesSameTokensAsByteAtATime) {
    std::vector<std::string> pieces;
    for (int t = TOK_FIRST_KEYWORD; t < TOK_COUNT; ++t)
        if (t != TOK_Garbage_EOL && t != TOK_Mixed_Garbage_EOL) pieces.push_back(QETokenName(t));
    for (const char* piece :
         {"Lose", "Win", "PH", "pl", "Pf", "st0", "ST1", "sT2", "Garbage", "Mixed Garbage", "Garbage \t", "Foo", "Tracer",
          "Ending", "xFallSpeed", "Mino.D3", "Mino.", "piece.dir", "Mino.id", "D1", "d", "X9", "Set  Bag", "GameMode_",
          "0", "7", "42", "00012", "12345678", "123456789", "99999999999", "1.5", ".25", "5.", "0.000001",
          "12345678.5", "1234567890.5", "3.1234567890123456789", "1e5", "\"abc\"", "\"\"", "\"open", "\"",
          "// note", "/", "*", "{", "}", ":", ",", "(", ")", "?", ".", "-", "!", "#", "@", "\\", "%", "^", "+",
          "<", ">", "<=", ">=", "=", "!=", "&", "|", "\r", "\x01", "\xff", "~", "_", "e"})
        pieces.push_back(piece);
    const char* const separators[] = {"", " ", " ", "  ", "\t", "\n", "\n", "\n    ", "\n  * star\n", "\r\n",
                                      "                    ", "\n\t \t"};
    std::mt19937 random(20261231);
    for (int round = 0; round < 30; ++round) {
        std::string text;
        while (text.size() < 3000) {
            std::string piece = pieces[random() % pieces.size()];
            // Now and then one letter in the other case.
            const size_t at = random() % piece.size();
            if (random() % 3 == 0 && isalpha(static_cast<unsigned char>(piece[at]))) piece[at] ^= 0x20;
            text += piece;
            text += separators[random() % (sizeof separators / sizeof separators[0])];
        }
        ExpectSameScan(ScanAll(text, 1), ScanAll(text), round);
    }
}

TEST(Lexer, LineNumbers) {
    // Every newline counts: plain ones, the one closing a string, the one ending "Garbage",
    // and the ones after comments and carriage returns.
    std::string text =
        "GeneralInfo\n"              // 1
        "// comment\n"               // 2
        "  * comment\n"              // 3
        "Name \"open\n"              // 4
        "Garbage  \n"                // 5
        "Score\r\n"                  // 6
        "\n"                         // 7
        "\"a\nb\" Goal";             // 8, 9
    Scan scan = ScanAll(text);
    EXPECT_EQ(Render(scan), "GeneralInfo | Name | STR:open | Garbage<newline> | Score | STR:a | Goal");
    EXPECT_EQ(Lines(scan), "1 4 4 5 6 8 9");
    EXPECT_EQ(scan.skipped, 3u);  // the carriage return, 'b' and the unclosed quote
    EXPECT_EQ(scan.firstSkippedLine, 6);
}

TEST(Lexer, LongTextIsCutNotRejected) {
    std::string big(1 << 20, 'a');
    Scan scan = ScanAll("\"" + big + "\" \"" + std::string(127, 'b') + "\" " + std::string(1 << 20, '7'));
    ASSERT_EQ(scan.tokens.size(), 3u);
    EXPECT_EQ(scan.tokens[0].type, TOK_STRING);
    EXPECT_EQ(scan.tokens[0].length, uint32_t(1 << 20));
    EXPECT_TRUE(scan.tokens[0].IsTextCut());
    EXPECT_EQ(strlen(scan.tokens[0].text), 127u);
    EXPECT_EQ(scan.tokens[1].length, 127u);
    EXPECT_FALSE(scan.tokens[1].IsTextCut());
    EXPECT_EQ(scan.tokens[2].type, TOK_INT);
    EXPECT_EQ(scan.tokens[2].intValue, 2147483647);
    EXPECT_EQ(scan.last, TOK_END);
}

TEST(Lexer, TokenOverLimitStopsWithError) {
    const size_t limit = 4 * QELexer::kReadSize;
    // Comments and blank runs are not held whole, so they pass any limit.
    Scan ok = ScanAll("// " + std::string(20 * limit, 'x') + "\n" + std::string(20 * limit, ' ') + "Goal", 0, limit);
    EXPECT_EQ(Render(ok), "Goal");
    EXPECT_EQ(ok.last, TOK_END);
    // A string, a number or a run of blanks after "Garbage" is held until it ends; a token of
    // exactly the limit still passes.
    EXPECT_EQ(ScanAll(std::string(limit, '1'), 7, limit).last, TOK_END);
    for (const std::string& text : {"Score \"" + std::string(limit, 'x') + "\"", std::string(limit + 1, '1'),
                                    "Garbage" + std::string(limit, ' ') + "\n", "\"" + std::string(limit, 'y')}) {
        Scan scan = ScanAll(text, 7, limit);
        EXPECT_EQ(scan.last, TOK_ERROR);
        EXPECT_EQ(scan.status, EQEStatus::TooLong);
    }
}

// Hands over a few bytes, then misbehaves.
class BadInput final : public QEInput {
public:
    explicit BadInput(int result) : m_Result(result) {}
    int Read(char* dst, int max) override {
        if (m_Calls++ == 0) {
            // "Goal" ends the block, so the scanner must read on to know where it ends.
            std::string text = "Score 1" + std::string(60, ' ') + "Goal";
            memcpy(dst, text.data(), text.size());
            return int(text.size());
        }
        return m_Result < 0 ? m_Result : max + m_Result;
    }

private:
    int m_Result;
    int m_Calls = 0;
};

TEST(Lexer, ReadFailureStopsWithError) {
    for (int result : {-1, 1}) {
        BadInput input(result);
        QELexer lexer;
        lexer.Begin(&input);
        SQEToken t;
        EXPECT_EQ(lexer.Lex(t), TOK_Score);
        EXPECT_EQ(lexer.Lex(t), TOK_INT);
        // "Goal" needs the next block to know it ends there.
        EXPECT_EQ(lexer.Lex(t), TOK_ERROR);
        EXPECT_EQ(lexer.GetStatus(), EQEStatus::ReadFailed);
        EXPECT_EQ(lexer.Lex(t), TOK_ERROR);
        EXPECT_STRNE(QELexer::StatusText(lexer.GetStatus()), "ok");
    }
}

TEST(Lexer, BeginStartsClean) {
    QELexer lexer;
    SQEToken t;
    lexer.BeginBuffer("Score\n\n1 \"x", 11);
    EXPECT_EQ(lexer.Lex(t), TOK_Score);
    EXPECT_EQ(lexer.Lex(t), TOK_INT);
    EXPECT_EQ(t.line, 3);
    // A new scan forgets the look-ahead, line, skip count and line position of the last one.
    const char second[] = "* comment at the start\nGoal";
    lexer.BeginBuffer(second, sizeof second - 1);
    EXPECT_EQ(lexer.GetLine(), 1);
    EXPECT_EQ(lexer.Lex(t), TOK_Goal);
    EXPECT_EQ(t.line, 2);
    EXPECT_EQ(lexer.Lex(t), TOK_END);
    EXPECT_EQ(lexer.Lex(t), TOK_END);
    EXPECT_EQ(lexer.GetSkippedCount(), 0u);
    lexer.Begin(nullptr);
    EXPECT_EQ(lexer.Lex(t), TOK_END);
    lexer.Reset();
    EXPECT_EQ(lexer.Lex(t), TOK_END);
}

}  // namespace
