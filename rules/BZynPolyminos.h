// The polyminos of a well: groups of neighbouring minos on the board that hang together because
// their mino types stick to each other and, unless minos of different pieces may stick, because
// they came from the same block group. Each polymino is one block group on the playframe and one
// rigid body for the gravity phase. Whenever minos appear, vanish, move or change type, the well
// calls CreatePolyminos, which dissolves the polyminos that no longer match the board (one
// playframe clear message) and forms new ones from the minos that belong to none (one playframe
// create message).
//
// The well owns one of these beside its grid; the phases that move polyminos themselves (eliminate,
// gravity) work on the map directly, moving the cells and the recorded minos together.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "BUtlObjectVector.h"
#include "BUtlPoint2D.h"
#include "EZentriEnvironment.h"
#include "SZynMino.h"

class BZynMinoTypes;
class BZynWellGrid;
struct WellSpace;

class BZynPolyminos {
public:
    static constexpr uint32_t NO_ID = 0xFFFFFFFFu;

    struct SPolymino {
        // Member cells (absolute column and row) with their mino types, in flood-fill order; the
        // first is the cell the polymino was formed from.
        BUtlObjectVector<SZynMino> minos;
        // Also its key in the map, its playframe block-group id and the id written into its cells.
        uint32_t id = NO_ID;
        // Group id of the cell it was formed from.
        int groupId = -1;
        // Gravity phase: ids of the polyminos it rests on, unsupported, fell in this step.
        BUtlObjectVector<int> supports;
        bool falling = false;
        bool moved = false;
    };
    typedef BUtlMap<uint32_t, SPolymino> Map;
    typedef BUtlPoint2D<uint8_t> Cell;

    // player: stamped on every message sent.
    BZynPolyminos(BZynWellGrid& grid, const BZynMinoTypes& minos, uint8_t player);
    BZynPolyminos(const BZynPolyminos&) = delete;
    BZynPolyminos& operator=(const BZynPolyminos&) = delete;

    // Minos of different block groups may join one polymino.
    void SetStickyBetweenPieces(bool sticky) { m_StickyBetweenPieces = sticky; }
    bool GetStickyBetweenPieces() const { return m_StickyBetweenPieces; }
    // The environment whose block look create messages ask for.
    void SetEnvironment(EZentriEnvironment environment) { m_Environment = environment; }
    EZentriEnvironment GetEnvironment() const { return m_Environment; }
    uint8_t GetPlayerID() const { return m_PlayerID; }

    // Forgets every polymino (well reset); sends nothing.
    void Reset();

    // The current cell becomes the cell at (column, row), or none off the board.
    void SetCurrentMino(uint8_t column, uint8_t row);
    WellSpace* GetCurrentCell() const { return m_pCurrentCell; }

    // Depth-first flood fill from a cell: appends the cells found to the sticky list in preorder,
    // visiting neighbours left, right, up, down. The start cell is always appended (when on the
    // board); a marked cell takes mino type 0 and joins no neighbour.
    void BuildStickyPieceList(uint8_t column, uint8_t row);
    // Forms the polymino with this id from a cell (adding it to the map when new) and writes the
    // id into its cells.
    void MakePolymino(uint8_t column, uint8_t row, uint32_t id);
    // Reconciles the polyminos with the board and tells the playframe.
    void CreatePolyminos();

    Map& GetPolyminos() { return m_Polyminos; }
    const Map& GetPolyminos() const { return m_Polyminos; }
    // The polymino with this id, or null.
    SPolymino* Find(uint32_t id);
    const BUtlObjectVector<Cell>& GetStickyList() const { return m_StickyList; }
    // Ids dissolved and formed by the last CreatePolyminos, in order.
    const BUtlMap<uint32_t, uint32_t>& GetChangedList() const { return m_ChangedList; }
    const BUtlObjectVector<uint32_t>& GetNewList() const { return m_NewList; }

    // Boards of more cells than this give their records only the first room (32 minos, 8
    // supports) when they are made, and let them grow: room for every record would be too much.
    static constexpr int MAX_ROOM_CELLS = 512;
    // Rooms for a board of minos kept for create messages whose groups outgrow their slots.
    static constexpr int SPARE_ROOMS = 64;

private:
    // Room for the work lists and the records, from the board's size.
    void ReserveRoom();
    void ClearVisited();
    // The fill from P's first mino finds exactly P's cells, in order, with P's types and id.
    bool IsUnchanged(const SPolymino& polymino);
    void SendClear();
    void SendCreate();

    // One open cell of the flood fill: the neighbour to look at next (0 left .. 3 down).
    struct FillFrame {
        int column = 0;
        int row = 0;
        int next = 0;
    };

    BZynWellGrid& m_Grid;
    const BZynMinoTypes& m_Minos;
    uint8_t m_PlayerID;
    EZentriEnvironment m_Environment = ENVIRONMENT_NONE;
    bool m_StickyBetweenPieces = false;
    Map m_Polyminos;
    BUtlMap<uint32_t, uint32_t> m_ChangedList;  // an ordered set: every value 0
    BUtlObjectVector<uint32_t> m_NewList;
    BUtlObjectVector<Cell> m_StickyList;
    BUtlObjectVector<FillFrame> m_FillStack;
    // Polymino ids met by other polyminos' fills during one reconciliation.
    BUtlObjectVector<uint32_t> m_JoinedList;
    WellSpace* m_pCurrentCell = nullptr;
    // The ids of the map during one reconciliation, by slot of an open table: a slot holds a key
    // when its stamp is the reconciliation's.
    static constexpr uint32_t ID_SLOTS = 1024;
    static uint32_t IdSlot(uint32_t id) { return (id * 2654435761u) >> 22; }
    uint32_t m_IdKeys[ID_SLOTS] = {};
    uint32_t m_IdStamps[ID_SLOTS] = {};
    uint32_t m_IdStamp = 0;
    // The spare rooms still big: [0, m_SpareRooms).
    BUtlObjectVector<BUtlObjectVector<SZynMino>> m_SpareRoom;
    int m_SpareRooms = 0;
};
