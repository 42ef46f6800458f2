// Rule-script parser: the builder calls of a minimal and of a full script in order, operator
// precedence, every statement form, malformed and hostile scripts, the diagnostic record, clean
// restarts and exhausted allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BErrHandler.h"
#include "BWldOnePlayerGameWorld.h"
#include "BZynExpression.h"
#include "BZynParseTimeValues.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"
#include "QEExpressionMaker.h"
#include "QEParser.h"
#include "qe_recording_builder.h"
#include "parser_neighbours.h"
#include "qe_script_parts.h"

namespace {

using namespace qe_test;

struct Parsed {
    bool ok = false;
    SQEDiagnostic diag;
};

Parsed ParseText(const std::string& text, RecordingBuilder& builder, const char* file = "test.zhs") {
    QEParser parser;
    Parsed p;
    p.ok = parser.Parse(text.data(), text.size(), builder, file);
    p.diag = parser.GetDiagnostic();
    EXPECT_EQ(builder.Pending(), 0) << "handles neither handed on nor freed";
    EXPECT_EQ(builder.misuses, 0);
    return p;
}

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
    b.infiniteRotation = false;
    Parsed p = ParseText(kFullScript, b);
    ASSERT_TRUE(p.ok) << p.diag.message << " at line " << p.diag.line << " '" << p.diag.token << "'";
    EXPECT_EQ(Reports(p.diag), "Invalid mino name | Invalid mino type in trash!");
    EXPECT_EQ(p.diag.reports[0].line, 13);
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
        if (std::string(c.text) == "1.5 .25") {
            EXPECT_FALSE(p.ok);  // the second number starts no entry
            continue;
        }
        ASSERT_TRUE(p.ok) << p.diag.message << " '" << p.diag.token << "'";
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
    }
}

TEST(Parser, ExpressionAtoms) {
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
        EXPECT_EQ(Reports(p.diag), "Invalid property value");
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
    }
}

// "GameMode" and "CurrentWorldColonized" take the game's values of the moment of parsing.
TEST(Parser, ParseTimeValuesComeFromTheGame) {
    struct Case {
        int world;
        uint32_t colonized;
        EZentriEnvironment environment;
        const char* tree;
    };
    static const Case kCases[] = {
        {3, 0x04, ENVIRONMENT_CASCADE, "(+ 3 0)"},
        {0, 0x04, ENVIRONMENT_CASCADE, "(+ 0 1)"},
        {0, 0x04, ENVIRONMENT_STICKY, "(+ 0 0)"},
        {1, 0xFF, ENVIRONMENT_CASCADE, "(+ 1 0)"},
    };
    class GameValues : public RecordingBuilder {
        float GetGameMode() override { return BZynParseTimeGameMode(); }
        float GetCurrentWorldColonized() override { return BZynParseTimeWorldColonized(); }
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.world);
        g_ParserNeighbours = ParserNeighbours();
        g_ParserNeighbours.worldId = c.world;
        g_ParserNeighbours.colonized = c.colonized;
        BWldOnePlayerGameWorld::s_Environment = c.environment;
        GameValues b;
        ASSERT_TRUE(ParseText(WithExpression("GameMode + CurrentWorldColonized"), b).ok);
        EXPECT_EQ(b.Only("SetExpression 3"), std::string("SetExpression 3 ") + c.tree);
        // The player record is asked only in the one-player world.
        EXPECT_EQ(g_ParserNeighbours.colonizedQueries, c.world == 0 ? 1 : 0);
    }
    BWldOnePlayerGameWorld::s_Environment = ENVIRONMENT_ZENTRI;
}

// ---------------------------------------------------------------------------------------------
// The expression part of the well builder makes real trees with the parsed precedence.

struct ValueWell : IZynExpressionContext {
    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    uint8_t GetRowCount() const override { return 20; }
    bool GetCurrentMino(uint8_t&, uint8_t&, int&) const override { return false; }
    const SZynTetramino& GetActivePiece() const override { return piece; }
    BZynPropertyManager properties;
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
};

