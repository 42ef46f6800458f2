#include "BZynPattern.h"

#include "BZynConvert.h"
#include "BZynMinoTypes.h"
#include "BZynWellGrid.h"
#include "SZynShape.h"

namespace {

// Directions of the line methods, by type: pass 1 walks this way, pass 2 the other way.
struct LineStep {
    int dx;
    int dy;
};
constexpr LineStep kLineSteps[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};

}  // namespace

BZynPattern::BZynPattern(IZynPatternWell& well)
    : m_Well(well), m_MatchedCells(well.GetWellGrid().GetRows()) {
    // No more groups, and no more cells in a walk, than minos of the board; the walk of the first
    // depth, which every pattern with a mino script uses, and the marks of a row search have their
    // room from the start.
    const int cells = well.GetWellGrid().GetColumns() * well.GetWellGrid().GetRows();
    m_Groups.Reserve(cells);
    m_Walks[0].Reserve(cells);
    m_FillStack.Reserve(cells);
    m_MatchedCells.Reserve(cells);
}

void BZynPattern::ReadBoard() {
    m_pGrid = &m_Well.GetWellGrid();
    m_pMinos = &m_Well.GetMinoTypes();
    m_Columns = m_pGrid->GetColumns();
    m_Rows = m_pGrid->GetRows();
    // The tag test of the first mino types, taken once for the searches that follow.
    const uint32_t types = m_pMinos->GetCount();
    m_AcceptCount = types < ACCEPT_TYPES ? static_cast<int>(types) : ACCEPT_TYPES;
    for (int t = 0; t < m_AcceptCount; ++t)
        m_Accept[t] = m_Tags == 0 || m_pMinos->CompareTagBits(static_cast<uint32_t>(t), m_Tags);
}

void BZynPattern::ClearVisited() {
    // The cells lie row after row from (0, 0).
    if (m_Columns == 0 || m_Rows == 0) return;
    WellSpace* cells = m_pGrid->GetSpace(0, 0);
    const int count = m_Columns * m_Rows;
    for (int i = 0; i < count; ++i) cells[i].visited = false;
}

WellSpace* BZynPattern::CellAt(int x, int y) const {
    return m_pGrid->GetSpace(x, y);
}

unsigned int BZynPattern::Threshold() const {
    if (m_Type == SHAPE) return 0;
    const BZynExpression* count = m_CountExp.GetPtr();
    return count ? ZynFloatToUnsigned(count->Evaluate(m_Well.GetExpressionContext())) : 0;
}

const SZynShape* BZynPattern::ResolveShape() const {
    return m_Type == SHAPE ? m_Well.FindShape(m_ShapeName) : nullptr;
}

bool BZynPattern::Match() {
    ReadBoard();
    ClearVisited();
    const unsigned int threshold = Threshold();
    // Only the rule script's builder adds shapes: the shape is looked up once for the board.
    const SZynShape* shape = ResolveShape();
    bool found = false;
    // A place the shape does not fit is passed over without a search; should the last place be
    // one, its search's cells are collected at the end, as that search would have left them.
    bool lastPassedOver = false;
    // Counted as int: boards of more than 255 cells are walked whole.
    const int rows = m_Rows;
    const int columns = m_Columns;
    // A line's search that can collect nothing: its first cell visited (or empty, which its walk
    // only marks) and the cell behind it visited or off the board. It is decided here, with the
    // same marks, and its cells (none) are the last search's.
    const bool line = m_Type >= HORIZONTAL && m_Type <= DIAG_NWSE && threshold > 0;
    const LineStep step = line ? kLineSteps[m_Type] : LineStep{0, 0};
    // A shape is tried a row at a time from bit masks of the cells it may take, on boards small
    // enough that the placing never wraps; the masks are read again after every match.
    const bool byRows = shape && ShapeByRows(*shape);
    if (byRows) ReadFreeRows();
    uint64_t fits = 0;
    for (int y = 0; y < rows; ++y) {
        if (byRows) fits = FitsInRow(y, *shape);
        for (int x = 0; x < columns; ++x) {
            if (byRows) {
                lastPassedOver = !(fits >> x & 1);
                if (lastPassedOver) continue;
                goto search;
            }
            if (line) {
                const WellSpace* back = CellAt(x - step.dx, y - step.dy);
                WellSpace* cell = CellAt(x, y);
                if (!back || back->visited) {
                    if (!cell->visited && Accepts(*cell)) goto search;
                    cell->visited = true;
                    m_MatchedCells.Truncate(0);
                    continue;
                }
            }
            lastPassedOver = shape && !ShapeFits(x, y, *shape);
            if (lastPassedOver) continue;
        search:
            if (Search(static_cast<uint8_t>(x), static_cast<uint8_t>(y), threshold, shape)) {
                found = true;
                // The match's scripts ran: the board is read afresh.
                ReadBoard();
                // Its cells are marked and the scripts may have changed the board. (A shape's search
                // that found no match released every cell it marked.)
                if (byRows) {
                    ReadFreeRows();
                    fits = FitsInRow(y, *shape);
                }
            }
        }
    }
    if (lastPassedOver) {
        m_MatchedCells.Truncate(0);
        CollectShape(static_cast<uint8_t>(columns - 1), static_cast<uint8_t>(rows - 1), shape);
    }
    return found;
}

