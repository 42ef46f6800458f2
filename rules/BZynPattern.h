// A named arrangement of minos that a rule script looks for on the board: a line of at least a
// given number of minos in one of four directions, a connected group of 4 or 8 neighbours, a
// group reaching a side wall ("Ribbon"), or a named shape; optionally only minos with given tags
// and only matches made of minos from a given number of distinct block groups. Every match runs
// the pattern's begin script, its mino script once for each matched mino (that mino being the
// current one) and its end script.
//
// Searches mark the cells they pass with the board's visited flags, so within one Match every
// mino takes part in at most one match. Coordinates are columns from the left and rows from the
// bottom; "up" is row + 1.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BUtlPoint2D.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "BZynExpression.h"
#include "BZynScript.h"
#include "IZynPatternWell.h"
#include "guMemory.h"

class BZynMinoTypes;
class BZynWellGrid;
struct WellSpace;

class BZynPattern {
public:
    GU_MEMORY_CLASS_OPERATORS

    enum EType : int32_t {
        HORIZONTAL = 0,
        VERTICAL = 1,
        DIAG_NESW = 2,  // up and to the right
        DIAG_NWSE = 3,  // up and to the left
        FLOOD_FILL_4D = 4,
        FLOOD_FILL_8D = 5,
        SHAPE = 6,
        RIBBON = 7,
    };

    // Wall codes of Ribbon4D: a group touching column 0 has bit 1, one touching the last column
    // bit 2.
    static constexpr unsigned int WALL_LEFT = 1;
    static constexpr unsigned int WALL_RIGHT = 2;

    typedef BUtlPoint2D<uint8_t> Cell;
    static constexpr int SCRIPT_COUNT = 3;

    explicit BZynPattern(IZynPatternWell& well);
    BZynPattern(const BZynPattern&) = delete;
    BZynPattern& operator=(const BZynPattern&) = delete;

    void SetName(const BUtlString& name) { m_Name = name; }
    void SetShapeName(const BUtlString& name) { m_ShapeName = name; }
    void SetType(EType type) { m_Type = type; }
    void SetTags(uint32_t tags) { m_Tags = tags; }
    void SetCountExp(BUtlSmartPointer<BZynExpression> count) { m_CountExp = count; }
    void SetOriginalPieceCount(uint32_t count) { m_OriginalPieceCount = count; }
    void SetAutomatic(bool automatic) { m_Automatic = automatic; }
    // Any of the three may be null.
    void SetBeginScript(BUtlSmartPointer<BZynScript> script) {
        m_Scripts[IZynPatternWell::PATTERN_BEGIN] = script;
    }
    void SetMinoScript(BUtlSmartPointer<BZynScript> script) {
        m_Scripts[IZynPatternWell::PATTERN_MINO] = script;
    }
    void SetEndScript(BUtlSmartPointer<BZynScript> script) {
        m_Scripts[IZynPatternWell::PATTERN_END] = script;
    }

    BUtlString GetName() const { return m_Name; }
    const BUtlString& GetShapeName() const { return m_ShapeName; }
    EType GetType() const { return m_Type; }
    uint32_t GetTags() const { return m_Tags; }
    uint32_t GetOriginalPieceCount() const { return m_OriginalPieceCount; }
    bool IsAutomatic() const { return m_Automatic; }
    // The begin, mino or end script; null when there is none.
    const BZynScript* GetScript(IZynPatternWell::EPatternScript script) const {
        return script >= 0 && script < SCRIPT_COUNT ? m_Scripts[script].GetPtr() : nullptr;
    }
    // The cells the last search collected, in collection order.
    const BUtlObjectVector<Cell>& GetMatchedCells() const { return m_MatchedCells; }

    // Searches the whole board, from every cell bottom row first, each row from the left. True
    // when at least one match was found; each match has run its scripts.
    bool Match();
    // Searches from one cell.
    bool MatchAt(uint8_t x, uint8_t y);
    // One search from one cell against a least number of cells (for "Ribbon" the wall code).
    bool LookForPatternAt(uint8_t x, uint8_t y, unsigned int threshold);

