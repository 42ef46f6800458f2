// Fuzz target for the rule-script parser: any input parses or fails cleanly. Every expression,
// command and script the parser has made is handed on or freed exactly once, a rejected script
// leaves nothing built and raises the builder's drop once, and an accepted one leaves no handle
// with the parser. Expressions are real trees, evaluated once handed on. An accepted script is
// then loaded into a real well through the rule-engine front, which plays 2,000 steps of 22 ms.
//
// The first byte chooses the form: an odd byte makes the rest the body of a game-start script
// inside a valid script (so statements and expressions are reached at once), an even byte makes
// the rest the whole script. A first byte below 16 also makes the token limit small.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "BAppGame.h"
#include "BFlwGameFlow.h"
#include "BMsgHandler.h"
#include "BWldWorldManager.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynQEManager.h"
#include "BZynTetraminoTypes.h"
#include "BZynWell.h"
#include "BZynWellBuilder.h"
#include "BZynZHSParser.h"
#include "ZHMessages.h"
#include "ZHPlayerInfo.h"
#include "QEExpressionMaker.h"
#include "QEParser.h"
#include "rules/qe_null_builder.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

struct Well : IZynExpressionContext {
    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    uint8_t GetRowCount() const override { return 20; }
    bool GetCurrentMino(uint8_t& column, uint8_t& row, int& type) const override {
        column = 1;
        row = 2;
        type = 0;
        return true;
    }
    const SZynTetramino& GetActivePiece() const override { return piece; }
    BZynPropertyManager properties;
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
};

// Tracks every handle the parser holds; checks what each entry is handed.
class CheckingBuilder final : public qe_test::NullBuilder {
public:
    ~CheckingBuilder() override { Drop(); }

    int abandons = 0;
    bool wellMade = false;
    size_t Pending() const { return m_Pending.size(); }

    float GetGameMode() override { return 2.0f; }
    float GetCurrentWorldColonized() override { return 1.0f; }

