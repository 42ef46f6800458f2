// Parser of the rule-script language: reads one script through the scanner (QELexer.h, whose
// header gives the grammar) and drives a builder (QEBuilder.h) at each point where a construct
// takes effect, so that a complete script leaves a ready well behind.
//
// The parser is hand-written recursive descent with the precedence of the language's expression
// operators. It has no error recovery: the first syntax error ends the parse. Reports of unknown
// names and out-of-range slots do not end it; each leaves out or defaults only the value concerned.
// Every parse starts from clean state, whatever the previous one left; after a failure everything
// the parser still held is freed, the builder drops the partial well, and a diagnostic record says
// where and why.
#pragma once
#include <cstddef>
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BUtlString.h"
#include "QEBuilder.h"
#include "QELexer.h"

// A report that did not end the parse ("Invalid mino name", "Invalid property value", ...).
struct SQEReport {
    const char* message = nullptr;
    int line = 0;
    char token[128] = {};
};

// What the last parse found: the failure that ended it, if any, and what it passed over.
struct SQEDiagnostic {
    static constexpr int REPORTS_KEPT = 8;

    bool failed = false;
    char file[128] = {};     // as given to Parse, cut to 127 characters
    int line = 0;            // line of the token at the failure, from 1
    char token[128] = {};    // that token as written ("end of input", a STRING in quotes, ...)
    char message[160] = {};  // "syntax error", "yacc stack overflow", a load check's text, ...
    const char* expected = nullptr;  // the one token the grammar wanted there, when it wanted one
    uint32_t skipped = 0;            // characters that started no token
    int firstSkippedLine = 0;        // line of the first of them (0: none)
    int reportCount = 0;             // every report, also those not kept
    SQEReport reports[REPORTS_KEPT]; // the first reports, in order
};

class QEParser {
public:
    // Deepest nesting of parentheses, prefix operators and conditionals, and deepest expression
    // tree, a script may have.
    static constexpr int MAX_DEPTH = 256;

    QEParser() = default;
    ~QEParser() { Clear(); }
    QEParser(const QEParser&) = delete;
    QEParser& operator=(const QEParser&) = delete;

    // Parses one script into the builder. False after a syntax error, a failed load check, a
    // scanner stop or an exhausted allocation: the builder has been told to drop what it built
    // (IQEBuilder::Abandon), the diagnostic says why, and the soft error "Unable to parse ZHS
    // file!" has been raised. `file` names the script in the diagnostic only.
    bool Parse(QEInput* input, IQEBuilder& builder, const char* file = "");
    bool Parse(const char* data, size_t size, IQEBuilder& builder, const char* file = "");

    const SQEDiagnostic& GetDiagnostic() const { return m_Diag; }
    // Longest token the scanner may hold (QELexer::SetLimit); a longer one fails the parse.
    void SetTokenLimit(size_t bytes) { m_TokenLimit = bytes; }

private:
    struct SName {
        BUtlString name;
    };
    struct SPiece {
        BUtlString name;
        int numberInBag = 0;
        BUtlObjectVector<SZynPoint> minos;  // rotation 0, as offsets from the piece's origin
        int offsets[ROTATION_COUNT] = {};
    };
    struct SStacked {
        QEExpr expression = nullptr;
        int height = 0;  // levels of the tree, 1 for a leaf
    };
    typedef char Text[128];

    // Tokens.
    const SQEToken& Peek(int ahead);
    int Type() { return Peek(0).type; }
    void Next();
    bool Accept(int type);
    bool Expect(int type);
    bool ExpectInt(int& value);
    bool ExpectString(Text& text);
    bool ExpectNum(float& value);

    // Failures and reports.
    bool Fail(const char* message, const char* expected = nullptr);
    bool SyntaxError(const char* expected = nullptr);
    bool OutOfMemory() { return Fail("out of memory"); }
    void Report(const char* message);

    // Lists.
    bool ParseIntList();
    bool ParsePointList();
    uint32_t TagMask();
    bool FindMino(const char* name, uint32_t& index) const;
    bool FindPiece(const char* name, uint32_t& index) const;

    // Expressions, built on the expression stack.
    bool Push(QEExpr expression, int height);
    QEExpr Pop();
    bool MakeNode(EZynExpType type, float constant, int operands);
    bool ParseExpression();
    bool ParseConditional();
    bool ParseBinary(int level);
    bool ParseNegation();
    bool ParseProduct();
    bool ParseFactor();
    bool ParsePrefixed();
    bool ParseAtom();
    bool ParseDottedSlot(int base, int maxNumber);

    // Statements and scripts.
    bool ParseScriptBlock(QEScript& script);
    bool ParseStatement();
    bool ParseSet();
    bool ParseSettableProperty(int& number);
    bool Emit(int type, int constant = 0, const char* text = nullptr, int children = 0, bool preload = false);

    // Sections.
    bool ParseScript();
    bool ParseGeneralInfo();
    bool ParseMinoSticky();
    bool ParseMino();
    bool ParseTetramino();
    bool ParseGarbageInfo();
    bool ParseSequence();
    bool ParseShape();
    bool ParsePattern();
    bool ParseTrash();
    bool ParseLevel();
    bool ParseGenerationPhase();
    bool ParseFallingPhase();
    bool ParseLockPhase();
    bool ParsePatternPhase();
    bool ParseIteratePhase();
    bool ParseIterator(int slot, bool primary, int scriptType);
    bool ParseEliminatePhase();
    bool ParseSolidifyPhase();
    bool ParseGravityPhase();
    bool ParseCompletionPhase();
    bool ParseEventScripts();
    bool ParseCustomEvent();
    // An optional script entry: when the keyword is next, its block, registered as that event.
    bool ParseEventEntry(int keyword, int eventType);
    bool SetPhaseExpressions(int firstSlot, int count);
    bool CheckSpawn();

    // Frees what the parser holds and empties every list.
    void Clear();

    IQEBuilder* m_Builder = nullptr;
    QELexer m_Lexer;
    QEMemoryInput m_Memory;
    size_t m_TokenLimit = QELexer::kDefaultLimit;
    SQEToken m_Ring[4];
    int m_Head = 0;
    int m_Buffered = 0;
    int m_Depth = 0;

    BUtlObjectVector<SStacked> m_Expressions;
    BUtlObjectVector<QECommand> m_Commands;
    BUtlObjectVector<int> m_Ints;
    BUtlObjectVector<SZynPoint> m_Points;
    BUtlObjectVector<SName> m_Minos;
    BUtlObjectVector<SPiece> m_Pieces;

    uint8_t m_Columns = 0;
    uint8_t m_Rows = 0;
    uint8_t m_StartColumn = 0;
    uint8_t m_StartRow = 0;

    SQEDiagnostic m_Diag;
};