    // The recursive collectors, run without recursion: each collects the unvisited, occupied
    // cells with the tags connected to (x, y), depth first. The fills give the number of cells
    // collected, the ribbon the wall codes of the cells collected.
    unsigned int FloodFill4D(uint8_t x, uint8_t y);
    unsigned int FloodFill8D(uint8_t x, uint8_t y);
    unsigned int Ribbon4D(uint8_t x, uint8_t y);
    // The collected minos come from as many distinct block groups as the pattern asks (any number
    // when it asks for 0); otherwise they are released for later searches.
    bool CheckOriginalPieceCount();
    // Begin script, mino script for each collected cell, end script; those the pattern has.
    void RunPatternMatchScripts();

    // A neighbour of the fills.
    struct Step {
        int dx;
        int dy;
    };

private:
    // One open cell of a fill: the neighbour to look at next.
    struct FillFrame {
        int x = 0;
        int y = 0;
        int next = 0;
    };

    // The least number of cells, from the count expression (0 for shapes).
    unsigned int Threshold() const;
    // Takes the board and the mino types for the searches that follow.
    void ReadBoard();
    void ClearVisited();
    // The cell at (x, y), or null off the board.
    WellSpace* CellAt(int x, int y) const;
    // The mino in the cell counts for this pattern: occupied and, when tags are asked for, of a
    // type carrying one of them.
    bool Accepts(const WellSpace& cell) const;
    void Append(int x, int y);
    // Walks from (x, y) in steps of (dx, dy) collecting minos, until the board's edge, a visited
    // cell, an empty cell or a mino without the tags; every cell looked at on the board is marked.
    void CollectLine(int x, int y, int dx, int dy);
    // Depth-first fill over the neighbours in order; gives the OR of the wall codes collected when
    // walls is set, else the number of cells collected.
    unsigned int Fill(int x, int y, const Step* steps, int stepCount, bool walls);
    // Every point of the shape placed with its hotspot on (x, y) is a cell on the board, unvisited
    // and accepted: the test of CollectShape, collecting nothing.
    bool ShapeFits(int x, int y, const SZynShape& shape) const;
    // Shapes tried a row at a time: the board has at most kMaskColumns columns and rows, and the
    // shape's points lie at most that far from its hotspot.
    static constexpr int kMaskColumns = 64;
    bool ShapeByRows(const SZynShape& shape) const;
    // Per row of the board, bit x: the cell (x, row) is unvisited and accepted.
    void ReadFreeRows();
    // Bit x: ShapeFits(x, y) on the rows as last read.
    uint64_t FitsInRow(int y, const SZynShape& shape) const;
    // The well's shape of a shape pattern; null for other patterns and unknown shapes.
    const SZynShape* ResolveShape() const;
    // LookForPatternAt on the board already read, with the pattern's shape resolved.
    bool Search(uint8_t x, uint8_t y, unsigned int threshold, const SZynShape* shape);
    // Collects the shape placed with its hotspot on (x, y); gives its number of points (0 for no
    // shape).
    unsigned int CollectShape(uint8_t x, uint8_t y, const SZynShape* shape);
    unsigned int WallCode(int x) const;

    IZynPatternWell& m_Well;
    BUtlString m_Name;
    BUtlString m_ShapeName;
    EType m_Type = HORIZONTAL;
    uint32_t m_Tags = 0;
    BUtlSmartPointer<BZynExpression> m_CountExp;
    uint32_t m_OriginalPieceCount = 0;
    BUtlObjectVector<Cell> m_MatchedCells;
    bool m_Automatic = false;
    BUtlSmartPointer<BZynScript> m_Scripts[SCRIPT_COUNT];

    // Scratch of the searches.
    BUtlObjectVector<FillFrame> m_FillStack;
    BUtlObjectVector<int> m_Groups;
    // The cells the running match scripts walk, by depth of the runs: a script may start another
    // search of this pattern, which refills the matched cells.
    static constexpr int NESTED_WALKS = 8;
    BUtlObjectVector<Cell> m_Walks[NESTED_WALKS];
    int m_RunDepth = 0;
    BZynWellGrid* m_pGrid = nullptr;
    const BZynMinoTypes* m_pMinos = nullptr;
    int m_Columns = 0;
    int m_Rows = 0;
    BUtlObjectVector<uint64_t> m_FreeRows;
    // Accepts by mino type for the first ACCEPT_TYPES types, as the board was read.
    static constexpr int ACCEPT_TYPES = 64;
    bool m_Accept[ACCEPT_TYPES] = {};
    int m_AcceptCount = 0;
};
