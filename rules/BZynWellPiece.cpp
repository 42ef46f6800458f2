// The well's active piece: shifts and turns with their kicks, the ghost, the next and hold lists,
// and the board pushed up under the piece by trash and garbage.
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BUtlCheatTriggers.h"
#include "BWldOnePlayerGameWorld.h"
#include "BWldWorldManager.h"
#include "BZynPieceMotion.h"
#include "BZynWell.h"

#include <utility>

namespace {

// The next list shows this many pieces.
constexpr uint32_t NEXT_SHOWN = 6;
// Where pieces made for a list are placed, and where the held piece's ghost waits: off the board.
const SZynPoint OFF_BOARD(-100, -100);
const SZynPoint HELD_GHOST_PLACE(0, 100);

}  // namespace

void BZynWell::SendActivePosition(int clockwise) {
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeSetPos* pos = CreateMessage<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", msg)) {
        pos->id = m_ActivePiece.groupId;
        pos->position = BMsgCell(m_ActivePiece.position.x, m_ActivePiece.position.y);
        pos->rotation = static_cast<uint8_t>(m_ActivePiece.rotation);
        pos->active = 1;
        pos->clockwise = clockwise;
        pos->smooth = m_SmoothOption ? 1 : 0;
    }
    Send(msg);
}

bool BZynWell::ShiftActivePiece(int direction) {
    if (m_Phase != PHASE_FALLING && m_Phase != PHASE_LOCK) return false;
    if (m_DropStyle == DROP_HARD) return false;
    const SZynPoint& at = m_ActivePiece.position;
    if (!BZynPieceMotion::CanShift(m_Grid, m_ActivePiece, direction)) {
        RunScript(BZynScriptManager::MOVE_FAILED);
        return false;
    }
    m_ActivePiece.position.x = static_cast<int8_t>(at.x + direction);
    SendActivePosition(0);
    UpdateGhostPiece(true, false, false);
    // The shift cancels a spin, and does so before the script runs, so that the script starts with
    // the value at 0.
    m_Properties.SetValue(0.0f, EXP_SPIN);
    RunScript(BZynScriptManager::MOVE_SUCCESSFUL);
    // Only the lock wait restarts. While falling, the clock holds the time gathered towards the
    // next row, and clearing it would let repeated shifts hold the piece up.
    if (m_Phase == PHASE_LOCK && m_MovementRestartsLock) m_PhaseClock = 0;
    return true;
}

// FindRotation tries the turn and leaves its result in m_Turn; the piece is changed only after it
// succeeds, so a failed turn leaves it as it was. With notify off no position messages go out from
// here, but the spin value, the scripts and the lock clock are still handled.
bool BZynWell::RotateActivePiece(bool clockwise, bool notify) {
    if ((m_Phase != PHASE_FALLING && m_Phase != PHASE_LOCK) || m_DropStyle == DROP_HARD) return false;
    BZynPieceMotion::SRotation& turn = m_Turn;
    if (!BZynPieceMotion::FindRotation(m_Grid, m_TetraminoTypes, m_ActivePiece, clockwise, m_MovementRestartsLock,
                                       turn)) {
        RunScript(BZynScriptManager::ROTATE_FAILED);
        return false;
    }
    m_ActivePiece.position = turn.position;
    // The squares turn; each keeps its mino type.
    for (int i = 0; i < m_ActivePiece.minos.Size() && i < turn.minos.Size(); ++i)
        m_ActivePiece.minos[i].position = turn.minos[i].position;
    m_ActivePiece.rotation = turn.rotation;
    if (notify) SendActivePosition(clockwise ? 1 : 0);
    UpdateGhostPiece(notify, m_SmoothOption, clockwise);
    // Remains 1 until a successful shift or a fall step sets it back to 0, so a turn made just
    // before the lock still counts.
    m_Properties.SetValue(1.0f, EXP_SPIN);
    RunScript(BZynScriptManager::ROTATE_SUCCESSFUL);
    if (m_Phase == PHASE_LOCK && m_MovementRestartsLock) m_PhaseClock = 0;
    return true;
}

