// The rule-script builder over a real well.
#include "BZynWellBuilder.h"

#include "BMsgPlayframe.h"
#include "BZynCommand.h"
#include "BZynPattern.h"
#include "BZynParseTimeValues.h"
#include "BZynQEManager.h"
#include "BZynScript.h"
#include "BZynWell.h"
#include "QEExpressionMaker.h"

namespace {

// A command handle is the object's own address under another type, so the cast undoes what
// MakeCommand did. There is no lookup and no check: only a handle that came from MakeCommand may
// be passed.
BZynCommand* AsCommand(QECommand c) { return reinterpret_cast<BZynCommand*>(c); }
BZynScript* AsScript(QEScript s) { return reinterpret_cast<BZynScript*>(s); }
// Turns a parser handle into the shared pointer that the well's registries accept. Callers wrap a
// handle only on the path where a well takes it; on the other path they free it, never both.
BUtlSmartPointer<BZynExpression> Shared(QEExpr e) { return BUtlSmartPointer<BZynExpression>(QEExpressionMaker::Tree(e)); }
BUtlSmartPointer<BZynScript> Shared(QEScript s) { return BUtlSmartPointer<BZynScript>(AsScript(s)); }

// The playframe's movement rates announced with its size.
constexpr float kPlayframeMoveRate = 25.0f;
constexpr float kPlayframeTurnRate = 0.2777778f;

}  // namespace

// Asked of the manager on each call instead of being kept here, so a well that was just created,
// replaced or dropped is seen at once by the next setter.
BZynWell* BZynWellBuilder::Well() const { return m_Manager.GetWell(); }

// The three queries answered here do not touch the well, so a script can use them before its size
// is known.
float BZynWellBuilder::GetGameMode() { return BZynParseTimeGameMode(); }
float BZynWellBuilder::GetCurrentWorldColonized() { return BZynParseTimeWorldColonized(); }
bool BZynWellBuilder::GetInfiniteRotation() { return m_Manager.GetInfiniteRotation(); }

// ---------------------------------------------------------------------------------------------
// Expressions, commands, scripts.

QEExpr BZynWellBuilder::MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) {
    return QEExpressionMaker::Make(type, constant, c0, c1, c2);
}

void BZynWellBuilder::FreeExpression(QEExpr expression) { QEExpressionMaker::Free(expression); }

// Takes over both child expressions whatever the outcome: they go into the command, or they are
// freed when no command could be made. The caller must not free them afterwards.
QECommand BZynWellBuilder::MakeCommand(const SQECommand& c) {
    BZynCommand* command = new BZynCommand;
    if (!command) {
        QEExpressionMaker::Free(c.children[0]);
        QEExpressionMaker::Free(c.children[1]);
        return nullptr;
    }
    command->SetType(BZynCommand::EType(c.type));
    command->SetConstant(c.constant);
    // A command without text keeps the string it was constructed with.
    if (c.text) command->SetString(BUtlString(c.text));
    command->SetChild(QEExpressionMaker::Tree(c.children[0]), 0);
    command->SetChild(QEExpressionMaker::Tree(c.children[1]), 1);
    // A kept sound is asked for at once, so that it is loaded before it first plays.
    BZynWell* well = Well();
    if (c.preload && well) {
        // The command itself does the loading: it runs once under the preload type, then gets its
        // real type back. This has to follow the text and children being set, since the run works
        // on the same object, and the type must be restored or the script would later preload
        // instead of doing its own work. Without a well there is nothing to run against and the
        // step is skipped.
        command->SetType(BZynCommand::PRELOAD_SOUND);
        command->Execute(*well);
        command->SetType(BZynCommand::EType(c.type));
    }
    return reinterpret_cast<QECommand>(command);
}

void BZynWellBuilder::FreeCommand(QECommand command) { delete AsCommand(command); }

// The commands belong to the script once it is made, in the order given; if it cannot be made they
// are freed here. Either way the caller's handles are used up. A count of 0 gives an empty script,
// not null.
QEScript BZynWellBuilder::MakeScript(const QECommand* commands, int count) {
    BZynScript* script = new BZynScript;
    if (!script) {
        for (int i = 0; i < count; ++i) FreeCommand(commands[i]);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) script->AddCommand(AsCommand(commands[i]));
    return reinterpret_cast<QEScript>(script);
}

void BZynWellBuilder::FreeScript(QEScript script) { delete AsScript(script); }

// ---------------------------------------------------------------------------------------------
// The well and its registries.

