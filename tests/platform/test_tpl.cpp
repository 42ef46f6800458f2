// TPL reader: images, palettes and icon frames of well-formed files, and a clear error for every
// offset or size that reaches outside the file.
#include <gtest/gtest.h>

#include <vector>

#include "byte_order.h"
#include "platform/tpl_builder.h"
#include "tpl.h"

namespace {

using tpltest::Build;
using tpltest::Built;

TEST(Tpl, ReadsImagesPalettesAndIconFrames) {
    Built b = Build({{32, 32, HOST_TPL_FORMAT_RGB5A3, 0},
                     {32, 32, HOST_TPL_FORMAT_CI8, 256},
                     {16, 16, 14, 0},  // another format: no bytes for the card
                     {30, 30, HOST_TPL_FORMAT_CI8, 16}});
    HostTplFile tpl;
    ASSERT_EQ(HOST_TPL_OK, hostTplOpen(&tpl, b.bytes.data(), static_cast<uint32_t>(b.bytes.size())));
    EXPECT_EQ(4u, tpl.imageCount);

    HostTplImage im;
    ASSERT_EQ(HOST_TPL_OK, hostTplGetImage(&tpl, 3, &im));
    EXPECT_EQ(30, im.width);
    EXPECT_EQ(30, im.height);
    // Both sides of the 30 x 30 image round up to 32, at one byte a pixel.
    EXPECT_EQ(32u * 32u, im.dataSize);  // padded to whole 8 x 4 tiles
    EXPECT_EQ(b.data[3], im.dataOffset);
    EXPECT_EQ(1u, im.wrapS);
    EXPECT_EQ(1u, im.minFilter);
    EXPECT_FLOAT_EQ(0.5f, im.lodBias);
    EXPECT_EQ(3, im.maxLod);
    EXPECT_TRUE(im.hasPalette);
    EXPECT_EQ(16, im.paletteEntries);
    EXPECT_EQ(2u, im.paletteFormat);
    // 16 entries of two bytes each.
    EXPECT_EQ(32u, im.paletteSize);
    EXPECT_EQ(b.bytes.data() + b.palette[3], hostTplPaletteData(&tpl, &im));
    EXPECT_EQ(HOST_TPL_ERROR_INDEX, hostTplGetImage(&tpl, 4, &im));

    // Expected frame for each image. 32 x 32 pixels take 2048 bytes at two bytes a pixel and 1024
    // at one. Format 14 succeeds with no pixels, so a caller must expect a null pointer together
    // with HOST_TPL_OK.
    struct Frame {
        uint32_t format, bytes;
        bool palette;
        int32_t result;
    } frames[] = {
        {HOST_TPL_FORMAT_RGB5A3, 2048, false, HOST_TPL_OK},
        {HOST_TPL_FORMAT_CI8, 1024, true, HOST_TPL_OK},
        {14, 0, false, HOST_TPL_OK},
        {HOST_TPL_FORMAT_CI8, 0, false, HOST_TPL_ERROR_FRAME},  // not 32 x 32, short palette
    };
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        HostTplIconFrame f;
        ASSERT_EQ(frames[i].result, hostTplGetIconFrame(&tpl, i, &f));
        if (frames[i].result != HOST_TPL_OK) continue;
        EXPECT_EQ(frames[i].format, f.format);
        EXPECT_EQ(frames[i].bytes, f.pixelBytes);
        if (f.pixelBytes) {
            EXPECT_EQ(b.bytes.data() + b.data[i], f.pixels);
            // The builder fills image i with i + 1, so the last byte shows that the whole range
            // belongs to this image and does not run into the next.
            EXPECT_EQ(uint8_t(i + 1), f.pixels[f.pixelBytes - 1]);
        } else {
            EXPECT_EQ(nullptr, f.pixels);
        }
        EXPECT_EQ(frames[i].palette, f.palette != nullptr);
        if (f.palette) {
            EXPECT_EQ(uint8_t(0x80 + i), f.palette[HOST_TPL_ICON_PALETTE_BYTES - 1]);
        }
    }
}

