/*
 * Provides the storage behind keyed channels and the reciprocal table that sampling multiplies by.
 * An index allocates one entry more than its keys and marks it as the end, so a lookup at the last
 * key can still read a following frame. The two array functions are shared with the channels'
 * value arrays and report failure as null, which callers have to test.
 */
#include "tTimeIndex.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "m3dTempAlloc.h"

namespace {

// Zero is handled apart to avoid dividing by it; a gap that maps to entry 0 then gives a fraction
// of 0.
constexpr float Reciprocal(int i) { return i == 0 ? 0.0f : 1.0f / static_cast<float>(i); }

}  // namespace

const float tTimeIndex::ooTable[64] = {
    Reciprocal(0),  Reciprocal(1),  Reciprocal(2),  Reciprocal(3),  Reciprocal(4),  Reciprocal(5),
    Reciprocal(6),  Reciprocal(7),  Reciprocal(8),  Reciprocal(9),  Reciprocal(10), Reciprocal(11),
    Reciprocal(12), Reciprocal(13), Reciprocal(14), Reciprocal(15), Reciprocal(16), Reciprocal(17),
    Reciprocal(18), Reciprocal(19), Reciprocal(20), Reciprocal(21), Reciprocal(22), Reciprocal(23),
    Reciprocal(24), Reciprocal(25), Reciprocal(26), Reciprocal(27), Reciprocal(28), Reciprocal(29),
    Reciprocal(30), Reciprocal(31), Reciprocal(32), Reciprocal(33), Reciprocal(34), Reciprocal(35),
    Reciprocal(36), Reciprocal(37), Reciprocal(38), Reciprocal(39), Reciprocal(40), Reciprocal(41),
    Reciprocal(42), Reciprocal(43), Reciprocal(44), Reciprocal(45), Reciprocal(46), Reciprocal(47),
    Reciprocal(48), Reciprocal(49), Reciprocal(50), Reciprocal(51), Reciprocal(52), Reciprocal(53),
    Reciprocal(54), Reciprocal(55), Reciprocal(56), Reciprocal(57), Reciprocal(58), Reciprocal(59),
    Reciprocal(60), Reciprocal(61), Reciprocal(62), Reciprocal(63),
};

namespace m3d {

void* AllocChannelArray(long long count, unsigned int size, bool temporary) {
    if (count <= 0 || size == 0) return nullptr;
    // Multiplied in 64 bits so the size can be compared with UINT_MAX before it is narrowed for
    // the allocator.
    const unsigned long long bytes = static_cast<unsigned long long>(count) * size;
    if (bytes > UINT_MAX) return nullptr;
    if (temporary) return MallocTemp(static_cast<unsigned int>(bytes));
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)];
}

// The flag must be the one used at allocation, because the two kinds of memory are returned in
// different ways.
void FreeChannelArray(void* array, bool temporary) {
    if (!array) return;
    if (temporary) FreeTemp(array);
    else delete[] static_cast<unsigned char*>(array);
}

}  // namespace m3d

// The key count is widened before 1 is added, so the largest int does not overflow. Three keys
// give four entries: 0, 0, 0 and 0xFFFF.
tTimeIndex::tTimeIndex(int keyCount, bool temporary)
    : temporary(temporary),
      frames(keyCount >= 0 ? static_cast<uint16_t*>(m3d::AllocChannelArray(keyCount + 1LL, sizeof(uint16_t), temporary))
                           : nullptr) {
    if (!frames) return;
    std::memset(frames, 0, static_cast<std::size_t>(keyCount) * sizeof(uint16_t));
    frames[keyCount] = END_FRAME;
}

tTimeIndex::~tTimeIndex() { m3d::FreeChannelArray(frames, temporary); }