bool BZynPattern::MatchAt(uint8_t x, uint8_t y) {
    ReadBoard();
    ClearVisited();
    return Search(x, y, Threshold(), ResolveShape());
}

bool BZynPattern::Accepts(const WellSpace& cell) const {
    const int type = cell.minoType;
    if (type == -1) return false;
    if (m_Tags == 0) return true;
    if (type >= 0 && type < m_AcceptCount) return m_Accept[type];
    return m_pMinos->CompareTagBits(static_cast<uint32_t>(type), m_Tags);
}

void BZynPattern::Append(int x, int y) {
    m_MatchedCells.Append(Cell(static_cast<uint8_t>(x), static_cast<uint8_t>(y)));
}

void BZynPattern::CollectLine(int x, int y, int dx, int dy) {
    for (;; x += dx, y += dy) {
        WellSpace* cell = CellAt(x, y);
        if (!cell || cell->visited) return;
        cell->visited = true;
        if (!Accepts(*cell)) return;
        Append(x, y);
    }
}

unsigned int BZynPattern::WallCode(int x) const {
    if (x == m_Columns - 1) return WALL_RIGHT;
    return x == 0 ? WALL_LEFT : 0;
}

unsigned int BZynPattern::Fill(int x, int y, const Step* steps, int stepCount, bool walls) {
    const int before = m_MatchedCells.Size();
    unsigned int code = 0;
    // A cell joins when it is on the board, unvisited and accepted; it is marked and collected at
    // once, so the order is the depth-first preorder of the recursive fill.
    auto take = [&](int cx, int cy) {
        WellSpace* cell = CellAt(cx, cy);
        if (!cell || cell->visited || !Accepts(*cell)) return false;
        cell->visited = true;
        Append(cx, cy);
        code |= WallCode(cx);
        FillFrame frame;
        frame.x = cx;
        frame.y = cy;
        return m_FillStack.Append(frame) >= 0;
    };
    m_FillStack.clear();
    take(x, y);
    while (m_FillStack.Size() > 0) {
        FillFrame& top = m_FillStack[m_FillStack.Size() - 1];
        if (top.next == stepCount) {
            m_FillStack.Erase(m_FillStack.Size() - 1);
            continue;
        }
        const Step step = steps[top.next++];
        const int nx = top.x + step.dx;
        const int ny = top.y + step.dy;
        take(nx, ny);
    }
    return walls ? code : static_cast<unsigned int>(m_MatchedCells.Size() - before);
}

namespace {
// Neighbour orders of the fills: left, right, up, down, then the diagonals up-right, down-right,
// down-left, up-left.
constexpr int kFourSteps = 4;
constexpr int kEightSteps = 8;
constexpr BZynPattern::Step kFour[kFourSteps] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
constexpr BZynPattern::Step kEight[kEightSteps] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1},
                                                   {1, 1},  {1, -1}, {-1, -1}, {-1, 1}};
}  // namespace

unsigned int BZynPattern::FloodFill4D(uint8_t x, uint8_t y) {
    ReadBoard();
    return Fill(x, y, kFour, kFourSteps, false);
}

unsigned int BZynPattern::FloodFill8D(uint8_t x, uint8_t y) {
    ReadBoard();
    return Fill(x, y, kEight, kEightSteps, false);
}

unsigned int BZynPattern::Ribbon4D(uint8_t x, uint8_t y) {
    ReadBoard();
    return Fill(x, y, kFour, kFourSteps, true);
}