class RealExpressionBuilder : public RecordingBuilder {
public:
    ~RealExpressionBuilder() { delete generationTime; }
    QEExpr MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) override {
        ++live;
        return QEExpressionMaker::Make(type, constant, c0, c1, c2);
    }
    void FreeExpression(QEExpr e) override { QEExpressionMaker::Free(e); }
    void SetExpression(int slot, QEExpr e) override {
        if (slot == 3) {
            delete generationTime;
            generationTime = QEExpressionMaker::Tree(e);
        } else {
            QEExpressionMaker::Free(e);
        }
    }
    void SetPatternCountExp(QEExpr e) override { QEExpressionMaker::Free(e); }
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
        well.properties.SetValue(50.0f, EXP_SCORE);
        EXPECT_FLOAT_EQ(b.generationTime->Evaluate(well), c.value);
    }
}

// ---------------------------------------------------------------------------------------------

struct StatementCase {
    const char* text;
    const char* script;     // commands of the game-start script; "" when none is registered
    const char* reports;
};

TEST(Parser, EveryStatementForm) {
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
        ScriptParts parts;
        parts.minos = "Mino { Name \"A\" Tags 0 } Mino { Name \"B\" Tags 0 }\n";
        parts.pieces += "Tetramino { Name \"O\" NumberInBag 1 ID 1 MinoList { \"B\" (0, 0) }\n"
                        "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) "
                        "Rot270CWOffsetList (0, 0) }\n";
        parts.events = std::string("EventScripts { GameStartScript {\n") + c.text + "\n} }\n";
        RecordingBuilder b;
        Parsed p = ParseText(parts.Text(), b);
        ASSERT_TRUE(p.ok) << p.diag.message << " at '" << p.diag.token << "'";
        EXPECT_EQ(b.Only("AddScript 0"), std::string("AddScript 0 ") + c.script);
        EXPECT_EQ(Reports(p.diag), c.reports);
    }
}

TEST(Parser, EmptyBlocksRegisterNothing) {
    ScriptParts parts;
    parts.events = "EventScripts { GameStartScript { } LevelStartScript GameSecondScript { Exit } }\n";
    parts.iterate = "IteratePhase { PrimaryIterator { MinoIteratorScript } }\n";
    parts.custom = "CustomEvent { Name \"E\" TriggerType GameTime Level Script { } }\n";
    RecordingBuilder b;
    ASSERT_TRUE(ParseText(parts.Text(), b).ok);
    EXPECT_EQ(b.Only("AddScript"), "AddScript 21 {10}");
    EXPECT_EQ(b.Only("AddCustomEvent"), "");
}

TEST(Parser, LockClockTakesTheManagersRuleWhenUnwritten) {
    for (bool infinite : {true, false}) {
        RecordingBuilder b;
        b.infiniteRotation = infinite;
        ASSERT_TRUE(ParseText(ScriptParts().Text(), b).ok);
        EXPECT_EQ(b.Only("SetMovementRestartsLockPhase"), "SetMovementRestartsLockPhase " + std::to_string(infinite));
    }
}

// ---------------------------------------------------------------------------------------------
// Scripts that must not load, and hostile scripts that load into a well that stays sound.

struct BadCase {
    const char* name;
    std::string text;
    const char* message;  // "" when the script loads
    const char* token;    // the token at the failure
    const char* reports;
};

ScriptParts With(std::string ScriptParts::*section, const std::string& text) {
    ScriptParts parts;
    parts.*section = text;
    return parts;
}

std::string Nested(int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth && *close; ++i) s += close;
    return s;
}

std::string Chain(int terms) {
    std::string s = "1";
    for (int i = 1; i < terms; ++i) s += "+1";
    return s;
}