    QEExpr MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) override {
        Take(c0);
        Take(c1);
        Take(c2);
        return Made(NullBuilder::MakeExpression(type, constant, c0, c1, c2));
    }
    void FreeExpression(QEExpr e) override {
        Take(e);
        NullBuilder::FreeExpression(e);
    }
    QECommand MakeCommand(const SQECommand& c) override {
        Take(c.children[0]);
        Take(c.children[1]);
        return Made(NullBuilder::MakeCommand(c));
    }
    void FreeCommand(QECommand c) override {
        Take(c);
        NullBuilder::FreeCommand(c);
    }
    QEScript MakeScript(const QECommand* commands, int count) override {
        Check(count >= 0);
        for (int i = 0; i < count; ++i) Take(commands[i]);
        return Made(NullBuilder::MakeScript(commands, count));
    }
    void FreeScript(QEScript s) override {
        Take(s);
        NullBuilder::FreeScript(s);
    }
    // Handed to the "well": an expression is evaluated once; both are kept until the well goes.
    void OwnExpression(QEExpr e) override {
        Check(e != nullptr);
        Take(e);
        QEExpressionMaker::Tree(e)->Evaluate(m_Well);
        m_Expressions.push_back(e);
    }
    void OwnScript(QEScript s) override {
        Check(s != nullptr);
        Take(s);
        m_Scripts.push_back(AsScript(s));
    }

    bool CreateWell(uint8_t columns, uint8_t rows) override {
        Check(!wellMade && columns > 0 && rows > 0 && columns * rows <= 255);
        wellMade = true;
        return true;
    }
    void SetMovementDelay(uint32_t ms) override { Check(ms >= 25); }
    void SetRotationDelay(uint32_t ms) override { Check(ms >= 25); }
    bool RegisterMinoType(const char* name, bool) override {
        Check(wellMade && strlen(name) <= 127);
        ++m_Minos;
        return true;
    }
    void SetTag(uint32_t mino, int) override { Check(mino < m_Minos); }
    void SetAltMino(uint32_t mino, const char*, int) override { Check(mino < m_Minos); }
    void SetMutateMino(uint32_t mino, const char*) override { Check(mino < m_Minos); }
    void SetDataVal(uint32_t mino, int, float) override { Check(mino < m_Minos); }
    bool RegisterTetramino(const char*, int, int) override {
        ++m_Pieces;
        return true;
    }
    void AddMinoToPattern(uint32_t piece, const SZynMino& m) override {
        Check(piece < m_Pieces && uint32_t(m.minoType) < m_Minos);
    }
    void InsertOffset(uint32_t piece, EZynRotation r, const SZynPoint&) override { Check(piece < m_Pieces && r < 4); }
    void SetNormalGarbageType(uint32_t mino, QEExpr e) override {
        Check(mino < m_Minos);
        OwnExpression(e);
    }
    void SetSpecialGarbageType(uint32_t mino, QEExpr e) override {
        Check(mino < m_Minos);
        OwnExpression(e);
    }
    void AddToSequence(const char*, uint32_t piece) override { Check(piece < m_Pieces); }
    void AddShape(const char*, const SZynPoint&, const SZynPoint* points, int count) override {
        Check(count > 0 && points != nullptr);
    }
    bool BeginPattern(const char*) override {
        Check(!m_InPattern);
        m_InPattern = true;
        return true;
    }
    void SetPatternType(int method) override { Check(m_InPattern && method >= 0 && method <= 7); }
    void AddPattern() override {
        Check(m_InPattern);
        m_InPattern = false;
    }
    void BeginTrash(const char*, uint8_t) override { m_InTrash = true; }
    void AddTrashMino(const SZynMino& m) override { Check(m_InTrash && uint32_t(m.minoType) < m_Minos); }
    void EndTrash() override {
        Check(m_InTrash);
        m_InTrash = false;
    }
    void SetExpression(int slot, QEExpr e) override {
        Check(slot >= 3 && slot <= 12);
        OwnExpression(e);
    }
    void AddScript(int type, QEScript s) override {
        Check(type >= 0 && type <= 42);
        OwnScript(s);
    }
    void AddCustomEvent(const char* name, QEScript s, int trigger, QEExpr e) override {
        Check(trigger >= 0 && trigger <= 2 && (trigger == 0) == (e == nullptr));
        NullBuilder::AddCustomEvent(name, s, trigger, e);
    }
    void Abandon() override {
        ++abandons;
        Drop();
    }

private:
    template <class H>
    H Made(H handle) {
        Check(handle != nullptr);
        m_Pending.insert(handle);
        return handle;
    }
    void Take(const void* handle) {
        if (handle) Check(m_Pending.erase(handle) == 1);
    }
    void Drop() {
        for (QEExpr e : m_Expressions) QEExpressionMaker::Free(e);
        for (Script* s : m_Scripts) Delete(s);
        m_Expressions.clear();
        m_Scripts.clear();
    }

    std::unordered_set<const void*> m_Pending;
    std::vector<QEExpr> m_Expressions;
    std::vector<Script*> m_Scripts;
    Well m_Well;
    uint32_t m_Minos = 0;
    uint32_t m_Pieces = 0;
    bool m_InPattern = false;
    bool m_InTrash = false;
};