// Where CollectShape places a point of the shape for the hotspot on (x, y).
namespace {
inline int ShapeColumn(int x, const SZynShape& shape, const SZynPoint& p) {
    // Placed in signed 8-bit arithmetic: a start left of or below the board can bring a point
    // back onto it.
    return static_cast<int8_t>(static_cast<uint8_t>(x + p.x - shape.hotspot.x));
}
inline int ShapeRow(int y, const SZynShape& shape, const SZynPoint& p) {
    return static_cast<int8_t>(static_cast<uint8_t>(y + p.y - shape.hotspot.y));
}
}  // namespace

bool BZynPattern::ShapeByRows(const SZynShape& shape) const {
    if (m_Columns > kMaskColumns || m_Rows > kMaskColumns || m_Columns == 0) return false;
    // Offsets this small place every point in plain arithmetic on such a board.
    for (int i = 0; i < shape.points.Size(); ++i) {
        const SZynPoint& p = shape.points[i];
        const int dx = p.x - shape.hotspot.x, dy = p.y - shape.hotspot.y;
        if (dx < -kMaskColumns || dx > kMaskColumns || dy < -kMaskColumns || dy > kMaskColumns) return false;
    }
    return true;
}

void BZynPattern::ReadFreeRows() {
    if (m_FreeRows.Size() < m_Rows) {
        m_FreeRows.Reserve(m_Rows);
        while (m_FreeRows.Size() < m_Rows) m_FreeRows.Append(0);
    }
    const WellSpace* cells = m_pGrid->GetSpace(0, 0);
    for (int y = 0; y < m_Rows; ++y) {
        uint64_t row = 0;
        for (int x = 0; x < m_Columns; ++x) {
            const WellSpace& cell = cells[y * m_Columns + x];
            if (!cell.visited && Accepts(cell)) row |= uint64_t{1} << x;
        }
        m_FreeRows[y] = row;
    }
}

uint64_t BZynPattern::FitsInRow(int y, const SZynShape& shape) const {
    // Bit x: every point placed from (x, y) lands on a free cell.
    uint64_t fits = m_Columns == kMaskColumns ? ~uint64_t{0} : (uint64_t{1} << m_Columns) - 1;
    for (int i = 0; i < shape.points.Size() && fits; ++i) {
        const SZynPoint& p = shape.points[i];
        const int dx = p.x - shape.hotspot.x, row = y + p.y - shape.hotspot.y;
        if (row < 0 || row >= m_Rows) return 0;
        const uint64_t free = m_FreeRows[row];
        fits &= dx >= 0 ? (dx >= kMaskColumns ? 0 : free >> dx) : (-dx >= kMaskColumns ? 0 : free << -dx);
    }
    return fits;
}

bool BZynPattern::ShapeFits(int x, int y, const SZynShape& shape) const {
    const int count = shape.points.Size();
    for (int i = 0; i < count; ++i) {
        const SZynPoint& p = shape.points[i];
        const WellSpace* cell = CellAt(ShapeColumn(x, shape, p), ShapeRow(y, shape, p));
        if (!cell || cell->visited || !Accepts(*cell)) return false;
    }
    return true;
}

unsigned int BZynPattern::CollectShape(uint8_t x, uint8_t y, const SZynShape* shape) {
    if (!shape) return 0;
    const int count = shape->points.Size();
    for (int i = 0; i < count; ++i) {
        const SZynPoint& p = shape->points[i];
        const int cx = ShapeColumn(x, *shape, p);
        const int cy = ShapeRow(y, *shape, p);
        const WellSpace* cell = CellAt(cx, cy);
        if (!cell || cell->visited || !Accepts(*cell)) return static_cast<unsigned int>(count);
        Append(cx, cy);
    }
    for (int i = 0; i < m_MatchedCells.Size(); ++i)
        CellAt(m_MatchedCells[i].x, m_MatchedCells[i].y)->visited = true;
    return static_cast<unsigned int>(count);
}

bool BZynPattern::LookForPatternAt(uint8_t x, uint8_t y, unsigned int threshold) {
    // Called on its own or after a script run by an earlier match: the board is read afresh.
    ReadBoard();
    return Search(x, y, threshold, ResolveShape());
}

