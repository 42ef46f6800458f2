// Rule-script parser: the builder calls of a minimal and of a full script in order, operator
// precedence, every statement form, malformed and hostile scripts, the diagnostic record, clean
// restarts and exhausted allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BErrHandler.h"
#include "BZynExpression.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"
#include "QEExpressionMaker.h"
#include "QEParser.h"
#include "qe_recording_builder.h"
#include "qe_bad_scripts.h"
#include "qe_script_parts.h"

namespace {

using namespace qe_test;

// Outcome of one parse, held by value so that it outlives the parser that ParseText creates and
// destroys.
struct Parsed {
    bool ok = false;
    SQEDiagnostic diag;
};

// Runs one parse with a new parser and, whether it succeeds or fails, checks the builder's handle
// accounting. Tests that go through here therefore also check for leaked expressions and commands,
// even where they only look at the call log. Tests that reuse a parser or change its settings call
// Parse themselves.
Parsed ParseText(const std::string& text, RecordingBuilder& builder, const char* file = "test.zhs") {
    QEParser parser;
    Parsed p;
    p.ok = parser.Parse(text.data(), text.size(), builder, file);
    p.diag = parser.GetDiagnostic();
    EXPECT_EQ(builder.Pending(), 0) << "handles neither handed on nor freed";
    EXPECT_EQ(builder.misuses, 0);
    return p;
}

// Joins the kept report messages with " | ", giving an empty string when there are none.
// reportCount can exceed the number of records kept, so the loop needs both bounds to stay inside
// the array.
std::string Reports(const SQEDiagnostic& d) {
    std::string out;
    for (int i = 0; i < d.reportCount && i < SQEDiagnostic::REPORTS_KEPT; ++i) {
        if (!out.empty()) out += " | ";
        out += d.reports[i].message;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

TEST(Parser, MinimalScriptCallSequence) {
    RecordingBuilder b;
    Parsed p = ParseText(ScriptParts().Text(), b);
    ASSERT_TRUE(p.ok) << p.diag.message << " at line " << p.diag.line << " '" << p.diag.token << "'";
    EXPECT_FALSE(p.diag.failed);
    EXPECT_EQ(p.diag.reportCount, 0);
    EXPECT_EQ(p.diag.skipped, 0u);
    // The whole log is compared, so an added, missing or reordered call fails. It includes queries
    // as well: the script leaves the lock-clock rule unwritten, so the parser calls
    // GetInfiniteRotation and passes the answer on as SetMovementRestartsLockPhase 1.
    EXPECT_EQ(b.Joined(),
              "CreateWell 10 20\n"
              "SetMovementDelay 100\n"
              "SetRotationDelay 25\n"
              "SendPlayframeSetup 10 20\n"
              "SetLevelGame 0\n"
              "SetRemovePiecesFromBag 0\n"
              "SetQueueSize 6\n"
              "SetSticky 0 0\n"
              "SetStickyBetweenPieces 1\n"
              "RegisterMinoType \"A\" 0\n"
              "SetTag 0 0\n"
              "RegisterTetramino \"T\" 1 0\n"
              "AddMinoToPattern 0 (0,0) 0\n"
              "InsertOffset 0 0 (0,0)\n"
              "InsertOffset 0 1 (0,0)\n"
              "InsertOffset 0 2 (0,0)\n"
              "InsertOffset 0 3 (0,0)\n"
              "BeginPattern \"Row\"\n"
              "SetPatternAutomatic 1\n"
              "SetPatternType 0\n"
              "SetPatternCountExp 10\n"
              "AddPattern\n"
              "SetExpression 3 0.5\n"
              "PiecesFallSmoothly 0\n"
              "SetExpression 4 1\n"
              "SetExpression 5 0.05\n"
              "SetExpression 6 0\n"
              "SetExpression 7 0\n"
              "GetInfiniteRotation\n"
              "SetMovementRestartsLockPhase 1\n"
              "SetExpression 8 0.5\n"
              "CollapseEmptyLines 1\n"
              "SetExpression 9 0.1\n"
              "SetGravityEnabled 0\n"
              "SetExpression 10 0.1");
}

// Every section and entry, each optional part present; the order of the builder calls is the
// order in which the entries take effect.
const char kFullScript[] = R"(// every construct once
GeneralInfo
{
    PlayfieldColumns 265 PlayfieldRows 20 MaxMovementsPerSecond 40 MaxRotationsPerSecond 0
    GameType Levels RemoveFromBagAfterUse NextPieceQueueSize 8
}
MinoSticky { NotStickyBetweenPieces 1 : 2, 3.7 4 : 4 }
Mino { Name "Red" Antigravity Tags 1, 2 AltMino "Blue" AltChance 30 MutateMino "Blue" D 0 1.5 D 9 -2 }
Mino { Name "Blue" Tags 3 }
Tetramino
{
    Name "T" NumberInBag 2 ID 7
    MinoList { "Red" (-1, 0) "blue" (0.9, -1.7) "Green" (1, 0) }
    Rot0CWOffsetList (0, 0), (1, 0)
    Rot90CWOffsetList (0, 0), (-1, 0)
    Rot180CWOffsetList (0, 0), (0, 1)
    Rot270CWOffsetList (0, 0), (0, -1)
}
Tetramino
{
    Name "O" NumberInBag 0 ID 1
    MinoList { "Blue" (0, 0) }
    Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0)
}
GarbageInfo { NormalMino "Blue" NormalCount Level + 1 SpecialMino "Red" SpecialCount 2 }
Sequence { Name "Opening" TetraminoList "O", "Q", "t" }
Shape { Name "Square" Hotspot (1, 200) ShapeCoords (0, 0), (1, 0), (0, 1), (1, 1) }
Pattern
{
    Name "Row" Triggered Tags 0, 3
    Method Search SearchType FloodFill8D SearchCount 2 * 2
    PatternPieceCount 2
    PatternBeginScript { Score 1 }
    PatternMinoScript { Kill Mino }
    PatternEndScript { }
}
Pattern { Name "Sq" Method Shape ShapeName "Square" PatternEndScript { Exit } }
Trash { Name "Low" Height 2 MinoList { "Red" (0, 0) "Nope" (1, 0) "Blue" (200, 1) } }
Level { Name "One" LevelTrash "Low" LevelStartScript { Next Level } LevelEndScript { Game Win } }
Level { Name "Two" }
GenerationPhase
{
    GenerationTime 0.25 PieceStartingLocation (4, 1)
    GenerationBeginScript { Touch } GenerationEndScript { Solidify }
}
FallingPhase
{
    PiecesFallSmoothly FallSpeed 1 SoftDropSpeed 2 HardDropSpeed 3 MoveTolerance 4
    FallingBeginScript { Shift Up } FallingEndScript { Shift Down }
}
LockPhase { MovementRestartsClock Duration 0.5 LockBeginScript { Else } LockEndScript { End } }
PatternPhase { PatternBeginScript { Exit } PatternEndScript { Game Lose } }
IteratePhase
{
    IterateBeginScript { Mutate Mino }
    PrimaryIterator { IteratorExpression Mino.X > 1 IteratorTags 1, 2 MinoIteratorScript { Kill Mino } }
    SecondaryIterator { MinoIteratorScript { } }
    IterateEndScript { Dump Grid }
}
EliminatePhase
{
    FallSpeed 0.1 DontCollapseEmptyLines EliminateBeginScript { Touch } LineCollapsedScript { Score 2 }
    StartFallingScript { Score 3 } GroupLandedScript { Score 4 } EliminateEndScript { Score 5 }
}
SolidifyPhase { IteratorTags 5 SolidifyBeginScript { Score 6 } MinoIteratorScript { Score 7 } SolidifyEndScript { Score 8 } }
GravityPhase
{
    GravityEnabled FallSpeed 0.2 GravityBeginScript { Score 9 } GroupLandedScript { Score 10 }
    GravityEndScript { Score 11 }
}
CompletionPhase { CompletionBeginScript { Score 12 } CompletionEndScript { Score 13 } }
EventScripts
{
    GameStartScript { Score 14 } LevelSecondScript { Score 15 } GameStartScript { Score 16 }
    LockdownScript { }
}
CustomEvent { Name "Cheer" TriggerType Manual Script { Mino Mood 4 } }
CustomEvent { Name "Tick" TriggerType GameTime 5 Script { Score 1 } }
CustomEvent { Name "Quiet" TriggerType LevelTime 2 }
)";

TEST(Parser, FullScriptCallSequence) {
    RecordingBuilder b;
    // The opposite of what the script's MovementRestartsClock asks for. The log must show
    // SetMovementRestartsLockPhase 1 with no GetInfiniteRotation before it, which proves that the
    // written entry wins.
    b.infiniteRotation = false;
    Parsed p = ParseText(kFullScript, b);
    ASSERT_TRUE(p.ok) << p.diag.message << " at line " << p.diag.line << " '" << p.diag.token << "'";
    // The reports come from "Green" in the first tetramino and "Nope" in the trash, and neither
    // stops the parse. The tetramino keeps its cell with mino 0 in place of the unknown one, while
    // the trash drops the cell. The unknown "Q" in the sequence is left out with no report.
    EXPECT_EQ(Reports(p.diag), "Invalid mino name | Invalid mino type in trash!");
    EXPECT_EQ(p.diag.reports[0].line, 13);
    // Several numbers are converted on the way. The well gets 265 - 256 = 9 columns, while the
    // playframe gets 265. 40 movements per second give a delay of 1000 / 40 = 25. The hotspot's
    // 200 becomes 200 - 256 = -56. Start row 1 becomes 20 - 1 - 1 = 18. Tag lists become bit
    // masks: 0 and 3 give 1 + 8 = 9. Fractions are cut toward zero, so (0.9, -1.7) is (0,-1).
    // "Quiet" has no script and adds no event, whereas the two GameStartScript blocks are both
    // added.
    EXPECT_EQ(b.Joined(),
              "CreateWell 9 20\n"
              "SetMovementDelay 25\n"
              "SetRotationDelay 25\n"
              "SendPlayframeSetup 265 20\n"
              "SetLevelGame 1\n"
              "SetRemovePiecesFromBag 1\n"
              "SetQueueSize 8\n"
              "SetSticky 1 2\n"
              "SetSticky 1 3\n"
              "SetSticky 4 4\n"
              "SetStickyBetweenPieces 0\n"
              "RegisterMinoType \"Red\" 1\n"
              "SetTag 0 1\n"
              "SetTag 0 2\n"
              "SetAltMino 0 \"Blue\" 30\n"
              "SetMutateMino 0 \"Blue\"\n"
              "SetDataVal 0 0 1.5\n"
              "SetDataVal 0 9 -2\n"
              "RegisterMinoType \"Blue\" 0\n"
              "SetTag 1 3\n"
              "RegisterTetramino \"T\" 2 7\n"
              "AddMinoToPattern 0 (-1,0) 0\n"
              "AddMinoToPattern 0 (0,-1) 1\n"
              "AddMinoToPattern 0 (1,0) 0\n"
              "InsertOffset 0 0 (0,0)\n"
              "InsertOffset 0 0 (1,0)\n"
              "InsertOffset 0 1 (0,0)\n"
              "InsertOffset 0 1 (-1,0)\n"
              "InsertOffset 0 2 (0,0)\n"
              "InsertOffset 0 2 (0,1)\n"
              "InsertOffset 0 3 (0,0)\n"
              "InsertOffset 0 3 (0,-1)\n"
              "RegisterTetramino \"O\" 0 1\n"
              "AddMinoToPattern 1 (0,0) 1\n"
              "InsertOffset 1 0 (0,0)\n"
              "InsertOffset 1 1 (0,0)\n"
              "InsertOffset 1 2 (0,0)\n"
              "InsertOffset 1 3 (0,0)\n"
              "SetNormalGarbageType 1 (+ $1 1)\n"
              "SetSpecialGarbageType 0 2\n"
              "AddToSequence \"Opening\" 1\n"
              "AddToSequence \"Opening\" 0\n"
              "AddShape \"Square\" (1,-56) (0,0) (1,0) (0,1) (1,1)\n"
              "BeginPattern \"Row\"\n"
              "SetPatternAutomatic 0\n"
              "SetPatternTags 9\n"
              "SetPatternType 5\n"
              "SetPatternCountExp (* 2 2)\n"
              "SetPatternOriginalPieceCount 2\n"
              "SetPatternBeginScript {8 1}\n"
              "SetPatternMinoScript {48}\n"
              "AddPattern\n"
              "BeginPattern \"Sq\"\n"
              "SetPatternAutomatic 1\n"
              "SetPatternType 6\n"
              "SetPatternShapeName \"Square\"\n"
              "SetPatternEndScript {10}\n"
              "AddPattern\n"
              "BeginTrash \"Low\" 2\n"
              "AddTrashMino (0,0) 0\n"
              "AddTrashMino (-56,1) 1\n"
              "EndTrash\n"
              "AddLevel \"One\"\n"
              "SetLevelTrash \"One\" \"Low\"\n"
              "SetLevelBeginScript \"One\" {5}\n"
              "SetLevelEndScript \"One\" {6}\n"
              "AddLevel \"Two\"\n"
              "SetStartLocation 4 18\n"
              "AddScript 25 {37}\n"
              "AddScript 26 {38}\n"
              "SetExpression 3 0.25\n"
              "PiecesFallSmoothly 1\n"
              "AddScript 27 {29}\n"
              "AddScript 28 {29 c=1}\n"
              "SetExpression 4 1\n"
              "SetExpression 5 2\n"
              "SetExpression 6 3\n"
              "SetExpression 7 4\n"
              "SetMovementRestartsLockPhase 1\n"
              "AddScript 29 {2}\n"
              "AddScript 30 {3}\n"
              "SetExpression 8 0.5\n"
              "AddScript 31 {10}\n"
              "AddScript 32 {7}\n"
              "AddScript 33 {51}\n"
              "SetExpression 11 (> $91 1)\n"
              "SetPrimaryIteratorTags 6\n"
              "AddScript 18 {48}\n"
              "AddScript 34 {56}\n"
              "CollapseEmptyLines 0\n"
              "AddScript 35 {37}\n"
              "AddScript 16 {8 2}\n"
              "AddScript 17 {8 3}\n"
              "AddScript 23 {8 4}\n"
              "AddScript 36 {8 5}\n"
              "SetExpression 9 0.1\n"
              "SetSolidifyIteratorTags 32\n"
              "AddScript 37 {8 6}\n"
              "AddScript 20 {8 7}\n"
              "AddScript 38 {8 8}\n"
              "SetGravityEnabled 1\n"
              "AddScript 39 {8 9}\n"
              "AddScript 24 {8 10}\n"
              "AddScript 40 {8 11}\n"
              "SetExpression 10 0.2\n"
              "AddScript 41 {8 12}\n"
              "AddScript 42 {8 13}\n"
              "AddScript 0 {8 14}\n"
              "AddScript 22 {8 15}\n"
              "AddScript 0 {8 16}\n"
              "AddCustomEvent \"Cheer\" {52 4} 0\n"
              "AddCustomEvent \"Tick\" {8 1} 1 5");
}

// ---------------------------------------------------------------------------------------------

struct ExpressionCase {
    const char* text;
    // Expected tree in prefix form as RecordingBuilder prints it: operator first, neg for a prefix
    // minus, and $n for a value that is looked up by number when the expression is evaluated.
    const char* tree;
};

TEST(Parser, OperatorPrecedence) {
    static const ExpressionCase kCases[] = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"1 - 2 - 3", "(- (- 1 2) 3)"},
        {"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
        {"2 * 3 ^ 4", "(^ (* 2 3) 4)"},
        {"1 \\ 2 % 3 / 4", "(/ (% (\\ 1 2) 3) 4)"},
        {"-1 + 2", "(+ (neg 1) 2)"},
        {"-1 * 2", "(neg (* 1 2))"},
        {"-2 ^ 2", "(neg (^ 2 2))"},
        {"- - 1", "(neg (neg 1))"},
        {"1 * -2 * 3", "(* 1 (neg (* 2 3)))"},
        {"1 - -2", "(- 1 (neg 2))"},
        {"1 < -2 + 3", "(< 1 (+ (neg 2) 3))"},
        {"!1 * 2", "(* (! 1) 2)"},
        {"!-1 * 2", "(! (neg (* 1 2)))"},
        {"#@1 ^ 2", "(^ (# (@ 1)) 2)"},
        {"1 + 2 < 3 = 4 & 5 | 6", "(| (& (= (< (+ 1 2) 3) 4) 5) 6)"},
        {"1 | 2 & 3 = 4 < 5 + 6", "(| 1 (& 2 (= 3 (< 4 (+ 5 6)))))"},
        {"1 != 2 | 3 >= 4 & 5 <= 6", "(| (!= 1 2) (& (>= 3 4) (<= 5 6)))"},
        {"1 > 2 > 3", "(> (> 1 2) 3)"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
        {"-(1 + 2)", "(neg (+ 1 2))"},
        {"1 ? 2 : 3 ? 4 : 5", "(? (? 1 2 3) 4 5)"},
        {"1 ? 2 : 3 + 4", "(? 1 2 (+ 3 4))"},
        {"1 ? 2 ? 3 : 4 : 5", "(? 1 (? 2 3 4) 5)"},
        {"1 | 2 ? 3 : 4 | 5", "(? (| 1 2) 3 (| 4 5))"},
        {"1 ? (2 ? 3 : 4) : 5", "(? 1 (? 2 3 4) 5)"},
        {"1.5 .25", "1.5"},  // an expression ends where no operator continues it
    };
    for (const ExpressionCase& c : kCases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder b;
        Parsed p = ParseText(WithExpression(c.text), b);
        // The expression ends after 1.5, and .25 cannot begin an entry of the phase, so the parse
        // fails. The tree given in the table is not compared for this case.
        if (std::string(c.text) == "1.5 .25") {
            EXPECT_FALSE(p.ok);  // the second number starts no entry
            continue;
        }
        ASSERT_TRUE(p.ok) << p.diag.message << " '" << p.diag.token << "'";
        // Slot 3 receives the GenerationTime expression, which is where WithExpression puts the
        // text.
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
    }
}

TEST(Parser, ExpressionAtoms) {
    // A slot becomes a value number by adding it to the first number of its group: PF starts at
    // 11, so PF.D3 is $14; PL at 21, PH at 31, plain D at 41, ST0 at 51, ST1 at 61, ST2 at 71,
    // Global at 81 and Mino.D at 93. PF.D15 gives 11 + 15 = 26 with no report. The spellings D3
    // and D 3 are equal, as are the short and long group names.
    static const ExpressionCase kCases[] = {
        {"Level + Lines + Score + Game Time + Level Time + Cascades + Goal + Gain + Spin + Rank + Result",
         "(+ (+ (+ (+ (+ (+ (+ (+ (+ (+ $1 $2) $3) $4) $5) $6) $7) $8) $9) $10) $50)"},
        {"PF.D3 + Playfield.D 0 + pl.d9 + Player.D1 + PH.D2 + ST0.D0 + st1.D1 + ST2.D9 + Global.D 5",
         "(+ (+ (+ (+ (+ (+ (+ (+ $14 $11) $30) $22) $33) $51) $62) $80) $86)"},
        {"D 0 + D9 + PF.D15", "(+ (+ $41 $50) $26)"},
        {"Mino.X + Mino.Y + Mino.D 4 + Mino.ID", "(+ (+ (+ $91 $92) $97) $103)"},
        {"Piece.X + Piece.Y + Piece.Dir + Piece.ID + X", "(+ (+ (+ (+ $104 $105) $106) $107) $109)"},
        {"GameMode + GameMode_Story + GameMode_Race + GameMode_KO + CurrentWorldColonized",
         "(+ (+ (+ (+ 3 0) 1) 2) 1)"},
        {"2147483648 + 0.5", "(+ 2.14748e+09 0.5)"},
    };
    for (const ExpressionCase& c : kCases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder b;
        // Both values must be set before the parse. The parser takes them from the builder and
        // writes them into the tree as constants, so GameMode appears as 3 and not as a $n lookup.
        // 2147483648, one past the largest int, is kept as a float.
        b.gameMode = 3.0f;
        b.colonized = 1.0f;
        Parsed p = ParseText(WithExpression(c.text), b);
        ASSERT_TRUE(p.ok) << p.diag.message << " '" << p.diag.token << "'";
        EXPECT_EQ(p.diag.reportCount, 0);
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
    }
}

// A number that leaves its group's range names no value: it is reported and reads 0, and never
// becomes an operator without operands.
TEST(Parser, OutOfRangeSlotsInExpressions) {
    // The sums behind the notes: 41 + 69 = 110, 93 + 12 = 105 and 81 + 10 = 91. The last case
    // would overflow an int if it were added to 41 without a check.
    static const ExpressionCase kCases[] = {
        {"D 69", "0"},           // would be 110, prefix minus
        {"Mino.D 12", "0"},      // would be 105, Piece.Y
        {"Global.D 10", "0"},    // would be 91, Mino.X
        {"1 + D 2147483647", "(+ 1 0)"},
    };
    for (const ExpressionCase& c : kCases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder b;
        Parsed p = ParseText(WithExpression(c.text), b);
        ASSERT_TRUE(p.ok);
        // Exactly one report per case, and the parse goes on with the constant 0 in place of the
        // value.
        EXPECT_EQ(Reports(p.diag), "Invalid property value");
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
    }
}

// ---------------------------------------------------------------------------------------------
// The expression part of the well builder makes real trees with the parsed precedence.

struct ValueWell : IZynExpressionContext {
    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    uint8_t GetRowCount() const override { return 20; }
    // There is no current mino and the outputs stay unwritten, so the cases evaluated here use no
    // Mino value.
    bool GetCurrentMino(uint8_t&, uint8_t&, int&) const override { return false; }
    const SZynTetramino& GetActivePiece() const override { return piece; }
    BZynPropertyManager properties;
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
};

// Builds real expression trees in place of recorded ones and keeps only the tree of slot 3 for
// evaluation. Each call that receives an expression takes it over, so the overrides must either
// store it or free it.
class RealExpressionBuilder : public RecordingBuilder {
public:
    ~RealExpressionBuilder() { delete generationTime; }
    QEExpr MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) override {
        ++live;
        return QEExpressionMaker::Make(type, constant, c0, c1, c2);
    }
    // The parser returns expressions it could not hand on through this call, so it has to match
    // MakeExpression: both go through QEExpressionMaker.
    void FreeExpression(QEExpr e) override { QEExpressionMaker::Free(e); }
    void SetExpression(int slot, QEExpr e) override {
        if (slot == 3) {
            // A second expression for the slot would otherwise leak the first. Deleting the
            // initial null pointer does nothing.
            delete generationTime;
            generationTime = QEExpressionMaker::Tree(e);
        } else {
            QEExpressionMaker::Free(e);
        }
    }
    // The minimal script also has a pattern count. It arrives as a real tree that this test never
    // evaluates, so it is freed at once.
    void SetPatternCountExp(QEExpr e) override { QEExpressionMaker::Free(e); }
    // Owned here and deleted by the destructor; null until the script sets slot 3.
    BZynExpression* generationTime = nullptr;
    int live = 0;
};