// The transparency is clamped to 0..1 and scaled to a byte, 0.5 giving 127 because the fraction is
// cut. It is stored even with the ghost off, but is used only when the next ghost is created; the
// message below changes visibility alone.
void BZynWell::SetGhostPiece(bool on, float transparency) {
    m_GhostOn = on;
    if (transparency < 0.0f)
        m_GhostTransparency = 0;
    else if (transparency > 1.0f)
        m_GhostTransparency = 255;
    else
        m_GhostTransparency = static_cast<uint8_t>(transparency * 255.0f);
    // The original variant's one-player game has no ghost.
    BWldWorldManager* worlds = BWldWorldManager::GetInstance();
    if (worlds && worlds->GetCurrentWorldID() == BWldWorldManager::WORLD_ONE_PLAYER &&
        BWldOnePlayerGameWorld::s_Environment == ENVIRONMENT_ORIGINAL)
        m_GhostOn = false;
    // Id 0 means that no ghost exists at the moment, as after a lockdown; the next one is created
    // with the current m_GhostOn.
    if (m_GhostGroupId == 0) return;
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeSetVisible* visible =
            CreateMessage<BMsgPlayframeSetVisible>("BMsgPlayframeSetVisible", msg)) {
        visible->target = BMsgPlayframeSetVisible::TARGET_GROUP;
        visible->id = m_GhostGroupId;
        visible->visible = m_GhostOn;
    }
    Send(msg);
}

// The ghost shares the piece's column and rotation and differs only in its row, so this has to run
// after a change of the piece's position or rotation, and after a change of the board below it.
void BZynWell::UpdateGhostPiece(bool notify, bool smooth, bool clockwise) {
    if (!m_GhostOn || m_GhostGroupId == 0) return;
    const SZynPoint& at = m_ActivePiece.position;
    const int row = BZynPieceMotion::GhostRow(m_Grid, m_ActivePiece);
    if (!notify) return;
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeSetPos* pos = CreateMessage<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", msg)) {
        pos->id = m_GhostGroupId;
        pos->position = BMsgCell(at.x, static_cast<int8_t>(row));
        pos->rotation = static_cast<uint8_t>(m_ActivePiece.rotation);
        pos->active = 0;
        pos->clockwise = clockwise ? 1 : 0;
        pos->smooth = smooth ? 1 : 0;
    }
    Send(msg);
}

// Runs after the grid has been pushed up and before CreatePolyminos: it raises every polymino in
// the map, so one added earlier for the new rows would be lifted too.
void BZynWell::RaisePolyminos(uint8_t rows) {
    BUtlSmartPointer<BMsgMessage> msg;
    BMsgPlayframeMoveGrpRelative* move =
        CreateMessage<BMsgPlayframeMoveGrpRelative>("BMsgPlayframeMoveGrpRelative", msg);
    if (move) {
        move->delta = BMsgCell(0, BZynPieceMotion::RaisedRow(0, rows));
        move->time = 1.0f;
    }
    BZynPolyminos::Map& polyminos = m_Polyminos.GetPolyminos();
    for (int i = 0; i < polyminos.Size(); ++i) {
        BZynPolyminos::SPolymino& polymino = polyminos.PairAt(i).second;
        if (move) move->ids.Append(polymino.id);
        for (int m = 0; m < polymino.minos.Size(); ++m)
            polymino.minos[m].position.y = BZynPieceMotion::RaisedRow(polymino.minos[m].position.y, rows);
    }
    Send(msg);
}

void BZynWell::AddTrash(const BUtlString& name) {
    const uint8_t rows = m_Grid.AddTrash(name);
    if (rows == 0) return;
    m_GridChanged = true;
    RaisePolyminos(rows);
    CreatePolyminos();
    if (m_Phase != PHASE_FALLING && m_Phase != PHASE_LOCK) return;
    m_ActivePiece.position.y = BZynPieceMotion::RaisedRow(m_ActivePiece.position.y, rows);
    SendActivePosition(0);
    UpdateGhostPiece(true, false, false);
}

void BZynWell::AddGarbage(uint8_t count, bool mix) {
    if (count == 0) return;
    const uint8_t rows = m_Grid.AddGarbage(count, mix);
    m_GridChanged = true;
    RaisePolyminos(rows);
    CreatePolyminos();
    if (m_Phase != PHASE_FALLING && m_Phase != PHASE_LOCK) return;
    SZynPoint& at = m_ActivePiece.position;
    // With spawn row 20 and 3 rows added, a piece at row 10 goes to 13 and stays there, while one
    // at 18 goes to 21 and has to drop back one row or lock.
    at.y = BZynPieceMotion::RaisedRow(at.y, rows);
    // The piece drops back through free space, down to the spawn row at most.
    while (at.y > m_StartLocation.y && BZynPieceMotion::CanMoveDown(m_Grid, m_ActivePiece))
        at.y = static_cast<int8_t>(at.y - 1);
    // A piece that cannot get back down to the spawn row locks where it is, whatever the lock
    // duration.
    if (at.y > m_StartLocation.y) {
        m_PhaseClock = m_LockDuration + 1;
        // The loop ended above the spawn row, so the piece cannot move down and StepLockPhase goes
        // on to lock it, unless a newly pressed hard drop sends it to the falling phase first.
        StepLockPhase(true);
    }
    SendActivePosition(0);
    UpdateGhostPiece(true, false, false);
}

