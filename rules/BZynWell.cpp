/*
 * Drives one player's game from its clocks: Update advances them, fires the scripts that are due
 * and hands the step to the handler of the current phase, while ChangePhases moves between phases
 * with an end script, fresh timings and a begin script. NewGame and, in a level game, NewLevel
 * pass through Reset, which enters the first phase. A script can change the phase or end the game
 * while its caller is still running, so callers test m_GameEnded, and m_PhaseSerial where a phase
 * change matters, after running one.
 */
#include "BZynWell.h"

#include "BErrHandler.h"
#include "BMsgPlayframe.h"
#include "BMsgWorld.h"
#include "BUtlCheatTriggers.h"
#include "BWldOnePlayerGameWorld.h"
#include "BWldWorldManager.h"
#include "BZynConvert.h"

// Members are built in the order of their declaration: the grid and both type tables come before
// the queue, the polyminos and the cascade that are handed references or pointers to them.
BZynWell::BZynWell(uint8_t columns, uint8_t rows, uint8_t player)
    : m_PlayerID(player),
      m_Columns(columns),
      m_Rows(rows),
      m_Grid(columns, rows, this),
      m_ShownNextPieces(SHOWN_NEXT_CAPACITY),
      m_Queue(&m_TetraminoTypes, &m_MinoTypes),
      m_Polyminos(m_Grid, m_MinoTypes, player),
      m_Scripts(*this),
      m_Expressions(*this),
      m_Levels(*this),
      m_RecordedPatterns(RECORDED_PATTERN_CAPACITY),
      m_Patterns(PATTERN_CAPACITY),
      m_Shapes(SHAPE_CAPACITY),
      m_Cascade(m_Grid, m_Polyminos, m_MinoTypes),
      m_WorkIds(256) {
    // At most one group per mino of the board: the playframe messages that list groups get room
    // for that many in every pool slot, as the work list does.
    const int cells = static_cast<int>(columns) * rows;
    m_WorkIds.Reserve(cells);
    if (cells <= BZynPolyminos::MAX_ROOM_CELLS) {
        BMsgPlayframeCreate::ReserveGroups(cells);
        BMsgPlayframeClear::ReserveGroups(cells);
        BMsgPlayframeMoveGrpRelative::ReserveIds(cells);
    }
    SetLevel(1);
    SetGhostPiece(true, 0.45f);
}

BZynWell::~BZynWell() {
    // The scripts go first: their commands and expressions point at nothing else of the well.
    m_Scripts.ClearAll();
}

void BZynWell::SetLevel(uint32_t level) {
    m_Properties.SetValue(static_cast<float>(level), EXP_LEVEL);
}

bool BZynWell::EnterScript() {
    // A refused run leaves m_ScriptDepth as it was, so a caller that gets false must not call
    // LeaveScript.
    if (m_ScriptDepth >= MAX_SCRIPT_DEPTH) {
        if (BErrHandler* handler = BErrHandler::GetInstance())
            handler->SoftError("", 0, "BZynWell: script runs nested deeper than %d, run dropped",
                               MAX_SCRIPT_DEPTH);
        return false;
    }
    // The outermost run starts the budget afresh and is not counted in it. Nested runs 1 to 4096
    // pass; run 4097 is dropped and reported, and later ones are dropped silently, so a runaway
    // script gives one error and not thousands.
    if (m_ScriptDepth == 0) {
        m_NestedRuns = 0;
    } else if (++m_NestedRuns > MAX_NESTED_RUNS) {
        if (m_NestedRuns == MAX_NESTED_RUNS + 1)
            if (BErrHandler* handler = BErrHandler::GetInstance())
                handler->SoftError("", 0, "BZynWell: more than %d nested script runs, runs dropped",
                                   MAX_NESTED_RUNS);
        return false;
    }
    ++m_ScriptDepth;
    return true;
}

bool BZynWell::RunScript(BZynScriptManager::EType type) {
    // The serial catches what the phase value would miss, such as a script that enters the same
    // phase again or ends the game and resets the well. If it was 7 before the script and is 8
    // after, the caller must stop.
    const uint32_t serial = m_PhaseSerial;
    m_Scripts.Execute(type);
    return !m_GameEnded && serial == m_PhaseSerial;
}

void BZynWell::ServeCheatTriggers() {
    if (!g_CheatTriggersEnabled) return;
    if (g_CheatTriggerSetGoalToOne) {
        g_CheatTriggerSetGoalToOne = 0;
        m_Properties.SetValue(1.0f, EXP_GOAL);
    }
    if (g_CheatTriggerResetTime) {
        g_CheatTriggerResetTime = 0;
        m_Properties.SetValue(0.0f, EXP_LEVEL_TIME);
    }
    // Outside the falling phase a request is discarded, not kept for later. Within it, 1 is a
    // request and 2 marks it as served, so one request does not pop the queue again on every step.
    if (m_Phase != PHASE_FALLING) {
        g_CheatTriggerNewNextPiece = 0;
    } else if (g_CheatTriggerNewNextPiece == 1) {
        // The falling piece stays; the coming pieces change.
        g_CheatTriggerNewNextPiece = 2;
        PopTetraminoQueue();
    }
}

