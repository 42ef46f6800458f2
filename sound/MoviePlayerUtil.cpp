/*
 * Weaves a planar picture into packed Y0 U Y1 V lines, writing two destination lines per pass
 * because one U and one V sample cover a block of 2 x 2 pixels.
 */
#include "MoviePlayerUtil.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

void MoviePlayerUtil::Yuv4112yuv(const void* source, void* destination, unsigned int top, unsigned int left,
                                 unsigned int width, unsigned int height, unsigned int clipWidth,
                                 unsigned int clipHeight) const {
    // Rounding down to even keeps only whole 2 x 2 blocks: a clip of 639 x 479 converts 638 x 478.
    const unsigned int w = std::min(width, clipWidth) & ~1u, h = std::min(height, clipHeight) & ~1u;
    const auto* luma = static_cast<const uint8_t*>(source);
    // The planes are located by the full source size, not the clipped one: at 640 x 480, U starts
    // at byte 307200 and V at 384000.
    const uint8_t* u = luma + size_t{width} * height;
    const uint8_t* v = u + size_t{width / 2} * (height / 2);
    const size_t line = size_t{m_DestinationWidth} * 2;
    auto* out = static_cast<uint8_t*>(destination) + size_t{top} * line + size_t{left} * 2;
    for (unsigned int y = 0; y < h; y += 2) {
        const uint8_t* y0 = luma + size_t{y} * width;
        const uint8_t* y1 = y0 + width;
        const uint8_t* cu = u + size_t{y / 2} * (width / 2);
        const uint8_t* cv = v + size_t{y / 2} * (width / 2);
        uint8_t* d0 = out + size_t{y} * line;
        uint8_t* d1 = d0 + line;
        for (unsigned int x = 0; x < w; x += 2) {
            const uint8_t cb = cu[x / 2], cr = cv[x / 2];
            d0[2 * x] = y0[x];
            d0[2 * x + 1] = cb;
            d0[2 * x + 2] = y0[x + 1];
            d0[2 * x + 3] = cr;
            d1[2 * x] = y1[x];
            d1[2 * x + 1] = cb;
            d1[2 * x + 2] = y1[x + 1];
            d1[2 * x + 3] = cr;
        }
    }
}
