// Scans a whole text with the rule-script scanner and renders the tokens, for the scanner tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QELexer.h"

namespace lexer_test {

struct Scan {
    std::vector<SQEToken> tokens;  // without the final TOK_END / TOK_ERROR
    int last = TOK_END;
    EQEStatus status = EQEStatus::Ok;
    uint32_t skipped = 0;
    int firstSkippedLine = 0;
};

inline Scan ScanAll(const std::string& text, int chunk = 0, size_t limit = QELexer::kDefaultLimit) {
    QEMemoryInput input(text.data(), text.size(), chunk);
    QELexer lexer;
    lexer.SetLimit(limit);
    lexer.Begin(&input);
    Scan scan;
    SQEToken t;
    // Every token consumes at least one byte, so the scan ends within size + 1 calls.
    for (size_t n = 0; n <= text.size() + 1; ++n) {
        int type = lexer.Lex(t);
        EXPECT_EQ(type, t.type);
        if (type == TOK_END || type == TOK_ERROR) {
            scan.last = type;
            break;
        }
        scan.tokens.push_back(t);
    }
    scan.status = lexer.GetStatus();
    scan.skipped = lexer.GetSkippedCount();
    scan.firstSkippedLine = lexer.GetFirstSkippedLine();
    return scan;
}

// The same tokens, lines, values and texts, the same end and the same skipped characters;
// `label` names the pair in a failure.
inline void ExpectSameScan(const Scan& scan, const Scan& expected, int label) {
    ASSERT_EQ(scan.tokens.size(), expected.tokens.size()) << label;
    for (size_t i = 0; i < expected.tokens.size(); ++i) {
        const SQEToken& a = scan.tokens[i];
        const SQEToken& b = expected.tokens[i];
        ASSERT_EQ(a.type, b.type) << label << " token " << i << " " << b.text;
        EXPECT_EQ(a.line, b.line) << label << " token " << i;
        EXPECT_EQ(a.intValue, b.intValue) << label << " token " << i;
        EXPECT_EQ(a.realValue, b.realValue) << label << " token " << i;
        EXPECT_EQ(a.length, b.length) << label << " token " << i;
        EXPECT_STREQ(a.text, b.text) << label << " token " << i;
    }
    EXPECT_EQ(scan.last, expected.last) << label;
    EXPECT_EQ(scan.skipped, expected.skipped) << label;
    EXPECT_EQ(scan.firstSkippedLine, expected.firstSkippedLine) << label;
}

// Tokens as text: keywords and operators by name, values after a colon.
inline std::string Render(const Scan& scan) {
    std::string out;
    for (const SQEToken& t : scan.tokens) {
        if (!out.empty()) out += " | ";
        char buf[64];
        switch (t.type) {
        case TOK_INT: snprintf(buf, sizeof buf, "INT:%d", t.intValue); out += buf; break;
        case TOK_REAL: snprintf(buf, sizeof buf, "REAL:%g", double(t.realValue)); out += buf; break;
        case TOK_STRING: out += "STR:"; out += t.text; break;
        default: out += QETokenName(t.type); break;
        }
    }
    return out;
}

inline std::string Lines(const Scan& scan) {
    std::string out;
    for (const SQEToken& t : scan.tokens) {
        if (!out.empty()) out += ' ';
        out += std::to_string(t.line);
    }
    return out;
}

}  // namespace lexer_test