// Creates one block group per message. A null minos gives a group with no minos, which
// FillNextList relies on when the queue has no piece at that position.
void BZynWell::SendCreate(uint32_t id, uint8_t alpha, const SZynPoint& position,
                          const BUtlObjectVector<SZynMino>* minos, bool visible) {
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeCreate* create = CreateMessage<BMsgPlayframeCreate>("BMsgPlayframeCreate", msg)) {
        create->environment = m_Environment;
        // A pooled create keeps the flag of its last use.
        create->visible = visible;
        // Filled in place: the message's groups keep their mino storage from earlier messages.
        if (BMsgPlayframeCreate::BlkGrp* group = create->AppendGroup()) {
            group->id = id;
            group->alpha = alpha;
            group->position = BMsgCell(position.x, position.y);
            if (minos)
                for (int i = 0; i < minos->Size(); ++i) group->minos.Append((*minos)[i]);
        }
    }
    Send(msg);
}

void BZynWell::SendList(bool push, int list, uint32_t id, bool visible) {
    BUtlSmartPointer<BMsgMessage> msg;
    if (push) {
        if (BMsgPlayframeListPushPiece* entry =
                CreateMessage<BMsgPlayframeListPushPiece>("BMsgPlayframeListPushPiece", msg)) {
            entry->list = list;
            entry->id = id;
            entry->visible = visible;
        }
    } else if (BMsgPlayframeListPopPiece* entry =
                   CreateMessage<BMsgPlayframeListPopPiece>("BMsgPlayframeListPopPiece", msg)) {
        entry->list = list;
    }
    Send(msg);
}

void BZynWell::PopTetraminoQueue() {
    // With the new-next-piece cheat the falling piece stays and only the coming pieces change.
    const bool keepActive = g_CheatTriggerNewNextPiece != 0;
    // The front must be copied before Pop takes it off the queue. The copy also overwrites
    // groupId, which is therefore set again below.
    if (!keepActive)
        if (const SZynTetramino* front = m_Queue.GetFront()) m_ActivePiece = *front;
    m_Queue.Pop();
    if (m_ShownNextPieces.Size() > 0) {
        // The shown list and the queue advance together, so the first id belongs to the piece just
        // taken, and the playframe group already created for it becomes the active one. From a
        // counter of 0, the first call gives the piece id 1 and the list 2 to 7; the next call
        // brings in 2.
        const uint32_t id = m_ShownNextPieces.PopFront();
        if (!keepActive) m_ActivePiece.groupId = id;
        SendList(false, BMsgPlayframeList::LIST_NEXT, 0, true);
    } else {
        // The first piece after a reset: nothing is shown yet.
        m_ActivePiece.groupId = static_cast<uint32_t>(m_Grid.NewGroupId());
        SendCreate(m_ActivePiece.groupId, 0xFF, OFF_BOARD, &m_ActivePiece.minos);
    }
    if (!keepActive) m_ActivePiece.position = m_StartLocation;
    FillNextList();
}

void BZynWell::FillNextList() {
    while (m_ShownNextPieces.Size() < static_cast<int>(NEXT_SHOWN)) {
        // The number of pieces shown is also the queue position of the next one to show, provided
        // the queue was popped first: with 5 shown, position 5 is fetched.
        const SZynTetramino* queued = m_Queue.GetTetramino(static_cast<uint32_t>(m_ShownNextPieces.Size()));
        const uint32_t id = static_cast<uint32_t>(m_Grid.NewGroupId());
        SendCreate(id, 0xFF, OFF_BOARD, queued ? &queued->minos : nullptr);
        // A failed push leaves the size unchanged, so without the break the loop would not end.
        if (m_ShownNextPieces.PushBack(id) < 0) break;
        SendList(true, BMsgPlayframeList::LIST_NEXT, id, m_NextShown);
    }
}

