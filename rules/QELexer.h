// Scanner of the rule-script language: turns a script's bytes into tokens for the parser.
//
// The scanner is hand-written and pulls its input through a QEInput in blocks of at most
// kReadSize bytes. It keeps only the bytes of the token being matched and its look-ahead, in a
// buffer that grows as a token needs it (up to a limit), so a token or comment of any length
// scans the same whatever the block sizes of the input. It never reads past what the input
// handed over, and never fails on text: characters that start no token are skipped and counted.
// It stops with TOK_ERROR only when the input reports a read error or a token outgrows the limit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "QETokens.h"

// Source of script bytes.
class QEInput {
public:
    // Copies at most max bytes of the next input to dst and returns the count: 0 at the end of
    // input (the scanner asks no more after that), a negative value when reading failed.
    virtual int Read(char* dst, int max) = 0;

protected:
    ~QEInput() = default;
};

// Input from a script already in memory, handed over in blocks of at most `chunk` bytes
// (0: as much as the scanner asks for).
class QEMemoryInput final : public QEInput {
public:
    QEMemoryInput() = default;
    QEMemoryInput(const char* data, size_t size, int chunk = 0) { Set(data, size, chunk); }
    void Set(const char* data, size_t size, int chunk = 0);
    int Read(char* dst, int max) override;

private:
    const char* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
    int m_Chunk = 0;
};

// One token and its value. The text of every token is kept (cut to 127 characters and
// NUL-terminated, like the parser's 128-byte value record): a STRING's value, or the written
// form of any other token, for diagnostics.
struct SQEToken {
    int type = TOK_END;   // EQEToken
    int line = 0;         // line of the token's first character, from 1
    int intValue = 0;     // TOK_INT: the decimal value, saturated at 2147483647
    float realValue = 0;  // TOK_REAL: decimal conversion rounded to float, at most FLT_MAX
    uint32_t length = 0;  // length of the text before cutting (saturated at UINT32_MAX)
    char text[128] = {};

    static constexpr uint32_t kMaxText = 127;
    bool IsTextCut() const { return length > kMaxText; }
};

enum class EQEStatus {
    Ok,
    ReadFailed,   // the input returned a negative count or more than it was asked for
    TooLong,      // one token with its look-ahead is longer than the limit
    OutOfMemory,  // the buffer could not grow
};

class QELexer {
public:
    static constexpr int kReadSize = 8192;               // bytes asked of the input per read
    static constexpr size_t kDefaultLimit = 64u << 20;   // longest token by default

    QELexer() = default;
    ~QELexer();
    QELexer(const QELexer&) = delete;
    QELexer& operator=(const QELexer&) = delete;

    // Starts a new scan of `input`: every state of the previous scan (buffer, look-ahead, line
    // counter, beginning-of-line state, status, counters) is dropped and its memory freed.
    // The input must outlive the scan; null scans an empty input.
    void Begin(QEInput* input);
    // Starts a new scan of a script in memory (kept by the caller for the scan's length).
    void BeginBuffer(const char* data, size_t size);
    // Ends the scan and frees the buffer; Lex then returns TOK_END.
    void Reset();

    // Scans the next token into `token` and returns its type; TOK_END at the end of input and
    // on every later call, TOK_ERROR (with GetStatus) once the scanner had to stop, and on every
    // later call. The buffer is freed as soon as the scan ends either way.
    int Lex(SQEToken& token);

    EQEStatus GetStatus() const { return m_Status; }
    // Line of the next character to scan, from 1; every newline of the input counts.
    int GetLine() const { return m_Line; }
    // Characters skipped because they start no token, and the line of the first of them (0: none).
    uint32_t GetSkippedCount() const { return m_Skipped; }
    int GetFirstSkippedLine() const { return m_FirstSkippedLine; }

    // Longest token (with the look-ahead that decides where it ends) the scanner holds; a longer
    // one stops the scan with EQEStatus::TooLong. Comments and blanks are never held whole.
    void SetLimit(size_t bytes) { m_Limit = bytes < 64 ? 64 : bytes; }

    static const char* StatusText(EQEStatus status);

private:
    int Peek(size_t i);
    bool Fill();
    void Skip(size_t n);
    void SkipToLineEnd();
    void SkipUnknown();
    size_t MatchKeyword(int* token);
    int Finish(SQEToken& token, int type, size_t length, size_t textFrom, size_t textLength);
    int Stop(SQEToken& token, EQEStatus status);
    void FreeBuffer();

    QEInput* m_Input = nullptr;
    QEMemoryInput m_Memory;
    char* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Keep = 0;  // first byte still needed (start of the token being matched)
    size_t m_Pos = 0;   // next byte to scan
    size_t m_End = 0;   // one past the last byte read
    size_t m_Limit = kDefaultLimit;
    bool m_Eof = true;
    bool m_AtLineStart = true;
    int m_Line = 1;
    EQEStatus m_Status = EQEStatus::Ok;
    uint32_t m_Skipped = 0;
    int m_FirstSkippedLine = 0;
};
