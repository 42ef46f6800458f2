// Parser of the rule-script language.
#include "QEParser.h"

#include <cstdio>
#include <cstring>

#include "BErrHandler.h"
#include "BZynConvert.h"
#include "BZynFindByName.h"
#include "BZynMinoTypes.h"
#include "BZynTetraminoQueue.h"

namespace {

// Command kinds built from statements.
enum : int {
    // These numbers go to the builder unchanged as SQECommand::type, so renumbering one changes
    // what the builder receives. The sequence has gaps: 40, 41, 47 and 50 belong to no statement
    // here.
    CMD_IF = 1, CMD_ELSE = 2, CMD_END = 3, CMD_SET = 4, CMD_NEXT_LEVEL = 5, CMD_GAME_WIN = 6,
    CMD_GAME_LOSE = 7, CMD_SCORE = 8, CMD_SCORE_RESET = 9, CMD_EXIT = 10, CMD_SET_BAG = 11,
    CMD_RESET_BAG = 12, CMD_SEQUENCE = 13, CMD_MIX_GARBAGE = 14, CMD_GARBAGE = 15,
    CMD_MIXED_GARBAGE = 16, CMD_TRASH = 17, CMD_PATTERN = 18, CMD_IPATTERN = 19, CMD_SHAPE = 20,
    CMD_SOUND = 21, CMD_LOOPING_SOUND = 22, CMD_STOP_SOUND = 23, CMD_STOP_ALL_SOUNDS = 24,
    CMD_PRELOAD_SOUND = 25, CMD_UNLOAD_SOUND = 26, CMD_UNLOAD_ALL_SOUNDS = 27, CMD_SHUFFLE = 28,
    CMD_SHIFT = 29, CMD_ROTATE = 30, CMD_PATTERN_ON = 31, CMD_PATTERN_OFF = 32, CMD_SEND = 33,
    CMD_EVENT = 34, CMD_GRAVITY_OFF = 35, CMD_GRAVITY_ON = 36, CMD_TOUCH = 37, CMD_SOLIDIFY = 38,
    CMD_SET_GHOST = 39, CMD_LINE_COLOR_EXPR = 42, CMD_LINE_COLOR = 43, CMD_LINE_COLOR_CLEAR = 44,
    CMD_SET_MINO = 45, CMD_SET_MINO_STICKY = 46, CMD_KILL_MINO = 48, CMD_KILL_MINO_STICKY = 49,
    CMD_MUTATE_MINO = 51, CMD_MINO_MOOD = 52, CMD_MINO_INTENSITY = 53, CMD_TRACE = 54,
    CMD_TRACE_EXPR = 55, CMD_DUMP_GRID = 56,
};

// Timing-table slots and event types filled by the phase blocks.
enum : int {
    // Slots 5, 6 and 7 have no name because ParseFallingPhase fills them by position: it starts at
    // SLOT_FALL_SPEED and hands over four expressions, for slots 4 to 7.
    SLOT_GENERATION_TIME = 3, SLOT_FALL_SPEED = 4, SLOT_LOCK_DURATION = 8, SLOT_ELIMINATE_FALL_SPEED = 9,
    SLOT_GRAVITY_FALL_SPEED = 10, SLOT_PRIMARY_ITERATOR = 11, SLOT_SECONDARY_ITERATOR = 12,
};
enum : int {
    // These are the event types registered from inside the phase blocks. They fill the numbers
    // that the table in EventType leaves out, so the two sets must stay disjoint.
    EVT_LINE_COLLAPSED = 16, EVT_START_FALLING = 17, EVT_PRIMARY_ITERATOR = 18, EVT_SECONDARY_ITERATOR = 19,
    EVT_SOLIDIFY_ITERATOR = 20, EVT_ELIMINATE_GROUP_LANDED = 23, EVT_GRAVITY_GROUP_LANDED = 24,
    EVT_PHASE_BEGIN = 25,  // begin script of phase p: 25 + 2p; end script 26 + 2p
};
// The order matters: BeginScript and EndScript compute event types from these positions, so
// inserting a phase in the middle would shift the events of the phases after it.
enum : int { PHASE_GENERATION, PHASE_FALLING, PHASE_LOCK, PHASE_PATTERN, PHASE_ITERATE, PHASE_ELIMINATE,
             PHASE_SOLIDIFY, PHASE_GRAVITY, PHASE_COMPLETION };
// For example PHASE_LOCK is 2, so its begin script is event 25 + 4 = 29 and its end script is 30.
// The last phase, PHASE_COMPLETION, is 8 and gets 41 and 42.
constexpr int BeginScript(int phase) { return EVT_PHASE_BEGIN + 2 * phase; }
constexpr int EndScript(int phase) { return EVT_PHASE_BEGIN + 2 * phase + 1; }

// The event keywords of "EventScripts" and the event type each registers; 0 when not one.
int EventType(int token, bool& found) {
    // Numbers 16 to 20, 23 and 24 are missing because those events are registered by phase blocks
    // and have no keyword in this section.
    static const int kEvents[][2] = {
        {TOK_GameStartScript, 0},        {TOK_MinosPushedOffTopScript, 1}, {TOK_LevelStartScript, 2},
        {TOK_LevelEndScript, 3},         {TOK_PieceGenerationScript, 4},   {TOK_MoveSuccessfulScript, 5},
        {TOK_MoveFailedScript, 6},       {TOK_RotateSuccessfulScript, 7},  {TOK_RotateFailedScript, 8},
        {TOK_HardDropStartScript, 9},    {TOK_HardDropStepScript, 10},     {TOK_SoftDropStartScript, 11},
        {TOK_SoftDropStepScript, 12},    {TOK_FallStepScript, 13},         {TOK_TouchdownScript, 14},
        {TOK_LockdownScript, 15},        {TOK_GameSecondScript, 21},       {TOK_LevelSecondScript, 22},
    };
    for (const auto& e : kEvents)
        if (e[0] == token) {
            // The flag is needed because 0 is a real event type, that of GameStartScript, so the
            // return value alone can't say whether the token was a keyword.
            found = true;
            return e[1];
        }
    found = false;
    return 0;
}

// Pattern search methods after "SearchType"; -1 when not one.
int SearchMethod(int token) {
    // The result goes to SetPatternType as it is. Number 6 is left out here because it is
    // METHOD_SHAPE, which ParsePattern sets from a different keyword.
    switch (token) {
    case TOK_Horizontal: return 0;
    case TOK_Vertical: return 1;
    case TOK_DiagNESW: return 2;
    case TOK_DiagNWSE: return 3;
    case TOK_FloodFill4D: return 4;
    case TOK_FloodFill8D: return 5;
    case TOK_Ribbon: return 7;
    default: return -1;
    }
}
constexpr int METHOD_SHAPE = 6;

// Property groups addressed as Group "." "D" n, with the number of slot 0.
int GroupBase(int token) {
    // Callers treat 0 as "not a group", so this relies on no group having its slot 0 at number 0.
    // "Mino" is left out because it has its own upper limit and is handled separately in
    // ParseAtom.
    switch (token) {
    case TOK_Playfield: return EXP_PLAYFIELD_D0;
    case TOK_Player: return EXP_PLAYER_D0;
    case TOK_Phase: return EXP_PHASE_D0;
    case TOK_Statistics0: return EXP_STATISTICS0_D0;
    case TOK_Statistics1: return EXP_STATISTICS1_D0;
    case TOK_Statistics2: return EXP_STATISTICS2_D0;
    case TOK_Global: return EXP_GLOBAL_D0;
    default: return 0;
    }
}

// Atoms of one keyword that read a value of the well.
EZynExpType PlainAtom(int token) {
    // EXP_NONE makes ParseAtom report a syntax error, since this is the last lookup it tries.
    // "Goal" is readable here and can also be written through ParseSettableProperty.
    switch (token) {
    case TOK_Level: return EXP_LEVEL;
    case TOK_Lines: return EXP_LINES;
    case TOK_Score: return EXP_SCORE;
    case TOK_Game_Time: return EXP_GAME_TIME;
    case TOK_Level_Time: return EXP_LEVEL_TIME;
    case TOK_Cascades: return EXP_CASCADES;
    case TOK_Goal: return EXP_GOAL;
    case TOK_Gain: return EXP_GAIN;
    case TOK_Spin: return EXP_SPIN;
    case TOK_Rank: return EXP_RANK;
    case TOK_Result: return EXP_RESULT;
    case TOK_Mino_X: return EXP_MINO_X;
    case TOK_Mino_Y: return EXP_MINO_Y;
    case TOK_Mino_ID: return EXP_MINO_ID;
    case TOK_Piece_X: return EXP_PIECE_X;
    case TOK_Piece_Y: return EXP_PIECE_Y;
    case TOK_Piece_Dir: return EXP_PIECE_DIR;
    case TOK_Piece_ID: return EXP_PIECE_ID;
    case TOK_X: return EXP_RANDOM;
    default: return EXP_NONE;
    }
}

// Infix operators by level, loosest first (the conditional is above them); EXP_NONE when the
// token is no operator of that level.
constexpr int kBinaryLevels = 5;
EZynExpType BinaryOperator(int level, int token) {
    // ParseBinary calls this with the level it is working on, so a higher level binds tighter. 'a
    // + 1 < b & c' groups as '((a + 1) < b) & c', because "+" is level 4, "<" level 3 and "&"
    // level 1.
    switch (level) {
    case 0: return token == TOK_BAR ? EXP_OR : EXP_NONE;
    case 1: return token == TOK_AMP ? EXP_AND : EXP_NONE;
    case 2: return token == TOK_EQ ? EXP_EQUAL : token == TOK_NE ? EXP_NOT_EQUAL : EXP_NONE;
    case 3:
        switch (token) {
        case TOK_LT: return EXP_LESS;
        case TOK_GT: return EXP_GREATER;
        case TOK_LE: return EXP_LESS_EQUAL;
        case TOK_GE: return EXP_GREATER_EQUAL;
        default: return EXP_NONE;
        }
    case 4: return token == TOK_PLUS ? EXP_ADD : token == TOK_MINUS ? EXP_SUBTRACT : EXP_NONE;
    default: return EXP_NONE;
    }
}

EZynExpType ProductOperator(int token) {
    // All five operators share one level, and ParseProduct groups them from the left. Power is no
    // exception: '2 * 3 ^ 2' is '(2 * 3) ^ 2' = 36, and '2 ^ 3 ^ 2' is '(2 ^ 3) ^ 2' = 64.
    switch (token) {
    case TOK_STAR: return EXP_MULTIPLY;
    case TOK_SLASH: return EXP_DIVIDE;
    case TOK_BACKSLASH: return EXP_INT_DIVIDE;
    case TOK_PERCENT: return EXP_MODULO;
    case TOK_CARET: return EXP_POWER;
    default: return EXP_NONE;
    }
}

EZynExpType PrefixOperator(int token) {
    switch (token) {
    case TOK_BANG: return EXP_NOT;
    case TOK_HASH: return EXP_TRUNCATE;
    case TOK_ATSIGN: return EXP_ABS;
    default: return EXP_NONE;
    }
}

// Repeat rates in moves per second as a delay in milliseconds, never below 25 (0 included).
uint32_t RepeatDelay(int perSecond) {
    // Integer division rounds down: 15 per second gives 66 ms. Rates of 40 and above give 25 or
    // less and end at the floor of 25, and so do zero and negative rates, which skip the division.
    int delay = perSecond > 0 ? 1000 / perSecond : 0;
    return delay <= 25 ? 25u : uint32_t(delay);
}

// Keeps the low 8 bits and reads them as signed, so values outside -128 to 127 wrap instead of
// being clamped: 200 becomes -56 and 255 becomes -1.
int8_t Cut8(int value) { return static_cast<int8_t>(static_cast<uint8_t>(value)); }
int8_t CutNum8(float value) { return Cut8(ZynFloatToInt(value)); }

// base + n for a property designator, kept inside the int range.
int SlotNumber(int base, int n) {
    // The sum is made in 64 bits because a large n from the script could overflow int. A capped
    // result is then caught by the callers that compare it with an upper limit.
    int64_t number = int64_t(base) + n;
    return number > INT32_MAX ? INT32_MAX : int(number);
}

void CopyText(char* dst, size_t size, const char* src) {
    // Longer text is cut to size - 1 characters and the result is always terminated. The size must
    // be at least 1, or size - 1 would wrap around.
    size_t n = strlen(src);
    if (n >= size) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A token as it stood in the script, for diagnostics.
void DescribeToken(const SQEToken& token, char (&out)[128]) {
    // The precision of 120 leaves room for the two quotes and the terminator within 128 bytes. The
    // end, error and EOL kinds are shown by their token name instead of by their text.
    switch (token.type) {
    case TOK_STRING: snprintf(out, sizeof out, "\"%.120s\"", token.text); break;
    case TOK_END:
    case TOK_ERROR:
    case TOK_Garbage_EOL:
    case TOK_Mixed_Garbage_EOL: CopyText(out, sizeof out, QETokenName(token.type)); break;
    default: CopyText(out, sizeof out, token.text); break;
    }
}

// Nesting level of the parse, held for the length of a scope.
class DepthGuard {
public:
    // The counter is the parser's own m_Depth, held by reference. The destructor lowers it on
    // every way out of the scope, so early returns after a failure keep it balanced.
    explicit DepthGuard(int& depth) : m_Depth(depth) { ++m_Depth; }
    ~DepthGuard() { --m_Depth; }
    // The guard has already counted its own level, so exactly MAX_DEPTH nested levels are accepted
    // and the next one fails.
    bool Exceeded() const { return m_Depth > QEParser::MAX_DEPTH; }

private:
    int& m_Depth;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry and state.

bool QEParser::Parse(const char* data, size_t size, IQEBuilder& builder, const char* file) {
    // The caller's buffer is attached for the length of the call and detached afterwards, so the
    // parser holds no pointer to it once Parse has returned.
    m_Memory.Set(data, size);
    bool ok = Parse(&m_Memory, builder, file);
    m_Memory.Set(nullptr, 0);
    return ok;
}

bool QEParser::Parse(QEInput* input, IQEBuilder& builder, const char* file) {
    // This runs before m_Builder is set, so nothing left from earlier state can be freed through
    // the new builder.
    Clear();
    m_Diag = SQEDiagnostic{};
    CopyText(m_Diag.file, sizeof m_Diag.file, file ? file : "");
    m_Builder = &builder;
    m_Lexer.SetLimit(m_TokenLimit);
    m_Lexer.Begin(input);

    bool ok = ParseScript();

    // The skip counts must be read before Clear below, which resets the lexer.
    m_Diag.skipped = m_Lexer.GetSkippedCount();
    m_Diag.firstSkippedLine = m_Lexer.GetFirstSkippedLine();
    // During the parse the flag marks that a failure is already recorded. Here it becomes the
    // final result, and the diagnostics stay readable because Clear doesn't touch m_Diag.
    m_Diag.failed = !ok;
    // The handles still on the parser's own stacks are freed through the builder before Abandon is
    // called on it. This is also why m_Builder is set to null only at the end.
    Clear();
    if (!ok) {
        // Sections reach the builder as soon as they are parsed, so a failure late in the script
        // leaves it partly filled. Abandon tells it that the rest won't come.
        builder.Abandon();
        if (BErrHandler* handler = BErrHandler::GetInstance())
            handler->SoftError(m_Diag.file, unsigned(m_Diag.line), "Unable to parse ZHS file!\n");
    }
    m_Builder = nullptr;
    return ok;
}

void QEParser::Clear() {
    // The stacks own what they hold: an expression no node or slot has taken, or a command not yet
    // in a script. Handles that were passed on have been removed from the stacks, so none is freed
    // twice.
    if (m_Builder) {
        for (int i = 0; i < m_Expressions.Size(); ++i) m_Builder->FreeExpression(m_Expressions[i].expression);
        for (int i = 0; i < m_Commands.Size(); ++i) m_Builder->FreeCommand(m_Commands[i]);
    }
    m_Expressions = BUtlObjectVector<SStacked>();
    m_Commands = BUtlObjectVector<QECommand>();
    m_Ints = BUtlObjectVector<int>();
    m_Points = BUtlObjectVector<SZynPoint>();
    m_Minos = BUtlObjectVector<SName>();
    m_Pieces = BUtlObjectVector<SPiece>();
    m_Lexer.Reset();
    // Dropping the buffered tokens matters as much as resetting the lexer, since lookahead from
    // the previous script would otherwise be parsed first.
    m_Head = m_Buffered = 0;
    m_Depth = 0;
    m_Columns = m_Rows = m_StartColumn = m_StartRow = 0;
}

// ---------------------------------------------------------------------------------------------
// Tokens.

const SQEToken& QEParser::Peek(int ahead) {
    // Tokens are lexed only when asked for and kept in a ring of four, so ahead may be at most 3.
    // With m_Head at 3 and one token buffered, the next one goes to slot (3 + 1) & 3 = 0.
    while (m_Buffered <= ahead) {
        m_Lexer.Lex(m_Ring[(m_Head + m_Buffered) & 3]);
        ++m_Buffered;
    }
    return m_Ring[(m_Head + ahead) & 3];
}

void QEParser::Next() {
    // Makes sure there is a token to drop. Without it, calling Next on an empty buffer would take
    // m_Buffered below zero.
    Peek(0);
    m_Head = (m_Head + 1) & 3;
    --m_Buffered;
}

bool QEParser::Accept(int type) {
    if (Type() != type) return false;
    Next();
    return true;
}

// SyntaxError returns false, so a false result means the failure is already recorded and callers
// can simply return. This is what lets the section parsers chain their steps with ||.
bool QEParser::Expect(int type) { return Accept(type) || SyntaxError(QETokenName(type)); }

bool QEParser::ExpectInt(int& value) {
    // No minus sign is accepted here, unlike in ExpectNum. Places where the script may write a
    // negative number have to use ExpectNum.
    if (Type() != TOK_INT) return SyntaxError("INT");
    value = Peek(0).intValue;
    Next();
    return true;
}

bool QEParser::ExpectString(Text& text) {
    if (Type() != TOK_STRING) return SyntaxError("STRING");
    memcpy(text, Peek(0).text, sizeof text);
    Next();
    return true;
}

bool QEParser::ExpectNum(float& value) {
    // The sign is a token of its own, so it is taken first and applied after the number is read.
    // Integers pass through float, which is exact up to 16777216 in magnitude.
    bool negative = Accept(TOK_MINUS);
    if (Type() == TOK_INT) value = float(Peek(0).intValue);
    else if (Type() == TOK_REAL) value = Peek(0).realValue;
    else return SyntaxError("a number");
    Next();
    if (negative) value = -value;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Failures and reports.

bool QEParser::Fail(const char* message, const char* expected) {
    // The first failure wins. Outer parse methods may fail again while the recursion unwinds, and
    // their less exact position must not replace the first one.
    if (m_Diag.failed) return false;
    m_Diag.failed = true;
    const SQEToken& token = Peek(0);
    m_Diag.line = token.line;
    DescribeToken(token, m_Diag.token);
    // The message is copied, so a caller may pass a local buffer, as CheckSpawn does.
    CopyText(m_Diag.message, sizeof m_Diag.message, message);
    m_Diag.expected = expected;
    return false;
}

bool QEParser::SyntaxError(const char* expected) {
    // When the lexer itself failed, its status text explains more than the name of the token the
    // grammar wanted, so it replaces the usual message.
    if (Type() == TOK_ERROR) return Fail(QELexer::StatusText(m_Lexer.GetStatus()));
    return Fail("syntax error", expected);
}

void QEParser::Report(const char* message) {
    // A report doesn't stop the parse. Only the first REPORTS_KEPT are stored, but the counter
    // runs on, so code that reads the list must not use reportCount as its length without a limit.
    if (m_Diag.reportCount < SQEDiagnostic::REPORTS_KEPT) {
        SQEReport& report = m_Diag.reports[m_Diag.reportCount];
        report.message = message;
        // The position is that of the next unread token. Most callers have already consumed the
        // bad name or number, so the report points just behind it.
        report.line = Peek(0).line;
        DescribeToken(Peek(0), report.token);
    }
    if (m_Diag.reportCount < INT32_MAX) ++m_Diag.reportCount;
}

// ---------------------------------------------------------------------------------------------
// Lists and names.

// INT ( "," NUM )* into m_Ints: the first as written, later ones truncated toward zero.
bool QEParser::ParseIntList() {
    m_Ints = BUtlObjectVector<int>();
    // The first number has to be an INT without a sign, while later ones may be signed or real:
    // '1, -2.7' gives 1 and -2, but '-1, 2' is a syntax error.
    int first;
    if (!ExpectInt(first)) return false;
    if (m_Ints.Append(first) < 0) return OutOfMemory();
    while (Accept(TOK_COMMA)) {
        float value;
        if (!ExpectNum(value)) return false;
        if (m_Ints.Append(ZynFloatToInt(value)) < 0) return OutOfMemory();
    }
    return true;
}

// "(" NUM "," NUM ")" ( "," "(" NUM "," NUM ")" )* into m_Points, cut to signed 8 bits.
bool QEParser::ParsePointList() {
    // The loop wants a point before it looks for a comma, so an empty list and a trailing comma
    // both fail. Coordinates wrap like other 8-bit values: (200, 1.5) is stored as (-56, 1).
    m_Points = BUtlObjectVector<SZynPoint>();
    do {
        float x, y;
        if (!Expect(TOK_LPAREN) || !ExpectNum(x) || !Expect(TOK_COMMA) || !ExpectNum(y) || !Expect(TOK_RPAREN))
            return false;
        if (m_Points.Append(SZynPoint(CutNum8(x), CutNum8(y))) < 0) return OutOfMemory();
    } while (Accept(TOK_COMMA));
    return true;
}

// The tag mask of the numbers in m_Ints; numbers outside 0-31 add no bit.
uint32_t QEParser::TagMask() {
    uint32_t mask = 0;
    // Negative numbers are sorted out before the cast, which would turn -1 into 4294967295.
    // Duplicates do no harm because the bits are joined with "or".
    for (int i = 0; i < m_Ints.Size(); ++i)
        if (m_Ints[i] >= 0) mask |= BZynMinoTypes::GetTagMask(uint32_t(m_Ints[i]));
    // The list is shared by several sections, so it is emptied once its content has been used.
    m_Ints = BUtlObjectVector<int>();
    return mask;
}

bool QEParser::FindMino(const char* name, uint32_t& index) const {
    // The index found is the number the mino was registered under, because ParseMino adds one
    // entry here for each type it registers. Only minos declared earlier in the script can be
    // found.
    return BZynFindByName(m_Minos, BUtlString(name), index);
}

bool QEParser::FindPiece(const char* name, uint32_t& index) const {
    // As with minos, the index in m_Pieces is the number that the builder calls use for this
    // piece.
    return BZynFindByName(m_Pieces, BUtlString(name), index);
}

// ---------------------------------------------------------------------------------------------
// Expressions. Every node is made bottom-up as its last operand ends and kept on the expression
// stack until its operator or its owner takes it, so a failure at any point frees every node.

bool QEParser::Push(QEExpr expression, int height) {
    // Push takes over the expression in either case: it ends up on the stack, or it is freed here
    // because nobody else would hold it after a failed append.
    SStacked entry;
    entry.expression = expression;
    entry.height = height;
    if (m_Expressions.Append(entry) < 0) {
        m_Builder->FreeExpression(expression);
        return OutOfMemory();
    }
    return true;
}

QEExpr QEParser::Pop() {
    // The stack must not be empty. After the call the caller owns the expression, and Clear no
    // longer frees it.
    int last = m_Expressions.Size() - 1;
    QEExpr expression = m_Expressions[last].expression;
    m_Expressions.Erase(last);
    return expression;
}

// A node over the top `operands` entries of the stack (the deepest one in slot 0).
bool QEParser::MakeNode(EZynExpType type, float constant, int operands) {
    QEExpr children[3] = {};
    int height = 1;
    // The last operand is on top, so slots are filled from the highest down. For 'a - b' the stack
    // holds a, b: b goes to slot 1 and a to slot 0. Unused slots stay null.
    for (int slot = operands - 1; slot >= 0; --slot) {
        int last = m_Expressions.Size() - 1;
        // A leaf has height 1, and a node is one taller than its tallest child.
        if (m_Expressions[last].height + 1 > height) height = m_Expressions[last].height + 1;
        children[slot] = Pop();
    }
    // The height limit is needed besides DepthGuard: a chain like 'a + b + c + ...' is parsed in a
    // loop, without deeper recursion, yet its tree grows by one level with each operator.
    if (height > MAX_DEPTH) {
        // The children are off the stack by now, so Clear would not find them and they have to be
        // freed here.
        for (QEExpr child : children)
            if (child) m_Builder->FreeExpression(child);
        return Fail("yacc stack overflow");
    }
    QEExpr node = m_Builder->MakeExpression(type, constant, children[0], children[1], children[2]);
    if (!node) return OutOfMemory();
    return Push(node, height);
}

bool QEParser::ParseExpression() { return ParseConditional(); }

// p "?" a ":" b, grouping from the left; the middle is any expression, the else-value stops
// before the next "?".
bool QEParser::ParseConditional() {
    // Parentheses and the middle part of a conditional come back through here, so this guard
    // bounds the recursion of nested input. The fixed steps through ParseBinary need no guard of
    // their own.
    DepthGuard depth(m_Depth);
    if (depth.Exceeded()) return Fail("yacc stack overflow");
    if (!ParseBinary(0)) return false;
    // The loop makes each finished conditional the condition of the next. '1 ? 0 : 5 ? 7 : 9' is
    // '(1 ? 0 : 5) ? 7 : 9', which gives 9; grouping from the right would give 0.
    while (Accept(TOK_QUESTION)) {
        if (!ParseConditional() || !Expect(TOK_COLON) || !ParseBinary(0)) return false;
        if (!MakeNode(EXP_CONDITIONAL, 0.0f, 3)) return false;
    }
    return true;
}

bool QEParser::ParseBinary(int level) {
    // Past the tightest infix level come the operands. The method calls itself with level + 1, so
    // the looser operators end up nearer the root of the tree.
    if (level == kBinaryLevels) return ParseNegation();
    if (!ParseBinary(level + 1)) return false;
    // Looping over operators of the same level groups them from the left: 'a - b - c' becomes '(a
    // - b) - c'. The right operand is parsed one level tighter, so it stops before the next
    // operator of this level.
    for (;;) {
        EZynExpType op = BinaryOperator(level, Type());
        if (op == EXP_NONE) return true;
        Next();
        if (!ParseBinary(level + 1) || !MakeNode(op, 0.0f, 2)) return false;
    }
}

// Prefix "-" binds looser than the products: '-a * b' is '-(a * b)'.
bool QEParser::ParseNegation() {
    if (Type() != TOK_MINUS) return ParseProduct();
    // The guard is taken only when there is a minus. A long run of them, as in '- - - a', recurses
    // once for each sign.
    DepthGuard depth(m_Depth);
    if (depth.Exceeded()) return Fail("yacc stack overflow");
    Next();
    // The operand is another negation or a whole product, but no sum, so '-2 + 3' is '(-2) + 3' =
    // 1.
    return ParseNegation() && MakeNode(EXP_NEGATE, 0.0f, 1);
}

bool QEParser::ParseProduct() {
    if (!ParsePrefixed()) return false;
    for (;;) {
        EZynExpType op = ProductOperator(Type());
        if (op == EXP_NONE) return true;
        Next();
        // The operand goes through ParseFactor so that 'a * -b' is accepted. A plain operand is a
        // single prefixed atom, which leaves further operators to this loop.
        if (!ParseFactor() || !MakeNode(op, 0.0f, 2)) return false;
    }
}

// An operand after an operator: a negation there takes in the products that follow it.
bool QEParser::ParseFactor() { return Type() == TOK_MINUS ? ParseNegation() : ParsePrefixed(); }

// Prefix "!", "#" and "@" bind tightest: '!a * b' is '(!a) * b'.
bool QEParser::ParsePrefixed() {
    EZynExpType op = PrefixOperator(Type());
    if (op == EXP_NONE) return ParseAtom();
    DepthGuard depth(m_Depth);
    if (depth.Exceeded()) return Fail("yacc stack overflow");
    Next();
    // A minus after the prefix takes in the products behind it: '!-a * b' is '!(-(a * b))', unlike
    // '!a * b'.
    return ParseFactor() && MakeNode(op, 0.0f, 1);
}

// Group "." "D" n: property base + n. A number outside 1 .. maxNumber names no value; it is
// reported and reads as the constant 0.
bool QEParser::ParseDottedSlot(int base, int maxNumber) {
    // Skips the group name, which the caller has looked at but not consumed.
    Next();
    int n;
    if (!Expect(TOK_DOT) || !Expect(TOK_D) || !ExpectInt(n)) return false;
    int number = SlotNumber(base, n);
    if (number > maxNumber) {
        // The constant keeps the operand in place, so the operator around it still finds the
        // number of entries it expects on the stack and the parse can go on.
        Report("Invalid property value");
        return MakeNode(EXP_CONSTANT, 0.0f, 0);
    }
    return MakeNode(EZynExpType(number), 0.0f, 0);
}

bool QEParser::ParseAtom() {
    int type = Type();
    switch (type) {
    case TOK_INT: {
        float value = float(Peek(0).intValue);
        Next();
        return MakeNode(EXP_CONSTANT, value, 0);
    }
    case TOK_REAL: {
        float value = Peek(0).realValue;
        Next();
        return MakeNode(EXP_CONSTANT, value, 0);
    }
    case TOK_LPAREN:
        Next();
        // Parentheses make no node of their own. They only decide which expression the next
        // operator finds on the stack.
        return ParseConditional() && Expect(TOK_RPAREN);
    case TOK_D: {
        Next();
        int n;
        if (!ExpectInt(n)) return false;
        // "D" without a group in front addresses the properties from EXP_D0 on and follows the
        // same limit rule as the dotted form.
        int number = SlotNumber(EXP_D0, n);
        if (number > EXP_LAST_PROPERTY) {
            Report("Invalid property value");
            return MakeNode(EXP_CONSTANT, 0.0f, 0);
        }
        return MakeNode(EZynExpType(number), 0.0f, 0);
    }
    // The limit is the last data value a mino type has, DATA_COUNT slots from EXP_MINO_D0, not the
    // end of all properties as for the other groups.
    case TOK_Mino: return ParseDottedSlot(EXP_MINO_D0, EXP_MINO_D0 + int(BZynMinoTypes::DATA_COUNT) - 1);
    case TOK_GameMode: {
        // The mode is read while parsing and becomes a constant in the tree, so a later change of
        // the mode doesn't reach expressions that are already built. CurrentWorldColonized below
        // works the same way.
        float mode = m_Builder->GetGameMode();
        Next();
        return MakeNode(EXP_CONSTANT, mode, 0);
    }
    case TOK_GameMode_Story: Next(); return MakeNode(EXP_CONSTANT, 0.0f, 0);
    case TOK_GameMode_Race: Next(); return MakeNode(EXP_CONSTANT, 1.0f, 0);
    case TOK_GameMode_KO: Next(); return MakeNode(EXP_CONSTANT, 2.0f, 0);
    case TOK_CurrentWorldColonized: {
        float colonized = m_Builder->GetCurrentWorldColonized();
        Next();
        return MakeNode(EXP_CONSTANT, colonized, 0);
    }
    default: break;
    }
    // The limit passed here is the last property of all and not the end of the group.
    if (int base = GroupBase(type)) return ParseDottedSlot(base, EXP_LAST_PROPERTY);
    EZynExpType plain = PlainAtom(type);
    if (plain == EXP_NONE) return SyntaxError("an expression");
    Next();
    return MakeNode(plain, 0.0f, 0);
}

// ---------------------------------------------------------------------------------------------
// Statements and scripts.

// SCRIPT: "{" statement+ "}" makes a script; "{" "}" or nothing makes none.
bool QEParser::ParseScriptBlock(QEScript& script) {
    script = nullptr;
    // The braces are optional: a keyword with no block behind it succeeds with a null script, just
    // like an empty block. Callers therefore test the script, not just the result.
    if (!Accept(TOK_LBRACE)) return true;
    if (Accept(TOK_RBRACE)) return true;
    // Remembers where this script's commands start on the stack, so only they are collected and
    // removed below.
    int first = m_Commands.Size();
    do {
        // Reaching the end of the input inside a block fails here, because TOK_END starts no
        // statement, so the loop can't run on.
        if (!ParseStatement()) return false;
    } while (Type() != TOK_RBRACE);
    Next();
    // The count can be 0 although statements were read, since some build no command, such as
    // "Reset_Bag" with an unknown piece. The address of the first command is not taken in that
    // case.
    int count = m_Commands.Size() - first;
    QECommand* commands = count ? &m_Commands[first] : nullptr;
    script = m_Builder->MakeScript(commands, count);
    while (m_Commands.Size() > first) m_Commands.Erase(m_Commands.Size() - 1);
    return script ? true : OutOfMemory();
}

// Appends a command with the top `children` expressions of the stack.
bool QEParser::Emit(int type, int constant, const char* text, int children, bool preload) {
    SQECommand command;
    command.type = type;
    command.constant = constant;
    command.text = text;
    command.preload = preload;
    // The children come off the stack last first, as in MakeNode, so slot 0 is the expression
    // written first. For a pattern at 'x, y' slot 0 is x and slot 1 is y.
    for (int slot = children - 1; slot >= 0; --slot) command.children[slot] = Pop();
    // The text usually points into a local buffer of ParseStatement or ParseSet, so it is valid
    // only while this call runs.
    QECommand made = m_Builder->MakeCommand(command);
    if (!made) return OutOfMemory();
    if (m_Commands.Append(made) < 0) {
        m_Builder->FreeCommand(made);
        return OutOfMemory();
    }
    return true;
}

bool QEParser::ParseStatement() {
    int type = Type();
    // A buffer for the one string a statement may carry. Emit passes its address on, which works
    // because the command is made before this method returns.
    Text name;
    switch (type) {
    // If, Else and End become separate commands in one flat list. They don't nest in the parse,
    // and their pairing isn't looked at here.
    case TOK_If: Next(); return ParseExpression() && Emit(CMD_IF, 0, nullptr, 1);
    case TOK_Else: Next(); return Emit(CMD_ELSE);
    case TOK_End: Next(); return Emit(CMD_END);
    case TOK_Set: return ParseSet();
    case TOK_Next_Level: Next(); return Emit(CMD_NEXT_LEVEL);
    case TOK_Game_Win: Next(); return Emit(CMD_GAME_WIN);
    case TOK_Game_Lose: Next(); return Emit(CMD_GAME_LOSE);
    case TOK_Score: Next(); return ParseExpression() && Emit(CMD_SCORE, 0, nullptr, 1);
    case TOK_Score_Reset: Next(); return Emit(CMD_SCORE_RESET);
    case TOK_Exit: Next(); return Emit(CMD_EXIT);
    case TOK_Set_Bag: {
        Next();
        if (!ExpectString(name) || !Expect(TOK_To) || !ParseExpression()) return false;
        uint32_t piece;
        // The name is resolved now, so the command carries the piece number instead of the text.
        if (FindPiece(name, piece)) return Emit(CMD_SET_BAG, int(piece), nullptr, 1);
        Report("Invalid tetramino type");
        // No command takes the amount, so it has to leave the stack. If it stayed, a timing
        // expression of the phase block around this script would no longer be on top, and
        // SetPhaseExpressions would pick this one instead.
        m_Builder->FreeExpression(Pop());
        return true;
    }
    case TOK_Reset_Bag: {
        Next();
        if (!ExpectString(name)) return false;
        uint32_t piece;
        if (FindPiece(name, piece)) return Emit(CMD_RESET_BAG, int(piece));
        Report("Invalid tetramino type");
        return true;
    }
    case TOK_Sequence:
        Next();
        return ExpectString(name) && Expect(TOK_At) && ParseExpression() && Emit(CMD_SEQUENCE, 0, name, 1);
    case TOK_Mix_Garbage: Next(); return Emit(CMD_MIX_GARBAGE);
    // The lexer has its own token for the form without an amount. The command kind is the same as
    // with one, so it is the missing child expression that tells them apart. Mixed_Garbage follows
    // the same scheme.
    case TOK_Garbage_EOL: Next(); return Emit(CMD_GARBAGE);
    case TOK_Garbage: Next(); return ParseExpression() && Emit(CMD_GARBAGE, 0, nullptr, 1);
    case TOK_Mixed_Garbage_EOL: Next(); return Emit(CMD_MIXED_GARBAGE);
    case TOK_Mixed_Garbage: Next(); return ParseExpression() && Emit(CMD_MIXED_GARBAGE, 0, nullptr, 1);
    case TOK_Trash: Next(); return ExpectString(name) && Emit(CMD_TRASH, 0, name);
    case TOK_Pattern:
    case TOK_IPattern:
    case TOK_Shape: {
        int kind = type == TOK_Pattern ? CMD_PATTERN : type == TOK_IPattern ? CMD_IPATTERN : CMD_SHAPE;
        Next();
        // The two coordinates are full expressions separated by a comma. That is unambiguous
        // because no expression contains a bare comma.
        return ExpectString(name) && Expect(TOK_At) && ParseExpression() && Expect(TOK_COMMA) &&
               ParseExpression() && Emit(kind, 0, name, 2);
    }
    case TOK_Sound: {
        Next();
        if (!ExpectString(name)) return false;
        // The command's preload flag is set unless the statement ends with "dontkeep".
        bool keep = !Accept(TOK_dontkeep);
        return Emit(CMD_SOUND, 0, name, 0, keep);
    }
    case TOK_Looping_Sound: Next(); return ExpectString(name) && Emit(CMD_LOOPING_SOUND, 0, name);
    case TOK_Stop_Sound: Next(); return ExpectString(name) && Emit(CMD_STOP_SOUND, 0, name);
    case TOK_Stop_All_Sounds: Next(); return Emit(CMD_STOP_ALL_SOUNDS);
    case TOK_Preload_Sound: Next(); return ExpectString(name) && Emit(CMD_PRELOAD_SOUND, 0, name);
    case TOK_Unload_Sound: Next(); return ExpectString(name) && Emit(CMD_UNLOAD_SOUND, 0, name);
    case TOK_Unload_All_Sounds: Next(); return Emit(CMD_UNLOAD_ALL_SOUNDS);
    case TOK_Shuffle: Next(); return ParseExpression() && Emit(CMD_SHUFFLE, 0, nullptr, 1);
    // Directions are numbered up 0, down 1, left 2 and right 3, for shifts and rotations alike.
    case TOK_Shift_Up: Next(); return Emit(CMD_SHIFT, 0);
    case TOK_Shift_Down: Next(); return Emit(CMD_SHIFT, 1);
    case TOK_Shift_Left: Next(); return Emit(CMD_SHIFT, 2);
    case TOK_Shift_Right: Next(); return Emit(CMD_SHIFT, 3);
    case TOK_Rotate_Up: Next(); return Emit(CMD_ROTATE, 0);
    case TOK_Rotate_Down: Next(); return Emit(CMD_ROTATE, 1);
    case TOK_Rotate_Left: Next(); return Emit(CMD_ROTATE, 2);
    case TOK_Rotate_Right: Next(); return Emit(CMD_ROTATE, 3);
    case TOK_Set_Pattern_T0_1: Next(); return Emit(CMD_PATTERN_ON);
    case TOK_Set_Pattern_T0_0: Next(); return Emit(CMD_PATTERN_OFF);
    case TOK_Send: Next(); return ExpectString(name) && Emit(CMD_SEND, 0, name);
    case TOK_Event: Next(); return ExpectString(name) && Emit(CMD_EVENT, 0, name);
    case TOK_Set_Gravity_To_0: Next(); return Emit(CMD_GRAVITY_OFF);
    case TOK_Set_Gravity_To_1: Next(); return Emit(CMD_GRAVITY_ON);
    case TOK_Touch: Next(); return Emit(CMD_TOUCH);
    case TOK_Solidify: Next(); return Emit(CMD_SOLIDIFY);
    case TOK_Line_Color: {
        // The decision below looks two tokens past the next one. '(5 + 1) (255, 0, 0)' starts with
        // a value, because "+" and not a comma follows the 5.
        Next();
        // "(" INT "," starts the colour; anything else is the value expression before it.
        bool withValue = !(Type() == TOK_LPAREN && Peek(1).type == TOK_INT && Peek(2).type == TOK_COMMA);
        if (withValue && !ParseExpression()) return false;
        int r, g, b;
        if (!Expect(TOK_LPAREN) || !ExpectInt(r) || !Expect(TOK_COMMA) || !ExpectInt(g) || !Expect(TOK_COMMA) ||
            !ExpectInt(b) || !Expect(TOK_RPAREN))
            return false;
        // Each part keeps its low 8 bits, with red on top: (255, 128, 0) becomes 0xFF8000, and a
        // part of 256 counts as 0.
        int colour = int(uint32_t(uint8_t(r)) << 16 | uint32_t(uint8_t(g)) << 8 | uint32_t(uint8_t(b)));
        return withValue ? Emit(CMD_LINE_COLOR_EXPR, colour, nullptr, 1) : Emit(CMD_LINE_COLOR, colour);
    }
    case TOK_Line_Color_Clear: Next(); return Emit(CMD_LINE_COLOR_CLEAR);
    case TOK_Kill:
        Next();
        if (!Expect(TOK_Mino)) return false;
        if (Accept(TOK_Using_Sticky)) return Emit(CMD_KILL_MINO_STICKY);
        if (Accept(TOK_Using)) return ExpectString(name);  // builds no command
        return Emit(CMD_KILL_MINO);
    case TOK_Mutate_Mino: Next(); return Emit(CMD_MUTATE_MINO);
    case TOK_Mino_Mood: Next(); return ParseExpression() && Emit(CMD_MINO_MOOD, 0, nullptr, 1);
    case TOK_Mino_Intensity: {
        Next();
        // The level runs from 1 to 3, so 0 is free to mean that none of the three words follows.
        int level = Type() == TOK_Low ? 1 : Type() == TOK_Medium ? 2 : Type() == TOK_High ? 3 : 0;
        if (!level) return SyntaxError("Low, Medium or High");
        Next();
        return Emit(CMD_MINO_INTENSITY, level);
    }
    case TOK_TRACE:
        Next();
        // No expression starts with a string, so a string directly behind the keyword means the
        // form without a value.
        if (Type() == TOK_STRING) return ExpectString(name) && Emit(CMD_TRACE, 0, name);
        return ParseExpression() && ExpectString(name) && Emit(CMD_TRACE_EXPR, 0, name, 1);
    case TOK_Dump_Grid: Next(); return Emit(CMD_DUMP_GRID);
    default: return SyntaxError("a statement");
    }
}

bool QEParser::ParseSet() {
    // Skips "Set". The three forms are told apart by the next token, and "Ghost" and "Mino" must
    // be tried first because ParseSettableProperty accepts neither.
    Next();
    Text name;
    if (Accept(TOK_Ghost)) return Expect(TOK_To) && ParseExpression() && Emit(CMD_SET_GHOST, 0, nullptr, 1);
    if (Accept(TOK_Mino)) {
        // The sticky form differs only in the command kind; both carry the number of the new mino
        // type as their constant.
        int kind = CMD_SET_MINO;
        if (Accept(TOK_Using_Sticky)) {
            kind = CMD_SET_MINO_STICKY;
        } else if (Accept(TOK_Using)) {
            // "Set Mino Using" STRING "To" STRING builds no command.
            return ExpectString(name) && Expect(TOK_To) && ExpectString(name);
        }
        if (!Expect(TOK_To) || !ExpectString(name)) return false;
        uint32_t mino;
        if (FindMino(name, mino)) return Emit(kind, int(mino));
        // An unknown name is reported and the statement dropped. Nothing has to be freed because
        // this form has no expression.
        Report("Invalid tetramino type");
        return true;
    }
    int number;
    // The property number goes into the command's constant and the new value becomes its child
    // expression.
    return ParseSettableProperty(number) && Expect(TOK_To) && ParseExpression() && Emit(CMD_SET, number, nullptr, 1);
}

// A property "Set" may write: slots 0-9 of a group other than Global, "D" n, or "Goal". A slot
// above 9 is reported and kept.
bool QEParser::ParseSettableProperty(int& number) {
    int type = Type();
    if (type == TOK_Goal) {
        Next();
        number = EXP_GOAL;
        return true;
    }
    // Global is mapped to 0 on purpose: it is a valid group for reading, and this makes it fail
    // here like a word that is no property.
    int base = type == TOK_D ? EXP_D0 : type == TOK_Global ? 0 : GroupBase(type);
    if (!base) return SyntaxError("a property");
    Next();
    // The plain "D" form goes straight on to its number, while a group needs "." and "D" in
    // between.
    if (type != TOK_D && (!Expect(TOK_DOT) || !Expect(TOK_D))) return false;
    int n;
    if (!ExpectInt(n)) return false;
    if (n > 9) Report("Invalid property value");
    number = SlotNumber(base, n);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sections, in their fixed order.

bool QEParser::ParseScript() {
    // The order of the sections is part of the language and also serves the lookups: minos come
    // before the pieces that use them, and pieces before the sequences and scripts that name them.
    if (!ParseGeneralInfo() || !ParseMinoSticky()) return false;
    // Loops of this form require at least one block, as for minos, pieces and patterns. The
    // sections read with a leading test may be missing.
    do {
        if (!ParseMino()) return false;
    } while (Type() == TOK_Mino);
    do {
        if (!ParseTetramino()) return false;
    } while (Type() == TOK_Tetramino);
    // One piece with a count other than 0 is enough. The test has to wait until all pieces are
    // read, because single pieces may have 0.
    bool anyInBag = false;
    for (int i = 0; i < m_Pieces.Size(); ++i) anyInBag |= m_Pieces[i].numberInBag != 0;
    if (!anyInBag) return Fail("every NumberInBag is 0");
    if (Type() == TOK_GarbageInfo && !ParseGarbageInfo()) return false;
    while (Type() == TOK_Sequence)
        if (!ParseSequence()) return false;
    while (Type() == TOK_Shape)
        if (!ParseShape()) return false;
    do {
        if (!ParsePattern()) return false;
    } while (Type() == TOK_Pattern);
    while (Type() == TOK_Trash)
        if (!ParseTrash()) return false;
    while (Type() == TOK_Level)
        if (!ParseLevel()) return false;
    if (!ParseGenerationPhase() || !ParseFallingPhase() || !ParseLockPhase() || !ParsePatternPhase() ||
        !ParseIteratePhase() || !ParseEliminatePhase() || !ParseSolidifyPhase() || !ParseGravityPhase() ||
        !ParseCompletionPhase() || !ParseEventScripts())
        return false;
    while (Type() == TOK_CustomEvent)
        if (!ParseCustomEvent()) return false;
    // Text behind the last section is an error, not ignored.
    return Expect(TOK_END);
}

bool QEParser::ParseGeneralInfo() {
    int columns, rows, moves, rotations;
    if (!Expect(TOK_GeneralInfo) || !Expect(TOK_LBRACE) || !Expect(TOK_PlayfieldColumns) || !ExpectInt(columns) ||
        !Expect(TOK_PlayfieldRows) || !ExpectInt(rows) || !Expect(TOK_MaxMovementsPerSecond) || !ExpectInt(moves) ||
        !Expect(TOK_MaxRotationsPerSecond) || !ExpectInt(rotations))
        return false;
    // The well keeps 8-bit sizes, and its cell counters reach 255 at most.
    m_Columns = uint8_t(columns);
    // The sizes are checked after the cut to 8 bits: 256 columns become 0 and fail, while 266
    // become 10.
    m_Rows = uint8_t(rows);
    if (m_Columns == 0 || m_Rows == 0) return Fail("the playfield has no columns or no rows");
    // For example 10 by 25 gives 250 cells and passes, and 10 by 26 gives 260 and fails.
    if (int(m_Columns) * int(m_Rows) > 255) return Fail("the playfield has more than 255 cells");
    // This is the first builder call of a parse, made once the size is known to be valid and
    // before any other setting is passed on.
    if (!m_Builder->CreateWell(m_Columns, m_Rows)) return OutOfMemory();
    m_Builder->SetMovementDelay(RepeatDelay(moves));
    m_Builder->SetRotationDelay(RepeatDelay(rotations));
    m_Builder->SendPlayframeSetup(columns, rows);

    if (!Expect(TOK_GameType)) return false;
    if (Type() != TOK_Levels && Type() != TOK_Marathon) return SyntaxError("Levels or Marathon");
    // The token has to be read before Next drops it. The check above leaves two possibilities, so
    // "not Levels" means Marathon.
    m_Builder->SetLevelGame(Type() == TOK_Levels);
    Next();
    // The keyword is optional, and the setter is called either way, with false when it is missing.
    // Other optional flags in the sections below work the same way.
    m_Builder->SetRemovePiecesFromBag(Accept(TOK_RemoveFromBagAfterUse));
    int size;
    if (!Expect(TOK_NextPieceQueueSize) || !ExpectInt(size)) return false;
    if (size > int(BZynTetraminoQueue::MAX_SIZE)) return Fail("NextPieceQueueSize is more than 255");
    m_Builder->SetQueueSize(size);
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseMinoSticky() {
    if (!Expect(TOK_MinoSticky) || !Expect(TOK_LBRACE)) return false;
    // The word stands at the head of the block but is handed over only after the closing brace,
    // and inverted: writing it turns stickiness between pieces off.
    bool notSticky = Accept(TOK_NotStickyBetweenPieces);
    do {
        int tag;
        if (!ExpectInt(tag) || !Expect(TOK_COLON) || !ParseIntList()) return false;
        // A row '1: 2, 3' makes the calls (1, 2) and (1, 3). A row has no end mark: the next INT
        // without a comma in front starts a new one.
        for (int i = 0; i < m_Ints.Size(); ++i) m_Builder->SetSticky(tag, m_Ints[i]);
        m_Ints = BUtlObjectVector<int>();
    } while (Type() == TOK_INT);
    if (!Expect(TOK_RBRACE)) return false;
    m_Builder->SetStickyBetweenPieces(!notSticky);
    return true;
}

bool QEParser::ParseMino() {
    Text name;
    if (!Expect(TOK_Mino) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name)) return false;
    bool antigravity = Accept(TOK_Antigravity);
    SName entry;
    entry.name = BUtlString(name);
    // The number of this type is the list size before the append, so the first mino is 0. The list
    // and the builder must gain their entries in step, or the numbers FindMino returns would mean
    // other types.
    uint32_t mino = uint32_t(m_Minos.Size());
    if (m_Minos.Append(entry) < 0 || !m_Builder->RegisterMinoType(name, antigravity)) return OutOfMemory();

    int tag;
    if (!Expect(TOK_Tags) || !ExpectInt(tag)) return false;
    m_Builder->SetTag(mino, tag);
    while (Accept(TOK_COMMA)) {
        if (!ExpectInt(tag)) return false;
        m_Builder->SetTag(mino, tag);
    }
    if (Accept(TOK_AltMino)) {
        Text alt;
        int chance;
        if (!ExpectString(alt) || !Expect(TOK_AltChance) || !ExpectInt(chance)) return false;
        // The alternative is passed on as a name and isn't looked up with FindMino, so one
        // declared further down raises no report here. The mutation below is treated alike.
        m_Builder->SetAltMino(mino, alt, chance);
    }
    if (Accept(TOK_MutateMino)) {
        Text mutation;
        if (!ExpectString(mutation)) return false;
        m_Builder->SetMutateMino(mino, mutation);
    }
    // Each entry is "D", a slot number and a value, which may be negative. The entries have no
    // separator, so the next "D" starts a new one.
    while (Accept(TOK_D)) {
        int slot;
        float value;
        if (!ExpectInt(slot) || !ExpectNum(value)) return false;
        m_Builder->SetDataVal(mino, slot, value);
    }
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseTetramino() {
    Text name;
    int numberInBag, id;
    if (!Expect(TOK_Tetramino) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name) ||
        !Expect(TOK_NumberInBag) || !ExpectInt(numberInBag) || !Expect(TOK_ID) || !ExpectInt(id))
        return false;
    // Taken before the append, so it is the index the new entry gets; the rest of the method
    // addresses the piece by it.
    uint32_t piece = uint32_t(m_Pieces.Size());
    {
        SPiece entry;
        entry.name = BUtlString(name);
        entry.numberInBag = numberInBag;
        if (m_Pieces.Append(entry) < 0 || !m_Builder->RegisterTetramino(name, numberInBag, id)) return OutOfMemory();
    }
    if (!Expect(TOK_MinoList) || !Expect(TOK_LBRACE)) return false;
    do {
        Text minoName;
        float x, y;
        if (!ExpectString(minoName) || !Expect(TOK_LPAREN) || !ExpectNum(x) || !Expect(TOK_COMMA) || !ExpectNum(y) ||
            !Expect(TOK_RPAREN))
            return false;
        uint32_t type = 0;
        if (!FindMino(minoName, type)) {
            Report("Invalid mino name");
            // An unknown name falls back to the first mino type, so the piece keeps its cell and
            // its shape.
            type = 0;
        }
        SZynMino mino(CutNum8(x), CutNum8(y), int(type));
        // The position is also kept in the parser because CheckSpawn needs it later, when the
        // start location is known. The mino has been cut to 8 bits by then, so the check sees the
        // same values as the builder.
        if (m_Pieces[int(piece)].minos.Append(mino.position) < 0) return OutOfMemory();
        m_Builder->AddMinoToPattern(piece, mino);
    } while (Type() == TOK_STRING);
    if (!Expect(TOK_RBRACE)) return false;

    // The index into this table is used as the rotation, so the order must match EZynRotation.
    static const int kLists[ROTATION_COUNT] = {TOK_Rot0CWOffsetList, TOK_Rot90CWOffsetList, TOK_Rot180CWOffsetList,
                                               TOK_Rot270CWOffsetList};
    for (uint32_t rotation = 0; rotation < ROTATION_COUNT; ++rotation) {
        if (!Expect(kLists[rotation]) || !ParsePointList()) return false;
        for (int i = 0; i < m_Points.Size(); ++i) m_Builder->InsertOffset(piece, EZynRotation(rotation), m_Points[i]);
        // Only the length of the list is kept, for the comparison after the piece has been read.
        // The points themselves have gone to the builder.
        m_Pieces[int(piece)].offsets[rotation] = m_Points.Size();
        m_Points = BUtlObjectVector<SZynPoint>();
    }
    if (!Expect(TOK_RBRACE)) return false;
    // A turn tries the kicks of both rotations' lists one by one: they must pair up.
    const int* offsets = m_Pieces[int(piece)].offsets;
    // All are compared with the list of rotation 0, so lengths of 5, 5, 5 and 4 fail on the last
    // one.
    if (offsets[1] != offsets[0] || offsets[2] != offsets[0] || offsets[3] != offsets[0])
        return Fail("the four offset lists of a piece differ in length");
    return true;
}

bool QEParser::ParseGarbageInfo() {
    if (!Expect(TOK_GarbageInfo) || !Expect(TOK_LBRACE)) return false;
    // The first pass handles the normal mino and the second the special one. Each may be missing,
    // but the order is fixed: written the other way round, the block fails at the closing brace.
    for (int special = 0; special < 2; ++special) {
        if (!Accept(special ? TOK_SpecialMino : TOK_NormalMino)) continue;
        Text name;
        if (!ExpectString(name) || !Expect(special ? TOK_SpecialCount : TOK_NormalCount) || !ParseExpression())
            return false;
        uint32_t mino;
        if (!FindMino(name, mino)) {
            Report(special ? "Invalid mino type in special garbage!" : "Invalid mino type in normal garbage!");
            // The count expression has no garbage type to belong to, so it is taken off the stack
            // and freed. In the other two cases the Pop hands it to the builder.
            m_Builder->FreeExpression(Pop());
        } else if (special) {
            m_Builder->SetSpecialGarbageType(mino, Pop());
        } else {
            m_Builder->SetNormalGarbageType(mino, Pop());
        }
    }
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseSequence() {
    Text sequence;
    if (!Expect(TOK_Sequence) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(sequence) ||
        !Expect(TOK_TetraminoList))
        return false;
    do {
        Text name;
        if (!ExpectString(name)) return false;
        uint32_t piece;
        // A name that matches no piece adds nothing to the sequence and raises no report. The
        // other entries keep their order.
        if (FindPiece(name, piece)) m_Builder->AddToSequence(sequence, piece);
    } while (Accept(TOK_COMMA));
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseShape() {
    Text name;
    int x, y;
    if (!Expect(TOK_Shape) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name) ||
        !Expect(TOK_Hotspot) || !Expect(TOK_LPAREN) || !ExpectInt(x) || !Expect(TOK_COMMA) || !ExpectInt(y) ||
        !Expect(TOK_RPAREN) || !Expect(TOK_ShapeCoords) || !ParsePointList() || !Expect(TOK_RBRACE))
        return false;
    // The builder is called only after the closing brace, so a shape that fails half way isn't
    // added. The hotspot is read as plain integers, whereas the coordinates may be signed.
    m_Builder->AddShape(name, SZynPoint(Cut8(x), Cut8(y)), m_Points.Size() ? &m_Points[0] : nullptr, m_Points.Size());
    m_Points = BUtlObjectVector<SZynPoint>();
    return true;
}

bool QEParser::ParsePattern() {
    Text name;
    if (!Expect(TOK_Pattern) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name)) return false;
    // The setters that follow name no pattern: they apply to the one begun here until AddPattern
    // completes it.
    if (!m_Builder->BeginPattern(name)) return OutOfMemory();
    m_Builder->SetPatternAutomatic(!Accept(TOK_Triggered));
    if (Accept(TOK_Tags)) {
        if (!ParseIntList()) return false;
        m_Builder->SetPatternTags(TagMask());
    }
    if (!Expect(TOK_Method)) return false;
    if (Accept(TOK_Search)) {
        if (!Expect(TOK_SearchType)) return false;
        // The search type is read from the token before Next drops it, and an unknown word fails
        // while it is still the current token, so the diagnostic shows it.
        int method = SearchMethod(Type());
        if (method < 0) return SyntaxError("a search type");
        m_Builder->SetPatternType(method);
        Next();
        if (!Expect(TOK_SearchCount) || !ParseExpression()) return false;
        m_Builder->SetPatternCountExp(Pop());
    } else if (Accept(TOK_Shape)) {
        Text shape;
        if (!Expect(TOK_ShapeName) || !ExpectString(shape)) return false;
        m_Builder->SetPatternType(METHOD_SHAPE);
        m_Builder->SetPatternShapeName(shape);
    } else {
        return SyntaxError("Search or Shape");
    }
    if (Accept(TOK_PatternPieceCount)) {
        int count;
        if (!ExpectInt(count)) return false;
        m_Builder->SetPatternOriginalPieceCount(count);
    }
    QEScript script;
    if (Accept(TOK_PatternBeginScript)) {
        if (!ParseScriptBlock(script)) return false;
        // An empty block gives no script, and the setter is then not called. A script that exists
        // goes to the builder at once, so no later failure in this method has to free it.
        if (script) m_Builder->SetPatternBeginScript(script);
    }
    if (Accept(TOK_PatternMinoScript)) {
        if (!ParseScriptBlock(script)) return false;
        if (script) m_Builder->SetPatternMinoScript(script);
    }
    if (Accept(TOK_PatternEndScript)) {
        if (!ParseScriptBlock(script)) return false;
        if (script) m_Builder->SetPatternEndScript(script);
    }
    if (!Expect(TOK_RBRACE)) return false;
    // Reached only when the whole block was read without an error.
    m_Builder->AddPattern();
    return true;
}

bool QEParser::ParseTrash() {
    Text name;
    int height;
    if (!Expect(TOK_Trash) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name) ||
        !Expect(TOK_Height) || !ExpectInt(height))
        return false;
    // The height keeps its low 8 bits, so 300 would become 44.
    m_Builder->BeginTrash(name, uint8_t(height));
    if (!Expect(TOK_MinoList) || !Expect(TOK_LBRACE)) return false;
    do {
        Text minoName;
        int x, y;
        if (!ExpectString(minoName) || !Expect(TOK_LPAREN) || !ExpectInt(x) || !Expect(TOK_COMMA) || !ExpectInt(y) ||
            !Expect(TOK_RPAREN))
            return false;
        uint32_t type;
        // A mino of unknown type is left out of the trash, unlike in a piece, where the first type
        // takes its place.
        if (FindMino(minoName, type)) m_Builder->AddTrashMino(SZynMino(Cut8(x), Cut8(y), int(type)));
        else Report("Invalid mino type in trash!");
    } while (Type() == TOK_STRING);
    // The first brace closes the mino list and the second one the trash block.
    if (!Expect(TOK_RBRACE) || !Expect(TOK_RBRACE)) return false;
    m_Builder->EndTrash();
    return true;
}

bool QEParser::ParseLevel() {
    Text level;
    if (!Expect(TOK_Level) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(level)) return false;
    // The level is added under its name before its details are read, and the calls below find it
    // again by that name.
    m_Builder->AddLevel(level);
    if (Accept(TOK_LevelTrash)) {
        Text trash;
        if (!ExpectString(trash)) return false;
        m_Builder->SetLevelTrash(level, trash);
    }
    QEScript script;
    if (Accept(TOK_LevelStartScript)) {
        if (!ParseScriptBlock(script)) return false;
        if (script) m_Builder->SetLevelBeginScript(level, script);
    }
    if (Accept(TOK_LevelEndScript)) {
        if (!ParseScriptBlock(script)) return false;
        if (script) m_Builder->SetLevelEndScript(level, script);
    }
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseEventEntry(int keyword, int eventType) {
    // A missing keyword counts as success, which makes the entry optional. Callers list these
    // calls in a row, so the scripts of a block must come in that order.
    if (!Accept(keyword)) return true;
    QEScript script;
    if (!ParseScriptBlock(script)) return false;
    // An empty block registers nothing for the event. A script is handed over right here, so a
    // later failure in the same block leaves nothing for the caller to free.
    if (script) m_Builder->AddScript(eventType, script);
    return true;
}

// Hands the block's timing expressions, kept on the stack until its "}", to their slots in the
// order they were written.
bool QEParser::SetPhaseExpressions(int firstSlot, int count) {
    // The block's expressions must be the top entries, so whatever its scripts pushed in the
    // meantime has to be gone by now. For the falling phase, count 4 puts the four values into
    // slots 4, 5, 6 and 7.
    int first = m_Expressions.Size() - count;
    for (int i = 0; i < count; ++i) m_Builder->SetExpression(firstSlot + i, m_Expressions[first + i].expression);
    while (m_Expressions.Size() > first) m_Expressions.Erase(m_Expressions.Size() - 1);
    return true;
}

bool QEParser::ParseGenerationPhase() {
    if (!Expect(TOK_GenerationPhase) || !Expect(TOK_LBRACE) || !Expect(TOK_GenerationTime) || !ParseExpression())
        return false;
    // When the location is missing, the start cell stays at column 0 and row 0, as Clear left it,
    // and CheckSpawn works with that.
    if (Accept(TOK_PieceStartingLocation)) {
        int x, y;
        if (!Expect(TOK_LPAREN) || !ExpectInt(x) || !Expect(TOK_COMMA) || !ExpectInt(y) || !Expect(TOK_RPAREN))
            return false;
        // Scripts count rows from the top, the well from the bottom.
        m_StartColumn = uint8_t(x);
        // With 20 rows, y = 0 gives row 19 and y = 2 gives row 17. A y of 20 gives -1, stored as
        // 255, which CheckSpawn reads back as -1 and rejects.
        m_StartRow = uint8_t(int(m_Rows) - 1 - y);
        m_Builder->SetStartLocation(m_StartColumn, m_StartRow);
    }
    if (!ParseEventEntry(TOK_GenerationBeginScript, BeginScript(PHASE_GENERATION)) ||
        !ParseEventEntry(TOK_GenerationEndScript, EndScript(PHASE_GENERATION)) || !Expect(TOK_RBRACE))
        return false;
    // The check runs last because it needs the well size, the pieces and the start location
    // together.
    return SetPhaseExpressions(SLOT_GENERATION_TIME, 1) && CheckSpawn();
}

// Every piece must appear between the walls and not below the floor: the start cell, and each
// mino of rotation 0 there, as the well holds them (signed 8-bit). Rows at or above the top are
// allowed: the well counts them free and drops minos left there at the lock.
bool QEParser::CheckSpawn() {
    // The cast turns stored values above 127 negative, so a start column of 130 counts as -126 and
    // fails even if the well is wide enough.
    const int startColumn = int8_t(m_StartColumn);
    const int startRow = int8_t(m_StartRow);
    if (startColumn < 0 || startColumn >= m_Columns || startRow < 0)
        return Fail("the piece start lies outside the playfield");
    for (int p = 0; p < m_Pieces.Size(); ++p) {
        const SPiece& piece = m_Pieces[p];
        for (int i = 0; i < piece.minos.Size(); ++i) {
            // The position is added as int, so the sum can't wrap. With 10 columns and a start at
            // column 9, a mino at x = 1 gives column 10 and fails.
            int column = startColumn + piece.minos[i].x;
            int row = startRow + piece.minos[i].y;
            if (column < 0 || column >= m_Columns || row < 0) {
                char message[sizeof m_Diag.message];
                // The name is limited to 100 characters so that the rest of the sentence has a
                // better chance to fit, and snprintf cuts whatever exceeds the buffer.
                snprintf(message, sizeof message, "piece \"%.100s\" starts outside the playfield",
                         piece.name.GetChars());
                return Fail(message);
            }
        }
    }
    return true;
}

bool QEParser::ParseFallingPhase() {
    if (!Expect(TOK_FallingPhase) || !Expect(TOK_LBRACE)) return false;
    m_Builder->PiecesFallSmoothly(Accept(TOK_PiecesFallSmoothly));
    if (!Expect(TOK_FallSpeed) || !ParseExpression() || !Expect(TOK_SoftDropSpeed) || !ParseExpression() ||
        !Expect(TOK_HardDropSpeed) || !ParseExpression() || !Expect(TOK_MoveTolerance) || !ParseExpression() ||
        !ParseEventEntry(TOK_FallingBeginScript, BeginScript(PHASE_FALLING)) ||
        !ParseEventEntry(TOK_FallingEndScript, EndScript(PHASE_FALLING)) || !Expect(TOK_RBRACE))
        return false;
    // The order in which the four speeds are written decides their slots, so it must stay in step
    // with the slot numbers.
    return SetPhaseExpressions(SLOT_FALL_SPEED, 4);
}

bool QEParser::ParseLockPhase() {
    if (!Expect(TOK_LockPhase) || !Expect(TOK_LBRACE)) return false;
    bool restarts = Accept(TOK_MovementRestartsClock);
    // With infinite rotation on, movement restarts the clock even if the script doesn't ask for
    // it.
    m_Builder->SetMovementRestartsLockPhase(restarts || m_Builder->GetInfiniteRotation());
    if (!Expect(TOK_Duration) || !ParseExpression() || !ParseEventEntry(TOK_LockBeginScript, BeginScript(PHASE_LOCK)) ||
        !ParseEventEntry(TOK_LockEndScript, EndScript(PHASE_LOCK)) || !Expect(TOK_RBRACE))
        return false;
    return SetPhaseExpressions(SLOT_LOCK_DURATION, 1);
}

bool QEParser::ParsePatternPhase() {
    // This phase has no timing value, so there is nothing to hand over at the end. The two script
    // keywords also occur inside a pattern block, where they belong to that single pattern.
    return Expect(TOK_PatternPhase) && Expect(TOK_LBRACE) &&
           ParseEventEntry(TOK_PatternBeginScript, BeginScript(PHASE_PATTERN)) &&
           ParseEventEntry(TOK_PatternEndScript, EndScript(PHASE_PATTERN)) && Expect(TOK_RBRACE);
}

bool QEParser::ParseIterator(int slot, bool primary, int scriptType) {
    if (!Expect(TOK_LBRACE)) return false;
    if (Accept(TOK_IteratorExpression)) {
        if (!ParseExpression()) return false;
        // The expression goes to its slot at once instead of waiting for the closing brace, so
        // SetPhaseExpressions isn't needed here. If the keyword is missing, the slot isn't set.
        m_Builder->SetExpression(slot, Pop());
    }
    if (Accept(TOK_IteratorTags)) {
        if (!ParseIntList()) return false;
        uint32_t mask = TagMask();
        if (primary) m_Builder->SetPrimaryIteratorTags(mask);
        else m_Builder->SetSecondaryIteratorTags(mask);
    }
    QEScript script;
    // The script keyword is required in an iterator block, though its block may be empty. The
    // expression and the tags are optional.
    if (!Expect(TOK_MinoIteratorScript) || !ParseScriptBlock(script)) return false;
    if (!Expect(TOK_RBRACE)) {
        // The script is held in a local variable here, and Clear frees expressions and commands
        // but no scripts, so it has to be released by hand.
        if (script) m_Builder->FreeScript(script);
        return false;
    }
    if (script) m_Builder->AddScript(scriptType, script);
    return true;
}

bool QEParser::ParseIteratePhase() {
    if (!Expect(TOK_IteratePhase) || !Expect(TOK_LBRACE) ||
        !ParseEventEntry(TOK_IterateBeginScript, BeginScript(PHASE_ITERATE)))
        return false;
    // Both iterators are optional, the primary one first. They share one parser and differ in
    // slot, tag setter and event type.
    if (Accept(TOK_PrimaryIterator) && !ParseIterator(SLOT_PRIMARY_ITERATOR, true, EVT_PRIMARY_ITERATOR)) return false;
    if (Accept(TOK_SecondaryIterator) && !ParseIterator(SLOT_SECONDARY_ITERATOR, false, EVT_SECONDARY_ITERATOR))
        return false;
    return ParseEventEntry(TOK_IterateEndScript, EndScript(PHASE_ITERATE)) && Expect(TOK_RBRACE);
}

bool QEParser::ParseEliminatePhase() {
    if (!Expect(TOK_EliminatePhase) || !Expect(TOK_LBRACE) || !Expect(TOK_FallSpeed) || !ParseExpression())
        return false;
    // The keyword turns the collapsing off, hence the inversion: leaving it out means empty lines
    // collapse.
    m_Builder->CollapseEmptyLines(!Accept(TOK_DontCollapseEmptyLines));
    if (!ParseEventEntry(TOK_EliminateBeginScript, BeginScript(PHASE_ELIMINATE)) ||
        !ParseEventEntry(TOK_LineCollapsedScript, EVT_LINE_COLLAPSED) ||
        !ParseEventEntry(TOK_StartFallingScript, EVT_START_FALLING) ||
        !ParseEventEntry(TOK_GroupLandedScript, EVT_ELIMINATE_GROUP_LANDED) ||
        !ParseEventEntry(TOK_EliminateEndScript, EndScript(PHASE_ELIMINATE)) || !Expect(TOK_RBRACE))
        return false;
    // Taken from the stack after the five scripts, which works because their commands have
    // consumed their own expressions.
    return SetPhaseExpressions(SLOT_ELIMINATE_FALL_SPEED, 1);
}

bool QEParser::ParseSolidifyPhase() {
    if (!Expect(TOK_SolidifyPhase) || !Expect(TOK_LBRACE)) return false;
    if (Accept(TOK_IteratorTags)) {
        if (!ParseIntList()) return false;
        // Without the keyword the mask isn't set at all, which is different from setting an empty
        // one.
        m_Builder->SetSolidifyIteratorTags(TagMask());
    }
    return ParseEventEntry(TOK_SolidifyBeginScript, BeginScript(PHASE_SOLIDIFY)) &&
           ParseEventEntry(TOK_MinoIteratorScript, EVT_SOLIDIFY_ITERATOR) &&
           ParseEventEntry(TOK_SolidifyEndScript, EndScript(PHASE_SOLIDIFY)) && Expect(TOK_RBRACE);
}

bool QEParser::ParseGravityPhase() {
    if (!Expect(TOK_GravityPhase) || !Expect(TOK_LBRACE)) return false;
    // Gravity is off unless the word is present, but the fall speed is required in both cases.
    m_Builder->SetGravityEnabled(Accept(TOK_GravityEnabled));
    if (!Expect(TOK_FallSpeed) || !ParseExpression() ||
        !ParseEventEntry(TOK_GravityBeginScript, BeginScript(PHASE_GRAVITY)) ||
        !ParseEventEntry(TOK_GroupLandedScript, EVT_GRAVITY_GROUP_LANDED) ||
        !ParseEventEntry(TOK_GravityEndScript, EndScript(PHASE_GRAVITY)) || !Expect(TOK_RBRACE))
        return false;
    return SetPhaseExpressions(SLOT_GRAVITY_FALL_SPEED, 1);
}

bool QEParser::ParseCompletionPhase() {
    // Like the pattern phase, this one has only its two optional scripts, registered as events 41
    // and 42.
    return Expect(TOK_CompletionPhase) && Expect(TOK_LBRACE) &&
           ParseEventEntry(TOK_CompletionBeginScript, BeginScript(PHASE_COMPLETION)) &&
           ParseEventEntry(TOK_CompletionEndScript, EndScript(PHASE_COMPLETION)) && Expect(TOK_RBRACE);
}

bool QEParser::ParseEventScripts() {
    if (!Expect(TOK_EventScripts) || !Expect(TOK_LBRACE)) return false;
    // Entries may come in any order here, and a keyword may be repeated: each non-empty script
    // leads to its own AddScript call. The loop ends at the first token that is no event keyword,
    // which must be the closing brace.
    for (;;) {
        bool found;
        int eventType = EventType(Type(), found);
        if (!found) break;
        // The keyword passed is the current token, so it is accepted for certain and each round
        // moves forward.
        if (!ParseEventEntry(Type(), eventType)) return false;
    }
    return Expect(TOK_RBRACE);
}

bool QEParser::ParseCustomEvent() {
    Text name;
    if (!Expect(TOK_CustomEvent) || !Expect(TOK_LBRACE) || !Expect(TOK_Name) || !ExpectString(name) ||
        !Expect(TOK_TriggerType))
        return false;
    int trigger;
    switch (Type()) {
    // The trigger numbers go to the builder as they are. Manual is 0, the one kind without an
    // expression, and the tests on the trigger below depend on that.
    case TOK_Manual: trigger = 0; break;
    case TOK_GameTime: trigger = 1; break;
    case TOK_LevelTime: trigger = 2; break;
    default: return SyntaxError("Manual, GameTime or LevelTime");
    }
    Next();
    // The expression stays on the stack while the script is read, so Clear frees it if something
    // fails before the Pop below.
    if (trigger != 0 && !ParseExpression()) return false;
    QEScript script = nullptr;
    if (Accept(TOK_Script) && !ParseScriptBlock(script)) return false;
    if (!Expect(TOK_RBRACE)) {
        // As in ParseIterator, a finished script is known only to this method until the builder
        // takes it.
        if (script) m_Builder->FreeScript(script);
        return false;
    }
    // The script's commands have taken their own expressions by now, so the top entry is the
    // trigger expression.
    QEExpr expression = trigger != 0 ? Pop() : nullptr;
    // An event without a script isn't registered. Its trigger expression, already off the stack,
    // then has to be freed here.
    if (script) m_Builder->AddCustomEvent(name, script, trigger, expression);
    else if (expression) m_Builder->FreeExpression(expression);
    return true;
}
