// Memory-card header block: layout of comment lines, banner, icon frames and palette, the status
// fields, and the refusal of banners and icon files that are short or malformed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "orvGcnMemcardHeader.h"
#include "orvGcnMemcardResult.h"
#include "platform/tpl_builder.h"

namespace {

using tpltest::Image;

constexpr Image kRgb{32, 32, HOST_TPL_FORMAT_RGB5A3, 0};
constexpr Image kCi8{32, 32, HOST_TPL_FORMAT_CI8, 256};
constexpr Image kOther{32, 32, 14, 0};  // a compressed image: a frame without bytes

std::vector<uint8_t> Banner(const char* shortName) {
    std::vector<uint8_t> b(ORV_MEMCARD_BANNER_FILE, 0);
    std::memcpy(b.data(), "BNR1", 4);
    for (uint32_t i = 0; i < ORV_MEMCARD_BANNER_PICTURE_BYTES; ++i)
        b[ORV_MEMCARD_BANNER_PICTURE + i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(b.data() + ORV_MEMCARD_BANNER_SHORT_NAME, shortName, std::strlen(shortName));
    std::memset(b.data() + ORV_MEMCARD_BANNER_SHORT_NAME + 32, 'L', 64);  // the long name after it
    return b;
}

struct Header {
    std::vector<uint8_t> block;
    orvGcnMemcardHeaderStatus status{};
};

Header Make(const std::vector<Image>& images, const char* name = "Saved Game and Options", int32_t speed = 2,
            int32_t anim = 0, const char* shortName = "Zentriverse") {
    tpltest::Built tpl = tpltest::Build(images);
    std::vector<uint8_t> banner = Banner(shortName);
    orvGcnMemcardIconLayout layout;
    EXPECT_TRUE(orvGcnMemcardLayoutIcons(tpl.bytes.data(), static_cast<uint32_t>(tpl.bytes.size()), &layout));
    Header h;
    h.block.assign(layout.blockSize, 0xEE);
    orvGcnMemcardFillHeader(banner.data(), layout, name, "Comment text", speed, anim, h.block.data(), &h.status);
    return h;
}

std::string Line(const Header& h, uint32_t at) {
    return std::string(reinterpret_cast<const char*>(h.block.data() + at), 32).c_str();
}

bool All(const Header& h, uint32_t at, uint32_t bytes, uint8_t value) {
    for (uint32_t i = 0; i < bytes; ++i)
        if (h.block[at + i] != value) return false;
    return true;
}

TEST(MemcardHeader, OneCi8FrameFillsOneSectorWithItsPalette) {
    Header h = Make({kCi8});
    ASSERT_EQ(8192u, h.block.size());
    EXPECT_EQ("Zentriverse", Line(h, 0));
    EXPECT_EQ("Saved Game and Options", Line(h, 32));
    std::vector<uint8_t> banner = Banner("Zentriverse");
    EXPECT_EQ(0, std::memcmp(h.block.data() + 64, banner.data() + 32, 6144));
    EXPECT_TRUE(All(h, 6208, 1024, 1));            // pixels of image 0
    EXPECT_TRUE(All(h, 6208 + 1024, 512, 0x80));   // its palette
    EXPECT_TRUE(All(h, 6208 + 1536, 8192 - 7744, 0));
    EXPECT_EQ(HOST_CARD_BANNER_RGB5A3, h.status.bannerFormat);
    EXPECT_EQ(64u, h.status.iconAddr);
    EXPECT_EQ(0u, h.status.commentAddr);
    EXPECT_EQ(HOST_CARD_ICON_C8, h.status.iconFormat);
    EXPECT_EQ(2u, h.status.iconSpeed);  // frames 1 to 7 speed 0: the animation ends there
}

TEST(MemcardHeader, FrameFormatsDecideSizeAndOrder) {
    struct Case {
        std::vector<Image> images;
        uint32_t size;
        uint16_t format, speed;  // with information speed 3
    } cases[] = {
        {{kRgb, kRgb}, 16384, 0x000A, 0x000F},
        {{}, 8192, 0, 0},
        {{kRgb, kCi8, kOther, kCi8}, 16384, 0x0046, 0x00FF},
        {{kRgb, kRgb, kRgb, kRgb, kRgb, kRgb, kRgb, kRgb, kRgb}, 24576, 0xAAAA, 0xFFFF},  // ninth ignored
    };
    for (const Case& c : cases) {
        Header h = Make(c.images, "save", 3);
        EXPECT_EQ(c.size, h.block.size());
        EXPECT_EQ(c.format, h.status.iconFormat);
        EXPECT_EQ(c.speed, h.status.iconSpeed);
    }
    // RGB5A3, CI8, other, CI8: frames packed in file order, the palette of the last CI8 frame.
    Header h = Make({kRgb, kCi8, kOther, kCi8});
    EXPECT_TRUE(All(h, 6208, 2048, 1));
    EXPECT_TRUE(All(h, 6208 + 2048, 1024, 2));
    EXPECT_TRUE(All(h, 6208 + 3072, 1024, 4));
    EXPECT_TRUE(All(h, 6208 + 4096, 512, 0x83));
    EXPECT_TRUE(All(h, 6208 + 4608, 16384 - 10816, 0));
}

TEST(MemcardHeader, CommentLinesAndAnimation) {
    Header copy = Make({kRgb}, "~Saved Game and Options", 2, 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", Line(copy, 0));  // all 32, nothing after them
    EXPECT_EQ("Saved Game and Options", Line(copy, 32));
    EXPECT_EQ(HOST_CARD_BANNER_RGB5A3 | HOST_CARD_ANIM_BOUNCE, copy.status.bannerFormat);
    Header unnamed = Make({kRgb}, "");
    EXPECT_EQ("Comment text", Line(unnamed, 32));
    Header longName = Make({kRgb}, "a-name-that-is-longer-than-thirty-two-characters");
    EXPECT_EQ("a-name-that-is-longer-than-thirt", Line(longName, 32));
}

TEST(MemcardHeader, BannerMustBeWholeAndMarked) {
    std::vector<uint8_t> b = Banner("x");
    EXPECT_TRUE(orvGcnMemcardBannerValid(b.data(), ORV_MEMCARD_BANNER_FILE));
    EXPECT_FALSE(orvGcnMemcardBannerValid(b.data(), ORV_MEMCARD_BANNER_FILE - 1));
    EXPECT_FALSE(orvGcnMemcardBannerValid(nullptr, ORV_MEMCARD_BANNER_FILE));
    b[3] = '2';
    EXPECT_FALSE(orvGcnMemcardBannerValid(b.data(), ORV_MEMCARD_BANNER_FILE));
}

TEST(MemcardHeader, MalformedIconFilesAreRefused) {
    orvGcnMemcardIconLayout layout;
    tpltest::Built good = tpltest::Build({kRgb, kCi8});
    auto refused = [&](std::vector<uint8_t> bytes) {
        return !orvGcnMemcardLayoutIcons(bytes.data(), static_cast<uint32_t>(bytes.size()), &layout);
    };
    EXPECT_FALSE(refused(good.bytes));
    EXPECT_TRUE(refused({}));
    EXPECT_TRUE(refused(std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 1)));  // palette cut
    std::vector<uint8_t> b = good.bytes;
    WriteBE32(b.data(), 0x12345678);  // not a TPL file
    EXPECT_TRUE(refused(b));
    b = good.bytes;
    WriteBE32(b.data() + 4, 0x40000000);  // image count beyond the file
    EXPECT_TRUE(refused(b));
    b = good.bytes;
    WriteBE32(b.data() + 12, 0xFFFFFFF0);  // image header outside
    EXPECT_TRUE(refused(b));
    b = good.bytes;
    WriteBE32(b.data() + good.imageHeader[0] + 8, static_cast<uint32_t>(b.size()) - 100);  // data runs out
    EXPECT_TRUE(refused(b));
    EXPECT_TRUE(refused(tpltest::Build({{16, 16, HOST_TPL_FORMAT_RGB5A3, 0}}).bytes));
    EXPECT_TRUE(refused(tpltest::Build({{32, 32, HOST_TPL_FORMAT_CI8, 0}}).bytes));   // no palette
    EXPECT_TRUE(refused(tpltest::Build({{32, 32, HOST_TPL_FORMAT_CI8, 16}}).bytes));  // short palette
    EXPECT_TRUE(orvGcnMemcardLayoutIcons(nullptr, 0, &layout) == false);
}

TEST(MemcardResult, EveryCardResultMapsToStateAndError) {
    constexpr int32_t keep = ORV_MEMCARD_STATE_UNCHANGED;
    struct Case {
        int32_t result, state, error;
    } cases[] = {
        {0, keep, 0},  {1, keep, 0},    {-1, 1, 4},    {-2, 3, 3},    {-3, 1, 4},
        {-4, keep, 1}, {-5, 6, 8},      {-6, 2, 6},    {-7, keep, 8}, {-8, keep, 7},
        {-9, keep, 7}, {-10, keep, 8},  {-11, keep, 7}, {-12, keep, 8}, {-13, 5, 10},
        {-256, 4, 11}, {-128, keep, 8}, {-14, keep, 8}, {2, keep, 8},
    };
    for (const Case& c : cases) {
        orvGcnMemcardResultMapping m = orvGcnMemcardMapResult(c.result);
        EXPECT_EQ(c.state, m.mediaState) << c.result;
        EXPECT_EQ(c.error, m.error) << c.result;
    }
}

}  // namespace
