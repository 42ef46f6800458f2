// The well's resolution cycle after a lock: the scripted patterns search the board, the mino
// iterators visit every mino, marked minos go and cleared lines collapse, the polyminos are
// rebuilt, loose polyminos fall, and the turn ends (with the next level when one was asked for).
#include "BMsgPlayframe.h"
#include "BMsgWorld.h"
#include "BZynConvert.h"
#include "BZynPattern.h"
#include "BZynWell.h"

namespace {

constexpr uint8_t kNoCell = 255;
// A clear of eliminated rows lasts this long on the playframe; the first collapse waits half of
// it on top of the eliminate interval.
constexpr uint16_t kEliminateClearDuration = 500;
constexpr int32_t kFirstCollapseDelay = -250;
constexpr float kLevelCap = 15.0f;
constexpr float kLevelCapEnvironment6 = 10.0f;
// Playfield.D 5: while it is not 0.0, collapsing lines counts no cascade and starts no falling.
constexpr EZynExpType kCascadeGate = static_cast<EZynExpType>(EXP_PLAYFIELD_D0 + 5);

}  // namespace

// ---- Patterns and shapes ----

void BZynWell::AddPattern(BUtlSmartPointer<BZynPattern> pattern) {
    if (pattern.GetPtr()) m_Patterns.Append(pattern);
}

SZynShape& BZynWell::GetShape(const BUtlString& name) {
    return m_Shapes[name];
}

const SZynShape* BZynWell::FindShape(const BUtlString& name) const {
    const int i = m_Shapes.Find(name);
    return i >= 0 ? &m_Shapes.PairAt(i).second : nullptr;
}

void BZynWell::RunPatternScript(const BZynPattern& pattern, EPatternScript script) {
    if (const BZynScript* run = pattern.GetScript(script)) run->Execute(*this);
}

bool BZynWell::RunStampedMatch(BZynPattern& pattern, bool whole, uint8_t x, uint8_t y) {
    const SStamp previous = BeginStampedRun();
    const bool found = whole ? pattern.Match() : pattern.MatchAt(x, y);
    EndStampedRun(previous);
    return found;
}

void BZynWell::MatchPattern(const BUtlString& name, uint8_t x, uint8_t y, bool immediate) {
    if (!immediate) {
        m_RecordedPatterns.Append(name, BUtlPoint2D<uint8_t>(x, y));
        return;
    }
    for (int i = 0; i < m_Patterns.Size(); ++i) {
        BUtlSmartPointer<BZynPattern> pattern = m_Patterns[i];
        if (!pattern->GetName().CompareNoCase(name)) continue;
        const bool found = RunStampedMatch(*pattern.GetPtr(), false, x, y);
        m_Properties.SetValue(found ? 1.0f : 0.0f, EXP_RESULT);
        return;
    }
}

void BZynWell::MatchShape(const BUtlString& name, uint8_t x, uint8_t y) {
    const SZynShape* shape = FindShape(name);
    if (!shape) return;
    float result = 1.0f;
    for (int i = 0; i < shape->points.Size(); ++i) {
        const SZynPoint& p = shape->points[i];
        // Placed in unsigned 8-bit arithmetic: a point left of or below the board wraps far off it.
        const uint8_t column = static_cast<uint8_t>(x + p.x - shape->hotspot.x);
        const uint8_t row = static_cast<uint8_t>(y + p.y - shape->hotspot.y);
        if (column >= m_Columns || row >= m_Rows || m_Grid.GetSpace(column, row)->minoType == -1) {
            result = 0.0f;
            break;
        }
    }
    m_Properties.SetValue(result, EXP_RESULT);
}

// ---- Pattern phase ----

void BZynWell::UpdatePatternPhase(int) {
    if (m_StepsInPhase > static_cast<uint32_t>(m_Patterns.Size())) {
        m_RecordedPatterns.Clear();
        ChangePhases(PHASE_ITERATE);
        return;
    }
    // Scripts may add patterns and places while they run: hold the pattern.
    BUtlSmartPointer<BZynPattern> pattern = m_Patterns[static_cast<int>(m_StepsInPhase) - 1];
    const uint32_t serial = m_PhaseSerial;
    if (pattern->IsAutomatic()) {
        RunStampedMatch(*pattern.GetPtr(), true, 0, 0);
        return;
    }
    const BUtlString name = pattern->GetName();
    const int first = m_RecordedPatterns.Find(name);
    if (first < 0) return;
    // The places recorded before this step, each with a search of its own. Places these searches
    // record themselves are left to the phase's end, which forgets them: a match that records its
    // own place again would otherwise keep this step going for ever.
    const int end = m_RecordedPatterns.Size();
    for (int i = first; i < end; ++i) {
        if (!m_RecordedPatterns.PairAt(i).first.CompareNoCase(name)) continue;
        const BUtlPoint2D<uint8_t> at = m_RecordedPatterns.PairAt(i).second;
        RunStampedMatch(*pattern.GetPtr(), false, at.x, at.y);
        if (m_GameEnded || serial != m_PhaseSerial) return;
    }
}