const char kPrefix[] =
    "GeneralInfo { PlayfieldColumns 10 PlayfieldRows 20 MaxMovementsPerSecond 10 MaxRotationsPerSecond 10\n"
    "  GameType Levels NextPieceQueueSize 6 }\n"
    "MinoSticky { 0 : 0 }\n"
    "Mino { Name \"A\" Tags 0 } Mino { Name \"B\" Tags 1 D 3 2.5 }\n"
    "Tetramino { Name \"T\" NumberInBag 1 ID 0 MinoList { \"A\" (0, 0) \"B\" (1, 0) }\n"
    "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0) }\n"
    "Pattern { Name \"Row\" Method Search SearchType Horizontal SearchCount 10 }\n"
    "GenerationPhase { GenerationTime 0.5 PieceStartingLocation (4, 1) }\n"
    "FallingPhase { FallSpeed 1 SoftDropSpeed 0.05 HardDropSpeed 0 MoveTolerance 0 }\n"
    "LockPhase { Duration 0.5 } PatternPhase { } IteratePhase { } EliminatePhase { FallSpeed 0.1 }\n"
    "SolidifyPhase { } GravityPhase { FallSpeed 0.1 } CompletionPhase { }\n"
    "EventScripts { GameStartScript {\n";
const char kSuffix[] = "\n} }\n";

// The script the loader stand-in parses into the front's well.
const std::string* g_Script = nullptr;

// Loads the script into a real well and plays it with a shift or a turn now and then.
void Play(const std::string& text) {
    static bool registered = false;
    if (!registered) {
        ZHMessages::RegisterMessages();
        registered = true;
    }
    g_Script = &text;
    {
        BZynQEManager manager(1);
        Check(manager.Initialize(ENVIRONMENT_ZENTRI, false, 1));
        manager.StartNewGame(99);
        for (int i = 0; i < 2000; ++i) {
            BZynWell* well = manager.GetWell();
            Check(well != nullptr);
            // Moves in the first part of every 2.2 s only, so that pieces also come to lock.
            if (i % 100 < 40 && i % 7 == 0) well->ShiftActivePiece(i % 14 ? 1 : -1);
            if (i % 100 < 40 && i % 11 == 0) well->RotateActivePiece(i % 22 != 0, true);
            if (i % 100 == 40) well->SetDropStyle(DROP_SOFT);
            manager.Update(22);
            if (i % 100 == 0) BMsgHandler::GetInstance()->Pump();
            if (well->HasGameEnded()) manager.StartNewGame(uint32_t(i));
        }
    }
    BMsgHandler::GetInstance()->Terminate();
    BZynPropertyManager().ResetAll();
    g_Script = nullptr;
}

}  // namespace

// What the rule engine calls outside itself, standing in for the game around it.
BAppGame* BAppGame::GetInstance() { return nullptr; }
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }
BFlwGameFlowState BFlwGameFlow::GetCurrentState() { return FLOW_STATE_GAME; }
int BWldWorldManager::GetCurrentWorldID() { return WORLD_ONE_PLAYER; }
bool ZHPlayerInfo::IsWorldColonized(EZentriEnvironment environment) { return environment == ENVIRONMENT_CASCADE; }
bool BZynZHSParser::ParseZHS(EZentriEnvironment, bool) {
    if (!qeMgr || !g_Script) return false;
    BZynWellBuilder builder(*qeMgr);
    QEParser parser;
    return parser.Parse(g_Script->data(), g_Script->size(), builder, "fuzz.zhs");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text;
    const char* body = reinterpret_cast<const char*>(data + 1);
    if (data[0] & 1) text = std::string(kPrefix) + std::string(body, size - 1) + kSuffix;
    else text.assign(body, size - 1);

    static QEParser parser;  // one parser for every input: each parse must start clean
    parser.SetTokenLimit(data[0] < 16 ? 64 + data[0] * 16 : QELexer::kDefaultLimit);
    CheckingBuilder builder;
    bool ok = parser.Parse(text.data(), text.size(), builder, "fuzz.zhs");
    const SQEDiagnostic& d = parser.GetDiagnostic();
    Check(builder.Pending() == 0);
    Check(ok != d.failed);
    Check(builder.abandons == (ok ? 0 : 1));
    Check(ok ? builder.wellMade : d.message[0] != '\0');
    Check(memchr(d.token, '\0', sizeof d.token) != nullptr);
    if (ok) Play(text);
    return 0;
}
