// The built-in vertex tables of memory images.
#include "gcVertexTables.h"

#include <bit>

#include "porcupine.h"

namespace {

// Builds two lookup tables at compile time, normals and greys, as raw bytes in the console's
// memory layout. The source array must hold exactly the declared number of normals.
static_assert(gcNormalPorcupineCount == PORCUPINE_COUNT);

constexpr std::array<uint8_t, gcNormalPorcupineCount * 12> NormalBytes() {
    std::array<uint8_t, gcNormalPorcupineCount * 12> bytes{};
    for (int i = 0; i < gcNormalPorcupineCount; ++i)
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = std::bit_cast<uint32_t>(porcupine[i][k]);
            // Shifts of 24, 16, 8 and 0 store the top byte first on any host: 1.0f becomes 3F 80
            // 00 00.
            for (int b = 0; b < 4; ++b) bytes[(i * 3 + k) * 4 + b] = static_cast<uint8_t>(u >> (24 - 8 * b));
        }
    return bytes;
}

constexpr std::array<uint8_t, gcGreyScaleCount * 4> GreyBytes() {
    std::array<uint8_t, gcGreyScaleCount * 4> bytes{};
    for (int i = 0; i < gcGreyScaleCount; ++i) {
        // Index 126 gives 126, 127 gives 128 and 254 gives 255.
        const uint8_t g = static_cast<uint8_t>(i < 127 ? i : i + 1);  // no level 127
        bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = g;
        bytes[i * 4 + 3] = 255;
    }
    return bytes;
}

}  // namespace

alignas(32) extern constexpr std::array<uint8_t, gcNormalPorcupineCount * 12> gcNormalPorcupine = NormalBytes();
alignas(32) extern constexpr std::array<uint8_t, gcGreyScaleCount * 4> gcGreyScale = GreyBytes();