bool BZynWellBuilder::CreateWell(uint8_t columns, uint8_t rows) {
    // Sizes are 8-bit, so the largest board has 255 columns with indices 0 to 254. That leaves 255
    // free as the "no cell" mark the resolution cycle uses for the current mino.
    BZynWell* well = new BZynWell(columns, rows, m_Manager.GetPlayerID());
    if (!well) return false;
    // From here on Well() finds the new well. Setters called earlier that need a well have done
    // nothing, so the size must come before them in the script.
    m_Manager.SetWell(well);
    return true;
}

// Both delays are stored on the manager, not the well, so they can be set before CreateWell.
void BZynWellBuilder::SetMovementDelay(uint32_t ms) { m_Manager.SetMovementDelay(ms); }
void BZynWellBuilder::SetRotationDelay(uint32_t ms) { m_Manager.SetRotationDelay(ms); }

void BZynWellBuilder::SendPlayframeSetup(int columns, int rows) {
    BZynWell* well = Well();
    if (!well) return;
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeSetup* setup = well->CreateMessage<BMsgPlayframeSetup>("BMsgPlayframeSetup", msg)) {
        setup->columns = columns;
        setup->rows = rows;
        setup->moveRate = kPlayframeMoveRate;
        setup->turnRate = kPlayframeTurnRate;
    }
    BZynWell::Send(msg);
}

void BZynWellBuilder::SetLevelGame(bool levels) {
    if (BZynWell* well = Well()) well->SetLevelGame(levels);
}
void BZynWellBuilder::SetRemovePiecesFromBag(bool remove) {
    if (BZynWell* well = Well()) well->GetTetraminoQueue().SetRemovePiecesFromBag(remove);
}
void BZynWellBuilder::SetQueueSize(int size) {
    // A negative size becomes 0. A plain cast would turn -3 into 4294967293.
    if (BZynWell* well = Well()) well->GetTetraminoQueue().SetSize(size < 0 ? 0u : uint32_t(size));
}
// Numbers outside the registries' ranges (negative ones included) are ignored by the registries.
void BZynWellBuilder::SetSticky(int a, int b) {
    // This is how a negative number falls out of range: -1 arrives as 4294967295.
    if (BZynWell* well = Well()) well->GetMinoTypes().SetSticky(uint32_t(a), uint32_t(b));
}
void BZynWellBuilder::SetStickyBetweenPieces(bool sticky) {
    if (BZynWell* well = Well()) well->SetStickyBetweenPieces(sticky);
}
bool BZynWellBuilder::RegisterMinoType(const char* name, bool antigravity) {
    BZynWell* well = Well();
    // False covers two cases, no well yet and a registry that returned NONE.
    return well && well->GetMinoTypes().RegisterMinoType(BUtlString(name), antigravity) != BZynMinoTypes::NONE;
}
void BZynWellBuilder::SetTag(uint32_t mino, int tag) {
    if (BZynWell* well = Well()) well->GetMinoTypes().SetTag(mino, uint32_t(tag));
}
void BZynWellBuilder::SetAltMino(uint32_t mino, const char* name, int chance) {
    if (BZynWell* well = Well()) well->GetMinoTypes().SetAltMino(mino, BUtlString(name), uint32_t(chance));
}
void BZynWellBuilder::SetMutateMino(uint32_t mino, const char* name) {
    if (BZynWell* well = Well()) well->GetMinoTypes().SetMutateMino(mino, BUtlString(name));
}
void BZynWellBuilder::SetDataVal(uint32_t mino, int slot, float value) {
    if (BZynWell* well = Well()) well->GetMinoTypes().SetDataVal(mino, uint32_t(slot), value);
}
bool BZynWellBuilder::RegisterTetramino(const char* name, int numberInBag, int id) {
    BZynWell* well = Well();
    // The registry reports failure as 0xFFFFFFFF, the largest 32-bit value; any other result
    // counts as registered.
    return well && well->GetTetraminoTypes().RegisterTetramino(BUtlString(name), uint32_t(numberInBag),
                                                                uint32_t(id)) != 0xFFFFFFFFu;
}
void BZynWellBuilder::AddMinoToPattern(uint32_t piece, const SZynMino& mino) {
    if (BZynWell* well = Well()) well->GetTetraminoTypes().AddMinoToPattern(piece, mino);
}
void BZynWellBuilder::InsertOffset(uint32_t piece, EZynRotation rotation, const SZynPoint& offset) {
    if (BZynWell* well = Well()) well->GetTetraminoTypes().InsertOffset(piece, rotation, offset);
}
void BZynWellBuilder::SetNormalGarbageType(uint32_t mino, QEExpr count) {
    // The expression is used up on both paths: shared with the grid, or freed when there is no
    // well. The other setters that take an expression or script handle keep the same rule, so the
    // parser never frees after such a call.
    if (BZynWell* well = Well()) well->GetWellGrid().SetNormalGarbageType(mino, Shared(count));
    else FreeExpression(count);
}
void BZynWellBuilder::SetSpecialGarbageType(uint32_t mino, QEExpr count) {
    if (BZynWell* well = Well()) well->GetWellGrid().SetSpecialGarbageType(mino, Shared(count));
    else FreeExpression(count);
}
void BZynWellBuilder::AddToSequence(const char* sequence, uint32_t piece) {
    if (BZynWell* well = Well()) well->GetTetraminoQueue().AddToSequence(BUtlString(sequence), piece);
}

