/*
 * Keeps a well's cells in one array and changes them in bulk: shifts, wrap-around rotations, and
 * rows of trash or garbage pushed in from below. ShiftWell is the core; RotateWell, AddTrash and
 * AddGarbage call it to move the contents and then write into the lines it has emptied. Garbage
 * rows are copied from a template of one mino type per column, which MixGarbage draws from the
 * grid's random sequence. A given seed therefore repeats the same rows only if the counts and the
 * order of calls repeat too.
 */
#include "BZynWellGrid.h"

#include "BZynConvert.h"
#include "BZynExpression.h"

BZynWellGrid::BZynWellGrid(uint8_t columns, uint8_t rows, const IZynExpressionContext* well)
    : m_Columns(columns), m_Rows(rows), m_pWell(well), m_Trash(4) {
    int cells = columns * rows;
    m_pCells = BUtlNewArray<WellSpace>(cells);
    m_pGarbageTemplate = BUtlNewArray<int>(columns);
    if ((cells > 0 && !m_pCells) || (columns > 0 && !m_pGarbageTemplate)) {
        // Without its memory the board is empty of cells: every operation finds nothing to do.
        delete[] m_pCells;
        delete[] m_pGarbageTemplate;
        m_pCells = nullptr;
        m_pGarbageTemplate = nullptr;
        // Zero extents make IsOnBoard refuse every position and the cell loops run no times, so no
        // method reaches the null arrays.
        m_Columns = 0;
        m_Rows = 0;
        return;
    }
    // Each cell gets its place once, here; WellSpace's assignment leaves column and row alone, so
    // later shifts can copy whole cells.
    for (int r = 0; r < m_Rows; ++r)
        for (int c = 0; c < m_Columns; ++c) {
            WellSpace& cell = m_pCells[r * m_Columns + c];
            cell.column = static_cast<uint8_t>(c);
            cell.row = static_cast<uint8_t>(r);
        }
    // All holes: until a normal garbage count is set, MixGarbage returns early and AddGarbage
    // pushes in empty rows.
    for (int c = 0; c < m_Columns; ++c) m_pGarbageTemplate[c] = -1;
    // A rotation buffers at most the whole board.
    m_RotationBuffer.Reserve(cells);
}

BZynWellGrid::~BZynWellGrid() {
    delete[] m_pCells;
    delete[] m_pGarbageTemplate;
}

void BZynWellGrid::Clear(uint32_t seed) {
    for (int i = 0; i < m_Columns * m_Rows; ++i) m_pCells[i].Empty();
    // Seeding comes before the mix so that the first template is already drawn from the new
    // sequence; seed 0 lets the old sequence run on.
    if (seed != 0) m_Random.Seed(seed, 0xFFFFFFFFu);
    MixGarbage();
}

int8_t BZynWellGrid::GetDangerLevel() const {
    for (int r = m_Rows - 1; r > 0; --r)
        for (int c = 0; c < m_Columns; ++c)
            if (m_pCells[r * m_Columns + c].IsOccupied()) return static_cast<int8_t>(r > 127 ? 127 : r);
    return 0;
}

int BZynWellGrid::MoveDistance(EDirection direction, uint8_t count) const {
    switch (direction) {
        case UP:
        case DOWN:
            // The extra 1 lets a move cover the full extent: with 20 rows, count 20 stays 20 and
            // pushes everything out, 21 becomes 0 and 23 becomes 2. The result never exceeds the
            // extent, which keeps the loop bounds of ShiftWell and RotateWell on the board.
            return count % (m_Rows + 1);
        case LEFT:
        case RIGHT:
            return count % (m_Columns + 1);
    }
    return 0;
}

void BZynWellGrid::EmptyRow(int row) {
    for (int c = 0; c < m_Columns; ++c) m_pCells[row * m_Columns + c].Empty();
}

void BZynWellGrid::EmptyColumn(int column) {
    for (int r = 0; r < m_Rows; ++r) m_pCells[r * m_Columns + column].Empty();
}

void BZynWellGrid::ShiftWell(EDirection direction, uint8_t count) {
    int n = MoveDistance(direction, count);
    if (n == 0) return;
    const int columns = m_Columns;
    const int rows = m_Rows;
    switch (direction) {
        case UP:
            // Top first, so nothing is overwritten before it has moved.
            for (int r = rows - 1 - n; r >= 0; --r)
                for (int c = 0; c < columns; ++c) *GetSpace(c, r + n) = *GetSpace(c, r);
            for (int r = 0; r < n; ++r) EmptyRow(r);
            break;
        case DOWN:
            for (int r = n; r < rows; ++r)
                for (int c = 0; c < columns; ++c) *GetSpace(c, r - n) = *GetSpace(c, r);
            for (int r = rows - n; r < rows; ++r) EmptyRow(r);
            break;
        case LEFT:
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < columns - n; ++k) *GetSpace(k, r) = *GetSpace(k + n, r);
            for (int k = columns - n; k < columns; ++k) EmptyColumn(k);
            break;
        case RIGHT:
            // Walks from the right edge inwards, so no cell is overwritten before it has moved.
            // With 10 columns and n = 3, column 9 takes 6 and column 3 takes 0, then columns 0 to
            // 2 are emptied.
            for (int r = 0; r < rows; ++r)
                for (int k = columns - 1; k >= n; --k) *GetSpace(k, r) = *GetSpace(k - n, r);
            for (int k = 0; k < n; ++k) EmptyColumn(k);
            break;
    }
}

