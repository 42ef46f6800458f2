// The phases that bring a piece into play, let it fall at the speed of its drop style and fix it
// into the board; and the next list shown afresh when the queue changes under it.
#include "BMsgPlayframe.h"
#include "BZynPieceMotion.h"
#include "BZynWell.h"

void BZynWell::UpdateGenerationPhase(int) {
    if (!PhaseClockReached(m_GenerationTime)) return;
    m_Properties.SetValue(0.0f, EXP_GAIN);
    m_HardDropUnderWay = false;
    if (m_DropStyle == DROP_HARD) m_DropStyle = DROP_NORMAL;
    PopTetraminoQueue();
    m_HoldUsed = false;
    {
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeSetPos* pos = CreateMessage<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", msg)) {
            pos->id = m_ActivePiece.groupId;
            pos->position = m_ActivePiece.position;
            pos->rotation = ROTATION_0;
            pos->active = 1;
            pos->clockwise = 0;
        }
        Send(msg);
    }
    // Only the cells directly below the new piece decide whether it can enter.
    if (!BZynPieceMotion::CanMoveDown(m_Grid, m_ActivePiece)) {
        EndGame(false);
        return;
    }
    m_GhostGroupId = static_cast<uint32_t>(m_Grid.NewGroupId());
    SendCreate(m_GhostGroupId, m_GhostTransparency, m_ActivePiece.position, &m_ActivePiece.minos, m_GhostOn);
    UpdateGhostPiece(true, false, false);
    if (!RunScript(BZynScriptManager::PIECE_GENERATION)) return;
    // A soft drop still held starts again for the new piece.
    m_DropStyleChanged = true;
    ChangePhases(PHASE_FALLING);
}

void BZynWell::UpdateFallingPhase(int) {
    uint32_t interval = 0;
    BZynScriptManager::EType step = BZynScriptManager::FALL_STEP;
    switch (m_DropStyle) {
        case DROP_NORMAL:
            interval = m_FallInterval;
            m_DropStyleChanged = false;
            break;
        case DROP_SOFT:
            interval = m_SoftDropInterval;
            step = BZynScriptManager::SOFT_DROP_STEP;
            if (m_DropStyleChanged) {
                m_DropStyleChanged = false;
                if (!RunScript(BZynScriptManager::SOFT_DROP_START)) return;
            }
            break;
        case DROP_HARD:
            interval = m_HardDropInterval;
            step = BZynScriptManager::HARD_DROP_STEP;
            if (m_DropStyleChanged) {
                m_DropStyleChanged = false;
                if (!RunScript(BZynScriptManager::HARD_DROP_START)) return;
            }
            break;
    }
    // One row per whole interval; an interval of 0 drops the piece all the way.
    bool moved = false;
    bool landed = false;
    while (PhaseClockReached(interval)) {
        m_PhaseClock -= interval;
        moved = true;
        if (!BZynPieceMotion::CanMoveDown(m_Grid, m_ActivePiece)) {
            landed = true;
            break;
        }
        m_ActivePiece.position.y = static_cast<int8_t>(m_ActivePiece.position.y - 1);
    }
    if (!moved) return;
    if (landed && !RunScript(BZynScriptManager::TOUCHDOWN)) return;

    const bool hard = m_DropStyle == DROP_HARD;
    {
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeSetPos* pos = CreateMessage<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", msg)) {
            pos->id = m_ActivePiece.groupId;
            pos->position = m_ActivePiece.position;
            // A smooth fall shows the piece a row higher and glides it down over the interval.
            if (m_PiecesFallSmoothly) pos->position.y = BZynPieceMotion::RaisedRow(pos->position.y, 1);
            pos->rotation = static_cast<uint8_t>(m_ActivePiece.rotation);
            pos->active = 1;
            pos->landed = landed ? 1 : 0;
            pos->hardDrop = hard ? 1 : 0;
            pos->smooth = m_SmoothOption ? 1 : 0;
            pos->bounce = m_BounceOption ? 1 : 0;
        }
        Send(msg);
    }
    if (m_PiecesFallSmoothly) {
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeMoveToPos* move = CreateMessage<BMsgPlayframeMoveToPos>("BMsgPlayframeMoveToPos", msg)) {
            move->id = m_ActivePiece.groupId;
            move->position = m_ActivePiece.position;
            move->rotation = static_cast<uint8_t>(m_ActivePiece.rotation);
            move->time = static_cast<float>(interval);
        }
        Send(msg);
    }
    m_Properties.SetValue(0.0f, EXP_SPIN);
    // Once per update that moved, however many rows it covered.
    if (!RunScript(step)) return;
    if (landed) {
        if (hard) {
            m_DropStyle = DROP_NORMAL;
            m_HardDropUnderWay = false;
            LockActivePiece(false);
        } else {
            ChangePhases(PHASE_LOCK);
        }
    }
    m_GridChanged = false;
}

