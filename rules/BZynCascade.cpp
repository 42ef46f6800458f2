/*
 * Removes marked minos and moves what is left down the board, changing grid cells and polymino
 * records in step. In the eliminate phase TakeMarkedPolyminos has to read the marks before
 * RemoveMarked empties those cells; RemoveMarked then notes the cleared rows that CollapseLine
 * works through. Fall drops unsupported polyminos by one row a call, leaving the question of who
 * holds whom to the solver. The moved flag in each record carries over from one Fall to the next,
 * until the polymino lands or ClearMoved ends the phase.
 */
#include "BZynCascade.h"

#include "BZynMinoTypes.h"
#include "BZynPolyminos.h"
#include "BZynWellGrid.h"

// m_ClearedLines gets its one entry per row here; the other methods only overwrite entries, so the
// row count must not grow afterwards.
BZynCascade::BZynCascade(BZynWellGrid& grid, BZynPolyminos& polyminos, const BZynMinoTypes& minos)
    : m_Grid(grid), m_Polyminos(polyminos), m_Minos(minos) {
    const int rows = grid.GetRows();
    m_Solver.Reserve(grid.GetColumns() * rows);
    m_ClearedLines.Reserve(rows);
    for (int r = 0; r < rows; ++r) m_ClearedLines.Append(0);
}

void BZynCascade::TakeMarkedPolyminos(BUtlObjectVector<uint32_t>& ids) {
    BZynPolyminos::Map& map = m_Polyminos.GetPolyminos();
    for (int r = 0; r < m_Grid.GetRows(); ++r)
        for (int c = 0; c < m_Grid.GetColumns(); ++c) {
            const WellSpace* cell = m_Grid.GetSpace(c, r);
            if (!cell->marked || cell->polyminoId == -1) continue;
            const uint32_t id = static_cast<uint32_t>(cell->polyminoId);
            // Erasing the id below is what keeps the list free of duplicates: when polymino 7 has
            // marked cells in columns 2 and 3, the first appends and erases it and the second no
            // longer finds it.
            if (map.Find(id) < 0) continue;
            ids.Append(id);
            map.Erase(id);
        }
}

int BZynCascade::RemoveMarked() {
    ForgetClearedLines();
    int emptied = 0;
    for (int r = 0; r < m_Grid.GetRows(); ++r) {
        bool hadMarked = false;
        bool holdsMino = false;
        for (int c = 0; c < m_Grid.GetColumns(); ++c) {
            WellSpace* cell = m_Grid.GetSpace(c, r);
            if (cell->marked) {
                cell->Empty();
                hadMarked = true;
                ++emptied;
            } else if (cell->IsOccupied()) {
                holdsMino = true;
            }
        }
        // A row that was already empty is not a cleared line, and neither is one where a single
        // unmarked mino remains.
        m_ClearedLines[r] = hadMarked && !holdsMino ? 1 : 0;
    }
    return emptied;
}

int BZynCascade::LowestClearedLine() const {
    for (int r = 0; r < m_ClearedLines.Size(); ++r)
        if (m_ClearedLines[r]) return r;
    return -1;
}

void BZynCascade::ForgetClearedLines() {
    for (int r = 0; r < m_ClearedLines.Size(); ++r) m_ClearedLines[r] = 0;
}

bool BZynCascade::CollapseLine(int row, BUtlObjectVector<uint32_t>& moved) {
    const int rows = m_Grid.GetRows();
    const int columns = m_Grid.GetColumns();
    // A row off the board changes nothing and gives false.
    if (row < 0 || row >= rows) return false;
    m_ClearedLines[row] = 0;

    BZynPolyminos::Map& map = m_Polyminos.GetPolyminos();
    for (int i = 0; i < map.Size(); ++i) {
        BZynPolyminos::SPolymino& polymino = map.PairAt(i).second;
        if (polymino.minos.Size() == 0) continue;
        int lowest = polymino.minos[0].position.y;
        for (int m = 1; m < polymino.minos.Size(); ++m)
            if (polymino.minos[m].position.y < lowest) lowest = polymino.minos[m].position.y;
        // A polymino moves whole or not at all, judged by its lowest mino: when row 4 collapses,
        // one whose lowest mino is in row 5 goes down to 4, and one reaching row 4 or lower stays.
        if (lowest <= row) continue;
        for (int m = 0; m < polymino.minos.Size(); ++m) --polymino.minos[m].position.y;
        moved.Append(polymino.id);
    }

    // The rows above move down with their cleared-line notes; the top row is left empty.
    for (int r = row; r + 1 < rows; ++r) {
        // Going upwards, each row is read before it is overwritten; the other direction would copy
        // the top row all the way down.
        for (int c = 0; c < columns; ++c) *m_Grid.GetSpace(c, r) = *m_Grid.GetSpace(c, r + 1);
        m_ClearedLines[r] = m_ClearedLines[r + 1];
    }
    for (int c = 0; c < columns; ++c) m_Grid.GetSpace(c, rows - 1)->Empty();
    m_ClearedLines[rows - 1] = 0;
    // If rows 3 and 4 are both cleared, collapsing 3 brings the note of row 4 down to row 3 and
    // gives false: row 3 must collapse once more.
    return !m_ClearedLines[row];
}