void BZynWellGrid::RotateWell(EDirection direction, uint8_t count) {
    int n = MoveDistance(direction, count);
    if (n == 0) return;
    const int columns = m_Columns;
    const int rows = m_Rows;
    // The lines the shift pushes out, and the lines it leaves empty, in the same walking order:
    // rows left to right, columns bottom to top.
    int outFirst = 0;
    int inFirst = 0;
    bool byRow = direction == UP || direction == DOWN;
    switch (direction) {
        case UP:
            outFirst = rows - n;
            inFirst = 0;
            break;
        case DOWN:
            outFirst = 0;
            inFirst = rows - n;
            break;
        case LEFT:
            outFirst = 0;
            inFirst = columns - n;
            break;
        case RIGHT:
            outFirst = columns - n;
            inFirst = 0;
            break;
    }
    // The outgoing lines must be saved before the shift overwrites them. Up by 3 on 20 rows saves
    // rows 17 to 19, which come back as rows 0 to 2.
    m_RotationBuffer.clear();
    for (int line = 0; line < n; ++line) {
        if (byRow)
            for (int c = 0; c < columns; ++c) m_RotationBuffer.Append(*GetSpace(c, outFirst + line));
        else
            for (int r = 0; r < rows; ++r) m_RotationBuffer.Append(*GetSpace(outFirst + line, r));
    }
    // n is already reduced, and reducing it again gives the same n, so the shift moves exactly as
    // many lines as were buffered.
    ShiftWell(direction, static_cast<uint8_t>(n));
    int i = 0;
    for (int line = 0; line < n; ++line) {
        if (byRow)
            for (int c = 0; c < columns && i < m_RotationBuffer.Size(); ++c)
                *GetSpace(c, inFirst + line) = m_RotationBuffer[i++];
        else
            for (int r = 0; r < rows && i < m_RotationBuffer.Size(); ++r)
                *GetSpace(inFirst + line, r) = m_RotationBuffer[i++];
    }
}

BZynWellGrid::STrash& BZynWellGrid::GetTrash(const BUtlString& name) { return m_Trash[name]; }

uint8_t BZynWellGrid::AddTrash(const BUtlString& name) {
    int index = m_Trash.Find(name);
    if (index < 0) return 0;
    const STrash& trash = m_Trash.PairAt(index).second;
    // A layout taller than the board fills it; the layout itself keeps its height.
    uint8_t height = trash.height < m_Rows ? trash.height : m_Rows;
    // The clipped height matters to the shift as well: unclipped, 21 on a 20-row board would be
    // reduced to 0 and move nothing.
    ShiftWell(UP, height);
    int id = NewGroupId();
    for (int i = 0; i < trash.minos.Size(); ++i) {
        const SZynMino& mino = trash.minos[i];
        WellSpace* cell = GetSpace(mino.position.x, mino.position.y);
        if (!cell) continue;
        cell->minoType = mino.minoType;
        cell->groupId = id;
    }
    return height;
}

void BZynWellGrid::SetNormalGarbageType(uint32_t mino, BUtlSmartPointer<BZynExpression> count) {
    m_NormalGarbageMino = mino;
    m_NormalGarbageCount = count;
}

// Without a normal count this setting has no effect, since MixGarbage returns before it looks at
// it.
void BZynWellGrid::SetSpecialGarbageType(uint32_t mino, BUtlSmartPointer<BZynExpression> count) {
    m_SpecialGarbageMino = mino;
    m_SpecialGarbageCount = count;
}

void BZynWellGrid::PlaceGarbage(BZynExpression* count, uint32_t mino, BUtlObjectVector<int>& free) {
    uint32_t wanted = m_pWell ? ZynFloatToUnsigned(count->Evaluate(*m_pWell)) : 0;
    for (uint32_t k = 0; k < wanted && free.Size() > 0; ++k) {
        // The loop condition keeps the size above 0, so the modulo has a divisor. Erasing the
        // drawn column from the list prevents it from being drawn twice.
        uint32_t r = m_Random.Rand(-1) % static_cast<uint32_t>(free.Size());
        m_pGarbageTemplate[free[static_cast<int>(r)]] = static_cast<int>(mino);
        free.Erase(static_cast<int>(r));
    }
}

void BZynWellGrid::MixGarbage() {
    if (!m_NormalGarbageCount.GetPtr()) return;
    BUtlObjectVector<int>& free = m_FreeColumns;
    free.clear();
    free.Reserve(m_Columns);
    for (int c = 0; c < m_Columns; ++c) {
        free.Append(c);
        m_pGarbageTemplate[c] = -1;
    }
    // Special minos first: they win the columns when both counts together exceed the width.
    if (m_SpecialGarbageCount.GetPtr()) PlaceGarbage(m_SpecialGarbageCount.GetPtr(), m_SpecialGarbageMino, free);
    PlaceGarbage(m_NormalGarbageCount.GetPtr(), m_NormalGarbageMino, free);
}

uint8_t BZynWellGrid::AddGarbage(uint8_t count, bool mix) {
    // More rows than the board has fill it, and the shift agrees with the rows filled.
    if (count > m_Rows) count = m_Rows;
    ShiftWell(UP, count);
    int id = NewGroupId();
    for (int r = 0; r < count; ++r) {
        // With a normal count set, the template waiting before the call is replaced unused, and
        // the last row's layout stays for the next call.
        if (mix) MixGarbage();
        for (int c = 0; c < m_Columns; ++c) {
            // Holes need no write: the shift has already emptied these rows.
            if (m_pGarbageTemplate[c] == -1) continue;
            WellSpace* cell = GetSpace(c, r);
            cell->minoType = m_pGarbageTemplate[c];
            cell->groupId = id;
        }
    }
    return count;
}