// ---- Iterate and solidify phases ----

bool BZynWell::IterateMinos(uint32_t tags, BZynScriptManager::EType script) {
    const uint32_t serial = m_PhaseSerial;
    // Counted as int: boards of more than 255 cells are walked whole.
    const int cells = m_Columns * m_Rows;
    if (!m_Scripts.HasScript(script)) {
        // Nothing runs: every mino visited still takes its stamp, and a game already over stops
        // after the first.
        // The cells lie row after row from (0, 0).
        const WellSpace* spaces = cells > 0 ? m_Grid.GetSpace(0, 0) : nullptr;
        for (int i = 0; i < cells; ++i) {
            const int type = spaces[i].minoType;
            if (type == -1) continue;
            if (tags != 0 && !m_MinoTypes.CompareTagBits(static_cast<uint32_t>(type), tags)) continue;
            m_Grid.NewGroupId();
            if (m_GameEnded) {
                SetCurrentMino(kNoCell, kNoCell);
                return false;
            }
        }
        SetCurrentMino(kNoCell, kNoCell);
        return true;
    }
    for (int i = 0; i < cells; ++i) {
        const int row = i / m_Columns;
        const int column = i % m_Columns;
        const int type = m_Grid.GetSpace(column, row)->minoType;
        if (type == -1) continue;
        if (tags != 0 && !m_MinoTypes.CompareTagBits(static_cast<uint32_t>(type), tags)) continue;
        SetCurrentMino(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
        const SStamp previous = BeginStampedRun();
        m_Scripts.Execute(script);
        EndStampedRun(previous);
        if (m_GameEnded || serial != m_PhaseSerial) {
            SetCurrentMino(kNoCell, kNoCell);
            return false;
        }
    }
    SetCurrentMino(kNoCell, kNoCell);
    return true;
}

void BZynWell::UpdateIteratePhase(int) {
    if (m_IteratorStep != 1 && m_IteratorStep != 2) {
        ChangePhases(PHASE_ELIMINATE);
        m_IteratorStep = 1;
        return;
    }
    const bool primary = m_IteratorStep == 1;
    const BZynExpressionManager::EType condition =
        primary ? BZynExpressionManager::PRIMARY_ITERATOR : BZynExpressionManager::SECONDARY_ITERATOR;
    if (!m_Expressions.HasExpression(condition) || m_Expressions.Evaluate(condition) != 0.0f) {
        const bool goOn = IterateMinos(
            primary ? m_PrimaryIteratorTags : m_SecondaryIteratorTags,
            primary ? BZynScriptManager::PRIMARY_ITERATOR : BZynScriptManager::SECONDARY_ITERATOR);
        if (!goOn) return;
    }
    if (!m_RepeatIteration) m_IteratorStep = primary ? 2 : 0;
    m_RepeatIteration = false;
}

void BZynWell::UpdateSolidifyPhase(int) {
    if (!IterateMinos(m_SolidifyIteratorTags, BZynScriptManager::SOLIDIFY_ITERATOR)) return;
    CreatePolyminos();
    ChangePhases(PHASE_GRAVITY);
}

// ---- Eliminate phase ----

void BZynWell::SendMoveDown(const BUtlObjectVector<uint32_t>& ids, uint32_t interval) const {
    if (ids.Size() == 0) return;
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeMoveGrpRelative* move =
            CreateMessage<BMsgPlayframeMoveGrpRelative>("BMsgPlayframeMoveGrpRelative", msg)) {
        move->delta = BMsgCell(0, -1);
        move->time = static_cast<float>(interval);
        for (int i = 0; i < ids.Size(); ++i) move->ids.Append(ids[i]);
    }
    Send(msg);
}

