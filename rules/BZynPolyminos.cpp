#include "BZynPolyminos.h"

#include "BBlkBlockManager.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgPlayframe.h"
#include "BZynMinoTypes.h"
#include "BZynWellGrid.h"

namespace {

// Neighbour order of the flood fill: left, right, up, down.
constexpr int kNeighbourColumn[4] = {-1, 1, 0, 0};
constexpr int kNeighbourRow[4] = {0, 0, 1, -1};

// A new message of the class, stamped with the player id; null when its pool is full.
template <class T>
BUtlSmartPointer<T> CreateStamped(const char* name, uint8_t player) {
    static BMsgClassHandle s_Class;
    BMsgFactory* factory = BMsgFactory::GetInstance();
    BUtlSmartPointer<BMsgMessage> msg = factory ? factory->CreateMessage(name, s_Class) : BUtlSmartPointer<BMsgMessage>();
    if (msg.GetPtr()) msg->SetPlayerID(player);
    return BUtlSmartPointerCast<T>(msg);
}

void Send(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (BMsgHandler* handler = BMsgHandler::GetInstance()) handler->Send(msg);
}

}  // namespace

BZynPolyminos::BZynPolyminos(BZynWellGrid& grid, const BZynMinoTypes& minos, uint8_t player)
    : m_Grid(grid),
      m_Minos(minos),
      m_PlayerID(player),
      m_Polyminos(256),
      m_NewList(256),
      m_StickyList(128) {
    ReserveRoom();
}

void BZynPolyminos::ReserveRoom() {
    // The board's cells bound everything: at most one polymino per mino, no polymino larger than
    // the board, no fill longer than the board (and its start).
    const int cells = m_Grid.GetColumns() * m_Grid.GetRows();
    m_NewList.Reserve(cells);
    m_StickyList.Reserve(cells + 1);
    m_FillStack.Reserve(cells + 1);
    m_ChangedList.Reserve(cells);
    m_JoinedList.Reserve(2 * cells);
    if (cells > MAX_ROOM_CELLS) return;
    // Every record slot gets room for a whole board of minos and supports, so that no record grows,
    // and none moving into another's slot (the map keeps its order) takes a block. The room stays
    // in the slots beyond the map's size.
    // Spare rooms for create messages' groups larger than their slots' room.
    if (m_SpareRoom.Reserve(SPARE_ROOMS))
        for (int i = 0; i < SPARE_ROOMS; ++i) {
            if (m_SpareRoom.Append(BUtlObjectVector<SZynMino>()) < 0) break;
            if (!m_SpareRoom[i].Reserve(cells)) break;
            m_SpareRooms = i + 1;
        }
    if (!m_Polyminos.Reserve(cells)) return;
    for (uint32_t i = 0; i < static_cast<uint32_t>(cells); ++i) {
        if (m_Polyminos.Append(i, SPolymino()) < 0) break;
        SPolymino& slot = m_Polyminos.PairAt(m_Polyminos.Size() - 1).second;
        slot.minos.Reserve(cells);
        slot.supports.Reserve(cells);
    }
    m_Polyminos.Clear();
}

void BZynPolyminos::Reset() {
    // Clearing keeps every slot's room.
    m_Polyminos.Clear();
    m_ChangedList.Clear();
    m_NewList.clear();
    m_StickyList.clear();
    m_pCurrentCell = nullptr;
}

void BZynPolyminos::SetCurrentMino(uint8_t column, uint8_t row) { m_pCurrentCell = m_Grid.GetSpace(column, row); }

BZynPolyminos::SPolymino* BZynPolyminos::Find(uint32_t id) {
    int i = m_Polyminos.Find(id);
    return i < 0 ? nullptr : &m_Polyminos.PairAt(i).second;
}

void BZynPolyminos::ClearVisited() {
    // The cells lie row after row from (0, 0).
    const int count = m_Grid.GetColumns() * m_Grid.GetRows();
    if (count == 0) return;
    WellSpace* cells = m_Grid.GetSpace(0, 0);
    for (int i = 0; i < count; ++i) cells[i].visited = false;
}

