// Images: sizes and allocation by type, palettes, resizing, and block copies with their clipping,
// colour keys and alpha blends.
#include <gtest/gtest.h>

#include <vector>

#include "image_test_support.h"
#include "m3dTempAlloc.h"
#include "tImage.h"

namespace {

using image_test::ImagePtr;

// The temporary allocator's blocks in use and a failure switch.
struct TempCount {
    // Blocks handed out by Malloc and not yet given back through Free; TearDown expects it to be 0
    // again.
    static inline int live = 0;
    static inline int failFrom = -1;  // the allocation that fails first (counted from 0), -1 none
    // Moves only while failFrom is 0 or more, since the && in Malloc stops before made++
    // otherwise. A test can therefore set failFrom = made at any point to make the very next
    // allocation fail.
    static inline int made = 0;
    static void* Malloc(unsigned long size) {
        if (failFrom >= 0 && made++ >= failFrom) return nullptr;
        // Counted after the failure check, so a refused request leaves live balanced.
        ++live;
        return new char[size];
    }
    static void Free(void* block) {
        // Every call counts, one with a null block too, so a Free that matches no successful
        // Malloc shows up as a wrong live count.
        --live;
        delete[] static_cast<char*>(block);
    }
};

// Routes the temporary allocator through TempCount for the length of each test, so that every test
// also checks for leaked blocks.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TempCount::live = TempCount::made = 0;
        TempCount::failFrom = -1;
        m3d::SetTempAlloc(TempCount::Malloc, TempCount::Free);
    }
    void TearDown() override {
        m3d::SetTempAlloc(nullptr, nullptr);
        // The images a test holds in local ImagePtrs are destroyed before TearDown runs, so
        // anything but 0 here is a leaked block or one freed twice.
        EXPECT_EQ(TempCount::live, 0);
    }

    // A w of 0 skips SetSize and leaves the image as constructed, which is how the tests get one
    // without pixels; h is then ignored.
    template <class T>
    static ImagePtr Make(int w, int h, tImage::AllocType type = tImage::ALLOC_TEMP) {
        T* image = new (type) T();
        if (image && w) image->SetSize(w, h);
        return ImagePtr(image);
    }
    // A 32-bit image whose pixel (x, y) is base + y * 16 + x.
    static ImagePtr Numbered(int w, int h, uint32_t base) {
        ImagePtr image = Make<tImage32>(w, h);
        // Rows are 16 apart, so values stay distinct for widths up to 16 and can be read off in
        // hex: with base 0x100, pixel (2, 1) is 0x112.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetColour(x, y, base + uint32_t(y * 16 + x));
        return image;
    }
};

TEST_F(ImageTest, ImagesAndPixelsComeFromTheAllocatorOfTheirType) {
    {
        // The inner scope destroys both images before the count after it is checked.
        ImagePtr temp = Make<tImage32>(4, 3);
        EXPECT_FALSE(temp->IsHeapAllocated());
        EXPECT_EQ(TempCount::live, 2);  // the object and its pixels
        // 64 pixels do not fit the block made for 12, so a count that stays at 2 means the old
        // pixel block was freed when the new one took its place.
        temp->ReSize(8, 8);
        EXPECT_EQ(TempCount::live, 2);
        ImagePtr heap = Make<tImage8>(4, 3, tImage::ALLOC_HEAP);
        EXPECT_TRUE(heap->IsHeapAllocated());
        // Neither the heap image nor its pixels went through the temporary allocator, so the two
        // blocks are still those of temp.
        EXPECT_EQ(TempCount::live, 2);
    }
    EXPECT_EQ(TempCount::live, 0);

    // Fresh images: empty, depth by kind, alpha depth 8, no key, no alpha.
    ImagePtr eight = Make<tImage8>(0, 0);
    EXPECT_EQ(eight->GetDepth(), 8);
    EXPECT_EQ(eight->GetPixels(), nullptr);
    EXPECT_EQ(eight->GetWidth(), 0);
    EXPECT_EQ(eight->GetAlphaDepth(), 8);
    EXPECT_FALSE(eight->GetHasAlpha());
    EXPECT_FALSE(eight->GetColourKeyEnabled());
    EXPECT_EQ(static_cast<tImage8*>(eight.get())->GetUsedColours(), 256);
    EXPECT_EQ(Make<tImage32>(0, 0)->GetDepth(), 32);
    EXPECT_EQ(eight->Lock(), 0);
}

