// What the rule-script parser builds, and in which order: the parser recognises a script and calls
// one operation of this interface at each point where a construct takes effect. It never sees the
// well's classes; the well builder implements the interface over a real well, tests implement it
// with a recorder.
//
// Expressions, commands and scripts are opaque handles made by the builder. A handle made and not
// yet handed on belongs to the parser, which passes it to exactly one operation that takes it (as
// a child, a command's child, a script's command or the value of an entry) or frees it. Operations
// that take a handle own it from then on, also when they fail.
#pragma once
#include <cstdint>

#include "EZynExpType.h"
#include "SZynMino.h"

struct QEExprObject;
struct QECommandObject;
struct QEScriptObject;
typedef QEExprObject* QEExpr;
typedef QECommandObject* QECommand;
typedef QEScriptObject* QEScript;

// One statement's command, as the parser hands it to the builder.
struct SQECommand {
    int type = 0;                 // command kind
    QEExpr children[2] = {};      // value expressions; null where the form has none
    int constant = 0;             // property number, type index, direction, colour or level
    const char* text = nullptr;   // name or text of the form; null where it has none
    bool preload = false;         // "Sound" without "dontkeep": run once as a preload (kind 25) at once
};

class IQEBuilder {
public:
    // Values fixed when the script is parsed.
    virtual float GetGameMode() = 0;               // "GameMode": the current world's id
    virtual float GetCurrentWorldColonized() = 0;  // "CurrentWorldColonized": 1.0 or 0.0
    virtual bool GetInfiniteRotation() = 0;        // lock-clock rule when "MovementRestartsClock" is absent

    // Expressions: a node of that kind with its constant, taking the children. Null when it could
    // not be made (the children are freed then); the parse fails.
    virtual QEExpr MakeExpression(EZynExpType type, float constant, QEExpr child0, QEExpr child1,
                                  QEExpr child2) = 0;
    virtual void FreeExpression(QEExpr expression) = 0;
    // A command taking the description's children; null when it could not be made (the children
    // are freed then; the parse fails). With `preload` the builder runs it once as a preload on the
    // well before it returns it.
    virtual QECommand MakeCommand(const SQECommand& command) = 0;
    virtual void FreeCommand(QECommand command) = 0;
    // A script holding the commands in order, taking them. A block whose statements all build no
    // command gives a script of none (count 0). Null when it could not be made (the commands are
    // freed then; the parse fails).
    virtual QEScript MakeScript(const QECommand* commands, int count) = 0;
    virtual void FreeScript(QEScript script) = 0;

    // "GeneralInfo". CreateWell makes the well and gives it to the manager (false: out of memory).
    virtual bool CreateWell(uint8_t columns, uint8_t rows) = 0;
    virtual void SetMovementDelay(uint32_t milliseconds) = 0;
    virtual void SetRotationDelay(uint32_t milliseconds) = 0;
    // Announces the playframe: columns and rows as written, not cut.
    virtual void SendPlayframeSetup(int columns, int rows) = 0;
    virtual void SetLevelGame(bool levels) = 0;
    virtual void SetRemovePiecesFromBag(bool remove) = 0;
    virtual void SetQueueSize(int size) = 0;

    // "MinoSticky".
    virtual void SetSticky(int tagA, int tagB) = 0;
    virtual void SetStickyBetweenPieces(bool sticky) = 0;

    // "Mino": types are numbered from 0 in order of registration (false: out of memory).
    virtual bool RegisterMinoType(const char* name, bool antigravity) = 0;
    virtual void SetTag(uint32_t mino, int tag) = 0;
    virtual void SetAltMino(uint32_t mino, const char* name, int chance) = 0;
    virtual void SetMutateMino(uint32_t mino, const char* name) = 0;
    virtual void SetDataVal(uint32_t mino, int slot, float value) = 0;

    // "Tetramino": types are numbered from 0 in order of registration (false: out of memory).
    virtual bool RegisterTetramino(const char* name, int numberInBag, int id) = 0;
    virtual void AddMinoToPattern(uint32_t piece, const SZynMino& mino) = 0;
    virtual void InsertOffset(uint32_t piece, EZynRotation rotation, const SZynPoint& offset) = 0;

    // "GarbageInfo": the count expression is taken.
    virtual void SetNormalGarbageType(uint32_t mino, QEExpr count) = 0;
    virtual void SetSpecialGarbageType(uint32_t mino, QEExpr count) = 0;

    // "Sequence".
    virtual void AddToSequence(const char* sequence, uint32_t piece) = 0;

    // "Shape", at the end of the block: the shape of that name (made when new), its hotspot set
    // and the points appended.
    virtual void AddShape(const char* name, const SZynPoint& hotspot, const SZynPoint* points, int count) = 0;

    // "Pattern": BeginPattern makes the pattern the following calls address, until AddPattern
    // hands it to the well (false: out of memory). Scripts are taken.
    virtual bool BeginPattern(const char* name) = 0;
    virtual void SetPatternAutomatic(bool automatic) = 0;
    virtual void SetPatternTags(uint32_t mask) = 0;
    virtual void SetPatternType(int method) = 0;
    virtual void SetPatternCountExp(QEExpr count) = 0;
    virtual void SetPatternShapeName(const char* name) = 0;
    virtual void SetPatternOriginalPieceCount(int count) = 0;
    virtual void SetPatternBeginScript(QEScript script) = 0;
    virtual void SetPatternMinoScript(QEScript script) = 0;
    virtual void SetPatternEndScript(QEScript script) = 0;
    virtual void AddPattern() = 0;

    // "Trash": the record of that name (made when new) with its height, filled until EndTrash.
    virtual void BeginTrash(const char* name, uint8_t height) = 0;
    virtual void AddTrashMino(const SZynMino& mino) = 0;
    virtual void EndTrash() = 0;

    // "Level". Scripts are taken.
    virtual void AddLevel(const char* name) = 0;
    virtual void SetLevelTrash(const char* level, const char* trash) = 0;
    virtual void SetLevelBeginScript(const char* level, QEScript script) = 0;
    virtual void SetLevelEndScript(const char* level, QEScript script) = 0;

    // The phase blocks.
    virtual void SetStartLocation(uint8_t column, uint8_t row) = 0;
    virtual void PiecesFallSmoothly(bool smooth) = 0;
    virtual void SetMovementRestartsLockPhase(bool restarts) = 0;
    virtual void CollapseEmptyLines(bool collapse) = 0;
    virtual void SetPrimaryIteratorTags(uint32_t mask) = 0;
    virtual void SetSecondaryIteratorTags(uint32_t mask) = 0;
    virtual void SetSolidifyIteratorTags(uint32_t mask) = 0;
    virtual void SetGravityEnabled(bool enabled) = 0;
    // The timing table: the expression is taken.
    virtual void SetExpression(int slot, QEExpr expression) = 0;

    // Event scripts and custom events: the script and the trigger expression (null for "Manual")
    // are taken.
    virtual void AddScript(int eventType, QEScript script) = 0;
    virtual void AddCustomEvent(const char* name, QEScript script, int triggerType, QEExpr trigger) = 0;

    // The parse failed: everything built so far (the partial well) is dropped.
    virtual void Abandon() = 0;

protected:
    ~IQEBuilder() = default;
};