void BZynPolyminos::BuildStickyPieceList(uint8_t column, uint8_t row) {
    WellSpace* start = m_Grid.GetSpace(column, row);
    if (!start) return;
    // The cells lie row after row from (0, 0); a frame's neighbours are found by index.
    WellSpace* const cells = m_Grid.GetSpace(0, 0);
    const int columns = m_Grid.GetColumns();
    const int rows = m_Grid.GetRows();
    // The recursion of a depth-first fill, kept on a stack of its own so that no board is too
    // large for it; the cells come out in the same preorder.
    auto visit = [this](WellSpace* cell) {
        m_StickyList.Append(Cell(cell->column, cell->row));
        cell->visited = true;
        if (cell->marked) cell->minoType = 0;
        FillFrame frame;
        frame.column = cell->column;
        frame.row = cell->row;
        m_FillStack.Append(frame);
    };
    // The frames are plain values: dropping them is enough.
    m_FillStack.Truncate(0);
    visit(start);
    while (m_FillStack.Size() > 0) {
        FillFrame& frame = m_FillStack[m_FillStack.Size() - 1];
        const WellSpace* cell = &cells[frame.row * columns + frame.column];
        // The neighbours left to try, in order, up to the first that joins; a marked cell joins
        // none.
        WellSpace* joins = nullptr;
        while (!cell->marked && frame.next < 4) {
            const int direction = frame.next++;
            const int c = frame.column + kNeighbourColumn[direction];
            const int r = frame.row + kNeighbourRow[direction];
            if (c < 0 || c >= columns || r < 0 || r >= rows) continue;
            WellSpace* neighbour = &cells[r * columns + c];
            if (!neighbour->IsOccupied() || neighbour->visited || neighbour->marked) continue;
            if (!m_StickyBetweenPieces && cell->groupId != neighbour->groupId) continue;
            if (!m_Minos.IsStickyByMinoIndex(static_cast<uint32_t>(cell->minoType),
                                             static_cast<uint32_t>(neighbour->minoType)))
                continue;
            joins = neighbour;
            break;
        }
        if (joins)
            visit(joins);  // frame is not used after this: the stack may have moved
        else
            m_FillStack.Truncate(m_FillStack.Size() - 1);
    }
}

void BZynPolyminos::MakePolymino(uint8_t column, uint8_t row, uint32_t id) {
    m_StickyList.Truncate(0);
    BuildStickyPieceList(column, row);
    SPolymino& polymino = m_Polyminos[id];
    polymino.id = id;
    const WellSpace* start = m_Grid.GetSpace(column, row);
    polymino.groupId = start ? start->groupId : -1;
    polymino.minos.clear();
    // The records keep the storage they grew; these are only the least room they start with.
    polymino.minos.Reserve(32);
    polymino.supports.Reserve(8);
    for (int i = 0; i < m_StickyList.Size(); ++i) {
        const Cell& at = m_StickyList[i];
        WellSpace* cell = m_Grid.GetSpace(at.x, at.y);
        polymino.minos.Append(SZynMino(static_cast<int8_t>(at.x), static_cast<int8_t>(at.y), cell->minoType));
        cell->polyminoId = static_cast<int>(id);
    }
}

bool BZynPolyminos::IsUnchanged(const SPolymino& polymino) {
    m_StickyList.Truncate(0);
    if (polymino.minos.Size() == 0) return false;
    const SZynPoint& first = polymino.minos[0].position;
    // A first mino off the board (pushed past the top) finds nothing.
    if (m_Grid.IsOnBoard(first.x, first.y))
        BuildStickyPieceList(static_cast<uint8_t>(first.x), static_cast<uint8_t>(first.y));
    bool unchanged = m_StickyList.Size() == polymino.minos.Size();
    for (int i = 0; i < m_StickyList.Size(); ++i) {
        const Cell& at = m_StickyList[i];
        const WellSpace* cell = m_Grid.GetSpace(at.x, at.y);
        if (i < polymino.minos.Size()) {
            const SZynMino& mino = polymino.minos[i];
            if (mino.position.x != at.x || mino.position.y != at.y || mino.minoType != cell->minoType) unchanged = false;
        }
        // A cell that carries another polymino's id: the board moved under the records (a shift
        // or rotation), or the fill ran into that polymino, which then changes too.
        if (cell->polyminoId != static_cast<int>(polymino.id)) {
            unchanged = false;
            if (cell->polyminoId != -1) m_JoinedList.Append(static_cast<uint32_t>(cell->polyminoId));
        }
    }
    return unchanged;
}

