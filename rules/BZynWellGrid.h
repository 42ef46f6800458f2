// The board of one well: columns x rows cells, each holding at most one mino. Besides the cells
// the grid keeps the well's running block-group counter, the rule script's named trash layouts and
// the garbage settings with the random sequence that lays out garbage rows. It offers the
// board-wide operations of the rule-script commands: shifting and rotating the contents,
// inserting trash and garbage, and the danger level the worlds read. It sends no messages.
//
// Column 0 is the left edge and row 0 the bottom row.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "BUtlObjectVector.h"
#include "BUtlRandomSequence.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "SZynMino.h"

class BZynExpression;
class IZynExpressionContext;

// One cell of the board. Assignment moves the contents only: the target keeps its own column and
// row, which are fixed when the board is built.
struct WellSpace {
    WellSpace() = default;
    WellSpace(uint8_t c, uint8_t r) : column(c), row(r) {}
    WellSpace(const WellSpace&) = default;
    WellSpace& operator=(const WellSpace& other) {
        polyminoId = other.polyminoId;
        groupId = other.groupId;
        minoType = other.minoType;
        marked = other.marked;
        visited = other.visited;
        return *this;
    }

    bool IsOccupied() const { return minoType != -1; }
    void Empty() {
        polyminoId = -1;
        groupId = -1;
        minoType = -1;
        marked = false;
        visited = false;
    }

    uint8_t column = 0;
    uint8_t row = 0;
    int polyminoId = -1;  // polymino the mino belongs to; -1 none yet
    int groupId = -1;     // playframe block group the mino came from
    int minoType = -1;    // mino type index; -1 is an empty cell
    bool marked = false;  // killed by the rule script: joins no polymino, emptied when eliminating
    bool visited = false; // scratch flag of the polymino flood fill
};

class BZynWellGrid {
public:
    enum EDirection : uint32_t {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
    };

    // A named trash layout: the contents are pushed up height rows, then the minos are laid in
    // (column x, row y from the bottom, mino type).
    struct STrash {
        STrash() : minos(256) {}
        uint8_t height = 0;
        BUtlObjectVector<SZynMino> minos;
    };

    // well: what the garbage count expressions are evaluated against.
    BZynWellGrid(uint8_t columns, uint8_t rows, const IZynExpressionContext* well);
    ~BZynWellGrid();
    BZynWellGrid(const BZynWellGrid&) = delete;
    BZynWellGrid& operator=(const BZynWellGrid&) = delete;

    // Empties the board; a seed other than 0 restarts the garbage sequence there. Then lays out a
    // first garbage template. The group counter and the trash layouts stay.
    void Clear(uint32_t seed);

    // The highest row holding a mino, 0 for an empty board (and for minos in row 0 only). Boards
    // of more than 128 rows give at most 127.
    int8_t GetDangerLevel() const;

    // Moves the contents count cells (count modulo extent + 1, extent being the rows for up and
    // down, the columns for left and right); what leaves the board is lost and the lines left
    // behind are emptied. Count 0 or another direction changes nothing.
    void ShiftWell(EDirection direction, uint8_t count);
    // The same move with wrap-around: what leaves one edge comes back at the other.
    void RotateWell(EDirection direction, uint8_t count);

    // The layout of that name (case ignored), added empty when the name is new.
    STrash& GetTrash(const BUtlString& name);
    // Pushes the contents up by the layout's height and lays its minos in under a new group id.
    // Gives the rows inserted: the height, no more than the board's rows; 0 for an unknown name
    // (nothing changes). Minos outside the board are left out.
    uint8_t AddTrash(const BUtlString& name);

    void SetNormalGarbageType(uint32_t mino, BUtlSmartPointer<BZynExpression> count);
    void SetSpecialGarbageType(uint32_t mino, BUtlSmartPointer<BZynExpression> count);
    // Lays out the template of the next garbage row: special minos first, then normal ones, in
    // columns drawn from the garbage sequence. Without a normal count the template stays.
    void MixGarbage();
    // Pushes the contents up count rows and fills them from the template (a fresh layout for each
    // row when mix is set) under one new group id. count is taken as no more than the board's
    // rows; gives the rows inserted.
    uint8_t AddGarbage(uint8_t count, bool mix);

    uint8_t GetColumns() const { return m_Columns; }
    uint8_t GetRows() const { return m_Rows; }
    // The cell at (column, row), or null outside the board.
    WellSpace* GetSpace(int column, int row) {
        return IsOnBoard(column, row) ? &m_pCells[row * m_Columns + column] : nullptr;
    }
    const WellSpace* GetSpace(int column, int row) const {
        return IsOnBoard(column, row) ? &m_pCells[row * m_Columns + column] : nullptr;
    }
    bool IsOnBoard(int column, int row) const { return column >= 0 && column < m_Columns && row >= 0 && row < m_Rows; }

    // Block-group ids: each new one is the counter plus 1, so the first is 1; never reset.
    int NewGroupId() { return ++m_GroupCounter; }
    int GetGroupCounter() const { return m_GroupCounter; }

    // The mino type column gets in the next garbage row; -1 is a hole (also outside the board).
    int GetGarbageTemplate(int column) const {
        return column >= 0 && column < m_Columns ? m_pGarbageTemplate[column] : -1;
    }
    BUtlRandomSequence& GetRandomSequence() { return m_Random; }
    const BUtlMap<BUtlString, STrash>& GetTrashDefinitions() const { return m_Trash; }

private:
    // Number of cells a move in that direction covers: count modulo (extent + 1).
    int MoveDistance(EDirection direction, uint8_t count) const;
    void EmptyRow(int row);
    void EmptyColumn(int column);
    // Draws up to count columns of the free list into the template with mino type.
    void PlaceGarbage(BZynExpression* count, uint32_t mino, BUtlObjectVector<int>& free);

    WellSpace* m_pCells = nullptr;  // row by row from the bottom, each row left to right
    uint8_t m_Columns;
    uint8_t m_Rows;
    int m_GroupCounter = 0;
    const IZynExpressionContext* m_pWell;
    BUtlMap<BUtlString, STrash> m_Trash;
    uint32_t m_NormalGarbageMino = 0;
    uint32_t m_SpecialGarbageMino = 0;
    BUtlSmartPointer<BZynExpression> m_NormalGarbageCount;
    BUtlSmartPointer<BZynExpression> m_SpecialGarbageCount;
    int* m_pGarbageTemplate = nullptr;
    BUtlRandomSequence m_Random;
    BUtlObjectVector<WellSpace> m_RotationBuffer;
    // Work list of MixGarbage: the columns still free.
    BUtlObjectVector<int> m_FreeColumns;
};