bool BZynWell::SwapHoldPiece() {
    if ((m_Phase != PHASE_FALLING && m_Phase != PHASE_LOCK) || !m_HoldShown || m_HoldUsed) return false;
    // Set before the turns below, so that they look for room at the spawn location rather than
    // where the piece was.
    m_ActivePiece.position = m_StartLocation;
    // Back to rotation 0, without telling the playframe; a turn that finds no room stays.
    switch (m_ActivePiece.rotation) {
        case ROTATION_90:
            RotateActivePiece(false, false);
            break;
        case ROTATION_180:
            // Two quarter turns, the second only if the first found room; if the second fails, the
            // piece is held at 270.
            if (RotateActivePiece(true, false)) RotateActivePiece(true, false);
            break;
        case ROTATION_270:
            RotateActivePiece(true, false);
            break;
        default:
            break;
    }
    if (m_HoldPiece.groupId != 0) {
        // Swapped field by field, so that both keep their mino storage.
        std::swap(m_HoldPiece.groupId, m_ActivePiece.groupId);
        std::swap(m_HoldPiece.pieceType, m_ActivePiece.pieceType);
        m_HoldPiece.minos.Swap(m_ActivePiece.minos);
        std::swap(m_HoldPiece.position, m_ActivePiece.position);
        std::swap(m_HoldPiece.rotation, m_ActivePiece.rotation);
        if (m_GhostOn) {
            // A ghost group has the shape of its piece, so the two change places along with the
            // pieces.
            const uint32_t ghost = m_GhostGroupId;
            m_GhostGroupId = m_HoldGroupId;
            m_HoldGroupId = ghost;
        }
    } else {
        // The copy has to come first, because PopTetraminoQueue can put the next piece into
        // m_ActivePiece.
        m_HoldPiece = m_ActivePiece;
        PopTetraminoQueue();
        if (m_GhostOn) {
            // The old ghost stays with the held piece; the new piece needs its own, made after the
            // pop so that it gets the new minos.
            m_HoldGroupId = m_GhostGroupId;
            m_GhostGroupId = static_cast<uint32_t>(m_Grid.NewGroupId());
            SendCreate(m_GhostGroupId, m_GhostTransparency, m_ActivePiece.position, &m_ActivePiece.minos);
        }
    }
    SendList(false, BMsgPlayframeList::LIST_HOLD, 0, true);
    SendList(true, BMsgPlayframeList::LIST_HOLD, m_HoldPiece.groupId, m_HoldShown);
    // Reports the spawn position and the rotation together, as the silent turns above sent
    // nothing.
    SendActivePosition(0);
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgSound* sound = CreateMessage<BMsgSound>("BMsgSound", msg)) {
        sound->command = BMsgSound::Play;
        sound->name = BUtlString("FX_HOLD");
    }
    Send(msg);
    if (m_GhostOn) {
        if (BMsgPlayframeSetPos* pos = CreateMessage<BMsgPlayframeSetPos>("BMsgPlayframeSetPos", msg)) {
            pos->id = m_HoldGroupId;
            pos->position = BMsgCell(HELD_GHOST_PLACE.x, HELD_GHOST_PLACE.y);
            pos->rotation = static_cast<uint8_t>(m_HoldPiece.rotation);
            pos->active = 0;
        }
        Send(msg);
        UpdateGhostPiece(true, false, false);
    }
    // Cleared when the next piece is generated, which limits holding to one swap per piece.
    m_HoldUsed = true;
    return true;
}

// Hiding the hold piece also disables holding, since SwapHoldPiece refuses while m_HoldShown is
// false.
void BZynWell::SetHoldPiece(bool show) {
    if (show == m_HoldShown) return;
    m_HoldShown = show;
    SendVisible(BMsgPlayframeSetVisible::TARGET_HOLD, show);
}

void BZynWell::SetNextPiece(bool show) {
    if (show == m_NextShown) return;
    // Kept for FillNextList as well, which passes it on with each piece it adds.
    m_NextShown = show;
    SendVisible(BMsgPlayframeSetVisible::TARGET_NEXT, show);
}

void BZynWell::SendVisible(uint32_t target, bool visible) {
    BUtlSmartPointer<BMsgMessage> msg;
    if (BMsgPlayframeSetVisible* message =
            CreateMessage<BMsgPlayframeSetVisible>("BMsgPlayframeSetVisible", msg)) {
        message->target = target;
        message->visible = visible;
    }
    Send(msg);
}