bool BZynPattern::Search(uint8_t x, uint8_t y, unsigned int threshold, const SZynShape* shape) {
    // The cells of the last search are plain values: dropping them is enough.
    m_MatchedCells.Truncate(0);
    const int cells = m_Columns * m_Rows;
    if (m_MatchedCells.Capacity() < cells) m_MatchedCells.Reserve(cells);
    if (m_FillStack.Capacity() < cells) m_FillStack.Reserve(cells);

    switch (m_Type) {
        case HORIZONTAL:
        case VERTICAL:
        case DIAG_NESW:
        case DIAG_NWSE: {
            // A start off the board collects nothing, not even the cells beside it.
            if (!CellAt(x, y)) break;
            const LineStep step = kLineSteps[m_Type];
            CollectLine(x, y, step.dx, step.dy);
            CollectLine(x - step.dx, y - step.dy, -step.dx, -step.dy);
            break;
        }
        case FLOOD_FILL_4D:
            Fill(x, y, kFour, kFourSteps, false);
            break;
        case FLOOD_FILL_8D:
            Fill(x, y, kEight, kEightSteps, false);
            break;
        case RIBBON: {
            const unsigned int walls = Fill(x, y, kFour, kFourSteps, true);
            threshold = walls == threshold ? static_cast<unsigned int>(m_MatchedCells.Size()) : UINT32_MAX;
            break;
        }
        case SHAPE:
            threshold = CollectShape(x, y, shape);
            break;
        default:
            break;
    }

    if (static_cast<unsigned int>(m_MatchedCells.Size()) < threshold) return false;
    if (!CheckOriginalPieceCount()) return false;
    RunPatternMatchScripts();
    return true;
}

bool BZynPattern::CheckOriginalPieceCount() {
    if (m_OriginalPieceCount == 0) return true;
    ReadBoard();
    m_Groups.clear();
    for (int i = 0; i < m_MatchedCells.Size(); ++i) {
        const int group = CellAt(m_MatchedCells[i].x, m_MatchedCells[i].y)->groupId;
        bool known = false;
        for (int g = 0; g < m_Groups.Size() && !known; ++g) known = m_Groups[g] == group;
        if (!known) m_Groups.Append(group);
    }
    if (static_cast<uint32_t>(m_Groups.Size()) == m_OriginalPieceCount) return true;
    for (int i = 0; i < m_MatchedCells.Size(); ++i)
        CellAt(m_MatchedCells[i].x, m_MatchedCells[i].y)->visited = false;
    return false;
}

void BZynPattern::RunPatternMatchScripts() {
    static constexpr uint8_t kNoCell = 255;
    m_Well.SetCurrentMino(kNoCell, kNoCell);
    if (!m_Scripts[IZynPatternWell::PATTERN_MINO].GetPtr()) {
        if (m_Scripts[IZynPatternWell::PATTERN_BEGIN].GetPtr())
            m_Well.RunPatternScript(*this, IZynPatternWell::PATTERN_BEGIN);
        m_Well.SetCurrentMino(kNoCell, kNoCell);
        if (m_Scripts[IZynPatternWell::PATTERN_END].GetPtr())
            m_Well.RunPatternScript(*this, IZynPatternWell::PATTERN_END);
        return;
    }
    // The scripts may search with this pattern again, which refills the matched cells: the mino
    // script walks a copy taken before any of them runs, one copy per depth of such runs (kept,
    // with room for the whole board, for the first NESTED_WALKS depths).
    BUtlObjectVector<Cell> deeper;
    BUtlObjectVector<Cell>& walk = m_RunDepth < NESTED_WALKS ? m_Walks[m_RunDepth] : deeper;
    walk.Truncate(0);
    const int cells = m_Columns * m_Rows;
    walk.Reserve(m_MatchedCells.Size() > cells ? m_MatchedCells.Size() : cells);
    for (int i = 0; i < m_MatchedCells.Size(); ++i) walk.Append(m_MatchedCells[i]);
    ++m_RunDepth;
    if (m_Scripts[IZynPatternWell::PATTERN_BEGIN].GetPtr())
        m_Well.RunPatternScript(*this, IZynPatternWell::PATTERN_BEGIN);
    for (int i = 0; i < walk.Size(); ++i) {
        m_Well.SetCurrentMino(walk[i].x, walk[i].y);
        m_Well.RunPatternScript(*this, IZynPatternWell::PATTERN_MINO);
    }
    m_Well.SetCurrentMino(kNoCell, kNoCell);
    if (m_Scripts[IZynPatternWell::PATTERN_END].GetPtr())
        m_Well.RunPatternScript(*this, IZynPatternWell::PATTERN_END);
    --m_RunDepth;
}
