// Input for headless games: rows of demo records read from a text file, and a seeded bot.
#pragma once
#include <cstdint>
#include <string>

#include "EZynPhase.h"
#include "SZynDemoRecord.h"
#include "host_allocator.h"

class BZynTetraminoTypes;
class BZynWellGrid;
struct SZynTetramino;

namespace zvplay {

// What the bot sees of a well at a step: the board, the piece types, the falling piece, the
// phase, whether movement restarts the lock clock and whether the game has ended.
struct WellView {
    const BZynWellGrid* grid = nullptr;
    const BZynTetraminoTypes* types = nullptr;
    const SZynTetramino* active = nullptr;
    EZynPhase phase = PHASE_NONE;
    bool movementRestartsLock = false;
    bool ended = false;
};

// Reads input rows in the demo recorder's format: one "{frames,pressed,held}," per line (blanks
// anywhere, the comma after the brace optional). Empty lines, lines starting with "//" and the
// recorder's "const int ...Items = N;" line are skipped. False, with the line and the reason in
// *error, at the first other line, a number out of range (frames above 65535, words above
// 4294967295) or more than `limit` rows.
typedef zvtool::HostVector<SZynDemoRecord> InputRows;
bool ParseInputRows(const char* text, size_t size, InputRows* rows, std::string* error, size_t limit = 1u << 20);
bool ReadInputFile(const char* path, InputRows* rows, std::string* error);

// A seeded player. Without a well to watch it presses buttons blindly: for each piece it turns a
// few times, moves a few columns, and drops it hard or soft. Watching a well it places each new
// piece: it tries every turn and column the piece can reach from where it is, drops it there on
// the board and takes the place with the best score (rows completed, holes, height and bumpiness,
// plus a small seeded spread, so that different seeds choose differently among places of about
// the same score), then, after a seeded pause of a few steps, turns, shifts and drops it hard.
// Rows it has seen stay full between pieces (rows of a script that clears only some) do not count
// as completed. Once that game has ended it presses blindly again. Every choice comes from its own
// generator, started from the seed and the player, or from the well, so equal seeds over equal
// games press the same buttons at the same steps.
class Bot {
public:
    explicit Bot(uint32_t seed, uint32_t player = 0);
    // The input of the next step: true (with the new pressed and held bits) when it changes.
    // With a view of its well the bot places that well's pieces; without one it plays blindly.
    bool Step(uint32_t* pressed, uint32_t* held, const WellView* well = nullptr);

private:
    uint32_t Next(uint32_t range);
    void Plan();
    // Plans the presses that place the well's falling piece; false while no new piece falls.
    bool PlanPlacement(const WellView& well);
    // Marks the rows that are full now as rows that stay full.
    void LearnRowsThatStay(const BZynWellGrid& grid);

    uint32_t m_State;
    // The planned presses of this piece, one every other step, each released on the next.
    zvtool::HostVector<uint32_t> m_Plan;
    size_t m_Index = 0;
    uint32_t m_Wait = 0;
    uint32_t m_Think = 0;
    uint32_t m_Held = 0;
    // The block group of the last piece placed, so each piece is planned once.
    uint32_t m_PlacedGroup = 0;
    // A phase between pieces has been seen since the last placement.
    bool m_NewPiece = true;
    // By row from the bottom: seen full between pieces.
    zvtool::HostVector<uint8_t> m_RowStays;
};

}  // namespace zvplay
