// Sprites: the section table and its textures' sizes, the border that repeats a picture's edges,
// bounds in screen fractions, colours, sprites from both chunk versions and from prepared section
// textures with the faulty variants, and a full-screen picture drawn without seams.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/pixel_frame.h"
#include "engine/scene_test_support.h"
#include "font_scenes.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "mddiTexture.h"
#include "tImage.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tSprite.h"
#include "tTexture.h"
#include "tTextureFont.h"

namespace {

using scene_test::SceneTest;
using namespace zvtools;

// Returns the image with one reference, which belongs to the caller and has to be released there.
tImage32* ImageOf(const Picture& picture) {
    auto* image = new (tImage::ALLOC_TEMP) tImage32();
    image->AddRef();
    image->SetImage(picture.width, picture.height, picture.pixels.data());
    return image;
}

// 40-pixel tiles of a colour each: filtering inside a tile gives the tile's colour exactly.
Picture Tiles(int width, int height) {
    Picture p;
    p.width = width, p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A row of 640 pixels has 16 tiles, fewer than the factor 17, so no two tiles share a
            // number. The highest, for the last tile of a 640 x 480 picture, is 15 + 17 * 11 =
            // 202.
            const uint32_t t = uint32_t(x / 40 + 17 * (y / 40));
            // Each channel lies between 40 and 255, so no tile is as dark as the cleared
            // background. Tile 0 is red 80, green 130, blue 60 and tile 1 is 133, 227, 91. As 53
            // shares no factor with 216, red alone differs between all tiles numbered below 216.
            p.pixels.push_back(0xFF000000u | ((40 + t * 53) % 216 + 40) << 16 | ((90 + t * 97) % 216 + 40) << 8 |
                               ((20 + t * 31) % 216 + 40));
        }
    return p;
}

class SpriteTest : public SceneTest {
protected:
    // Builds all the font and sprite scenes and keys them by name, so a test looks up what it
    // needs instead of relying on their order.
    std::map<std::string, SceneChunk> Scenes() {
        std::map<std::string, SceneChunk> scenes;
        for (NamedScene& s : FontScenes()) scenes[s.name] = s.root;
        return scenes;
    }
};

TEST(SpriteSections, A640By480PictureIsCutIntoPowerOfTwoSectionsLessTheirBorder) {
    int columns = 0, rows = 0;
    // The arguments after the picture's size are the largest section, the smallest and the border.
    // Both limits are a power of two less a border pixel on each side: 1024 - 2 and 32 - 2.
    tSprite::Section* sections = tSprite::CalcSections(640, 480, 1022, 30, 1, &columns, &rows);
    ASSERT_NE(sections, nullptr);
    ASSERT_EQ(columns, 3);
    ASSERT_EQ(rows, 5);
    // Each section is the largest that fits in what is left: 640 - 510 = 130, then 130 - 126 = 4.
    // Down the picture 480 leaves 226, 100, 38 and 8. A rest below the smallest size becomes a
    // section of its own.
    const int widths[3] = {510, 126, 4}, heights[5] = {254, 126, 62, 30, 8};
    int left = 0;
    for (int c = 0; c < 3; ++c) {
        int top = 0;
        for (int r = 0; r < 5; ++r) {
            const tSprite::Section& s = sections[c * 5 + r];  // column by column
            EXPECT_EQ(s.left, left);
            EXPECT_EQ(s.top, top);
            EXPECT_EQ(s.width, widths[c]);
            EXPECT_EQ(s.height, heights[r]);
            EXPECT_EQ(s.right, left + widths[c]);
            top += heights[r];
        }
        left += widths[c];
    }
    // CalcSections returns an array that the caller has to free with delete[].
    delete[] sections;
    EXPECT_EQ(tSprite::SectionSize(31, 1022, 30, 1), 14);
    EXPECT_EQ(tSprite::SectionSize(2000, 1022, 30, 1), 1022);
    // A picture without width has no sections; the result is null and not an empty array, so
    // nothing is left to free.
    EXPECT_EQ(tSprite::CalcSections(0, 10, 1022, 30, 1, &columns, &rows), nullptr);
}

