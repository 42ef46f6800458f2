// Fuzz target for the rule-script scanner: any input scans to the end or to a clean stop, the
// same tokens come out whatever the input's block size, and every token is well formed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QELexer.h"

namespace {

struct Result {
    std::vector<SQEToken> tokens;
    int last = TOK_END;
    EQEStatus status = EQEStatus::Ok;
    uint32_t skipped = 0;
    int line = 0;
};

void Check(bool ok) {
    if (!ok) abort();
}

Result Run(const char* data, size_t size, int chunk, size_t limit) {
    QEMemoryInput input(data, size, chunk);
    QELexer lexer;
    lexer.SetLimit(limit);
    lexer.Begin(&input);
    Result r;
    int lastLine = 1;
    for (size_t n = 0;; ++n) {
        Check(n <= size + 1);  // every token consumes at least one byte
        SQEToken t;
        int type = lexer.Lex(t);
        Check(type == t.type && type >= 0 && type < TOK_COUNT);
        Check(memchr(t.text, '\0', sizeof t.text) != nullptr);
        Check(strlen(t.text) <= (t.length < SQEToken::kMaxText ? t.length : SQEToken::kMaxText));
        Check(t.line >= lastLine);
        lastLine = t.line;
        if (type == TOK_END || type == TOK_ERROR) {
            r.last = type;
            break;
        }
        Check(t.length > 0 || type == TOK_STRING);
        r.tokens.push_back(t);
    }
    r.status = lexer.GetStatus();
    Check((r.last == TOK_ERROR) == (r.status != EQEStatus::Ok));
    r.skipped = lexer.GetSkippedCount();
    r.line = lexer.GetLine();
    return r;
}

bool Same(const Result& a, const Result& b) {
    if (a.tokens.size() != b.tokens.size() || a.last != b.last || a.status != b.status) return false;
    for (size_t i = 0; i < a.tokens.size(); ++i) {
        const SQEToken& x = a.tokens[i];
        const SQEToken& y = b.tokens[i];
        if (x.type != y.type || x.line != y.line || x.intValue != y.intValue || x.length != y.length ||
            memcmp(&x.realValue, &y.realValue, sizeof x.realValue) != 0 || strcmp(x.text, y.text) != 0)
            return false;
    }
    return a.last == TOK_ERROR || (a.skipped == b.skipped && a.line == b.line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // The first byte picks a small token limit now and then, so the limit's stop is reached too.
    size_t limit = (size && data[0] < 32) ? 64 + data[0] * 8 : QELexer::kDefaultLimit;
    Result whole = Run(text, size, 0, limit);
    for (int chunk : {1, 7, 8192}) Check(Same(whole, Run(text, size, chunk, limit)));
    return 0;
}
