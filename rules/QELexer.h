// Scanner of the rule-script language: turns a script's bytes into tokens for the parser.
//
// The scanner is hand-written and pulls its input through a QEInput in blocks of at most
// kReadSize bytes. It keeps only the bytes of the token being matched and its look-ahead, in a
// buffer that grows as a token needs it (up to a limit), so a token or comment of any length
// scans the same whatever the block sizes of the input. It never reads past what the input
// handed over, and never fails on text: characters that start no token are skipped and counted.
// It stops with TOK_ERROR only when the input reports a read error or a token outgrows the limit.
// It reads the next block when few bytes are left ahead, but a read that failed then stops the
// scan only at the token that needs the bytes, as though they had not been asked for yet.
//
// Grammar of a script, at the level of these tokens (for the parser)
// ---------------------------------------------------------------------
// Notation: Keyword and "op" are tokens (keywords by their written form; "Game Time" is the one
// token TOK_Game_Time); INT, REAL, STRING are token classes; [x] optional, x* zero or more,
// x+ one or more, (a | b) a choice. Entries of a block come in exactly the order written.
//
//   NUM       = ["-"] (INT | REAL)
//   INTLIST   = INT ("," NUM)*                 later entries truncated toward zero
//   POINT     = "(" NUM "," NUM ")"
//   POINTLIST = POINT ("," POINT)*
//   SCRIPT    = "{" STATEMENT+ "}" | "{" "}" | nothing      the last two build no script
//
// script = GeneralInfo MinoSticky Mino+ Tetramino+ [GarbageInfo] Sequence* Shape* Pattern+
//          Trash* Level* GenerationPhase FallingPhase LockPhase PatternPhase IteratePhase
//          EliminatePhase SolidifyPhase GravityPhase CompletionPhase EventScripts CustomEvent*
//          TOK_END
//
// GeneralInfo "{" PlayfieldColumns INT PlayfieldRows INT MaxMovementsPerSecond INT
//     MaxRotationsPerSecond INT GameType (Levels | Marathon) [RemoveFromBagAfterUse]
//     NextPieceQueueSize INT "}"
// MinoSticky "{" [NotStickyBetweenPieces] (INT ":" INTLIST)+ "}"
// Mino "{" Name STRING [Antigravity] Tags INT ("," INT)* [AltMino STRING AltChance INT]
//     [MutateMino STRING] (D INT NUM)* "}"
// Tetramino "{" Name STRING NumberInBag INT ID INT MinoList "{" (STRING POINT)+ "}"
//     Rot0CWOffsetList POINTLIST Rot90CWOffsetList POINTLIST Rot180CWOffsetList POINTLIST
//     Rot270CWOffsetList POINTLIST "}"
// GarbageInfo "{" [NormalMino STRING NormalCount EXPR] [SpecialMino STRING SpecialCount EXPR] "}"
// Sequence "{" Name STRING TetraminoList STRING ("," STRING)* "}"
// Shape "{" Name STRING Hotspot "(" INT "," INT ")" ShapeCoords POINTLIST "}"
// Pattern "{" Name STRING [Triggered] [Tags INTLIST] Method
//     ( Search SearchType (Horizontal | Vertical | DiagNESW | DiagNWSE | FloodFill4D |
//       FloodFill8D | Ribbon) SearchCount EXPR  |  Shape ShapeName STRING )
//     [PatternPieceCount INT] [PatternBeginScript SCRIPT] [PatternMinoScript SCRIPT]
//     [PatternEndScript SCRIPT] "}"
// Trash "{" Name STRING Height INT MinoList "{" (STRING "(" INT "," INT ")")+ "}" "}"
// Level "{" Name STRING [LevelTrash STRING] [LevelStartScript SCRIPT] [LevelEndScript SCRIPT] "}"
// GenerationPhase "{" GenerationTime EXPR [PieceStartingLocation "(" INT "," INT ")"]
//     [GenerationBeginScript SCRIPT] [GenerationEndScript SCRIPT] "}"
// FallingPhase "{" [PiecesFallSmoothly] FallSpeed EXPR SoftDropSpeed EXPR HardDropSpeed EXPR
//     MoveTolerance EXPR [FallingBeginScript SCRIPT] [FallingEndScript SCRIPT] "}"
// LockPhase "{" [MovementRestartsClock] Duration EXPR [LockBeginScript SCRIPT]
//     [LockEndScript SCRIPT] "}"
// PatternPhase "{" [PatternBeginScript SCRIPT] [PatternEndScript SCRIPT] "}"
// IteratePhase "{" [IterateBeginScript SCRIPT] [PrimaryIterator ITERATOR]
//     [SecondaryIterator ITERATOR] [IterateEndScript SCRIPT] "}"
//     ITERATOR = "{" [IteratorExpression EXPR] [IteratorTags INTLIST] MinoIteratorScript SCRIPT "}"
// EliminatePhase "{" FallSpeed EXPR [DontCollapseEmptyLines] [EliminateBeginScript SCRIPT]
//     [LineCollapsedScript SCRIPT] [StartFallingScript SCRIPT] [GroupLandedScript SCRIPT]
//     [EliminateEndScript SCRIPT] "}"
// SolidifyPhase "{" [IteratorTags INTLIST] [SolidifyBeginScript SCRIPT]
//     [MinoIteratorScript SCRIPT] [SolidifyEndScript SCRIPT] "}"
// GravityPhase "{" [GravityEnabled] FallSpeed EXPR [GravityBeginScript SCRIPT]
//     [GroupLandedScript SCRIPT] [GravityEndScript SCRIPT] "}"
// CompletionPhase "{" [CompletionBeginScript SCRIPT] [CompletionEndScript SCRIPT] "}"
// EventScripts "{" (EVENT SCRIPT)* "}", any order, any repeats; EVENT is one of GameStartScript
//     MinosPushedOffTopScript LevelStartScript LevelEndScript PieceGenerationScript
//     MoveSuccessfulScript MoveFailedScript RotateSuccessfulScript RotateFailedScript
//     HardDropStartScript HardDropStepScript SoftDropStartScript SoftDropStepScript FallStepScript
//     TouchdownScript LockdownScript GameSecondScript LevelSecondScript
// CustomEvent "{" Name STRING TriggerType (Manual | GameTime EXPR | LevelTime EXPR)
//     [Script SCRIPT] "}"
//
// STATEMENT (no separators between statements):
//   If EXPR | Else | End | Exit | Next Level | Game Win | Game Lose | Score EXPR | Score Reset
//   Set PROP To EXPR | Set Ghost To EXPR | Set Mino To STRING | Set Mino Using Sticky To STRING
//   Set Mino Using STRING To STRING | Kill Mino | Kill Mino Using Sticky | Kill Mino Using STRING
//   Set Bag STRING To EXPR | Reset Bag STRING | Sequence STRING At EXPR | Shuffle EXPR
//   Mix Garbage | Garbage_EOL | Garbage EXPR | Mixed_Garbage_EOL | Mixed Garbage EXPR
//   Trash STRING | (Pattern | IPattern | Shape) STRING At EXPR "," EXPR
//   Sound STRING [dontkeep] | (Looping Sound | Stop Sound | Preload Sound | Unload Sound) STRING
//   Stop All Sounds | Unload All Sounds | Send STRING | Event STRING
//   Shift Up | Shift Down | Shift Left | Shift Right | Rotate Up | Rotate Down | Rotate Left
//   Rotate Right | Set Pattern T0 1 | Set Pattern T0 0 | Set Gravity To 0 | Set Gravity To 1
//   Touch | Solidify | Mutate Mino | Mino Mood EXPR | Mino Intensity (Low | Medium | High)
//   Line Color [EXPR] "(" INT "," INT "," INT ")" | Line Color Clear
//   TRACE STRING | TRACE EXPR STRING | Dump Grid
//   ("Win" and "Lose" scan as Game_Win and Game_Lose.) "Garbage" followed by anything but
//   blanks and a newline (a carriage return, a comment, the end of input) takes an EXPR.
//
// PROP after Set: (Playfield | Player | Phase | Statistics0 | Statistics1 | Statistics2) "." D INT,
//   D INT, or Goal. The synonyms PF, PL, PH, ST0, ST1, ST2 scan as the long forms.
//
// EXPR, loosest first; infix operators of a level group from the left:
//   1. EXPR "?" EXPR ":" EXPR    (left-assoc: p ? a : q ? d : e is (p ? a : q) ? d : e)
//   2. "|"   3. "&"   4. "=" "!="   5. "<" ">" "<=" ">="   6. infix "+" "-"
//   7. prefix "-" (its operand is a level-8 expression: -a * b is -(a * b))
//   8. "*" "/" "\" "%" "^"   9. prefix "!" "#" "@"   then ATOM
// ATOM: INT | REAL | "(" EXPR ")" | (Playfield | Player | Phase | Statistics0 | Statistics1 |
//   Statistics2 | Global | Mino) "." D INT | D INT | Goal | Level | Lines | Score | Game Time |
//   Level Time | Cascades | Gain | Spin | Rank | Result | Mino.X | Mino.Y | Mino.ID | Piece.X |
//   Piece.Y | Piece.Dir | Piece.ID | X | GameMode | GameMode_Story | GameMode_Race | GameMode_KO |
//   CurrentWorldColonized
// An expression ends at the first token that cannot continue it; statement keywords that are
// also atoms (Score, Level, Goal, ...) therefore start the next statement.
#pragma once
#include <cstddef>
#include <cstdint>

