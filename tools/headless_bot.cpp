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

// The planner's work storage, kept between pieces (and shared by every bot: planning never
// nests), so a warm game plans its pieces without taking heap blocks.
struct PlannerScratch {
    Placement turned[4];
    Placement at;
    Placement choice;
    BZynPieceMotion::SRotation rotation;
    zvtool::HostVector<uint8_t> filled;
};

PlannerScratch& Scratch() {
    static PlannerScratch scratch;
    return scratch;
}

// The board after the piece lands where it falls straight down from its place, scored: rows it
// completes count for, holes (empty cells under a filled one), the columns' summed height and
// the height steps between neighbouring columns count against. Completed rows clear unless the
// bot has seen that row stay full. A mino left above the top (the game would end) scores lowest.
int64_t ScoreLanding(const BZynWellGrid& grid, const SZynTetramino& piece, const zvtool::HostVector<uint8_t>& stays) {
    const int columns = grid.GetColumns(), rows = grid.GetRows();
    const int landing = BZynPieceMotion::GhostRow(grid, piece);
    zvtool::HostVector<uint8_t>& filled = Scratch().filled;
    filled.assign(static_cast<size_t>(columns) * rows, 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            filled[static_cast<size_t>(row) * columns + column] = grid.GetSpace(column, row)->IsOccupied();
    for (int i = 0; i < piece.minos.Size(); ++i) {
        const int column = piece.position.x + piece.minos[i].position.x;
        const int row = landing + piece.minos[i].position.y;
        if (row >= rows) return INT64_MIN / 2;
        if (column >= 0 && column < columns && row >= 0) filled[static_cast<size_t>(row) * columns + column] = 1;
    }
    // Completed rows go, the rows above move down.
    int lines = 0;
    for (int row = 0, to = 0; row < rows; ++row) {
        bool full = true;
        for (int column = 0; column < columns && full; ++column) full = filled[static_cast<size_t>(row) * columns + column];
        if (full && !stays[static_cast<size_t>(row)]) {
            ++lines;
            continue;
        }
        if (to != row)
            for (int column = 0; column < columns; ++column)
                filled[static_cast<size_t>(to) * columns + column] = filled[static_cast<size_t>(row) * columns + column];
        ++to;
    }
    for (int row = rows - lines; row < rows; ++row)
        for (int column = 0; column < columns; ++column) filled[static_cast<size_t>(row) * columns + column] = 0;
    int64_t height = 0, holes = 0, bumps = 0;
    int previous = -1;
    for (int column = 0; column < columns; ++column) {
        int top = 0;
        for (int row = rows - 1; row >= 0; --row)
            if (filled[static_cast<size_t>(row) * columns + column]) {
                top = row + 1;
                break;
            }
        for (int row = 0; row < top; ++row) holes += !filled[static_cast<size_t>(row) * columns + column];
        height += top;
        if (previous >= 0) bumps += top > previous ? top - previous : previous - top;
        previous = top;
    }
    return 76 * lines - 51 * height - 36 * holes - 18 * bumps;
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
    Placement& choice = scratch.choice;
    choice.turns = choice.shifts = 0;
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
                    const int64_t score = ScoreLanding(grid, at.piece, m_RowStays) + Next(kChoiceSpread);
                    if (!found || score > best) {
                        found = true;
                        best = score;
                        choice = at;
                    }
                }
                if (!BZynPieceMotion::CanShift(grid, at.piece, direction)) break;
                at.piece.position.x = static_cast<int8_t>(at.piece.position.x + direction);
                at.shifts += direction;
            }
        }
    }
    if (choice.turns < 0) m_Plan.push_back(kCounter);
    for (int i = 0; i < choice.turns; ++i) m_Plan.push_back(kClockwise);
    for (int i = 0; i < (choice.shifts < 0 ? -choice.shifts : choice.shifts); ++i)
        m_Plan.push_back(choice.shifts < 0 ? kLeft : kRight);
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