TEST(Tpl, FramesMayShareOneImageHeader) {
    Built b = Build({{32, 32, HOST_TPL_FORMAT_CI8, 256}, {32, 32, HOST_TPL_FORMAT_RGB5A3, 0}});
    // The table starts at 12 with 8 bytes an entry, so entry 1 has its image header offset at 20
    // and its palette header offset at 24.
    WriteBE32(b.bytes.data() + 20, b.imageHeader[0]);  // second entry names the first image
    WriteBE32(b.bytes.data() + 24, b.paletteHeader[0]);
    HostTplFile tpl;
    ASSERT_EQ(HOST_TPL_OK, hostTplOpen(&tpl, b.bytes.data(), static_cast<uint32_t>(b.bytes.size())));
    HostTplIconFrame f0, f1;
    ASSERT_EQ(HOST_TPL_OK, hostTplGetIconFrame(&tpl, 0, &f0));
    ASSERT_EQ(HOST_TPL_OK, hostTplGetIconFrame(&tpl, 1, &f1));
    EXPECT_EQ(f0.pixels, f1.pixels);
    EXPECT_EQ(f0.palette, f1.palette);
    // The format comes from the shared header, not from the RGB5A3 image that entry 1 named
    // before.
    EXPECT_EQ(HOST_TPL_FORMAT_CI8, f1.format);
}

TEST(Tpl, EveryOffsetAndSizeIsCheckedAgainstTheFile) {
    const Built good = Build({{32, 32, HOST_TPL_FORMAT_RGB5A3, 0}, {32, 32, HOST_TPL_FORMAT_CI8, 256}});
    const uint32_t size = static_cast<uint32_t>(good.bytes.size());
    // Each case damages one field of an otherwise good file. Many miss by a single byte: a 36-byte
    // image header at size - 35 ends at size + 1, and so do 1024 pixel bytes at size - 1023.
    // Others would wrap in 32 bits and seem to fit: 0xFFFFFFF0 + 36 gives 20, and 0x20000000 table
    // entries of 8 bytes give 0.
    struct Case {
        const char* what;
        uint32_t at;     // where a big-endian word (or half word) is written
        uint32_t value;
        bool half;
        // When the open is expected to fail, image is not looked at and its 0 means nothing.
        int32_t open, image;  // expected results of the open and of image 1 (or 0 for the table)
    } cases[] = {
        {"version", 0, 0x0020AF31, false, HOST_TPL_ERROR_VERSION, 0},
        {"image count", 4, 0x20000000, false, HOST_TPL_ERROR_RANGE, 0},
        {"table offset", 8, 0xFFFFFFF8, false, HOST_TPL_ERROR_RANGE, 0},
        {"table past the end", 8, size - 8, false, HOST_TPL_ERROR_RANGE, 0},
        {"image header", 20, size - 35, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"image header wraps", 20, 0xFFFFFFF0, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"palette header", 24, size - 11, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"data offset", good.imageHeader[1] + 8, size - 1023, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"data offset wraps", good.imageHeader[1] + 8, 0xFFFFFF00, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"width", good.imageHeader[1] + 2, 0xFFFF, true, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"palette entries", good.paletteHeader[1], 0xFFFF, true, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"palette offset", good.paletteHeader[1] + 8, size - 511, false, HOST_TPL_OK, HOST_TPL_ERROR_RANGE},
        {"small frame", good.imageHeader[1] + 2, 16, true, HOST_TPL_OK, HOST_TPL_ERROR_FRAME},
        {"short palette", good.paletteHeader[1], 255, true, HOST_TPL_OK, HOST_TPL_ERROR_FRAME},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh copy for each case keeps the damage from adding up. It has to outlive tpl,
        // because frames point into these bytes.
        std::vector<uint8_t> bad = good.bytes;
        if (k.half) WriteBE16(bad.data() + k.at, static_cast<uint16_t>(k.value));
        else WriteBE32(bad.data() + k.at, k.value);
        HostTplFile tpl;
        ASSERT_EQ(k.open, hostTplOpen(&tpl, bad.data(), size));
        if (k.open != HOST_TPL_OK) continue;
        HostTplIconFrame f;
        EXPECT_EQ(k.image, hostTplGetIconFrame(&tpl, 1, &f));
        // Damage to image 1 must not make image 0 unreadable.
        EXPECT_EQ(HOST_TPL_OK, hostTplGetIconFrame(&tpl, 0, &f));
    }
    HostTplFile tpl;
    // The file header alone takes 12 bytes, so 11 are too few. A null buffer gives the same error,
    // whatever size is claimed.
    EXPECT_EQ(HOST_TPL_ERROR_SHORT, hostTplOpen(&tpl, good.bytes.data(), 11));
    EXPECT_EQ(HOST_TPL_ERROR_SHORT, hostTplOpen(&tpl, nullptr, 100));
    // Two entries need 12 + 16 = 28 bytes, and 27 cuts off the last one.
    EXPECT_EQ(HOST_TPL_ERROR_RANGE, hostTplOpen(&tpl, good.bytes.data(), 12 + 15));  // half a table
}

}  // namespace
