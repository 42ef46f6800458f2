// The board work of the eliminate and gravity phases: marked minos are removed and the rows they
// leave empty noted as cleared lines; a cleared line collapses, moving every row and polymino
// above it down one row; unsupported polyminos fall one row. The well's phase handlers run these
// steps with their clocks, scripts and playframe messages; the cells and the polymino records
// always move together.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BZynFallSolver.h"

class BZynMinoTypes;
class BZynPolyminos;
class BZynWellGrid;

class BZynCascade {
public:
    BZynCascade(BZynWellGrid& grid, BZynPolyminos& polyminos, const BZynMinoTypes& minos);
    BZynCascade(const BZynCascade&) = delete;
    BZynCascade& operator=(const BZynCascade&) = delete;

    // Eliminating. The polyminos holding a marked cell, by the first such cell in board order
    // (bottom row first, each row from the left), each listed once and taken out of the map.
    void TakeMarkedPolyminos(BUtlObjectVector<uint32_t>& ids);
    // Empties every marked cell; a row that had marked cells and holds no mino afterwards becomes
    // a cleared line. Gives the number of cells emptied. Cleared lines of earlier steps are
    // forgotten first.
    int RemoveMarked();
    bool IsClearedLine(int row) const {
        return row >= 0 && row < m_ClearedLines.Size() && m_ClearedLines[row] != 0;
    }
    bool HasClearedLine() const { return LowestClearedLine() >= 0; }
    // The lowest cleared line, or -1.
    int LowestClearedLine() const;
    void ForgetClearedLines();
    // Collapses a cleared line: every polymino above it and every row above it move down one row
    // (the top row is left empty); the ids of the polyminos moved are appended. True when the row
    // that moved into its place is not itself a cleared line (minos landed there).
    bool CollapseLine(int row, BUtlObjectVector<uint32_t>& moved);

    // Gravity. Every polymino that nothing holds falls one row: the ids of those that fell are
    // appended, in map order. landed is set when a polymino that fell before has stopped.
    void Fall(BUtlObjectVector<uint32_t>& fell, bool& landed);
    // The falls of this phase are over: no polymino counts as having moved.
    void ClearMoved();

private:
    BZynWellGrid& m_Grid;
    BZynPolyminos& m_Polyminos;
    const BZynMinoTypes& m_Minos;
    BUtlObjectVector<uint8_t> m_ClearedLines;  // by row
    BUtlObjectVector<int> m_Owner;             // by cell: index in the polymino map, -1 none
    BZynFallSolver m_Solver;
};