void BZynPolyminos::CreatePolyminos() {
    ClearVisited();
    m_ChangedList.Clear();
    m_NewList.clear();

    m_JoinedList.clear();
    for (int i = 0; i < m_Polyminos.Size(); ++i) {
        const SPolymino& polymino = m_Polyminos.PairAt(i).second;
        if (!IsUnchanged(polymino)) m_ChangedList[polymino.id];
    }
    // A polymino whose cells another one's fill reached, though its own fill matched (it was
    // entered from outside), goes after the others.
    for (int k = 0; k < m_JoinedList.Size(); ++k)
        if (m_Polyminos.Find(m_JoinedList[k]) >= 0) m_ChangedList[m_JoinedList[k]];

    for (int k = 0; k < m_ChangedList.Size(); ++k) {
        const SPolymino* polymino = Find(m_ChangedList.PairAt(k).first);
        if (!polymino) continue;
        for (int m = 0; m < polymino->minos.Size(); ++m) {
            const SZynPoint& at = polymino->minos[m].position;
            if (WellSpace* cell = m_Grid.GetSpace(at.x, at.y)) cell->polyminoId = -1;
        }
    }

    if (m_ChangedList.Size() > 0) SendClear();

    // Cells still carrying the id of no polymino (their polymino was dissolved or removed while
    // they had moved away from its records) are grouped anew, like every unclaimed mino. Cells of
    // one polymino mostly follow each other, so the last id looked up is kept.
    // The marks are cleared in the same pass. The map's ids go into a small table first (on
    // boards small enough for it), where each cell's id is found at once.
    const bool table = m_Polyminos.Size() <= static_cast<int>(ID_SLOTS / 2);
    if (table) {
        if (++m_IdStamp == 0) {
            for (uint32_t& stamp : m_IdStamps) stamp = 0;
            m_IdStamp = 1;
        }
        for (int i = 0; i < m_Polyminos.Size(); ++i) {
            const uint32_t id = m_Polyminos.PairAt(i).first;
            uint32_t slot = IdSlot(id);
            while (m_IdStamps[slot] == m_IdStamp && m_IdKeys[slot] != id) slot = (slot + 1) & (ID_SLOTS - 1);
            m_IdStamps[slot] = m_IdStamp;
            m_IdKeys[slot] = id;
        }
    }
    auto known = [&](uint32_t id) {
        if (!table) return m_Polyminos.Find(id) >= 0;
        for (uint32_t slot = IdSlot(id); m_IdStamps[slot] == m_IdStamp; slot = (slot + 1) & (ID_SLOTS - 1))
            if (m_IdKeys[slot] == id) return true;
        return false;
    };
    int lastId = -1;
    bool lastKnown = false;
    const int count = m_Grid.GetColumns() * m_Grid.GetRows();
    WellSpace* const cells = count > 0 ? m_Grid.GetSpace(0, 0) : nullptr;
    for (int i = 0; i < count; ++i) {
        WellSpace* cell = &cells[i];
        cell->visited = false;
        if (cell->polyminoId == -1) continue;
        if (cell->polyminoId != lastId) {
            lastId = cell->polyminoId;
            lastKnown = known(static_cast<uint32_t>(lastId));
        }
        if (!lastKnown) cell->polyminoId = -1;
    }

    for (int r = m_Grid.GetRows() - 1; r >= 0; --r)
        for (int c = 0; c < m_Grid.GetColumns(); ++c) {
            const WellSpace* cell = m_Grid.GetSpace(c, r);
            if (cell->minoType < 0 || cell->polyminoId != -1) continue;
            uint32_t id = static_cast<uint32_t>(m_Grid.NewGroupId());
            MakePolymino(static_cast<uint8_t>(c), static_cast<uint8_t>(r), id);
            m_NewList.Append(id);
        }

    if (m_NewList.Size() > 0) SendCreate();
}

void BZynPolyminos::SendClear() {
    BUtlSmartPointer<BMsgPlayframeClear> msg = CreateStamped<BMsgPlayframeClear>("BMsgPlayframeClear", m_PlayerID);
    if (msg.GetPtr()) msg->kind = 0;
    for (int k = 0; k < m_ChangedList.Size(); ++k) {
        uint32_t id = m_ChangedList.PairAt(k).first;
        if (m_Polyminos.Find(id) < 0) continue;
        if (msg.GetPtr()) {
            BMsgPlayframeClear::SClearGroup group;
            group.id = id;
            msg->groups.Append(group);
        }
        m_Polyminos.Erase(id);
    }
    if (msg.GetPtr()) Send(BUtlSmartPointerCast<BMsgMessage>(msg));
}

void BZynPolyminos::SendCreate() {
    BUtlSmartPointer<BMsgPlayframeCreate> msg = CreateStamped<BMsgPlayframeCreate>("BMsgPlayframeCreate", m_PlayerID);
    if (!msg.GetPtr()) return;
    msg->environment = m_Environment;
    // A message slot that has not yet sent a board's worth of groups gets room for them all: the
    // slot keeps it for its later messages.
    const int cells = m_Grid.GetColumns() * m_Grid.GetRows();
    if (cells <= MAX_ROOM_CELLS && msg->groups.Capacity() < cells) msg->groups.Reserve(cells);
    for (int k = 0; k < m_NewList.Size(); ++k) {
        const SPolymino* polymino = Find(m_NewList[k]);
        if (!polymino || polymino->minos.Size() == 0) continue;
        // Filled in place: the message's groups keep their mino storage from earlier messages.
        BMsgPlayframeCreate::BlkGrp* slot = msg->AppendGroup();
        if (!slot) break;
        BMsgPlayframeCreate::BlkGrp& group = *slot;
        group.id = polymino->id;
        group.alpha = 0xFF;
        const SZynPoint origin = polymino->minos[0].position;
        group.position = BMsgCell(origin.x, origin.y);
        // A group larger than the room its slot has takes a spare room for the whole board (the
        // slot keeps it), or else grows.
        if (group.minos.Capacity() < polymino->minos.Size() && m_SpareRooms > 0)
            group.minos.Swap(m_SpareRoom[--m_SpareRooms]);
        for (int m = 0; m < polymino->minos.Size(); ++m) {
            const SZynMino& mino = polymino->minos[m];
            // Settled blocks: the playframe draws them with its second set of appearances.
            group.minos.Append(SZynMino(static_cast<int8_t>(mino.position.x - origin.x),
                                        static_cast<int8_t>(mino.position.y - origin.y),
                                        mino.minoType + static_cast<int>(BBlkBlockManager::SETTLED_TYPE_OFFSET)));
        }
    }
    Send(BUtlSmartPointerCast<BMsgMessage>(msg));
}
