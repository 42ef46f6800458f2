// The seeded bot of headless games, blind or placing the pieces of the well it watches. Apart
// from the input rows' reader so that what only reads rows links without the rule engine's well.
#include <cstdint>

#include "BZynPieceMotion.h"
#include "BZynTetraminoTypes.h"
#include "BZynWellGrid.h"
#include "SZynMino.h"
#include "headless_input.h"

namespace zvplay {

namespace {
// Input bits the bot presses.
constexpr uint32_t kLeft = 0x004, kRight = 0x008, kHold = 0x040, kClockwise = 0x100, kCounter = 0x200,
                   kSoft = 0x400, kHard = 0x800;
// A placing bot adds a seeded value below this to every place's score, and pauses for fewer than
// this many steps before it presses.
constexpr uint32_t kChoiceSpread = 16;
constexpr uint32_t kThinkSteps = 4;
}  // namespace

namespace {

// Mixes the seed and the player into a generator state (the finaliser of a 32-bit hash), so that
// neighbouring seeds and players start far apart.
uint32_t MixSeed(uint32_t seed, uint32_t player) {
    uint32_t x = seed * 0x9E3779B1u ^ (player + 1u) * 0x85EBCA77u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

Bot::Bot(uint32_t seed, uint32_t player) : m_State(MixSeed(seed, player)) {}

uint32_t Bot::Next(uint32_t range) {
    // xorshift32, which keeps a state that is not 0 away from 0.
    if (m_State == 0) m_State = 0x6D2B79F5u;
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return range ? m_State % range : 0;
}

void Bot::Plan() {
    m_Plan.clear();
    m_Index = 0;
    if (Next(12) == 0) m_Plan.push_back(kHold);
    const uint32_t turns = Next(4);
    const uint32_t turn = Next(2) ? kClockwise : kCounter;
    for (uint32_t i = 0; i < turns; ++i) m_Plan.push_back(turn);
    const uint32_t moves = Next(6);
    const uint32_t move = Next(2) ? kLeft : kRight;
    for (uint32_t i = 0; i < moves; ++i) m_Plan.push_back(move);
    // Mostly hard drops; now and then a soft drop held for a while, or a piece left to fall.
    const uint32_t drop = Next(8);
    if (drop < 6) m_Plan.push_back(kHard);
    else if (drop == 6) m_Plan.push_back(kSoft);
    m_Wait = 2 + Next(drop == 6 ? 40 : 12);
}

namespace {

// A piece as the planner moves it: origin, rotation and the minos of that rotation.
struct Placement {
    SZynTetramino piece;
    int turns = 0;   // quarter turns pressed, below 0 counter-clockwise
    int shifts = 0;  // columns shifted, below 0 to the left
};

// The board as the planner reads it, taken once per piece: by cell (row by row from the bottom)
// whether it holds a mino, by column where polyminos block a falling piece, and by row and column
// the counts the scores start from.
struct BoardView {
    int columns = 0;
    int rows = 0;
    zvtool::HostVector<uint8_t> filled;
    zvtool::HostVector<uint8_t> blocked;  // a polymino holds the cell
    // By column, then by row r: the highest row at or below r that a polymino holds, or -1.
    zvtool::HostVector<int> blockedBelow;
    zvtool::HostVector<int> rowCount;  // filled cells of each row
    zvtool::HostVector<int> top;       // per column: the highest filled row + 1, 0 when empty
    zvtool::HostVector<int> holes;     // per column: empty cells below its top
    int64_t height = 0, holeCount = 0, bumps = 0;  // of the board as read

    void Read(const BZynWellGrid& grid) {
        columns = grid.GetColumns();
        rows = grid.GetRows();
        const size_t cells = static_cast<size_t>(columns) * rows;
        filled.assign(cells, 0);
        blocked.assign(cells, 0);
        blockedBelow.assign(cells, -1);
        rowCount.assign(static_cast<size_t>(rows), 0);
        if (cells == 0) return;
        // The cells lie row after row from (0, 0), as in the view.
        const WellSpace* spaces = grid.GetSpace(0, 0);
        for (size_t i = 0; i < cells; ++i) {
            filled[i] = spaces[i].IsOccupied();
            blocked[i] = spaces[i].polyminoId != -1;
            rowCount[i / static_cast<size_t>(columns)] += filled[i];
        }
        for (int column = 0; column < columns; ++column) {
            int highest = -1;
            for (int row = 0; row < rows; ++row) {
                if (blocked[At(column, row)]) highest = row;
                blockedBelow[static_cast<size_t>(column) * rows + row] = highest;
            }
        }
        top.assign(static_cast<size_t>(columns), 0);
        holes.assign(static_cast<size_t>(columns), 0);
        height = holeCount = bumps = 0;
        for (int column = 0; column < columns; ++column) {
            ColumnShape(filled, column, &top[column], &holes[column]);
            height += top[column];
            holeCount += holes[column];
            if (column > 0) bumps += Step(top[column - 1], top[column]);
        }
    }
    size_t At(int column, int row) const { return static_cast<size_t>(row) * columns + column; }
    static int Step(int a, int b) { return a > b ? a - b : b - a; }
    // A column's top (highest filled row + 1) and the empty cells below it, on cells laid out as
    // filled is.
    void ColumnShape(const zvtool::HostVector<uint8_t>& cells, int column, int* columnTop, int* columnHoles) const {
        int t = 0;
        for (int row = rows - 1; row >= 0; --row)
            if (cells[At(column, row)]) {
                t = row + 1;
                break;
            }
        int h = 0;
        for (int row = 0; row < t; ++row) h += !cells[At(column, row)];
        *columnTop = t;
        *columnHoles = h;
    }
    // BZynPieceMotion::CanShift on this view: no mino at the wall it moves toward, and beside
    // each mino below the top a cell no polymino holds.
    bool CanShift(const SZynTetramino& piece, int direction) const {
        for (int i = 0; i < piece.minos.Size(); ++i) {
            const int column = piece.position.x + piece.minos[i].position.x;
            const int row = piece.position.y + piece.minos[i].position.y;
            if (direction > 0 && column >= columns - 1) return false;
            if (direction < 0 && column <= 0) return false;
            if (row < rows) {
                const int beside = column + direction;
                if (row < 0 || beside < 0 || beside >= columns || blocked[At(beside, row)]) return false;
            }
        }
        return true;
    }
    // BZynPieceMotion::GhostRow on this view: the piece lowered d rows stops fitting at the
    // smallest d at which a mino leaves the walls, goes below row 0 or meets a cell a polymino
    // holds (cells at or above the top are free); each mino's own such d comes from its column.
    int GhostRow(const SZynTetramino& piece) const {
        if (piece.minos.Size() == 0) return piece.position.y;
        int d = INT32_MAX;
        for (int i = 0; i < piece.minos.Size(); ++i) {
            const int column = piece.position.x + piece.minos[i].position.x;
            const int row = piece.position.y + piece.minos[i].position.y;
            int stop = 1;
            if (column >= 0 && column < columns && row > 0) {
                const int below = row - 1 < rows - 1 ? row - 1 : rows - 1;
                stop = row - blockedBelow[static_cast<size_t>(column) * rows + below];
            }
            if (stop < d) d = stop;
        }
        return piece.position.y - (d - 1);
    }
};

// The planner's work storage, kept between pieces (and shared by every bot: planning never
// nests), so a warm game plans its pieces without taking heap blocks.
struct PlannerScratch {
    Placement turned[4];
    Placement at;
    BZynPieceMotion::SRotation rotation;
    BoardView board;
    zvtool::HostVector<uint8_t> filled;
    zvtool::HostVector<int> touched;  // columns and rows of what a long piece filled
};

PlannerScratch& Scratch() {
    static PlannerScratch scratch;
    return scratch;
}

// The score of a board: rows completed count for, holes (empty cells under a filled one), the
// columns' summed height and the height steps between neighbouring columns count against.
int64_t BoardScore(int64_t lines, int64_t height, int64_t holes, int64_t bumps) {
    return 76 * lines - 51 * height - 36 * holes - 18 * bumps;
}

// The board after the piece lands where it falls straight down from its place, scored.
// Completed rows clear unless the bot has seen that row stay full. A mino left above the top (the
// game would end) scores lowest.
int64_t ScoreLanding(BoardView& board, const SZynTetramino& piece, const zvtool::HostVector<uint8_t>& stays) {
    const int columns = board.columns, rows = board.rows;
    const int landing = board.GhostRow(piece);
    const int count = piece.minos.Size();
    for (int i = 0; i < count; ++i)
        if (landing + piece.minos[i].position.y >= rows) return INT64_MIN / 2;
    // The piece goes into the view for the count and is taken out again at the end: the cells it
    // filled, by column and row (pieces of more minos than the short list use the scratch one).
    constexpr int kShort = 16;
    int shortColumns[kShort], shortRows[kShort];
    zvtool::HostVector<int>& touched = Scratch().touched;
    const bool isShort = count <= kShort;
    if (!isShort) touched.assign(2 * static_cast<size_t>(count), 0);
    int* touchedColumns = isShort ? shortColumns : touched.data();
    int* touchedRows = isShort ? shortRows : touched.data() + count;
    int filled = 0;
    for (int i = 0; i < count; ++i) {
        const int column = piece.position.x + piece.minos[i].position.x;
        const int row = landing + piece.minos[i].position.y;
        if (column < 0 || column >= columns || row < 0) continue;
        uint8_t& cell = board.filled[board.At(column, row)];
        if (cell) continue;
        cell = 1;
        ++board.rowCount[static_cast<size_t>(row)];
        touchedColumns[filled] = column;
        touchedRows[filled] = row;
        ++filled;
    }
    // Every row full as the board was read has been seen to stay: only the piece's rows can
    // complete.
    int lines = 0;
    for (int k = 0; k < filled; ++k) {
        const int row = touchedRows[k];
        bool counted = false;
        for (int j = 0; j < k && !counted; ++j) counted = touchedRows[j] == row;
        if (!counted && board.rowCount[static_cast<size_t>(row)] == columns && !stays[static_cast<size_t>(row)]) ++lines;
    }
    int64_t height = board.height, holes = board.holeCount, bumps = board.bumps;
    // The columns the piece changed, with their new tops and the cells it added to each.
    constexpr int kMaxChanged = 8;
    struct Changed {
        int column, top, added;
    } changed[kMaxChanged];
    int changedCount = 0;
    bool many = false;
    for (int k = 0; k < filled && !many; ++k) {
        const int column = touchedColumns[k], row = touchedRows[k];
        int i = 0;
        while (i < changedCount && changed[i].column != column) ++i;
        if (i == changedCount) {
            many = changedCount == kMaxChanged;
            if (many) break;
            changed[changedCount++] = {column, board.top[static_cast<size_t>(column)], 0};
        }
        ++changed[i].added;
        if (row + 1 > changed[i].top) changed[i].top = row + 1;
    }
    if (lines == 0 && !many) {
        // Only the piece's columns change their shape: the new top is the highest of the old and
        // the piece's cells, and every empty cell the top rose over is a hole.
        auto after = [&](int column) {
            for (int i = 0; i < changedCount; ++i)
                if (changed[i].column == column) return changed[i].top;
            return board.top[static_cast<size_t>(column)];
        };
        auto isChanged = [&](int column) {
            for (int i = 0; i < changedCount; ++i)
                if (changed[i].column == column) return true;
            return false;
        };
        for (int i = 0; i < changedCount; ++i) {
            const int c = changed[i].column, rise = changed[i].top - board.top[static_cast<size_t>(c)];
            height += rise;
            holes += rise - changed[i].added;
            // The steps to the right, and to the left where that column did not change (a pair of
            // changed columns is counted from its left one).
            if (c + 1 < columns)
                bumps += BoardView::Step(after(c), after(c + 1)) -
                         BoardView::Step(board.top[static_cast<size_t>(c)], board.top[static_cast<size_t>(c + 1)]);
            if (c > 0 && !isChanged(c - 1))
                bumps += BoardView::Step(after(c - 1), after(c)) -
                         BoardView::Step(board.top[static_cast<size_t>(c - 1)], board.top[static_cast<size_t>(c)]);
        }
    } else {
        // Completed rows go, the rows above move down; then every column is measured.
        height = holes = bumps = 0;
        zvtool::HostVector<uint8_t>& cells = Scratch().filled;
        cells = board.filled;
        for (int row = 0, to = 0; row < rows; ++row) {
            if (board.rowCount[static_cast<size_t>(row)] == columns && !stays[static_cast<size_t>(row)]) continue;
            if (to != row)
                for (int column = 0; column < columns; ++column)
                    cells[board.At(column, to)] = cells[board.At(column, row)];
            ++to;
        }
        for (int row = rows - lines; row < rows; ++row)
            for (int column = 0; column < columns; ++column) cells[board.At(column, row)] = 0;
        int previous = -1;
        for (int column = 0; column < columns; ++column) {
            int t = 0, h = 0;
            board.ColumnShape(cells, column, &t, &h);
            holes += h;
            height += t;
            if (previous >= 0) bumps += BoardView::Step(t, previous);
            previous = t;
        }
    }
    for (int k = 0; k < filled; ++k) {
        board.filled[board.At(touchedColumns[k], touchedRows[k])] = 0;
        --board.rowCount[static_cast<size_t>(touchedRows[k])];
    }
    return BoardScore(lines, height, holes, bumps);
}

}  // namespace

bool Bot::PlanPlacement(const WellView& well) {
    const SZynTetramino& active = *well.active;
    if (well.phase != PHASE_FALLING || active.minos.Size() == 0) return false;
    if (!m_NewPiece && active.groupId == m_PlacedGroup) return false;
    m_NewPiece = false;
    m_PlacedGroup = active.groupId;
    m_Plan.clear();
    m_Index = 0;

    const BZynWellGrid& grid = *well.grid;
    const BZynTetraminoTypes& types = *well.types;
    LearnRowsThatStay(grid);
    BoardView& board = Scratch().board;
    board.Read(grid);
    const bool restarts = well.movementRestartsLock;
    // The turns tried: none, one, two clockwise, one counter-clockwise; each from the last that fit.
    PlannerScratch& scratch = Scratch();
    Placement* turned = scratch.turned;
    int turnedCount = 1;
    turned[0].piece = active;
    for (int t = 1; t < 4; ++t) {
        const bool clockwise = t < 3;
        const SZynTetramino& from = clockwise ? turned[turnedCount - 1].piece : active;
        if (clockwise && turnedCount != t) continue;
        BZynPieceMotion::SRotation& rotation = scratch.rotation;
        if (!BZynPieceMotion::FindRotation(grid, types, from, clockwise, restarts, rotation)) continue;
        Placement& next = turned[turnedCount++];
        next.piece = from;
        next.piece.position = rotation.position;
        next.piece.rotation = rotation.rotation;
        next.piece.minos = rotation.minos;
        next.turns = clockwise ? t : -1;
    }
    bool found = false;
    int64_t best = 0;
    // The chosen place, by its turns and shifts.
    int choiceTurns = 0, choiceShifts = 0;
    for (int t = 0; t < turnedCount; ++t) {
        for (int direction = -1; direction <= 1; direction += 2) {
            Placement& at = scratch.at;
            at = turned[t];
            // A copy that got no minos (the game's heaps are full) would shift for ever.
            if (at.piece.minos.Size() == 0) continue;
            // Straight down from the turned place once (direction -1), then every column reached.
            for (int shifts = 0;; ++shifts) {
                if (shifts > 0 || direction < 0) {
                    // A seeded spread on every score picks among places that score about alike.
                    const int64_t score = ScoreLanding(board, at.piece, m_RowStays) + Next(kChoiceSpread);
                    if (!found || score > best) {
                        found = true;
                        best = score;
                        choiceTurns = at.turns;
                        choiceShifts = at.shifts;
                    }
                }
                if (!board.CanShift(at.piece, direction)) break;
                at.piece.position.x = static_cast<int8_t>(at.piece.position.x + direction);
                at.shifts += direction;
            }
        }
    }
    if (choiceTurns < 0) m_Plan.push_back(kCounter);
    for (int i = 0; i < choiceTurns; ++i) m_Plan.push_back(kClockwise);
    for (int i = 0; i < (choiceShifts < 0 ? -choiceShifts : choiceShifts); ++i)
        m_Plan.push_back(choiceShifts < 0 ? kLeft : kRight);
    m_Plan.push_back(kHard);
    // A seeded pause before the first press.
    m_Think = Next(kThinkSteps);
    return true;
}

void Bot::LearnRowsThatStay(const BZynWellGrid& grid) {
    // Between pieces every row that clears has cleared: a full row now is one that stays.
    const int columns = grid.GetColumns(), rows = grid.GetRows();
    if (m_RowStays.size() != static_cast<size_t>(rows)) m_RowStays.assign(static_cast<size_t>(rows), 0);
    for (int row = 0; row < rows; ++row) {
        bool full = true;
        for (int column = 0; column < columns && full; ++column) full = grid.GetSpace(column, row)->IsOccupied();
        if (full) m_RowStays[static_cast<size_t>(row)] = 1;
    }
}

bool Bot::Step(uint32_t* pressed, uint32_t* held, const WellView* well) {
    if (well && !(well->grid && well->types && well->active)) well = nullptr;
    if (well && well->phase != PHASE_FALLING && well->phase != PHASE_LOCK) m_NewPiece = true;
    if (m_Held) {
        // Release what was pressed last step (a soft drop stays down through the wait).
        if (m_Held == kSoft && m_Index >= m_Plan.size() && m_Wait > 0) {
            --m_Wait;
            return false;
        }
        m_Held = 0;
        *pressed = 0;
        *held = 0;
        return true;
    }
    if (m_Index >= m_Plan.size()) {
        if (m_Wait > 0) {
            --m_Wait;
            return false;
        }
        // Once the watched game has ended nothing is placed any more: the bot presses blindly.
        if (well && !well->ended) {
            if (!PlanPlacement(*well)) return false;
        } else {
            Plan();
        }
        if (m_Plan.empty()) return false;
    }
    if (m_Think > 0) {
        --m_Think;
        return false;
    }
    m_Held = m_Plan[m_Index++];
    *pressed = m_Held;
    *held = m_Held;
    return true;
}

}  // namespace zvplay
