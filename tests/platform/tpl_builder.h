// Builds TPL files for tests: a header, the image table, then per image its headers, pixels and
// palette. The pixel bytes of image i are i + 1, its palette bytes 0x80 + i.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "byte_order.h"
#include "tpl.h"

namespace tpltest {

struct Image {
    uint16_t width, height;
    uint32_t format;
    uint16_t paletteEntries;  // 0: no palette header
};

struct Built {
    std::vector<uint8_t> bytes;
    // File offsets, one entry per image in each vector. An image without a palette has 0 in
    // paletteHeader and palette, which keeps the indexes aligned.
    std::vector<uint32_t> imageHeader, paletteHeader, data, palette;
};

// Rounds each side up to whole tiles: 4 x 4 at two bytes a pixel for RGB5A3, 8 x 4 at one byte for
// CI8. Other formats get a fixed 64 bytes.
inline uint32_t PixelBytes(const Image& im) {
    if (im.format == HOST_TPL_FORMAT_RGB5A3) return ((im.width + 3u) & ~3u) * ((im.height + 3u) & ~3u) * 2;
    if (im.format == HOST_TPL_FORMAT_CI8) return ((im.width + 7u) & ~7u) * ((im.height + 3u) & ~3u);
    return 64;
}

// Works in two passes: the first fixes every offset, the second writes into a buffer already at
// its final size, so p stays valid.
inline Built Build(const std::vector<Image>& images) {
    Built b;
    uint32_t pos = 12 + 8 * static_cast<uint32_t>(images.size());
    for (const Image& im : images) {
        // Rounds up to a multiple of 32. Two images end their table at 28, so the first header
        // lands at 32.
        pos = (pos + 31) & ~31u;
        b.imageHeader.push_back(pos);
        pos += 36;
        b.paletteHeader.push_back(im.paletteEntries ? pos : 0);
        if (im.paletteEntries) pos += 12;
        pos = (pos + 31) & ~31u;
        b.data.push_back(pos);
        pos += PixelBytes(im);
        // Needs no rounding, because PixelBytes gives multiples of 32.
        b.palette.push_back(im.paletteEntries ? pos : 0);
        pos += im.paletteEntries * 2u;
    }
    // Zero filling covers the padding and the header fields not written below.
    b.bytes.assign(pos, 0);
    uint8_t* p = b.bytes.data();
    WriteBE32(p, HOST_TPL_VERSION);
    WriteBE32(p + 4, static_cast<uint32_t>(images.size()));
    WriteBE32(p + 8, 12);
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& im = images[i];
        WriteBE32(p + 12 + 8 * i, b.imageHeader[i]);
        WriteBE32(p + 16 + 8 * i, b.paletteHeader[i]);
        uint8_t* h = p + b.imageHeader[i];
        WriteBE16(h, im.height);
        WriteBE16(h + 2, im.width);
        WriteBE32(h + 4, im.format);
        WriteBE32(h + 8, b.data[i]);
        WriteBE32(h + 12, 1);
        WriteBE32(h + 20, 1);
        WriteBEFloat(h + 28, 0.5f);
        h[34] = 3;
        std::fill_n(p + b.data[i], PixelBytes(im), uint8_t(i + 1));
        if (im.paletteEntries) {
            uint8_t* ph = p + b.paletteHeader[i];
            WriteBE16(ph, im.paletteEntries);
            WriteBE32(ph + 4, 2);
            WriteBE32(ph + 8, b.palette[i]);
            std::fill_n(p + b.palette[i], im.paletteEntries * 2u, uint8_t(0x80 + i));
        }
    }
    return b;
}

}  // namespace tpltest