TEST(Parser, RealExpressionsEvaluateWithTheParsedPrecedence) {
    struct Case {
        const char* text;
        float value;
    };
    static const Case kCases[] = {
        {"2 ^ 3 ^ 2", 64.0f},        {"-2 ^ 2", -4.0f},           {"1 ? 2 : 0 ? 3 : 4", 3.0f},
        {"7 \\ 2 + 7 % 4", 6.0f},    {"1 - 2 - 3", -4.0f},        {"-1 + 2 * 3", 5.0f},
        {"2 * -3 + 1", -5.0f},       {"!0 + #2.7 + @-3", 6.0f},  {"Score + 2", 52.0f},
        {"0 | 1 & 0", 0.0f},         {"1 < 2 = 1", 1.0f},         {"(1 ? 0 : 1) ? 5 : 6 + 1", 7.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        RealExpressionBuilder b;
        QEParser parser;
        std::string text = WithExpression(c.text);
        ASSERT_TRUE(parser.Parse(text.data(), text.size(), b));
        ASSERT_NE(b.generationTime, nullptr);
        ValueWell well;
        // Set after the parse on purpose: Score + 2 still gives 52, so the tree reads the property
        // when it is evaluated rather than storing a value while parsing.
        well.properties.SetValue(50.0f, EXP_SCORE);
        EXPECT_FLOAT_EQ(b.generationTime->Evaluate(well), c.value);
    }
}

// ---------------------------------------------------------------------------------------------

struct StatementCase {
    const char* text;
    const char* script;     // commands of the game-start script; "" when none is registered
    // Expected report messages, joined as Reports does; empty when the statement must raise none.
    const char* reports;
};

TEST(Parser, EveryStatementForm) {
    // In the expected text each command starts with its number, followed by c= for an integer
    // operand, left out when it is 0, and then its strings and expressions. Shift Up is therefore
    // 29 and Shift Down 29 c=1. A colour is packed as red * 65536 + green * 256 + blue: (255, 128,
    // 0) gives 16711680 + 32768 = 16744448. A component of 256 wraps to 0, which is why (0, 0,
    // 256) shows no c=.
    static const StatementCase kCases[] = {
        {"If Score >= 1000 | Lines > 10 Score 50 End", "{1 (| (>= $3 1000) (> $2 10)); 8 50; 3}", ""},
        {"If 1 Else End Exit", "{1 1; 2; 3; 10}", ""},
        {"End If 0", "{3; 1 0}", ""},  // nesting is not checked while parsing
        {"Set PF.D2 To 1 Set PL.D 0 To 1 Set Phase.D1 To 1 Set D 3 To 1", "{4 c=13 1; 4 c=21 1; 4 c=32 1; 4 c=44 1}", ""},
        {"Set ST0.D1 To 1 Set ST1.D2 To 1 Set ST2.D9 To 1 Set Goal To Level * 10",
         "{4 c=52 1; 4 c=63 1; 4 c=80 1; 4 c=7 (* $1 10)}", ""},
        {"Set D12 To 1", "{4 c=53 1}", "Invalid property value"},
        {"Next Level Game Win Win Game Lose Lose", "{5; 6; 6; 7; 7}", ""},
        {"Score -5 Score Reset", "{8 (neg 5); 9}", ""},
        {"Set Bag \"o\" To 3 Reset Bag \"T\"", "{11 c=1 3; 12}", ""},
        {"Set Bag \"Q\" To 3 Reset Bag \"Q\"", "{}", "Invalid tetramino type | Invalid tetramino type"},
        {"Sequence \"Opening\" At Level", "{13 \"Opening\" $1}", ""},
        {"Mix Garbage", "{14}", ""},
        {"Garbage\nGarbage 2\nGarbage \t\nMixed Garbage\nMixed Garbage X", "{15; 15 2; 15; 16; 16 $109}", ""},
        {"Garbage\r\n2", "{15 2}", ""},
        {"Trash \"Low\"", "{17 \"Low\"}", ""},
        {"Pattern \"p\" At 1, 2 IPattern \"q\" At Mino.X, Mino.Y Shape \"s\" At 0, -1",
         "{18 \"p\" 1 2; 19 \"q\" $91 $92; 20 \"s\" 0 (neg 1)}", ""},
        {"Sound \"FX_A\" Sound \"FX_B\" dontkeep", "{21 \"FX_A\" preload; 21 \"FX_B\"}", ""},
        {"Looping Sound \"a\" Stop Sound \"b\" Stop All Sounds Preload Sound \"c\" Unload Sound \"d\" Unload All Sounds",
         "{22 \"a\"; 23 \"b\"; 24; 25 \"c\"; 26 \"d\"; 27}", ""},
        {"Shuffle 3", "{28 3}", ""},
        {"Shift Up Shift Down Shift Left Shift Right", "{29; 29 c=1; 29 c=2; 29 c=3}", ""},
        {"Rotate Up Rotate Down Rotate Left Rotate Right", "{30; 30 c=1; 30 c=2; 30 c=3}", ""},
        {"Set Pattern T0 1 Set Pattern T0 0 Set Gravity To 0 Set Gravity To 1", "{31; 32; 35; 36}", ""},
        {"Send \"Attack\" Event \"Cheer\"", "{33 \"Attack\"; 34 \"Cheer\"}", ""},
        {"Touch Solidify Set Ghost To 0", "{37; 38; 39 0}", ""},
        {"Line Color (255, 128, 0) Line Color (0, 0, 255) Line Color Clear", "{43 c=16744448; 43 c=255; 44}", ""},
        {"Line Color Level (0, 0, 256) Line Color (1) (0, 1, 0)", "{42 $1; 42 c=256 1}", ""},
        {"Set Mino To \"b\" Set Mino Using Sticky To \"A\"", "{45 c=1; 46}", ""},
        {"Set Mino Using \"A\" To \"b\" Kill Mino Using \"A\"", "{}", ""},
        {"Set Mino To \"Nope\"", "{}", "Invalid tetramino type"},
        {"Kill Mino Kill Mino Using Sticky Mutate Mino", "{48; 49; 51}", ""},
        {"Mino Mood 3 Mino Intensity Low Mino Intensity Medium Mino Intensity High", "{52 3; 53 c=1; 53 c=2; 53 c=3}", ""},
        {"TRACE \"hi\" trace Score \"s\" Dump Grid", "{54 \"hi\"; 55 \"s\" $3; 56}", ""},
        {"dump grid mino mood 1 set pattern T0 1", "{56; 52 1; 31}", ""},
    };
    for (const StatementCase& c : kCases) {
        SCOPED_TRACE(c.text);
        // The table relies on the names set up here. Mino "B" and tetramino "O" both get index 1,
        // so a name that resolves correctly shows as c=1 and cannot be confused with index 0,
        // which is not printed.
        ScriptParts parts;
        parts.minos = "Mino { Name \"A\" Tags 0 } Mino { Name \"B\" Tags 0 }\n";
        // Appended, not assigned: the "T" of the default parts must stay tetramino 0 for the Reset
        // Bag case.
        parts.pieces += "Tetramino { Name \"O\" NumberInBag 1 ID 1 MinoList { \"B\" (0, 0) }\n"
                        "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) "
                        "Rot270CWOffsetList (0, 0) }\n";
        // The line breaks around the statement matter little except for Garbage, whose count is
        // optional: a plain line break after the word ends the command without a count. After
        // "\r\n" the number on the next line is still taken as the count.
        parts.events = std::string("EventScripts { GameStartScript {\n") + c.text + "\n} }\n";
        RecordingBuilder b;
        Parsed p = ParseText(parts.Text(), b);
        ASSERT_TRUE(p.ok) << p.diag.message << " at '" << p.diag.token << "'";
        // A block whose statements were all dropped is still registered, as "{}". That differs
        // from a block with nothing in it, which adds no script.
        EXPECT_EQ(b.Only("AddScript 0"), std::string("AddScript 0 ") + c.script);
        // A Set to D12 is reported but still passed on as 41 + 12 = 53, unlike an out-of-range
        // slot inside an expression, which turns into 0.
        EXPECT_EQ(Reports(p.diag), c.reports);
    }
}

TEST(Parser, EmptyBlocksRegisterNothing) {
    ScriptParts parts;
    // LevelStartScript stands here without braces. It counts as an empty block and must not
    // swallow the GameSecondScript that follows.
    parts.events = "EventScripts { GameStartScript { } LevelStartScript GameSecondScript { Exit } }\n";
    parts.iterate = "IteratePhase { PrimaryIterator { MinoIteratorScript } }\n";
    // The trigger time Level creates an expression, but with an empty script there is no event to
    // own it. The parser has to free it, which the pending check in ParseText verifies.
    parts.custom = "CustomEvent { Name \"E\" TriggerType GameTime Level Script { } }\n";
    RecordingBuilder b;
    ASSERT_TRUE(ParseText(parts.Text(), b).ok);
    // The prefix carries no event number, so a script registered for one of the empty blocks would
    // show up here as well.
    EXPECT_EQ(b.Only("AddScript"), "AddScript 21 {10}");
    EXPECT_EQ(b.Only("AddCustomEvent"), "");
}

TEST(Parser, LockClockTakesTheManagersRuleWhenUnwritten) {
    // Both answers are tried, so a fixed default in the parser would fail one of the two rounds.
    for (bool infinite : {true, false}) {
        RecordingBuilder b;
        b.infiniteRotation = infinite;
        ASSERT_TRUE(ParseText(ScriptParts().Text(), b).ok);
        EXPECT_EQ(b.Only("SetMovementRestartsLockPhase"), "SetMovementRestartsLockPhase " + std::to_string(infinite));
    }
}

// ---------------------------------------------------------------------------------------------
// Scripts that must not load, and hostile scripts that load into a well that stays sound.

TEST(Parser, MalformedAndHostileScripts) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        RecordingBuilder b;
        Parsed p = ParseText(c.text, b);
        // An empty message marks a script that must load in spite of its odd content. For such a
        // case only the reports are compared, and the builder must not have been told to abandon
        // the well.
        if (!*c.message) {
            EXPECT_TRUE(p.ok) << p.diag.message << " at line " << p.diag.line << " '" << p.diag.token << "'";
            EXPECT_EQ(Reports(p.diag), c.reports);
            EXPECT_EQ(b.Only("Abandon"), "");
            continue;
        }
        EXPECT_FALSE(p.ok);
        EXPECT_TRUE(p.diag.failed);
        EXPECT_STREQ(p.diag.message, c.message);
        EXPECT_STREQ(p.diag.token, c.token);
        // Stops the test before back() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(b.calls.empty());
        EXPECT_EQ(b.calls.back(), "Abandon");
        // Abandon must come last, so nothing is built after it, and must be sent only once per
        // failed parse.
        EXPECT_EQ(b.Only("Abandon"), "Abandon");
    }
}