#include "QETokens.h"

struct SQEWordIndex;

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
    inline int Lex(SQEToken& token);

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
    bool ReadBlock();
    __attribute__((noinline)) bool ReadAhead();
    void Skip(size_t n);
    void SkipToLineEnd();
    void SkipUnknown();
    size_t MatchKeyword(int* token);
    // The scan from the buffer while enough of it is read ahead; the quick form calls nothing
    // but the full form and the careful scan, which take what it leaves.
    template <bool kQuick>
    int LexFast(SQEToken& token);
    // The quick scan of the tokens Lex leaves.
    __attribute__((noinline)) int LexQuick(SQEToken& token);
    // The quick scan from a newline at p (in the buffer) on `line`.
    __attribute__((noinline)) int LexLine(SQEToken& token, const char* p, int line);
    // The quick scan of a word at p (in the buffer) on `line`, and its rarer forms.
    __attribute__((noinline)) int LexWord(SQEToken& token, const char* p, int line);
    __attribute__((noinline)) int LexWordFollowed(SQEToken& token, const char* p, int line, unsigned keyword,
                                                  unsigned letters);
    __attribute__((noinline)) int LexWordOther(SQEToken& token, const char* p, int line, unsigned letters);
    __attribute__((noinline)) int LexWordWhole(SQEToken& token, const char* p, int line);
    __attribute__((noinline)) int LexWordFull(SQEToken& token, const char* p, int line);
    int EmitWord(SQEToken& token, int type, const char* p, unsigned length, int line);
    // The tokens of one byte that Lex scans itself, by byte: operators that are one byte
    // whatever follows, digits and the point. `stop` & (`ends` of the next byte | 0xFC) is not 0
    // where the byte is no such token: for every other byte (stop 0xFF), for a digit followed by
    // a digit or a point (a longer number; bit 0) and for a point followed by a digit (a REAL;
    // bit 1).
    struct OneByteTokens {
        uint8_t type[256];
        uint8_t value[256];  // of a digit
        uint8_t stop[256];
        uint8_t ends[256];
    };
    static const OneByteTokens kOneByteToken;
    static int OneByteToken(SQEToken& token, unsigned char c, int line);
    static constexpr uint8_t kWordStart = 0xFE;  // `stop` of a letter
    static constexpr uint8_t kLineEnd = 0xFD;    // `stop` of a newline
    // The fast scan of the tokens the quick one leaves; it also reads on when the fast scans
    // run out of bytes read ahead (the fast form then returns kReadOn).
    __attribute__((noinline)) int LexFull(SQEToken& token);
    static constexpr int kReadOn = -1;
    // The scan with a look-ahead call for every byte, which reads more input as it needs it.
    __attribute__((noinline)) int LexCareful(SQEToken& token);
    // The fast scan runs while this many bytes are read past the scan position: more than the
    // longest keyword and a short token's text, less than the shortest token limit.
    static constexpr size_t kFastAhead = 64;
    int Finish(SQEToken& token, int type, size_t length, size_t textFrom, size_t textLength);
    int Stop(SQEToken& token, EQEStatus status);
    void FreeBuffer();

    QEInput* m_Input = nullptr;
    const SQEWordIndex* m_Words = nullptr;  // keywords by their word
    QEMemoryInput m_Memory;
    char* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Keep = 0;  // first byte still needed (start of the token being matched)
    size_t m_Pos = 0;   // next byte to scan
    size_t m_End = 0;   // one past the last byte read
    // The fast scans run while the scan position is below this: while more input may follow,
    // while kFastAhead bytes are read past it; once the input has ended, to m_End.
    size_t m_FastEnd = 0;
    size_t m_Limit = kDefaultLimit;
    bool m_Eof = true;
    bool m_AtLineStart = true;
    int m_Line = 1;
    EQEStatus m_Status = EQEStatus::Ok;
    EQEStatus m_Failed = EQEStatus::Ok;  // a read ahead that failed, for the scan to stop at
    uint32_t m_Skipped = 0;
    int m_FirstSkippedLine = 0;
};

