// The block manager of the playframes: it makes the 3D blocks of block groups. The rule engine
// marks the minos of polyminos settled on the board by raising their mino type by
// SETTLED_TYPE_OFFSET in its create messages; the block manager draws such blocks with its second
// set of appearances.
#pragma once
#include <cstdint>

class BBlkBlockManager {
public:
    static constexpr uint32_t SETTLED_TYPE_OFFSET = 1000000;
};
