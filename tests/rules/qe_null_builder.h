// A rule-script builder that builds nothing, for fuzzing and benchmarking the parser: expressions
// are real trees, commands and scripts small holders of them, and whatever an entry is handed
// goes to OwnExpression or OwnScript, which free it unless a subclass keeps it.
#pragma once
#include <vector>

#include "QEBuilder.h"
#include "QEExpressionMaker.h"

namespace qe_test {

// Handles are plain pointers in disguise, and ownership moves upwards: a command takes its
// expressions, a script takes its commands, and an entry takes the finished script. Each object
// must therefore be freed through its topmost owner, once.
class NullBuilder : public IQEBuilder {
public:
    // Holds just what has to be freed later; the rest of an SQECommand is dropped.
    struct Command {
        QEExpr children[2];
    };
    struct Script {
        std::vector<Command*> commands;
    };
    // The casts check nothing, so they hold only for handles that MakeCommand and MakeScript of
    // this class returned.
    static Command* AsCommand(QECommand c) { return reinterpret_cast<Command*>(c); }
    static Script* AsScript(QEScript s) { return reinterpret_cast<Script*>(s); }
    static void Delete(Command* c) {
        QEExpressionMaker::Free(c->children[0]);
        QEExpressionMaker::Free(c->children[1]);
        delete c;
    }
    // Frees the commands along with the script, so a command handed to MakeScript must not go to
    // FreeCommand or into a second script.
    static void Delete(Script* s) {
        for (Command* c : s->commands) Delete(c);
        delete s;
    }

    virtual ~NullBuilder() = default;
    // An override that keeps the expression takes over the duty to free it; the same goes for
    // OwnScript.
    virtual void OwnExpression(QEExpr e) { QEExpressionMaker::Free(e); }
    virtual void OwnScript(QEScript s) { Delete(AsScript(s)); }

    // Fixed answers, so no running game or player record is needed.
    float GetGameMode() override { return 0.0f; }
    float GetCurrentWorldColonized() override { return 0.0f; }
    bool GetInfiniteRotation() override { return true; }
    QEExpr MakeExpression(EZynExpType t, float c, QEExpr a, QEExpr b, QEExpr d) override {
        return QEExpressionMaker::Make(t, c, a, b, d);
    }
    void FreeExpression(QEExpr e) override { QEExpressionMaker::Free(e); }
    // Takes over the two child expressions without copying them; deleting the command frees them.
    QECommand MakeCommand(const SQECommand& c) override {
        return reinterpret_cast<QECommand>(new Command{{c.children[0], c.children[1]}});
    }
    void FreeCommand(QECommand c) override { Delete(AsCommand(c)); }
    // Copies the handles out of the array, which stays the caller's. A count of 0 gives an empty
    // script that still has to be freed.
    QEScript MakeScript(const QECommand* commands, int count) override {
        Script* s = new Script;
        for (int i = 0; i < count; ++i) s->commands.push_back(AsCommand(commands[i]));
        return reinterpret_cast<QEScript>(s);
    }
    void FreeScript(QEScript s) override { Delete(AsScript(s)); }

    // Size is not checked here, and the registering entries below accept repeated names as well,
    // so this builder refuses nothing.
    bool CreateWell(uint8_t, uint8_t) override { return true; }
    void SetMovementDelay(uint32_t) override {}
    void SetRotationDelay(uint32_t) override {}
    void SendPlayframeSetup(int, int) override {}
    void SetLevelGame(bool) override {}
    void SetRemovePiecesFromBag(bool) override {}
    void SetQueueSize(int) override {}
    void SetSticky(int, int) override {}
    void SetStickyBetweenPieces(bool) override {}
    bool RegisterMinoType(const char*, bool) override { return true; }
    void SetTag(uint32_t, int) override {}
    void SetAltMino(uint32_t, const char*, int) override {}
    void SetMutateMino(uint32_t, const char*) override {}
    void SetDataVal(uint32_t, int, float) override {}
    bool RegisterTetramino(const char*, int, int) override { return true; }
    void AddMinoToPattern(uint32_t, const SZynMino&) override {}
    void InsertOffset(uint32_t, EZynRotation, const SZynPoint&) override {}
    // From here on, an entry that receives an expression or script must pass it to OwnExpression
    // or OwnScript, or it leaks.
    void SetNormalGarbageType(uint32_t, QEExpr e) override { OwnExpression(e); }
    void SetSpecialGarbageType(uint32_t, QEExpr e) override { OwnExpression(e); }
    void AddToSequence(const char*, uint32_t) override {}
    void AddShape(const char*, const SZynPoint&, const SZynPoint*, int) override {}
    bool BeginPattern(const char*) override { return true; }
    void SetPatternAutomatic(bool) override {}
    void SetPatternTags(uint32_t) override {}
    void SetPatternType(int) override {}
    void SetPatternCountExp(QEExpr e) override { OwnExpression(e); }
    void SetPatternShapeName(const char*) override {}
    void SetPatternOriginalPieceCount(int) override {}
    // Scripts are handed on at once rather than at AddPattern, so no pattern state is left over if
    // parsing stops between BeginPattern and AddPattern.
    void SetPatternBeginScript(QEScript s) override { OwnScript(s); }
    void SetPatternMinoScript(QEScript s) override { OwnScript(s); }
    void SetPatternEndScript(QEScript s) override { OwnScript(s); }
    void AddPattern() override {}
    void BeginTrash(const char*, uint8_t) override {}
    void AddTrashMino(const SZynMino&) override {}
    void EndTrash() override {}
    void AddLevel(const char*) override {}
    void SetLevelTrash(const char*, const char*) override {}
    void SetLevelBeginScript(const char*, QEScript s) override { OwnScript(s); }
    void SetLevelEndScript(const char*, QEScript s) override { OwnScript(s); }
    void SetStartLocation(uint8_t, uint8_t) override {}
    void PiecesFallSmoothly(bool) override {}
    void SetMovementRestartsLockPhase(bool) override {}
    void CollapseEmptyLines(bool) override {}
    void SetPrimaryIteratorTags(uint32_t) override {}
    void SetSecondaryIteratorTags(uint32_t) override {}
    void SetSolidifyIteratorTags(uint32_t) override {}
    void SetGravityEnabled(bool) override {}
    // The slot is ignored: setting one slot twice hands over two separate expressions, with no
    // earlier value to replace.
    void SetExpression(int, QEExpr e) override { OwnExpression(e); }
    void AddScript(int, QEScript s) override { OwnScript(s); }
    // The expression is optional here, and the test keeps a null from reaching an OwnExpression
    // override.
    void AddCustomEvent(const char*, QEScript s, int, QEExpr e) override {
        OwnScript(s);
        if (e) OwnExpression(e);
    }
    // Nothing to undo, since the entries keep no state between calls.
    void Abandon() override {}
};

}  // namespace qe_test