void BZynWell::Update(int ms) {
    ServeCheatTriggers();
    // A well that is not playing (before its first game, after its game ended) keeps its clocks.
    if (m_Phase == PHASE_NONE) return;
    // The phase clock moves before the scripts run. If one of them changes the phase, ChangePhases
    // zeroes the clock, and the new phase gets its first handler call in this same step with a
    // clock of 0.
    m_PhaseClock += static_cast<uint32_t>(ms);
    ++m_StepsInPhase;
    AdvanceClock(EXP_GAME_TIME, ms, BZynScriptManager::GAME_SECOND, true);
    if (m_GameEnded) return;
    AdvanceClock(EXP_LEVEL_TIME, ms, BZynScriptManager::LEVEL_SECOND, false);
    if (m_GameEnded) return;
    UpdatePhase(ms);
}

void BZynWell::AdvanceClock(EZynExpType property, int ms, BZynScriptManager::EType secondScript, bool game) {
    const float before = m_Properties.GetValue(property);
    const uint32_t second = ZynFloatToUnsigned(before);
    // From 1.98 s, a step of 30 ms gives 2.01 s and runs the scripts of second 2; a step of 1500
    // ms gives 3.48 s and runs none. The new time is stored first, so the scripts read it.
    m_Properties.SetValue(before + static_cast<float>(ms) / 1000.0f, property);
    // Only a step onto the very next whole second counts; a longer step skips the second's
    // scripts.
    if (ZynFloatToUnsigned(m_Properties.GetValue(property)) != second + 1) return;
    m_Scripts.Execute(secondScript);
    if (m_GameEnded) return;
    if (game)
        m_Scripts.TriggerGameTimeEvents(second + 1);
    else
        m_Scripts.TriggerLevelTimeEvents(second + 1);
}

void BZynWell::UpdatePhase(int ms) {
    switch (m_Phase) {
        case PHASE_GENERATION:
            UpdateGenerationPhase(ms);
            break;
        case PHASE_FALLING:
            UpdateFallingPhase(ms);
            break;
        case PHASE_LOCK:
            UpdateLockPhase(ms);
            break;
        case PHASE_PATTERN:
            UpdatePatternPhase(ms);
            break;
        case PHASE_ITERATE:
            UpdateIteratePhase(ms);
            break;
        case PHASE_ELIMINATE:
            UpdateEliminatePhase(ms);
            break;
        case PHASE_SOLIDIFY:
            UpdateSolidifyPhase(ms);
            break;
        case PHASE_GRAVITY:
            UpdateGravityPhase(ms);
            break;
        case PHASE_COMPLETION:
            UpdateCompletionPhase(ms);
            break;
        default:
            break;
    }
}

void BZynWell::ChangePhases(EZynPhase phase) {
    if (m_GameEnded) return;
    if (m_Phase >= PHASE_GENERATION && m_Phase < PHASE_COUNT) {
        // Runs while m_Phase, the clock and the phase properties still belong to the phase being
        // left, so the end script can read them.
        m_Scripts.Execute(BZynScriptManager::EndScriptOf(m_Phase));
        // The end script may have ended the game.
        if (m_GameEnded) return;
    }
    // The new phase is fully in place before its timings are evaluated and its begin script runs,
    // since both may read properties. The ten phase properties are zeroed here so that the begin
    // script can fill them.
    m_PhaseClock = 0;
    m_Phase = phase;
    m_StepsInPhase = 0;
    ++m_PhaseSerial;
    m_Properties.SetValueRange(0.0f, EXP_PHASE_D0, 10);
    switch (phase) {
        case PHASE_GENERATION:
            m_Properties.SetValue(0.0f, EXP_CASCADES);
            m_GenerationTime =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::GENERATION_TIME));
            break;
        case PHASE_FALLING:
            // All three speeds are loaded at once because the drop style can change during the
            // phase. They are evaluated again at each entry, so a changed level takes effect with
            // the next fall.
            m_FallInterval =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::FALL_SPEED));
            m_SoftDropInterval =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::SOFT_DROP_SPEED));
            m_HardDropInterval =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::HARD_DROP_SPEED));
            break;
        case PHASE_LOCK:
            m_LockDuration =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::LOCK_DURATION));
            break;
        case PHASE_ELIMINATE:
            m_EliminateInterval =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::ELIMINATE_FALL_SPEED));
            break;
        case PHASE_GRAVITY:
            m_GravityInterval =
                ZynSecondsToMilliseconds(m_Expressions.Evaluate(BZynExpressionManager::GRAVITY_FALL_SPEED));
            break;
        default:
            break;
    }
    // Comes last because the begin script may itself change the phase; any work after it would act
    // on the wrong one.
    if (phase >= PHASE_GENERATION && phase < PHASE_COUNT)
        m_Scripts.Execute(BZynScriptManager::BeginScriptOf(phase));
}