TEST_F(ImageTest, ASizeThatCannotBeAllocatedLeavesNoPixels) {
    ImagePtr image = Make<tImage32>(4, 4);
    // made is still 0 here, as it stands still while failFrom is -1, so the threshold is 0 and the
    // next Malloc returns null.
    TempCount::failFrom = TempCount::made;  // every allocation from here fails
    image->ReSize(8, 8);                    // kept as it was
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_NE(image->GetPixels(), nullptr);
    // Unlike ReSize, a failed SetSize does not keep the old picture: the 4 x 4 pixels are gone and
    // both sides read 0. It has to come after the ReSize check, which needs those pixels.
    image->SetSize(16, 16);
    EXPECT_EQ(image->GetPixels(), nullptr);
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetHeight(), 0);
    TempCount::failFrom = -1;
    // The allocator works again, so these refusals come from the sizes themselves: a zero side, a
    // negative side, and 2^30 pixels, whose 2^32 bytes would wrap to 0 in a 32-bit count.
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {1 << 16, 1 << 14}}) {
        image->SetSize(w, h);
        EXPECT_EQ(image->GetPixels(), nullptr) << w << "x" << h;
    }
    image->SetImage(2, 1, nullptr);  // sized, nothing copied
    EXPECT_EQ(image->GetWidth(), 2);
    const uint32_t two[] = {0x11223344u, 0x55667788u};
    image->SetImage(2, 1, two);
    EXPECT_EQ(image->GetColour(1, 0), 0x55667788u);
}

TEST_F(ImageTest, PalettesAndIndices) {
    ImagePtr image = Make<tImage8>(3, 2);
    auto* eight = static_cast<tImage8*>(image.get());
    std::vector<mddiColour> colours(256);
    // Entry i is the opaque grey of level i, so a looked-up colour shows its index: entry 200 is
    // 0xFFC8C8C8.
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = 0xFF000000u | uint32_t(i) * 0x010101u;
    eight->SetPalette(colours.data(), 256);
    std::vector<mddiColour> sixteen(16, mddiColour(0x80102030u));
    eight->SetPalette(sixteen.data(), 16);  // cleared first: 16 to 255 are 0
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(15)), 0x80102030u);
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(16)), 0u);
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(255)), 0u);
    eight->SetPalette(colours.data(), 256);
    // 256 - 240 is 16, a short palette once more: entry 200 loses its grey here and gets its next
    // value from SetPaletteEntry.
    eight->SetPalette(sixteen.data(), 256 - 240);
    eight->SetPaletteEntry(200, 0xFFABCDEFu);
    eight->SetPaletteEntry(256, 0xFFFFFFFFu);  // outside: ignored
    EXPECT_EQ(uint32_t(eight->GetPalette()[200]), 0xFFABCDEFu);
    // Reading outside the palette gives 0 instead of touching memory before the first entry.
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(-1)), 0u);
    eight->SetPalette(colours.data(), 256);
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(200)), 0xFFC8C8C8u);  // 256 entries replace all
    eight->SetUsedColours(16);
    EXPECT_EQ(eight->GetUsedColours(), 16);

    eight->Clear(0x1207);  // the low byte
    EXPECT_EQ(eight->GetPixelIndex(2, 1), 7);
    eight->SetPixelIndex(1, 0, 0x1FE);
    EXPECT_EQ(eight->GetPixelIndex(1, 0), 0xFE);
    EXPECT_EQ(eight->GetColour(1, 0), 0xFFFEFEFEu);
    // On an 8-bit image SetColour stores the low byte as an index and does not search the palette
    // for a colour. Pixel (0, 1) of a 3-wide image is index 1 * 3 + 0 = 3.
    eight->SetColour(0, 1, 0xAB);
    EXPECT_EQ(eight->GetIndices()[3], 0xAB);
}

TEST_F(ImageTest, ReSizeKeepsTheTopLeftAndClearsTheRest) {
    ImagePtr image = Numbered(3, 2, 0x100);
    image->ReSize(4, 3);
    EXPECT_EQ(image_test::Colours(image.get()),
              (std::vector<uint32_t>{0x100, 0x101, 0x102, 0, 0x110, 0x111, 0x112, 0, 0, 0, 0, 0}));
    image->ReSize(2, 1);
    EXPECT_EQ(image_test::Colours(image.get()), (std::vector<uint32_t>{0x100, 0x101}));
    ImagePtr empty = Make<tImage8>(0, 0);
    // With no old pixels to keep, ReSize still sizes the image and leaves every index 0.
    empty->ReSize(3, 2);
    EXPECT_EQ(empty->GetWidth(), 3);
    EXPECT_EQ(empty->GetHeight(), 2);
    const uint8_t* indices = static_cast<tImage8*>(empty.get())->GetIndices();
    EXPECT_EQ(std::vector<uint8_t>(indices, indices + 6), std::vector<uint8_t>(6, 0));
}