void BZynWell::BeginElimination() {
    m_GroupEventPending = false;
    // The landed piece's own group goes; the polyminos built next take its place. A chained cycle
    // has no landed piece: its group went in the first cycle of the turn.
    const uint32_t piece = m_ActivePiece.groupId;
    if (piece != 0 && piece != m_ClearedPieceGroup) {
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeClear* clear = CreateMessage<BMsgPlayframeClear>("BMsgPlayframeClear", msg)) {
            clear->kind = 0;
            BMsgPlayframeClear::SClearGroup group;
            group.id = piece;
            clear->groups.Append(group);
        }
        Send(msg);
        m_ClearedPieceGroup = piece;
    }
    CreatePolyminos();

    m_WorkIds.clear();
    m_Cascade.TakeMarkedPolyminos(m_WorkIds);
    if (m_WorkIds.Size() > 0) {
        BUtlSmartPointer<BMsgMessage> rows;
        if (BMsgPlayframeClear* clear = CreateMessage<BMsgPlayframeClear>("BMsgPlayframeClear", rows)) {
            clear->kind = 1;
            clear->duration = kEliminateClearDuration;
            for (int i = 0; i < m_WorkIds.Size(); ++i) {
                BMsgPlayframeClear::SClearGroup group;
                group.id = m_WorkIds[i];
                clear->groups.Append(group);
            }
        }
        Send(rows);
        m_PhaseClock = static_cast<uint32_t>(kFirstCollapseDelay);
    }
    if (m_Cascade.RemoveMarked() > 0) m_GridChanged = true;
    if (m_CollapseEmptyLines && m_Cascade.HasClearedLine() && m_Properties.GetValue(kCascadeGate) == 0.0f) {
        m_Properties.SetValue(m_Properties.GetValue(EXP_CASCADES) + 1.0f, EXP_CASCADES);
        RunScript(BZynScriptManager::ELIMINATE_START_FALLING);
    }
}

void BZynWell::UpdateEliminatePhase(int) {
    if (m_StepsInPhase == 1) {
        BeginElimination();
        return;
    }
    if (!m_CollapseEmptyLines) {
        m_Cascade.ForgetClearedLines();
        ChangePhases(PHASE_SOLIDIFY);
        return;
    }
    if (GetSignedPhaseClock() <= 0 || !PhaseClockReached(m_EliminateInterval)) return;
    if (m_GroupEventPending) {
        m_GroupEventPending = false;
        if (!RunScript(BZynScriptManager::ELIMINATE_GROUP_LANDED)) return;
    }
    const int row = m_Cascade.LowestClearedLine();
    if (row < 0) {
        ChangePhases(PHASE_SOLIDIFY);
        return;
    }
    m_WorkIds.clear();
    const bool landed = m_Cascade.CollapseLine(row, m_WorkIds);
    SendMoveDown(m_WorkIds, m_EliminateInterval);
    if (landed) m_GroupEventPending = true;
    if (!RunScript(BZynScriptManager::ELIMINATE_LINE_COLLAPSED)) return;
    m_PhaseClock = 0;
    m_Properties.SetValue(m_Properties.GetValue(EXP_LINES) + 1.0f, EXP_LINES);
}

// ---- Gravity phase ----

void BZynWell::UpdateGravityPhase(int) {
    if (m_GravityEnabled) {
        if (m_PhaseClock <= m_GravityInterval) return;
        m_WorkIds.clear();
        bool landed = false;
        m_Cascade.Fall(m_WorkIds, landed);
        if (m_WorkIds.Size() > 0) m_GridChanged = true;
        if (landed) m_GroupEventPending = true;
        if (m_GroupEventPending) {
            m_GroupEventPending = false;
            if (!RunScript(BZynScriptManager::GRAVITY_GROUP_LANDED)) return;
        }
        if (m_WorkIds.Size() > 0) {
            m_PhaseClock -= m_GravityInterval;
            SendMoveDown(m_WorkIds, m_GravityInterval);
            return;
        }
        if (m_GridChanged) CreatePolyminos();
    }
    m_Cascade.ClearMoved();
    const bool again = m_GridChanged;
    ChangePhases(again ? (m_PatternPhaseEnabled ? PHASE_PATTERN : PHASE_ITERATE) : PHASE_COMPLETION);
    m_GridChanged = false;
}

// ---- Completion phase ----

void BZynWell::UpdateCompletionPhase(int) {
    if (m_NextLevelRequest) {
        const uint32_t serial = m_PhaseSerial;
        if (m_LevelGame) m_Levels.RunEndLevelScript(ZynFloatToUnsigned(m_Properties.GetValue(EXP_LEVEL)));
        if (m_GameEnded || serial != m_PhaseSerial) return;
        if (!RunScript(BZynScriptManager::LEVEL_END)) return;
        const float level = m_Properties.GetValue(EXP_LEVEL);
        const float cap = m_Environment == ENVIRONMENT_ORIGINAL ? kLevelCapEnvironment6 : kLevelCap;
        if (level < cap) m_Properties.SetValue(level + 1.0f, EXP_LEVEL);
        BUtlSmartPointer<BMsgMessage> msg;
        CreateMessage<BMsgWorldNextLevel>("BMsgWorldNextLevel", msg);
        Send(msg);
        m_NextLevelRequest = false;
    }
    ChangePhases(PHASE_GENERATION);
}