std::string Crlf(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const char kPiece[] =
    "Tetramino { Name \"T\" NumberInBag %d ID 0 MinoList { \"A\" (%d, %d) }\n"
    "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0)%s }\n";

std::string Piece(int bag, int x, int y, const char* extraOffset = "") {
    char buf[512];
    snprintf(buf, sizeof buf, kPiece, bag, x, y, extraOffset);
    return buf;
}

std::string General(int columns, int rows) {
    return "GeneralInfo { PlayfieldColumns " + std::to_string(columns) + " PlayfieldRows " + std::to_string(rows) +
           " MaxMovementsPerSecond 10 MaxRotationsPerSecond 10 GameType Marathon NextPieceQueueSize 6 }\n";
}

std::vector<BadCase> BadCases() {
    std::vector<BadCase> cases;
    ScriptParts p;
    // Structure.
    p = ScriptParts();
    p.events.clear();
    cases.push_back({"missing_event_scripts", p.Text(), "syntax error", "end of input", ""});
    p = ScriptParts();
    p.patterns.clear();
    cases.push_back({"missing_pattern", p.Text(), "syntax error", "GenerationPhase", ""});
    p = ScriptParts();
    p.general.clear();
    cases.push_back({"missing_general_info", p.Text(), "syntax error", "MinoSticky", ""});
    p = ScriptParts();
    p.shapes = p.patterns;
    p.patterns = "Shape { Name \"S\" Hotspot (0, 0) ShapeCoords (0, 0) }\n";
    cases.push_back({"shape_after_pattern", p.Text(), "syntax error", "Shape", ""});
    p = ScriptParts();
    p.events += "EventScripts { }\n";
    cases.push_back({"second_event_scripts", p.Text(), "syntax error", "EventScripts", ""});
    cases.push_back({"misspelt_section", With(&ScriptParts::generation, "GenerationPhse { GenerationTime 1 }\n").Text(),
                     "syntax error", "at", ""});
    cases.push_back({"misspelt_entry", With(&ScriptParts::lock, "LockPhase { Durration 0.5 }\n").Text(),
                     "syntax error", "D", ""});
    cases.push_back({"sticky_flag_after_pair",
                     With(&ScriptParts::sticky, "MinoSticky { 0 : 0 NotStickyBetweenPieces }\n").Text(),
                     "syntax error", "NotStickyBetweenPieces", ""});
    cases.push_back({"mino_without_tags", With(&ScriptParts::minos, "Mino { Name \"A\" }\n").Text(), "syntax error",
                     "}", ""});
    cases.push_back({"iterator_without_script",
                     With(&ScriptParts::iterate, "IteratePhase { PrimaryIterator { IteratorTags 1 } }\n").Text(),
                     "syntax error", "}", ""});
    cases.push_back({"unbalanced_brace", With(&ScriptParts::completion, "CompletionPhase { \n").Text(), "syntax error",
                     "EventScripts", ""});
    cases.push_back({"set_global", WithStartScript("Set Global.D1 To 1"), "syntax error", "Global", ""});
    cases.push_back({"garbage_last_token", ScriptParts().Text() + "CustomEvent { Name \"E\" TriggerType Manual Script { Garbage",
                     "syntax error", "end of input", ""});
    cases.push_back({"garbage_then_comment", WithStartScript("Garbage // two\nEnd"), "syntax error", "End", ""});
    cases.push_back({"crlf_garbage", Crlf(WithStartScript("Garbage\nEnd")), "syntax error", "End", ""});
    cases.push_back({"lf_garbage", WithStartScript("Garbage\nEnd"), "", "", ""});
    // Strings.
    cases.push_back({"string_closed_by_line_end", With(&ScriptParts::minos, "Mino { Name \"A\n Tags 0 }\n").Text(), "",
                     "", ""});
    {
        std::string text = ScriptParts().Text();
        text += "CustomEvent { Name \"qqq";
        cases.push_back({"unclosed_string_at_end", text, "syntax error", "end of input", ""});
    }
    // Load checks.
    cases.push_back({"zero_columns", With(&ScriptParts::general, General(0, 20)).Text(),
                     "the playfield has no columns or no rows", "GameType", ""});
    cases.push_back({"256_rows_cut_to_0", With(&ScriptParts::general, General(10, 256)).Text(),
                     "the playfield has no columns or no rows", "GameType", ""});
    cases.push_back({"16_by_16", With(&ScriptParts::general, General(16, 16)).Text(),
                     "the playfield has more than 255 cells", "GameType", ""});
    cases.push_back({"15_by_17", With(&ScriptParts::general, General(15, 17)).Text(), "", "", ""});
    cases.push_back({"all_bags_0", With(&ScriptParts::pieces, Piece(0, 0, 0)).Text(), "every NumberInBag is 0",
                     "Pattern", ""});
    cases.push_back({"fifth_offset_list", With(&ScriptParts::pieces, Piece(1, 0, 0, " Rot270CWOffsetList")).Text(),
                     "syntax error", "Rot270CWOffsetList", ""});
    {
        std::string piece = Piece(1, 0, 0);
        piece.replace(piece.find("Rot90CWOffsetList (0, 0)"), 24, "Rot90CWOffsetList (0, 0), (1, 0)");
        cases.push_back({"unequal_offsets", With(&ScriptParts::pieces, piece).Text(),
                         "the four offset lists of a piece differ in length", "Pattern", ""});
    }
    cases.push_back({"start_outside", With(&ScriptParts::generation,
                                           "GenerationPhase { GenerationTime 1 PieceStartingLocation (10, 0) }\n")
                                          .Text(),
                     "the piece start lies outside the playfield", "FallingPhase", ""});
    cases.push_back({"start_below_bottom", With(&ScriptParts::generation,
                                                "GenerationPhase { GenerationTime 1 PieceStartingLocation (0, 20) }\n")
                                               .Text(),
                     "the piece start lies outside the playfield", "FallingPhase", ""});
    cases.push_back({"spawn_outside_left", With(&ScriptParts::pieces, Piece(1, -1, 0)).Text(),
                     "piece \"T\" starts outside the playfield", "FallingPhase", ""});
    {
        ScriptParts q = With(&ScriptParts::pieces, Piece(1, 0, 1));
        q.generation = "GenerationPhase { GenerationTime 1 PieceStartingLocation (9, 0) }\n";
        cases.push_back({"spawn_above_top", q.Text(), "piece \"T\" starts outside the playfield", "FallingPhase", ""});
        q.generation = "GenerationPhase { GenerationTime 1 PieceStartingLocation (9, 1) }\n";
        cases.push_back({"spawn_in_top_row", q.Text(), "", "", ""});
    }
    // Hostile values that load and stay harmless in the well.
    cases.push_back({"tag_40", With(&ScriptParts::minos, "Mino { Name \"A\" Tags 40 }\n").Text(), "", "", ""});
    cases.push_back({"sticky_40", With(&ScriptParts::sticky, "MinoSticky { 40 : 0, -3 }\n").Text(), "", "", ""});
    cases.push_back({"data_slot_12", With(&ScriptParts::minos, "Mino { Name \"A\" Tags 0 D 12 1 }\n").Text(), "", "",
                     ""});
    cases.push_back({"trash_200_1",
                     With(&ScriptParts::trash, "Trash { Name \"t\" Height 255 MinoList { \"A\" (200, 1) } }\n").Text(), "",
                     "", ""});
    cases.push_back({"self_calling_event",
                     ScriptParts().Text() + "CustomEvent { Name \"E\" TriggerType Manual Script { Event \"e\" } }\n", "",
                     "", ""});
    cases.push_back({"pattern_searching_itself",
                     With(&ScriptParts::patterns,
                          "Pattern { Name \"P\" Method Search SearchType Horizontal SearchCount 1\n"
                          "  PatternMinoScript { IPattern \"P\" At Mino.X, Mino.Y } }\n")
                         .Text(),
                     "", "", ""});
    cases.push_back({"d_69", WithStartScript("Score D 69"), "", "", "Invalid property value"});
    cases.push_back({"set_d_69", WithStartScript("Set D 69 To 1"), "", "", "Invalid property value"});
    cases.push_back({"unknown_garbage_mino",
                     With(&ScriptParts::garbage, "GarbageInfo { NormalMino \"Q\" NormalCount 1 SpecialMino \"R\" SpecialCount 2 }\n")
                         .Text(),
                     "", "", "Invalid mino type in normal garbage! | Invalid mino type in special garbage!"});
    // Depth.
    cases.push_back({"100000_parentheses", WithExpression(Nested(100000, "(", ")")), "yacc stack overflow", "(", ""});
    cases.push_back({"255_parentheses", WithExpression(Nested(255, "(", ")")), "", "", ""});
    cases.push_back({"300_negations", WithExpression(Nested(300, "-", "")), "yacc stack overflow", "-", ""});
    cases.push_back({"300_nots", WithExpression(Nested(300, "!", "")), "yacc stack overflow", "!", ""});
    cases.push_back({"300_term_sum", WithExpression(Chain(300)), "yacc stack overflow", "+", ""});
    cases.push_back({"256_term_sum", WithExpression(Chain(256)), "", "", ""});
    cases.push_back({"deep_conditionals", WithExpression(Nested(300, "1 ? ", " : 1")), "yacc stack overflow", "1", ""});
    // Long tokens.
    cases.push_back({"1_mib_name", With(&ScriptParts::minos, "Mino { Name \"" + std::string(1 << 20, 'n') + "\" Tags 0 }\n").Text(),
                     "", "", "Invalid mino name"});
    cases.push_back({"1_mib_number", WithExpression(std::string(1 << 20, '9')), "", "", ""});
    return cases;
}

TEST(Parser, MalformedAndHostileScripts) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        RecordingBuilder b;
        Parsed p = ParseText(c.text, b);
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
        ASSERT_FALSE(b.calls.empty());
        EXPECT_EQ(b.calls.back(), "Abandon");
        EXPECT_EQ(b.Only("Abandon"), "Abandon");
    }
}