// ---------------------------------------------------------------------------------------------
// Shapes and patterns. A pattern is filled from its name on and handed to the well at the end of
// its block.

void BZynWellBuilder::AddShape(const char* name, const SZynPoint& hotspot, const SZynPoint* points, int count) {
    BZynWell* well = Well();
    if (!well) return;
    SZynShape& shape = well->GetShape(BUtlString(name));
    shape.hotspot = hotspot;
    // Points are appended while the hotspot is overwritten. Matching places each point relative to
    // the hotspot: with hotspot x 1, a point at x 2 tested from column 5 looks at column 6.
    for (int i = 0; i < count; ++i) shape.points.Append(points[i]);
}

bool BZynWellBuilder::BeginPattern(const char* name) {
    BZynWell* well = Well();
    if (!well) return false;
    // The pattern is built against the current well, so it must not be carried over to another
    // one; Abandon drops it for that reason.
    BZynPattern* pattern = new BZynPattern(*well);
    if (!pattern) return false;
    // Names are compared without regard to case, and an immediate match by name stops at the first
    // pattern that fits, so of two patterns with the same name only the earlier one is reached
    // that way.
    pattern->SetName(BUtlString(name));
    m_Pattern = BUtlSmartPointer<BZynPattern>(pattern);
    return true;
}
// An automatic pattern searches the whole board once in each pattern phase. Any other is tried
// only at places recorded for its name, or at once when a script asks for an immediate match.
void BZynWellBuilder::SetPatternAutomatic(bool automatic) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetAutomatic(automatic);
}
void BZynWellBuilder::SetPatternTags(uint32_t mask) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetTags(mask);
}
void BZynWellBuilder::SetPatternType(int method) {
    // The number is cast to the enum unchecked, so the caller must pass a valid type.
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetType(BZynPattern::EType(method));
}
void BZynWellBuilder::SetPatternCountExp(QEExpr count) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetCountExp(Shared(count));
    else FreeExpression(count);
}
void BZynWellBuilder::SetPatternShapeName(const char* name) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetShapeName(BUtlString(name));
}
void BZynWellBuilder::SetPatternOriginalPieceCount(int count) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetOriginalPieceCount(uint32_t(count));
}
void BZynWellBuilder::SetPatternBeginScript(QEScript script) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetBeginScript(Shared(script));
    else FreeScript(script);
}
void BZynWellBuilder::SetPatternMinoScript(QEScript script) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetMinoScript(Shared(script));
    else FreeScript(script);
}
void BZynWellBuilder::SetPatternEndScript(QEScript script) {
    if (BZynPattern* pattern = m_Pattern.GetPtr()) pattern->SetEndScript(Shared(script));
    else FreeScript(script);
}
void BZynWellBuilder::AddPattern() {
    BZynWell* well = Well();
    // Order matters: the pattern phase runs one pattern per step in the order added. With three
    // patterns, steps 1 to 3 run them and step 4 moves on to the iterate phase.
    if (well && m_Pattern.GetPtr()) well->AddPattern(m_Pattern);
    // Lets go of the pattern even when no well took it, so pattern setters called after the block
    // do nothing instead of changing a finished pattern.
    m_Pattern = BUtlSmartPointer<BZynPattern>();
}

// ---------------------------------------------------------------------------------------------
// Levels, in the order of their blocks; the trash is kept by name.