void BZynWell::SetDropStyle(EZynDropStyle style) {
    if (style == m_DropStyle || m_HardDropUnderWay) return;
    m_DropStyle = style;
    m_DropStyleChanged = true;
    if (style == DROP_HARD) m_HardDropUnderWay = true;
    // Time gathered under the old style must not count for the new one: with 400 ms on the clock,
    // an interval of 50 ms would be reached at once.
    if (m_Phase == PHASE_FALLING) m_PhaseClock = 0;
}

void BZynWell::NewGame(uint32_t seed) {
    // Rank and level are read before ResetAll wipes them and put back before the game-start
    // script, which can thus read or change them.
    const float rank = m_Properties.GetValue(EXP_RANK);
    const float level = m_LevelGame ? m_Properties.GetValue(EXP_LEVEL) : 1.0f;
    m_Properties.ResetAll();
    m_Properties.SetValueRange(-1.0f, EXP_STATISTICS0_D0, 30);
    m_Properties.SetValue(level, EXP_LEVEL);
    m_Properties.SetValue(rank, EXP_RANK);
    m_Scripts.Execute(BZynScriptManager::GAME_START);
    m_Properties.SetValue(0.0f, EXP_GAME_TIME);
    Reset(seed);
}

void BZynWell::NewLevel(uint32_t seed) {
    m_Properties.SetValue(0.0f, EXP_LEVEL_TIME);
    m_NextLevelRequest = false;
    // Read once, so the trash and the begin-level script use the same level even if the
    // level-start script changes the property. The trash has to follow Reset, which empties the
    // board.
    const uint32_t level = ZynFloatToUnsigned(m_Properties.GetValue(EXP_LEVEL));
    if (m_LevelGame) {
        Reset(seed);
        m_Levels.InsertLevelTrash(level);
    }
    m_Scripts.Execute(BZynScriptManager::LEVEL_START);
    if (m_LevelGame) m_Levels.RunBeginLevelScript(level);
}

void BZynWell::Reset(uint32_t seed) {
    BUtlSmartPointer<BMsgMessage> msg;
    CreateMessage<BMsgPlayframeDestroyAll>("BMsgPlayframeDestroyAll", msg);
    Send(msg);
    m_Grid.Clear(seed);
    m_Queue.Initialize(seed);

    // The playframe's next list loses every piece it shows, and one more.
    const int shown = m_ShownNextPieces.Size();
    for (int i = 0; i <= shown; ++i) {
        // CreateMessage overwrites msg even when it fails, so the Send below skips a null and does
        // not repeat the previous message.
        if (BMsgPlayframeListPopPiece* pop =
                CreateMessage<BMsgPlayframeListPopPiece>("BMsgPlayframeListPopPiece", msg))
            pop->list = BMsgPlayframeList::LIST_NEXT;
        Send(msg);
    }
    while (m_ShownNextPieces.Size() > 0) m_ShownNextPieces.PopFront();

    m_HoldPiece.groupId = 0;
    // With no current phase, the ChangePhases call at the end runs no end script for the phase
    // that was cut short.
    m_Phase = PHASE_NONE;
    m_DropStyle = DROP_NORMAL;
    m_PhaseClock = 0;
    m_Polyminos.Reset();
    ResetPhaseState();
    // Must be cleared before ChangePhases, which returns at once while it is set.
    m_GameEnded = false;
    ChangePhases(m_PatternPhaseEnabled ? PHASE_PATTERN : PHASE_ITERATE);
}

void BZynWell::ResetPhaseState() {
    m_GridChanged = false;
    m_RepeatIteration = false;
    m_NextLevelRequest = false;
    m_HardDropUnderWay = false;
    m_StepsInPhase = 0;
    m_IteratorStep = 1;
}

void BZynWell::EndGame(bool won) {
    // The first end of a game is the one the world hears of.
    if (m_GameEnded) return;
    // Set directly and not through ChangePhases, so the interrupted phase runs no end script. The
    // state is complete before the message goes out.
    m_Phase = PHASE_NONE;
    m_GameWon = won;
    m_GameEnded = true;
    ++m_PhaseSerial;
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgWorldGameOver* over = CreateMessage<BMsgWorldGameOver>("BMsgWorldGameOver", msg)) over->win = won;
    Send(msg);
}

bool BZynWell::GetCurrentMino(uint8_t& column, uint8_t& row, int& minoType) const {
    // Null outside a stamped run as well as off the board; the three outputs are then left
    // untouched.
    const WellSpace* cell = GetCurrentCell();
    if (!cell) return false;
    column = cell->column;
    row = cell->row;
    minoType = cell->minoType;
    return true;
}

BZynWell::SStamp BZynWell::BeginStampedRun() {
    SStamp previous;
    previous.stamp = m_CurrentStamp;
    previous.iterating = m_Iterating;
    // Runs can nest: if the outer stamp is 41 and the inner run draws 42, EndStampedRun brings
    // back 41. Each begin needs its own end, innermost first.
    m_CurrentStamp = static_cast<uint32_t>(m_Grid.NewGroupId());
    m_Iterating = true;
    return previous;
}

void BZynWell::EndStampedRun(const SStamp& previous) {
    m_CurrentStamp = previous.stamp;
    m_Iterating = previous.iterating;
}