// The clipped copy against a pixel-by-pixel reference: every destination pixel whose source pixel
// lies inside both images takes it.
TEST_F(ImageTest, CopyRegionClipsToBothImages) {
    // The rectangle's corner in the source, its size, and its corner in the destination. The
    // source is 6 x 4 and the destination 6 x 7, so a mix-up of the two heights shows.
    struct Case {
        const char* name;
        int sx, sy, w, h, dx, dy;
    } cases[] = {
        {"inside", 1, 1, 3, 2, 2, 3},
        {"negative dx", 0, 0, 5, 2, -3, 1},
        {"negative dy", 2, 0, 2, 4, 0, -2},
        {"over the right and bottom edges", 0, 0, 6, 6, 4, 5},
        {"source partly left and above", -2, -1, 5, 4, 1, 1},
        {"source partly right and below", 4, 3, 5, 5, 0, 0},
        {"source wholly outside", 6, 0, 2, 2, 0, 0},
        {"source wholly above", 0, -9, 3, 4, 0, 0},
        {"destination wholly outside", 0, 0, 2, 2, 6, 0},
        {"empty", 0, 0, 0, 3, 0, 0},
        {"far outside", -2000000000, 0, 2000000004, 2, 2000000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source's values end at 0x1035 and the destination's start at 0x5000, so each result
        // pixel tells which image it came from.
        ImagePtr source = Numbered(6, 4, 0x1000);
        ImagePtr dest = Numbered(6, 7, 0x5000);
        const std::vector<uint32_t> before = image_test::Colours(dest.get());
        dest->CopyRegion(source.get(), c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        std::vector<uint32_t> expected = before;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 6; ++x) {
                // u and v are the offsets inside the rectangle. They need 64 bits: in the "far
                // outside" case sx + u reaches about -4000000000, which an int cannot hold. For
                // "negative dx", x = 0 gives u = 3, so columns 3 and 4 of the source land on
                // columns 0 and 1.
                const int64_t u = int64_t{x} - c.dx, v = int64_t{y} - c.dy;
                const int64_t sx = c.sx + u, sy = c.sy + v;
                if (u >= 0 && u < c.w && v >= 0 && v < c.h && sx >= 0 && sx < 6 && sy >= 0 && sy < 4)
                    expected[size_t(y * 6 + x)] = 0x1000 + uint32_t(sy * 16 + sx);
            }
        EXPECT_EQ(image_test::Colours(dest.get()), expected);

        // The same on 8-bit images, index for index.
        ImagePtr source8 = Make<tImage8>(6, 4), dest8 = Make<tImage8>(6, 7);
        // Indices run from 1 to 24, which leaves 0 to mean a destination pixel that was not
        // written.
        for (int i = 0; i < 24; ++i) static_cast<tImage8*>(source8.get())->GetIndices()[i] = uint8_t(i + 1);
        dest8->Clear(0);
        dest8->CopyRegion(source8.get(), c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        for (int i = 0; i < 42; ++i) {
            // Translates the 32-bit expectation into an index: 0x1012 is source pixel (2, 1),
            // stored at 1 * 6 + 2 and so holding 9. Values from 0x5000 up were not copied and stay
            // 0.
            const uint32_t want = expected[size_t(i)] >= 0x5000 ? 0
                                                                : (expected[size_t(i)] - 0x1000) / 16 * 6 +
                                                                      (expected[size_t(i)] - 0x1000) % 16 + 1;
            EXPECT_EQ(static_cast<tImage8*>(dest8.get())->GetIndices()[i], want) << "pixel " << i;
        }
    }
    // Nothing without pixels on either side.
    ImagePtr source = Numbered(2, 2, 1), none = Make<tImage32>(0, 0);
    none->CopyRegion(source.get(), 0, 0, 2, 2, 0, 0);
    source->CopyRegion(none.get(), 0, 0, 2, 2, 0, 0);
    // Still 1 + 16 + 1, the value Numbered gave it.
    EXPECT_EQ(source->GetColour(1, 1), 18u);
}

TEST_F(ImageTest, AnEightBitSourceWithAColourKeyBlendsByItsAlphaIntoA32BitImage) {
    ImagePtr source = Make<tImage8>(5, 1);
    auto* s = static_cast<tImage8*>(source.get());
    s->SetPaletteEntry(1, 0x80C86432u);  // alpha 128
    s->SetPaletteEntry(2, 0x00FFFFFFu);  // alpha 0
    s->SetPaletteEntry(3, 0xFF123456u);  // opaque
    s->SetPaletteEntry(4, 0x40ABCDEFu);  // the key's RGB: skipped whatever its alpha
    s->SetPaletteEntry(5, 0x40204080u);  // alpha 64 over a lighter pixel: the differences go negative
    const uint8_t indices[] = {1, 2, 3, 4, 5};
    s->SetImage(5, 1, indices);
    s->SetColourKey(0xABCDEF);
    s->SetColourKeyEnabled(true);
    s->SetHasAlpha(true);
    ImagePtr dest = Make<tImage32>(5, 1);
    dest->Clear(0xFF000000u);
    // A translucent light pixel, so that both the sum of the alphas and the negative differences
    // are tested on the last column.
    dest->SetColour(4, 0, 0x80FFFFFFu);
    dest->CopyRegion(source.get(), 0, 0, 5, 1, 0, 0);
    EXPECT_TRUE(dest->GetHasAlpha());
    // Works out to 0xC0C7CFDF. For red, 64 * (32 - 255) is -14272, and the shift rounds down to
    // -56, giving 199; a division by 256 would round towards zero and give 200.
    const uint32_t blendLight = (0xC0u << 24) |  // min(255, 64 + 128)
                                uint32_t(0xFF + ((64 * (0x20 - 0xFF)) >> 8)) << 16 |
                                uint32_t(0xFF + ((64 * (0x40 - 0xFF)) >> 8)) << 8 |
                                uint32_t(0xFF + ((64 * (0x80 - 0xFF)) >> 8));
    // The first pixel blends over black: 128 * 200 >> 8 is 100, or 0x64, and its alpha sum of 383
    // is held at 255. The second has alpha 0 and the fourth is the key, so both keep the black.
    EXPECT_EQ(image_test::Colours(dest.get()),
              (std::vector<uint32_t>{
                  0xFF000000u | (128 * 0xC8) >> 8 << 16 | (128 * 0x64) >> 8 << 8 | (128 * 0x32) >> 8,
                  0xFF000000u, 0xFF123456u, 0xFF000000u, blendLight}));
    EXPECT_EQ(dest->GetColour(0, 0), 0xFF643219u);

    // Without the key every colour is stored as it is.
    s->SetColourKeyEnabled(false);
    // The source still has its alpha flag set, yet nothing is blended: the entry with alpha 0 now
    // overwrites its pixel too.
    dest->CopyRegion(source.get(), 0, 0, 5, 1, 0, 0);
    EXPECT_EQ(image_test::Colours(dest.get()),
              (std::vector<uint32_t>{0x80C86432u, 0x00FFFFFFu, 0xFF123456u, 0x40ABCDEFu, 0x40204080u}));
}

TEST_F(ImageTest, AMasked32BitCopyComparesOnlyRgbAndStoresTheRestUnchanged) {
    ImagePtr source = Make<tImage32>(4, 1);
    // The first two differ in alpha alone, so both must match the key.
    const uint32_t pixels[] = {0x00FF00FFu, 0xC0FF00FFu, 0x80102030u, 0x00000001u};
    source->SetImage(4, 1, pixels);
    source->SetColourKeyEnabled(true);
    source->SetColourKey(0xFF00FF);
    ImagePtr dest = Make<tImage32>(4, 1);
    dest->Clear(0xFFEEEEEEu);
    // Set beforehand so that the copy visibly turns it off.
    dest->SetHasAlpha(true);
    dest->CopyRegion(source.get(), 0, 0, 4, 1, 0, 0);
    EXPECT_FALSE(dest->GetHasAlpha());  // the source's
    EXPECT_EQ(image_test::Colours(dest.get()),
              (std::vector<uint32_t>{0xFFEEEEEEu, 0xFFEEEEEEu, 0x80102030u, 1u}));
    // A key with a top byte matches no pixel's low 24 bits.
    source->SetColourKey(0x01FF00FF);
    dest->CopyRegion(source.get(), 0, 0, 4, 1, 0, 0);
    EXPECT_EQ(dest->GetColour(0, 0), 0x00FF00FFu);

    // 8-bit to 8-bit: the key's index is skipped, the palettes are left alone.
    ImagePtr s8 = Make<tImage8>(4, 1), d8 = Make<tImage8>(4, 1);
    const uint8_t indices[] = {7, 3, 7, 9};
    s8->SetImage(4, 1, indices);
    static_cast<tImage8*>(s8.get())->SetPaletteEntry(3, 0xFF333333u);
    // Only the low byte, 7, is compared with the indices; the 3 above it does not stop index 3
    // from being copied.
    s8->SetColourKey(0x307);
    s8->SetColourKeyEnabled(true);
    d8->Clear(1);
    d8->CopyRegion(s8.get(), 0, 0, 4, 1, 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<tImage8*>(d8.get())->GetIndices(),
                                   static_cast<tImage8*>(d8.get())->GetIndices() + 4),
              (std::vector<uint8_t>{1, 3, 1, 9}));
    EXPECT_EQ(uint32_t(static_cast<tImage8*>(d8.get())->GetPaletteEntry(3)), 0u);
    // A 32-bit image is no source for an 8-bit one.
    d8->CopyRegion(source.get(), 0, 0, 4, 1, 0, 0);
    // The call changes nothing: index 0 keeps the 1 from Clear, since the first pixel was skipped
    // by the key before.
    EXPECT_EQ(static_cast<tImage8*>(d8.get())->GetIndices()[0], 1);
}

}  // namespace