void BZynWellBuilder::AddLevel(const char* name) {
    if (BZynWell* well = Well()) well->GetLevelManager().AddLevel(BUtlString(name));
}
void BZynWellBuilder::SetLevelTrash(const char* level, const char* trash) {
    if (BZynWell* well = Well()) well->GetLevelManager().SetTrash(BUtlString(level), BUtlString(trash));
}
void BZynWellBuilder::SetLevelBeginScript(const char* level, QEScript script) {
    if (BZynWell* well = Well()) well->GetLevelManager().SetBeginScript(BUtlString(level), Shared(script));
    else FreeScript(script);
}
void BZynWellBuilder::SetLevelEndScript(const char* level, QEScript script) {
    if (BZynWell* well = Well()) well->GetLevelManager().SetEndScript(BUtlString(level), Shared(script));
    else FreeScript(script);
}

// ---------------------------------------------------------------------------------------------
// Trash layouts.

void BZynWellBuilder::BeginTrash(const char* name, uint8_t height) {
    BZynWell* well = Well();
    // Borrowed from the well's grid, not owned. It is valid only while that well lives, and stays
    // null without a well, which makes AddTrashMino do nothing.
    m_pTrash = well ? &well->GetWellGrid().GetTrash(BUtlString(name)) : nullptr;
    if (m_pTrash) m_pTrash->height = height;
}
void BZynWellBuilder::AddTrashMino(const SZynMino& mino) {
    if (m_pTrash) m_pTrash->minos.Append(mino);
}
void BZynWellBuilder::EndTrash() { m_pTrash = nullptr; }

// ---------------------------------------------------------------------------------------------
// The phase blocks, event scripts and custom events.

void BZynWellBuilder::SetStartLocation(uint8_t column, uint8_t row) {
    // The coordinates are reread as signed: 0 to 127 stay as they are, while 255 arrives as -1.
    if (BZynWell* well = Well()) well->SetStartLocation(int8_t(column), int8_t(row));
}
void BZynWellBuilder::PiecesFallSmoothly(bool smooth) {
    if (BZynWell* well = Well()) well->PiecesFallSmoothly(smooth);
}
void BZynWellBuilder::SetMovementRestartsLockPhase(bool restarts) {
    if (BZynWell* well = Well()) well->SetMovementRestartsLockPhase(restarts);
}
// When off, the eliminate phase forgets the cleared lines and goes straight to solidify, so
// nothing moves down and the line count does not rise.
void BZynWellBuilder::CollapseEmptyLines(bool collapse) {
    if (BZynWell* well = Well()) well->CollapseEmptyLines(collapse);
}
// A mask of 0 means no filter: the iterator then visits every mino on the board.
void BZynWellBuilder::SetPrimaryIteratorTags(uint32_t mask) {
    if (BZynWell* well = Well()) well->SetPrimaryIteratorTags(mask);
}
void BZynWellBuilder::SetSecondaryIteratorTags(uint32_t mask) {
    if (BZynWell* well = Well()) well->SetSecondaryIteratorTags(mask);
}
void BZynWellBuilder::SetSolidifyIteratorTags(uint32_t mask) {
    if (BZynWell* well = Well()) well->SetSolidifyIteratorTags(mask);
}
// When off, the gravity phase drops nothing and only decides which phase comes next.
void BZynWellBuilder::SetGravityEnabled(bool enabled) {
    if (BZynWell* well = Well()) well->SetGravityEnabled(enabled);
}
void BZynWellBuilder::SetExpression(int slot, QEExpr expression) {
    if (BZynWell* well = Well())
        well->GetExpressionManager().SetExpression(BZynExpressionManager::EType(slot), QEExpressionMaker::Tree(expression));
    else FreeExpression(expression);
}
void BZynWellBuilder::AddScript(int eventType, QEScript script) {
    if (BZynWell* well = Well()) well->GetScriptManager().AddScript(BZynScriptManager::EType(eventType), Shared(script));
    else FreeScript(script);
}
void BZynWellBuilder::AddCustomEvent(const char* name, QEScript script, int triggerType, QEExpr trigger) {
    if (BZynWell* well = Well()) {
        // Script and trigger go in together; without a well both have to be freed, since each is a
        // separate handle.
        well->GetScriptManager().AddScript(BUtlString(name), Shared(script), BZynScriptManager::ETriggerType(triggerType),
                                           Shared(trigger));
    } else {
        FreeScript(script);
        FreeExpression(trigger);
    }
}

void BZynWellBuilder::Abandon() {
    // The trash pointer and the unfinished pattern both refer to the well, so they are cleared
    // before the manager lets it go. Afterwards the setters that need a well do nothing.
    m_pTrash = nullptr;
    m_Pattern = BUtlSmartPointer<BZynPattern>();
    m_Manager.SetWell(nullptr);
}
