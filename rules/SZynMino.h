// One mino: a single square of a piece, polymino, trash layout or playframe block group, and
// the piece that carries minos through the rule engine into the playframe messages.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BUtlPoint2D.h"

// Columns and rows of minos and pieces are signed 8-bit: offsets from a piece's origin are
// negative as often as positive.
typedef BUtlPoint2D<int8_t> SZynPoint;

struct SZynMino {
    SZynMino() = default;
    SZynMino(int8_t x, int8_t y, int type) : position(x, y), minoType(type) {}

    bool operator==(const SZynMino&) const = default;

    // x: column, y: row counted upwards. An offset from the piece's origin in a piece, an
    // absolute cell in a polymino or trash layout, an offset from the group's position in a
    // playframe create message.
    SZynPoint position;
    // Mino type index; playframe create messages may carry it raised by 1000000.
    int minoType = 0;
};

// Rotation of a piece: 0 spawn orientation, then quarter turns clockwise.
enum EZynRotation : uint32_t {
    ROTATION_0 = 0,
    ROTATION_90 = 1,
    ROTATION_180 = 2,
    ROTATION_270 = 3,
};
inline constexpr uint32_t ROTATION_COUNT = 4;

// One piece, in the queue, falling or held.
struct SZynTetramino {
    SZynTetramino() : minos(16) {}

    // The piece's block group on the playframe; 0 until the piece is shown.
    uint32_t groupId = 0;
    // Index into the piece-type registry.
    uint32_t pieceType = 0;
    // The minos in the current rotation, as offsets from position.
    BUtlObjectVector<SZynMino> minos;
    // Column and row of the origin, row counted from the bottom.
    SZynPoint position;
    EZynRotation rotation = ROTATION_0;
};