TEST(Parser, HostileValuesReachTheBuilderCut) {
    RecordingBuilder b;
    ScriptParts p;
    p.minos = "Mino { Name \"" + std::string(300, 'n') + "\" Tags 40 D 12 1 }\n";
    p.pieces = "Tetramino { Name \"T\" NumberInBag 1 ID 0 MinoList { \"" + std::string(127, 'n') +
               "\" (0, 0) }\n  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) "
               "Rot270CWOffsetList (0, 0) }\n";
    p.trash = "Trash { Name \"t\" Height 300 MinoList { \"" + std::string(200, 'n') + "\" (200, 1) } }\n";
    p.events = "EventScripts { GameStartScript { Set D 2147483647 To 1 } }\n";
    Parsed r = ParseText(p.Text(), b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(b.Only("RegisterMinoType"), "RegisterMinoType \"" + std::string(127, 'n') + "\" 0");
    EXPECT_EQ(b.Only("SetTag"), "SetTag 0 40");
    EXPECT_EQ(b.Only("SetDataVal"), "SetDataVal 0 12 1");
    EXPECT_EQ(b.Only("AddMinoToPattern"), "AddMinoToPattern 0 (0,0) 0");  // the cut names match
    EXPECT_EQ(b.Only("BeginTrash"), "BeginTrash \"t\" 44");
    EXPECT_EQ(b.Only("AddTrashMino"), "AddTrashMino (-56,1) 0");
    EXPECT_EQ(b.Only("AddScript"), "AddScript 0 {4 c=2147483647 1}");
    EXPECT_EQ(Reports(r.diag), "Invalid property value");
}

TEST(Parser, TokenLimitFailsTheParse) {
    std::string text = With(&ScriptParts::minos, "Mino { Name \"" + std::string(70000, 'n') + "\" Tags 0 }\n").Text();
    RecordingBuilder b;
    QEParser parser;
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
    handler->ClearErrors();

    ScriptParts p;
    p.minos = "Mino { Name \"A\" Tags 0 } ~~\n";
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
    EXPECT_EQ(d.line, 12);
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
    RecordingBuilder fresh;
    ASSERT_TRUE(ParseText(good, fresh).ok);

    const std::string broken[] = {
        With(&ScriptParts::patterns, "Pattern { Name \"P\" Method Search SearchType Horizontal SearchCount 1 + (2 *").Text(),
        WithStartScript("Score 1 Set PF.D1 To 2 + If"),
        With(&ScriptParts::minos, "Mino { Name \"A\" Tags 0 }\n\n\n\nMino { Name \"B\" Tags 1 ").Text(),
        "\"",
        "",
    };
    QEParser parser;
    for (const std::string& text : broken) {
        RecordingBuilder bad;
        EXPECT_FALSE(parser.Parse(text.data(), text.size(), bad));
        EXPECT_EQ(bad.Pending(), 0);
        EXPECT_EQ(bad.calls.back(), "Abandon");
        int failedLine = parser.GetDiagnostic().line;

        RecordingBuilder again;
        ASSERT_TRUE(parser.Parse(good.data(), good.size(), again));
        EXPECT_EQ(again.calls, fresh.calls);
        EXPECT_EQ(parser.GetDiagnostic().reportCount, 0);

        // The same failure again: same line, counted from 1.
        RecordingBuilder bad2;
        EXPECT_FALSE(parser.Parse(text.data(), text.size(), bad2));
        EXPECT_EQ(parser.GetDiagnostic().line, failedLine);
        EXPECT_EQ(bad2.calls, bad.calls);
    }
}

TEST(Parser, ChunkedInputParsesTheSame) {
    std::string text = kFullScript;
    RecordingBuilder whole;
    ASSERT_TRUE(ParseText(text, whole).ok);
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
    RecordingBuilder counting;
    ASSERT_TRUE(ParseText(kFullScript, counting).ok);
    int made = counting.Made();
    ASSERT_GT(made, 50);
    for (int n = 0; n < made; ++n) {
        SCOPED_TRACE(n);
        RecordingBuilder b;
        b.failMake = n;
        Parsed p = ParseText(kFullScript, b);
        EXPECT_FALSE(p.ok);
        EXPECT_STREQ(p.diag.message, "out of memory");
        EXPECT_EQ(b.calls.back(), "Abandon");
    }
}

}  // namespace
