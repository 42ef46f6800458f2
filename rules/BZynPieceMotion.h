// Where the falling piece may go: the tests behind shifting, turning with kicks from the piece
// type's offset lists, falling one row, the entry of a new piece and the ghost's landing row.
// They read the board only and change nothing; the well applies their answers and tells the
// playframe.
//
// Board is any type with GetColumns(), GetRows() and GetSpace(column, row) giving a cell with
// polyminoId and minoType, or null outside the board. No cell outside the walls or below row 0 is
// ever read, whatever the piece's position; rows at or above the top count as free.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BZynTetraminoTypes.h"
#include "SZynMino.h"

namespace BZynPieceMotion {

// Shifts, falling and the ghost see a cell as blocked once it belongs to a polymino; turns see
// it blocked as soon as it holds a mino. Every occupied cell carries both once the polyminos are
// built, which happens before any piece is generated.
enum EBlocking {
    BLOCKED_BY_POLYMINO,
    BLOCKED_BY_MINO,
};

// The rows of a piece never leave the signed 8-bit range of its position.
inline constexpr int MAX_PIECE_ROW = INT8_MAX;

// A cell on the board or above its top: blocked by what it holds; free above the top.
template <class Board>
bool IsBlocked(const Board& board, int column, int row, EBlocking blocking) {
    if (row >= board.GetRows()) return false;
    const auto* cell = board.GetSpace(column, row);
    if (!cell) return true;
    return blocking == BLOCKED_BY_POLYMINO ? cell->polyminoId != -1 : cell->minoType != -1;
}

// Whether the minos fit with the origin at (x, y): every mino inside the walls, at row 0 or
// above, on a free cell (or above the top).
template <class Board>
bool Fits(const Board& board, const BUtlObjectVector<SZynMino>& minos, int x, int y, EBlocking blocking) {
    for (int i = 0; i < minos.Size(); ++i) {
        int column = x + minos[i].position.x;
        int row = y + minos[i].position.y;
        if (column < 0 || column >= board.GetColumns() || row < 0) return false;
        if (IsBlocked(board, column, row, blocking)) return false;
    }
    return true;
}

// A shift of one column (direction -1 left, +1 right): no mino may stand at the wall it moves
// toward, and the cell beside each mino below the top must be free.
template <class Board>
bool CanShift(const Board& board, const SZynTetramino& piece, int direction) {
    for (int i = 0; i < piece.minos.Size(); ++i) {
        int column = piece.position.x + piece.minos[i].position.x;
        int row = piece.position.y + piece.minos[i].position.y;
        if (direction > 0 && column >= board.GetColumns() - 1) return false;
        if (direction < 0 && column <= 0) return false;
        if (row < board.GetRows() && (row < 0 || IsBlocked(board, column + direction, row, BLOCKED_BY_POLYMINO)))
            return false;
    }
    return true;
}

// The piece can fall one row: below every mino lies row 0 or higher, free or above the top. Only
// the cells directly below the minos are looked at, so this is also the entry test of a new piece.
// A piece without minos has nothing that could fall: it rests where it is.
template <class Board>
bool CanMoveDown(const Board& board, const SZynTetramino& piece) {
    if (piece.minos.Size() == 0) return false;
    for (int i = 0; i < piece.minos.Size(); ++i) {
        int column = piece.position.x + piece.minos[i].position.x;
        int below = piece.position.y + piece.minos[i].position.y - 1;
        if (below < 0 || IsBlocked(board, column, below, BLOCKED_BY_POLYMINO)) return false;
    }
    return true;
}

// The row the piece would land on falling straight down: the piece's row less (d - 1) for the
// smallest d >= 1 at which the piece lowered d rows meets a wall, the bottom or a blocked cell.
template <class Board>
int GhostRow(const Board& board, const SZynTetramino& piece) {
    if (piece.minos.Size() == 0) return piece.position.y;
    int d = 1;
    while (Fits(board, piece.minos, piece.position.x, piece.position.y - d, BLOCKED_BY_POLYMINO)) ++d;
    return piece.position.y - (d - 1);
}

// The result of a turn: where the origin goes, the new rotation and its mino offsets.
struct SRotation {
    SRotation() : minos(16) {}
    SZynPoint position;
    EZynRotation rotation = ROTATION_0;
    BUtlObjectVector<SZynMino> minos;
};

// Finds where a quarter turn puts the piece. Candidate k moves the origin by the k-th offset of
// the current rotation less the k-th offset of the new one; the first candidate that fits wins.
// Unless movement restarts the lock clock, a candidate above the current row is refused, except
// for piece type 6, which may kick upwards. Only as many candidates are tried as both offset
// lists hold. False when no candidate fits.
template <class Board>
bool FindRotation(const Board& board, const BZynTetraminoTypes& types, const SZynTetramino& piece, bool clockwise,
                  bool movementRestartsLock, SRotation& result) {
    EZynRotation from = static_cast<EZynRotation>(piece.rotation % ROTATION_COUNT);
    EZynRotation to = static_cast<EZynRotation>((from + (clockwise ? 1u : 3u)) % ROTATION_COUNT);
    types.GetMinoList(piece.pieceType, to, result.minos);
    uint32_t count = types.GetKickCount(piece.pieceType, from, to);
    for (uint32_t k = 0; k < count; ++k) {
        SZynPoint a, b;
        types.GetOffset(piece.pieceType, from, k, a);
        types.GetOffset(piece.pieceType, to, k, b);
        int x = piece.position.x + a.x - b.x;
        int y = piece.position.y + a.y - b.y;
        if (y > MAX_PIECE_ROW || x < INT8_MIN || x > INT8_MAX) continue;
        if (!movementRestartsLock && y > piece.position.y && piece.pieceType != 6) continue;
        if (!Fits(board, result.minos, x, y, BLOCKED_BY_MINO)) continue;
        result.position = SZynPoint(static_cast<int8_t>(x), static_cast<int8_t>(y));
        result.rotation = to;
        return true;
    }
    return false;
}

// The piece's row raised by rows, held within the range of a piece's position.
inline int8_t RaisedRow(int8_t row, int rows) {
    int raised = row + rows;
    return static_cast<int8_t>(raised > MAX_PIECE_ROW ? MAX_PIECE_ROW : raised);
}

}  // namespace BZynPieceMotion