void BZynCascade::Fall(BUtlObjectVector<uint32_t>& fell, bool& landed) {
    BZynPolyminos::Map& map = m_Polyminos.GetPolyminos();
    const int count = map.Size();
    const int columns = m_Grid.GetColumns();
    const int cells = columns * m_Grid.GetRows();

    // Which polymino each cell's records name, by map index.
    m_Owner.clear();
    m_Owner.Reserve(cells);
    for (int i = 0; i < cells; ++i) m_Owner.Append(-1);
    for (int i = 0; i < count; ++i) {
        const BZynPolyminos::SPolymino& polymino = map.PairAt(i).second;
        for (int m = 0; m < polymino.minos.Size(); ++m) {
            const SZynPoint& at = polymino.minos[m].position;
            // Minos outside the board have no cell and are left out.
            if (m_Grid.IsOnBoard(at.x, at.y)) m_Owner[at.y * columns + at.x] = i;
        }
    }

    // Support test: the floor and antigravity minos hold a polymino; otherwise it rests on the
    // other polyminos directly below its minos.
    m_Solver.Reset(count);
    for (int i = 0; i < count; ++i) {
        BZynPolyminos::SPolymino& polymino = map.PairAt(i).second;
        polymino.supports.clear();
        for (int m = 0; m < polymino.minos.Size(); ++m) {
            const SZynMino& mino = polymino.minos[m];
            // One such mino is enough, so the remaining minos are not looked at and the supports
            // list may be incomplete for a held polymino.
            if (mino.position.y <= 0 || m_Minos.GetAntigravity(static_cast<uint32_t>(mino.minoType))) {
                m_Solver.Hold(i);
                break;
            }
            const WellSpace* below = m_Grid.GetSpace(mino.position.x, mino.position.y - 1);
            // A polymino's own mino below does not support it, or any upright piece would hang in
            // the air.
            if (!below || below->polyminoId == -1 || below->polyminoId == static_cast<int>(polymino.id)) {
                // A mino below that belongs to no polymino would be overwritten: it holds.
                if (below && below->IsOccupied() && below->polyminoId == -1) m_Solver.Hold(i);
                continue;
            }
            polymino.supports.Append(below->polyminoId);
            // A support the records do not know cannot fall: it holds.
            const int owner = m_Owner[(mino.position.y - 1) * columns + mino.position.x];
            // The cell and the records must agree on who is below; otherwise the polymino is held
            // rather than dropped onto a cell it could overwrite.
            if (owner < 0 || map.PairAt(owner).first != static_cast<uint32_t>(below->polyminoId))
                m_Solver.Hold(i);
            else
                m_Solver.AddSupport(i, owner);
        }
    }
    // Runs only after every hold and support is entered, since a polymino may rest on one that
    // comes later in the map.
    m_Solver.Solve();

    // Lift every falling polymino off the board, then lay it in one row lower.
    for (int i = 0; i < count; ++i) {
        // All are lifted before any is laid down. Done one by one, an upper polymino laid into row
        // 2 would be wiped when the lower one, still to be handled, was lifted from row 2.
        BZynPolyminos::SPolymino& polymino = map.PairAt(i).second;
        polymino.falling = m_Solver.IsFalling(i);
        if (!polymino.falling) continue;
        for (int m = 0; m < polymino.minos.Size(); ++m)
            if (WellSpace* cell = m_Grid.GetSpace(polymino.minos[m].position.x, polymino.minos[m].position.y))
                cell->Empty();
    }
    for (int i = 0; i < count; ++i) {
        BZynPolyminos::SPolymino& polymino = map.PairAt(i).second;
        if (polymino.falling) {
            for (int m = 0; m < polymino.minos.Size(); ++m) {
                SZynMino& mino = polymino.minos[m];
                --mino.position.y;
                if (WellSpace* cell = m_Grid.GetSpace(mino.position.x, mino.position.y)) {
                    cell->minoType = mino.minoType;
                    cell->polyminoId = static_cast<int>(polymino.id);
                    cell->groupId = polymino.groupId;
                }
            }
            polymino.moved = true;
            fell.Append(polymino.id);
        } else if (polymino.moved) {
            // Reported only for a polymino that fell in an earlier call, and once, as the flag is
            // dropped here. landed is never set to false, so the caller must do that first.
            landed = true;
            polymino.moved = false;
        }
    }
}

void BZynCascade::ClearMoved() {
    BZynPolyminos::Map& map = m_Polyminos.GetPolyminos();
    // A flag left standing would make the first Fall of the next phase report a landing that
    // belongs to this one.
    for (int i = 0; i < map.Size(); ++i) map.PairAt(i).second.moved = false;
}