// Operators, points and one-digit numbers, after at most one blank, are most tokens: they are
// scanned inline with so little state that nothing has to be saved, and with one branch on what
// they are; words and newlines go to scans of their own and the rest to the quick scan. A scan that had to stop
// has freed its buffer, so the fast scans, which need bytes read ahead, go on the careful way
// then. The time of a scan is mostly the chain from one token's position to the next one's, so
// what decides a position is a branch (predicted) where it can be, not arithmetic on the bytes.
inline int QELexer::Lex(SQEToken& token) {
    size_t pos = m_Pos;
    if (pos >= m_FastEnd) return LexQuick(token);
    const char* const base = m_Buffer;
    if (base[pos] == ' ') ++pos;
    const unsigned char c = static_cast<unsigned char>(base[pos]);
    const unsigned char next = static_cast<unsigned char>(base[pos + 1]);
    if (kOneByteToken.stop[c] & (kOneByteToken.ends[next] | 0xFC)) {
        if (kOneByteToken.stop[c] == kWordStart) return LexWord(token, base + pos, m_Line);
        if (kOneByteToken.stop[c] == kLineEnd) return LexLine(token, base + pos, m_Line);
        return LexQuick(token);
    }
    const int type = OneByteToken(token, c, m_Line);
    m_Pos = pos + 1;
    m_AtLineStart = false;
    return type;
}

// Fills in the token that byte c on `line` is by itself (as kOneByteToken gives it).
inline int QELexer::OneByteToken(SQEToken& token, unsigned char c, int line) {
    const int type = kOneByteToken.type[c];
    token.type = type;
    token.line = line;
    token.intValue = kOneByteToken.value[c];
    token.realValue = 0;
    token.length = 1;
    token.text[0] = char(c);
    token.text[1] = '\0';
    return type;
}