TEST(Parser, HostileValuesReachTheBuilderCut) {
    RecordingBuilder b;
    ScriptParts p;
    // A name is cut to 127 characters. The 300 here, the 127 in the tetramino and the 200 in the
    // trash therefore all end as the same name and find mino 0.
    p.minos = "Mino { Name \"" + std::string(300, 'n') + "\" Tags 40 D 12 1 }\n";
    p.pieces = "Tetramino { Name \"T\" NumberInBag 1 ID 0 MinoList { \"" + std::string(127, 'n') +
               "\" (0, 0) }\n  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) "
               "Rot270CWOffsetList (0, 0) }\n";
    p.trash = "Trash { Name \"t\" Height 300 MinoList { \"" + std::string(200, 'n') + "\" (200, 1) } }\n";
    p.events = "EventScripts { GameStartScript { Set D 2147483647 To 1 } }\n";
    Parsed r = ParseText(p.Text(), b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(b.Only("RegisterMinoType"), "RegisterMinoType \"" + std::string(127, 'n') + "\" 0");
    // Tag 40 and slot 12 reach the builder unchanged. The parser does not check these ranges;
    // BZynMinoTypes reports such values and ignores them.
    EXPECT_EQ(b.Only("SetTag"), "SetTag 0 40");
    EXPECT_EQ(b.Only("SetDataVal"), "SetDataVal 0 12 1");
    EXPECT_EQ(b.Only("AddMinoToPattern"), "AddMinoToPattern 0 (0,0) 0");  // the cut names match
    // Height and coordinates are narrowed to eight bits: 300 - 256 = 44 for the unsigned height,
    // and 200 - 256 = -56 for the signed column.
    EXPECT_EQ(b.Only("BeginTrash"), "BeginTrash \"t\" 44");
    EXPECT_EQ(b.Only("AddTrashMino"), "AddTrashMino (-56,1) 0");
    // Adding the slot to 41 would overflow an int; the command instead carries the largest int,
    // and the single report below comes from this statement.
    EXPECT_EQ(b.Only("AddScript"), "AddScript 0 {4 c=2147483647 1}");
    EXPECT_EQ(Reports(r.diag), "Invalid property value");
}

TEST(Parser, TokenLimitFailsTheParse) {
    // The name alone is longer than the limit of 65536 set below. Unlike a 300-character name,
    // which is cut, a token past the limit ends the parse.
    std::string text = With(&ScriptParts::minos, "Mino { Name \"" + std::string(70000, 'n') + "\" Tags 0 }\n").Text();
    RecordingBuilder b;
    QEParser parser;
    // The limit belongs to the parser and must be set before Parse, so ParseText with its own
    // local parser cannot be used; the pending check is repeated by hand at the end.
    parser.SetTokenLimit(65536);
    EXPECT_FALSE(parser.Parse(text.data(), text.size(), b, "long.zhs"));
    EXPECT_STREQ(parser.GetDiagnostic().message, QELexer::StatusText(EQEStatus::TooLong));
    EXPECT_EQ(b.calls.back(), "Abandon");
    EXPECT_EQ(b.Pending(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(Parser, DiagnosticRecordAndSoftError) {
    BErrHandler* handler = BErrHandler::GetInstance();
    ASSERT_NE(handler, nullptr);
    // The handler is shared by the whole process, so an error left by another test would make the
    // HasSoftError check below meaningless.
    handler->ClearErrors();

    ScriptParts p;
    // The two stray characters are skipped and counted without stopping the parse, which then
    // reaches the real error in the lock phase.
    p.minos = "Mino { Name \"A\" Tags 0 } ~~\n";
    // The third stray character is here. The failure itself is the closing brace after "Level +",
    // where the parser still needs an operand; that explains both the token and the expected text
    // checked below.
    p.lock = "LockPhase {\n  Duration 0.5 ~\n  LockBeginScript { Score 1 Score Level + }\n}\n";
    RecordingBuilder b;
    Parsed r = ParseText(p.Text(), b, "scripts/broken.zhs");
    ASSERT_FALSE(r.ok);
    const SQEDiagnostic& d = r.diag;
    EXPECT_TRUE(d.failed);
    EXPECT_STREQ(d.file, "scripts/broken.zhs");
    EXPECT_STREQ(d.message, "syntax error");
    EXPECT_STREQ(d.expected, "an expression");
    EXPECT_STREQ(d.token, "}");
    // This line and the first skipped one, 4, depend on how ScriptParts lays out its default
    // sections. A line added to an earlier default section moves them.
    EXPECT_EQ(d.line, 12);
    // Two characters after the mino and one after the duration.
    EXPECT_EQ(d.skipped, 3u);
    EXPECT_EQ(d.firstSkippedLine, 4);
    EXPECT_TRUE(handler->HasSoftError());
    EXPECT_NE(strstr(handler->GetMessage(), "Unable to parse ZHS file!\n"), nullptr) << handler->GetMessage();

    // A successful parse clears the record and raises nothing.
    handler->ClearErrors();
    QEParser parser;
    std::string good = ScriptParts().Text();
    RecordingBuilder b2;
    ASSERT_TRUE(parser.Parse(good.data(), good.size(), b2, "good.zhs"));
    EXPECT_FALSE(parser.GetDiagnostic().failed);
    EXPECT_EQ(parser.GetDiagnostic().line, 0);
    EXPECT_FALSE(handler->HasSoftError());
}

// A failure in the middle of a script (commands, expressions and a pattern pending) leaves the
// next parse by the same parser exactly as a fresh one.
TEST(Parser, EveryParseStartsClean) {
    std::string good = ScriptParts().Text();
    // Reference log from a parser that has never failed; each later parse of the same script is
    // held against it.
    RecordingBuilder fresh;
    ASSERT_TRUE(ParseText(good, fresh).ok);

    // The failures strike in different states: inside an open bracket of a pattern's count, with
    // commands collected and a condition missing, in an unclosed mino several lines down, in a
    // string that never ends, and with no input at all.
    const std::string broken[] = {
        With(&ScriptParts::patterns, "Pattern { Name \"P\" Method Search SearchType Horizontal SearchCount 1 + (2 *").Text(),
        WithStartScript("Score 1 Set PF.D1 To 2 + If"),
        With(&ScriptParts::minos, "Mino { Name \"A\" Tags 0 }\n\n\n\nMino { Name \"B\" Tags 1 ").Text(),
        "\"",
        "",
    };
    // One parser for the whole loop, while every parse gets a new builder. A difference in the
    // logs can then come only from state kept inside the parser.
    QEParser parser;
    for (const std::string& text : broken) {
        RecordingBuilder bad;
        EXPECT_FALSE(parser.Parse(text.data(), text.size(), bad));
        EXPECT_EQ(bad.Pending(), 0);
        EXPECT_EQ(bad.calls.back(), "Abandon");
        // Saved now, because the successful parse below replaces the diagnostic.
        int failedLine = parser.GetDiagnostic().line;

        RecordingBuilder again;
        ASSERT_TRUE(parser.Parse(good.data(), good.size(), again));
        EXPECT_EQ(again.calls, fresh.calls);
        EXPECT_EQ(parser.GetDiagnostic().reportCount, 0);

        // The same failure again: same line, counted from 1.
        RecordingBuilder bad2;
        EXPECT_FALSE(parser.Parse(text.data(), text.size(), bad2));
        // A line counter that ran on from the earlier parses would give a larger number here.
        EXPECT_EQ(parser.GetDiagnostic().line, failedLine);
        EXPECT_EQ(bad2.calls, bad.calls);
    }
}

TEST(Parser, ChunkedInputParsesTheSame) {
    std::string text = kFullScript;
    RecordingBuilder whole;
    ASSERT_TRUE(ParseText(text, whole).ok);
    // With one byte per read, every token longer than one character is split between reads; 7 puts
    // the breaks at shifting places inside words, numbers and strings. The calls must not depend
    // on where a read ends.
    for (int chunk : {1, 7, 8192}) {
        QEMemoryInput input(text.data(), text.size(), chunk);
        RecordingBuilder b;
        QEParser parser;
        ASSERT_TRUE(parser.Parse(&input, b));
        EXPECT_EQ(b.calls, whole.calls);
    }
}

// Every allocation the builder makes can fail: the parse then fails cleanly, every handle made
// so far freed or owned, whatever the point.
TEST(Parser, ExhaustedAllocationsFailCleanly) {
    // A first run without failures counts how many handles the full script makes, which sets the
    // range of the loop below. The lower bound of 50 keeps the loop from passing with hardly any
    // cases if the counting breaks.
    RecordingBuilder counting;
    ASSERT_TRUE(ParseText(kFullScript, counting).ok);
    int made = counting.Made();
    ASSERT_GT(made, 50);
    for (int n = 0; n < made; ++n) {
        SCOPED_TRACE(n);
        RecordingBuilder b;
        // Makes creation number n fail, counted from 0, so over the loop each handle is the
        // failing one once. ParseText checks after each run that no handle made before the failure
        // is left pending.
        b.failMake = n;
        Parsed p = ParseText(kFullScript, b);
        EXPECT_FALSE(p.ok);
        // The cause must be named as memory and not as a syntax error, since the script itself is
        // valid.
        EXPECT_STREQ(p.diag.message, "out of memory");
        EXPECT_EQ(b.calls.back(), "Abandon");
    }
}

}  // namespace
