// The rule-script builder over a real well: the parser fills, through it, the well of the
// manager whose script is being loaded. The well is created and handed to the manager as soon as
// the script gives its size; a failed parse drops it again. Expressions are made by the
// expression part (QEExpressionMaker), commands and scripts here; each goes to its owner in the
// well.
#pragma once
#include "BUtlSmartPointer.h"
#include "BZynPattern.h"
#include "BZynWellGrid.h"
#include "QEBuilder.h"

class BZynQEManager;
class BZynWell;

class BZynWellBuilder final : public IQEBuilder {
public:
    explicit BZynWellBuilder(BZynQEManager& manager) : m_Manager(manager) {}
    BZynWellBuilder(const BZynWellBuilder&) = delete;
    BZynWellBuilder& operator=(const BZynWellBuilder&) = delete;

    float GetGameMode() override;
    float GetCurrentWorldColonized() override;
    bool GetInfiniteRotation() override;

    QEExpr MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) override;
    void FreeExpression(QEExpr expression) override;
    QECommand MakeCommand(const SQECommand& command) override;
    void FreeCommand(QECommand command) override;
    QEScript MakeScript(const QECommand* commands, int count) override;
    void FreeScript(QEScript script) override;

    bool CreateWell(uint8_t columns, uint8_t rows) override;
    void SetMovementDelay(uint32_t milliseconds) override;
    void SetRotationDelay(uint32_t milliseconds) override;
    void SendPlayframeSetup(int columns, int rows) override;
    void SetLevelGame(bool levels) override;
    void SetRemovePiecesFromBag(bool remove) override;
    void SetQueueSize(int size) override;
    void SetSticky(int tagA, int tagB) override;
    void SetStickyBetweenPieces(bool sticky) override;
    bool RegisterMinoType(const char* name, bool antigravity) override;
    void SetTag(uint32_t mino, int tag) override;
    void SetAltMino(uint32_t mino, const char* name, int chance) override;
    void SetMutateMino(uint32_t mino, const char* name) override;
    void SetDataVal(uint32_t mino, int slot, float value) override;
    bool RegisterTetramino(const char* name, int numberInBag, int id) override;
    void AddMinoToPattern(uint32_t piece, const SZynMino& mino) override;
    void InsertOffset(uint32_t piece, EZynRotation rotation, const SZynPoint& offset) override;
    void SetNormalGarbageType(uint32_t mino, QEExpr count) override;
    void SetSpecialGarbageType(uint32_t mino, QEExpr count) override;
    void AddToSequence(const char* sequence, uint32_t piece) override;
    void AddShape(const char* name, const SZynPoint& hotspot, const SZynPoint* points, int count) override;
    bool BeginPattern(const char* name) override;
    void SetPatternAutomatic(bool automatic) override;
    void SetPatternTags(uint32_t mask) override;
    void SetPatternType(int method) override;
    void SetPatternCountExp(QEExpr count) override;
    void SetPatternShapeName(const char* name) override;
    void SetPatternOriginalPieceCount(int count) override;
    void SetPatternBeginScript(QEScript script) override;
    void SetPatternMinoScript(QEScript script) override;
    void SetPatternEndScript(QEScript script) override;
    void AddPattern() override;
    void BeginTrash(const char* name, uint8_t height) override;
    void AddTrashMino(const SZynMino& mino) override;
    void EndTrash() override;
    void AddLevel(const char* name) override;
    void SetLevelTrash(const char* level, const char* trash) override;
    void SetLevelBeginScript(const char* level, QEScript script) override;
    void SetLevelEndScript(const char* level, QEScript script) override;
    void SetStartLocation(uint8_t column, uint8_t row) override;
    void PiecesFallSmoothly(bool smooth) override;
    void SetMovementRestartsLockPhase(bool restarts) override;
    void CollapseEmptyLines(bool collapse) override;
    void SetPrimaryIteratorTags(uint32_t mask) override;
    void SetSecondaryIteratorTags(uint32_t mask) override;
    void SetSolidifyIteratorTags(uint32_t mask) override;
    void SetGravityEnabled(bool enabled) override;
    void SetExpression(int slot, QEExpr expression) override;
    void AddScript(int eventType, QEScript script) override;
    void AddCustomEvent(const char* name, QEScript script, int triggerType, QEExpr trigger) override;
    void Abandon() override;

private:
    // Null before CreateWell and after Abandon.
    BZynWell* Well() const;

    BZynQEManager& m_Manager;
    BZynWellGrid::STrash* m_pTrash = nullptr;
    // The pattern of the block being read, until the well takes it.
    BUtlSmartPointer<BZynPattern> m_Pattern;
};