TEST_F(SpriteTest, SectionTexturesArePowersOfTwoAndVerticesMapTheSectionInsideTheBorder) {
    tImage32* picture = ImageOf(PatternPicture(640, 480, 3));
    tSprite sprite(picture, nullptr, 1, 640, 480, nullptr);
    picture->Release();
    EXPECT_EQ(sprite.GetLargestSection(), 1022);
    EXPECT_EQ(sprite.GetSmallestSection(), 30);
    ASSERT_EQ(sprite.GetNumSections(), 15);
    // The section plus two border pixels fills its texture exactly: 510 + 2 = 512 and 254 + 2 =
    // 256. The last column needs only 4 + 2 = 6 and the last row 8 + 2 = 10, and both are raised
    // to the smallest texture size, 32.
    const int texWidths[3] = {512, 128, 32}, texHeights[5] = {256, 128, 64, 32, 32};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r) {
            mddiTexture* t = sprite.GetSectionTexture(c * 5 + r)->GetTexture();
            EXPECT_EQ(t->GetWidth(), texWidths[c]) << c << "," << r;
            EXPECT_EQ(t->GetHeight(), texHeights[r]) << c << "," << r;
        }
    // The first section: 510 x 254 pixels from the top left, y upwards from the picture's bottom.
    const sprVertex* v = sprite.GetVertices(0);
    EXPECT_FLOAT_EQ(v[0].position[0], 510.0f / 640.0f);  // right, bottom
    // Positions are fractions of the 640 x 480 display. The section's lower edge is 254 pixels
    // down, which is (480 - 254) / 480 from the bottom.
    EXPECT_FLOAT_EQ(v[0].position[1], (480.0f - 254.0f) / 480.0f);
    EXPECT_FLOAT_EQ(v[3].position[0], 0.0f);  // left, top
    EXPECT_FLOAT_EQ(v[3].position[1], 1.0f);
    // The first coordinate lies past the border pixel, and the two ends are 511.5 - 1.5 = 510
    // texels apart, the same as the section's width in pixels. Vertically it is 255.25 - 1.25 =
    // 254. One texel thus falls on one pixel.
    EXPECT_FLOAT_EQ(v[3].uv[0], 1.5f / 512.0f);
    EXPECT_FLOAT_EQ(v[3].uv[1], 1.0f - 1.25f / 256.0f);
    EXPECT_FLOAT_EQ(v[0].uv[0], 511.5f / 512.0f);
    EXPECT_FLOAT_EQ(v[0].uv[1], 1.0f - 255.25f / 256.0f);
}

TEST(SpriteSections, TexturesWiderThanTheirSectionRepeatThePicturesEdges) {
    const Picture small = PatternPicture(10, 6, 9);
    tImage32* source = ImageOf(small);
    auto* work = new (tImage::ALLOC_TEMP) tImage32();
    work->AddRef();
    // The section is given as left, top, right, bottom, width and height. Here it is the whole 10
    // x 6 picture, in a texture with much room to spare on the right and below.
    tSprite::FillSectionImage(work, source, {0, 0, 10, 6, 10, 6}, 1, 32, 32);
    ASSERT_EQ(work->GetWidth(), 32);
    // Counting the wrong pixels gives one failure with a number, where a check for each pixel
    // could print a thousand.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Picture pixel (x - 1, y - 1), held to the picture's edges.
            const int sx = std::min(std::max(x - 1, 0), 9), sy = std::min(std::max(y - 1, 0), 5);
            wrong += work->GetColour(x, y) != small.At(sx, sy);
        }
    EXPECT_EQ(wrong, 0);
    // A section inside the picture takes its neighbours' pixels as its border.
    tSprite::FillSectionImage(work, source, {4, 2, 8, 4, 4, 2}, 1, 8, 4);
    EXPECT_EQ(work->GetColour(0, 0), small.At(3, 1));
    EXPECT_EQ(work->GetColour(5, 3), small.At(8, 4));
    EXPECT_EQ(work->GetColour(7, 3), small.At(8, 4));  // beyond the border: its last column again
    work->Release();
    source->Release();

    // An 8-bit picture repeats its indices.
    auto* indexed = new (tImage::ALLOC_TEMP) tImage8();
    indexed->AddRef();
    // The values go up by 3 and end at 59 * 3 = 177, so they fit in a byte and no two pixels share
    // one.
    std::vector<uint8_t> indices(10 * 6);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 3);
    indexed->SetImage(10, 6, indices.data());
    auto* work8 = new (tImage::ALLOC_TEMP) tImage8();
    work8->AddRef();
    tSprite::FillSectionImage(work8, indexed, {0, 0, 10, 6, 10, 6}, 1, 32, 32);
    EXPECT_EQ(work8->GetPixelIndex(0, 0), 0);
    EXPECT_EQ(work8->GetPixelIndex(31, 31), indices[5 * 10 + 9]);
    // One border pixel is taken off each coordinate: texture pixel (5, 3) is picture pixel (4, 2),
    // entry 24, which holds 72.
    EXPECT_EQ(work8->GetPixelIndex(5, 3), indices[2 * 10 + 4]);
    work8->Release();
    indexed->Release();
}

