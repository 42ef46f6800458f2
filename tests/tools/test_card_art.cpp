// The sample disc's banner and icon file, as the card art tool draws them, make a valid header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvGcnMemcardHeader.h"
#include "support/temp_folder.h"

namespace {

std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CardArt, DrawsABannerAndFourIconFrames) {
    TempFolder folder;
    ASSERT_EQ(0, std::system((std::string(ZVCARDART_PATH) + " " + folder.Path("disc")).c_str()));
    std::vector<uint8_t> banner = Slurp(folder.Path("disc/opening.bnr"));
    std::vector<uint8_t> icon = Slurp(folder.Path("disc/icon.tpl"));
    ASSERT_TRUE(orvGcnMemcardBannerValid(banner.data(), static_cast<uint32_t>(banner.size())));
    EXPECT_EQ(ORV_MEMCARD_BANNER_FILE, banner.size());
    orvGcnMemcardIconLayout layout;
    ASSERT_TRUE(orvGcnMemcardLayoutIcons(icon.data(), static_cast<uint32_t>(icon.size()), &layout));
    EXPECT_EQ(4u, layout.frameCount);
    EXPECT_EQ(16384u, layout.blockSize);
    std::vector<uint8_t> block(layout.blockSize);
    orvGcnMemcardHeaderStatus status;
    orvGcnMemcardFillHeader(banner.data(), layout, "Saved Game and Options", "", 2, 0, block.data(), &status);
    EXPECT_STREQ("Zentriverse", reinterpret_cast<const char*>(block.data()));
    EXPECT_EQ(0xAAu, status.iconFormat);
    EXPECT_EQ(0xAAu, status.iconSpeed);
    EXPECT_EQ(2, std::system((std::string(ZVCARDART_PATH) + " 2>/dev/null").c_str()) >> 8);
    // An empty folder name is no folder (it would write into the root folder).
    EXPECT_EQ(2, std::system((std::string(ZVCARDART_PATH) + " '' 2>/dev/null").c_str()) >> 8);
}

}  // namespace