void BZynWell::UpdateLockPhase(int) { StepLockPhase(PhaseClockPassed(m_LockDuration)); }

void BZynWell::StepLockPhase(bool expired) {
    // A hard drop pressed while waiting falls and locks at once.
    if (m_DropStyle == DROP_HARD && m_DropStyleChanged) {
        ChangePhases(PHASE_FALLING);
        return;
    }
    // Moved off its support, the piece falls again.
    if (BZynPieceMotion::CanMoveDown(m_Grid, m_ActivePiece)) {
        ChangePhases(PHASE_FALLING);
        return;
    }
    if (expired) LockActivePiece(true);
}

void BZynWell::LockActivePiece(bool clearGridChanged) {
    for (int i = 0; i < m_ActivePiece.minos.Size(); ++i) {
        const SZynMino& mino = m_ActivePiece.minos[i];
        // Minos at or above the top are lost; nothing is written outside the board.
        WellSpace* cell = m_Grid.GetSpace(m_ActivePiece.position.x + mino.position.x,
                                          m_ActivePiece.position.y + mino.position.y);
        if (!cell) continue;
        cell->minoType = mino.minoType;
        cell->groupId = static_cast<int>(m_ActivePiece.groupId);
    }
    {
        BUtlSmartPointer<BMsgMessage> msg;
        if (BMsgPlayframeClear* clear = CreateMessage<BMsgPlayframeClear>("BMsgPlayframeClear", msg)) {
            clear->kind = 0;
            BMsgPlayframeClear::SClearGroup ghost;
            ghost.id = m_GhostGroupId;
            clear->groups.Append(ghost);
        }
        Send(msg);
    }
    m_GhostGroupId = 0;
    if (clearGridChanged) m_GridChanged = false;
    if (!RunScript(BZynScriptManager::LOCKDOWN)) return;
    m_LockTime = m_Properties.GetValue(EXP_LEVEL_TIME);
    ChangePhases(m_PatternPhaseEnabled ? PHASE_PATTERN : PHASE_ITERATE);
}

void BZynWell::QueueChangedFrom(uint32_t position) {
    if (position >= static_cast<uint32_t>(m_ShownNextPieces.Size())) return;
    // Shown pieces no longer match the queue: the whole list is taken down and shown afresh, so
    // every piece comes into play with the look the list gave it.
    BUtlSmartPointer<BMsgMessage> msg;
    BMsgPlayframeClear* clear = CreateMessage<BMsgPlayframeClear>("BMsgPlayframeClear", msg);
    if (clear) clear->kind = 0;
    while (m_ShownNextPieces.Size() > 0) {
        BMsgPlayframeClear::SClearGroup group;
        group.id = m_ShownNextPieces.PopFront();
        if (clear) clear->groups.Append(group);
        SendList(false, BMsgPlayframeList::LIST_NEXT, 0, true);
    }
    Send(msg);
    FillNextList();
}