TEST_F(SpriteTest, BoundsAreInScreenFractionsAndColourReachesEveryVertex) {
    tImage32* picture = ImageOf(PatternPicture(320, 240, 1));
    tSprite sprite(picture, nullptr, 1, 640, 480, nullptr);
    picture->Release();
    tBox3D box;
    tSphere sphere;
    sprite.GetBoundingBox(&box);
    sprite.GetBoundingSphere(&sphere);
    // A 320 x 240 picture on a 640 x 480 display covers half of it each way. The picture is flat,
    // so the box has no depth.
    EXPECT_FLOAT_EQ(box.high.x, 0.5f);
    EXPECT_FLOAT_EQ(box.high.y, 0.5f);
    EXPECT_FLOAT_EQ(box.high.z, 0.0f);
    EXPECT_FLOAT_EQ(box.low.x, 0.0f);
    EXPECT_FLOAT_EQ(sphere.radius, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(sphere.centre.x, 0.25f);
    // The rows come from 240 - 126 = 114, then 52, then 22, which is below the smallest section
    // and stays whole. Three columns by four rows make 12.
    ASSERT_EQ(sprite.GetNumSections(), 12);  // columns of 254, 62 and 4, rows of 126, 62, 30 and 22
    sprite.SetColour(0x80FFFFFFu);
    for (int s = 0; s < sprite.GetNumSections(); ++s)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(sprite.GetVertices(s)[k].colour, 0x80FFFFFFu);
}

TEST_F(SpriteTest, ChunksMakeSpritesFromAPictureOrSectionTexturesAndRefuseTheRest) {
    std::map<std::string, SceneChunk> scenes = Scenes();
    struct Case {
        const char* scene;
        int sections;  // -1: no sprite
        bool warned;
    };
    const Case cases[] = {
        {"sprite.m3d", 6, false},  // 100 x 40: columns of 62, 30 and 8, rows of 30 and 10
        {"sprite_v13.m3d", 6, false},
        {"sprite_sections.m3d", 2, false},
        {"sprite_too_few_sections.m3d", 2, false},
        {"sprite_huge_count.m3d", -1, true},
        {"sprite_empty.m3d", -1, true},
        {"sprite_v13_empty.m3d", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Context()->GetLoadManager()->Load(InMemory(WriteScene(scenes[c.scene])));
        tSprite* sprite = Find<tSprite>("sprite");
        // A missing sprite counts as -1, so a refusal and a wrong number of sections are told
        // apart by one comparison.
        EXPECT_EQ(sprite ? sprite->GetNumSections() : -1, c.sections);
        EXPECT_EQ(!TakeWarnings().empty(), c.warned);
        // Whatever was accepted is also drawn, including the sprite whose file has too few
        // sections, to show that drawing copes with the sections it really has.
        if (sprite) sprite->Display();
        // The scenes use the same sprite name. Without this, Find could return the sprite of the
        // scene before and hide a refusal.
        Inventory()->RemoveSectionElements("scene");
    }
    // Two prepared 32 x 32 textures over a 60 x 30 picture: 30 x 30 sections from -1, side by side.
    Context()->GetLoadManager()->Load(InMemory(WriteScene(scenes["sprite_sections.m3d"])));
    tSprite* sprite = Find<tSprite>("sprite");
    ASSERT_NE(sprite, nullptr);
    // Vertex 1 is on the left edge and vertex 0 on the right. The second section starts at 30 - 1
    // = 29 and ends at 29 + 30 = 59.
    EXPECT_FLOAT_EQ(sprite->GetVertices(0)[1].position[0], -1.0f / 640.0f);
    EXPECT_FLOAT_EQ(sprite->GetVertices(1)[1].position[0], 29.0f / 640.0f);
    EXPECT_FLOAT_EQ(sprite->GetVertices(1)[0].position[0], 59.0f / 640.0f);
    Device()->Forget();
    sprite->Display();
    // One batch of four vertices for each section, since every section has a texture of its own.
    EXPECT_EQ(Device()->Lines({"BeginPrims"}),
              (std::vector<std::string>{"BeginPrims(shader,1,00000021,4)", "BeginPrims(shader,1,00000021,4)"}));
}

TEST_F(SpriteTest, OneSceneFileHoldsATextureFontAnImageFontAndAFullScreenSprite) {
    // Both fonts are made from this one sheet, so the scene holds two different font chunks with
    // the same glyphs.
    const GlyphSheet sheet = DrawGlyphSheet(300, 200, CodeRange(32, 90), {7, 9, 5}, 12);
    TextureFontFields font;
    font.cellHeight = 12, font.sheet = sheet.picture, font.glyphs = sheet.glyphs;
    ImageFontFields image;
    image.cellHeight = 12, image.sheet = sheet.picture, image.glyphs = sheet.glyphs;
    SpriteFields sprite;
    sprite.name = "backdrop", sprite.picture = Tiles(640, 480);
    SceneChunk root;
    root.Add(TextureFontChunk(font));
    root.Add(ImageFontChunk(image));
    root.Add(SpriteChunk(sprite));
    LoadScene(root);
    EXPECT_TRUE(TakeWarnings().empty());
    ASSERT_NE(Find<tTextureFont>("font"), nullptr);
    EXPECT_EQ(Find<tTextureFont>("font")->GetPage(0)->GetTexture()->GetWidth(), 128);  // repacked
    EXPECT_NE(Find<tImageFont>("imagefont"), nullptr);
    ASSERT_NE(Find<tSprite>("backdrop"), nullptr);
    EXPECT_EQ(Find<tSprite>("backdrop")->GetNumSections(), 15);
}

TEST_F(SpriteTest, AFullScreenPictureDrawsWithoutSeams) {
    const Picture tiles = Tiles(640, 480);
    tImage32* picture = ImageOf(tiles);
    tSprite sprite(picture, nullptr, 1, 640, 480, nullptr);
    picture->Release();
    ASSERT_EQ(sprite.GetNumSections(), 15);
    ASSERT_NE(BeginPixelFrame(Context(), dynamic_cast<gcContext*>(scene_test::ConsoleContext()), 0xFF000000u), nullptr);
    // Screen fractions to pixels, y upwards from the bottom of the display.
    OrvanicMathLibrary::Matrix place = OrvanicMathLibrary::identity;
    // Maps a fraction (x, y) to column 640 * x and row 480 - 480 * y, so y = 1 is the top row and
    // y = 0 the bottom edge. The sprite's positions need this because the pixel frame counts its
    // rows downwards.
    place.m[0] = 640.0f, place.m[5] = -480.0f;
    place.m[13] = 480.0f, place.m[14] = 5.0f;
    Context()->GetMatrixStack(M3D_MATRIX_WORLD)->Load(place);
    sprite.Display();
    EndPixelFrame(Context());
    std::vector<uint8_t> frame(640 * 480 * 3);
    // The copy holds three bytes a pixel and is read after EndPixelFrame, when the frame has been
    // finished.
    ASSERT_TRUE(hostGxControlReadDisplayCopy(0, 0, 640, 480, frame.data()));
    // Compares red, green and blue; the display copy has no alpha.
    auto differs = [&](int x, int y) {
        const uint8_t* p = &frame[(size_t(y) * 640 + size_t(x)) * 3];
        const uint32_t c = tiles.At(x, y);
        return p[0] != ((c >> 16) & 0xFF) || p[1] != ((c >> 8) & 0xFF) || p[2] != (c & 0xFF);
    };
    // Filtering mixes a pixel with its neighbours: pixels next to a tile's edge are left out, so
    // only a seam (a border that does not repeat its neighbour section's pixels) can show.
    int checked = 0;
    auto seamPixel = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Held to the display, so a pixel on its outer edge is compared with the
                // neighbours it has instead of reading outside the picture.
                const int nx = std::clamp(x + dx, 0, 639), ny = std::clamp(y + dy, 0, 479);
                if (tiles.At(nx, ny) != tiles.At(x, y)) return 0;
            }
        ++checked;
        return differs(x, y) ? 1 : 0;
    };
    // Both sides of every seam, the whole length: column seams at 510 and 636, row seams at 254,
    // 380, 442 and 472.
    int wrong = 0;
    // The seam number is the first pixel of the later section, so seam - 1 and seam are the pixels
    // on its two sides.
    for (int seam : {510, 636})
        for (int y = 0; y < 480; ++y) wrong += seamPixel(seam - 1, y) + seamPixel(seam, y);
    for (int seam : {254, 380, 442, 472})
        for (int x = 0; x < 640; ++x) wrong += seamPixel(x, seam - 1) + seamPixel(x, seam);
    EXPECT_EQ(wrong, 0);
    // Guards against a test that passes because it left everything out. The loops visit 1920 +
    // 5120 = 7040 pixels, and 1832 + 4880 = 6712 of them are away from a tile's edge.
    EXPECT_GT(checked, 5000);
    golden::Image image;
    // The lower right quarter of the display contains a part of each of the six seams.
    ASSERT_TRUE(golden::ReadDisplayCopy(320, 240, 320, 240, &image));
    EXPECT_TRUE(golden::MatchesGolden("sprite_seams", image));
}

}  // namespace
