// The image handlers as file handlers, the image factory, and image chunks, on the engine's render
// context over the console device, with image files on a scripted disc and in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_factory_test.h"
#include "image_readers.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "loader_table.h"
#include "m3dDefaultLoaders.h"
#include "mddiTexture.h"
#include "tContext.h"
#include "tImageFactory.h"
#include "tImageHandlers.h"
#include "tImageLoader.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"
#include "tPlatform.h"
#include "tSprite.h"
#include "tTexture.h"

namespace {

using namespace image_test;
using namespace zvtools;

// Runs the same checks on six handlers from a table of format ranges. The ranges 1, 2, 3, 4, 5 to
// 10 and 11 to 14 do not overlap, so a format value from 1 to 14 belongs to exactly one handler.
TEST_F(ImageFactoryTest, HandlersAcceptTheirExtensionsAndFormats) {
    Readers r;
    struct Row {
        tImageHandler* handler;
        const char* extension;
        int firstFormat, lastFormat;
        bool canSave;
    } rows[] = {
        {&r.png, "png", 1, 1, false}, {&r.tga, "tga", 2, 2, true},   {&r.bmp, "bmp", 3, 3, false},
        {&r.ipu, "ipu", 4, 4, false}, {&r.dds, "dds", 5, 10, false}, {&r.raw, "raw", 11, 14, false},
    };
    // Inside this loop r is a table row and hides the Readers object of the same name; after the
    // loop r means the readers again.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extension);
        EXPECT_STREQ(r.handler->GetExtension(), r.extension);
        // Running from 0 to 15 goes one past both ends of the combined ranges, so 0 and 15 must be
        // refused by all six. For dds, 4 and 11 are false while 5 to 10 are true.
        for (int format = 0; format <= 15; ++format)
            EXPECT_EQ(r.handler->CheckFormat(tImageHandler::Format(format)),
                      format >= r.firstFormat && format <= r.lastFormat)
                << format;
        EXPECT_TRUE(r.handler->CanLoad());
        EXPECT_EQ(r.handler->CanSave(), r.canSave);
        // The image is null, so the save is refused by the TGA handler too, although its row says
        // it can save.
        EXPECT_FALSE(r.handler->SaveImage(nullptr, "x"));
        EXPECT_EQ(r.handler->GetLoadType(), tImageHandler::LOAD_IMAGE);
        EXPECT_FALSE(r.handler->GetFullName());
        EXPECT_EQ(r.handler->GetDisplayWidth(), 640);
        EXPECT_EQ(r.handler->GetDisplayHeight(), 480);
    }
    // The end of the name, in any case; no dot is needed, a shorter name is refused.
    struct Name {
        const char* name;
        bool png;
    } names[] = {{"SKY.PNG", true}, {"png", true}, {"tex\\a.Png", true}, {"apng", true},
                 {"sky.pn", false}, {"pn", false}, {"", false},          {"sky.png.bak", false}};
    // The comparison covers just the last three characters: "apng" passes because it ends in
    // "png", while "sky.png.bak" fails because it ends in "bak".
    for (const Name& n : names) EXPECT_EQ(r.png.CheckExtension(n.name), n.png) << n.name;
    EXPECT_FALSE(r.png.CheckExtension(nullptr));
}

TEST_F(ImageFactoryTest, TheFactoryFindsItsHandlersInRegistrationOrder) {
    tImageFactory factory;
    ASSERT_EQ(factory.GetHandlerCount(), 5);
    const char* order[] = {"png", "bmp", "tga", "raw", "dds"};
    // The positions checked here are relied on below: 0 is png, 1 bmp, 2 tga, 3 raw and 4 dds.
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(factory.GetHandler(i)->GetExtension(), order[i]);
    EXPECT_EQ(factory.FindHandler("SKY.PNG"), factory.GetHandler(0));
    EXPECT_EQ(factory.FindHandler("art\\wall.dds"), factory.GetHandler(4));
    EXPECT_EQ(factory.FindHandler("wall.ipu"), nullptr);  // not among the factory's
    EXPECT_EQ(factory.FindHandler("wall.pn"), nullptr);
    EXPECT_EQ(factory.FindHandler(tImageHandler::FORMAT_TGA), factory.GetHandler(2));
    // 7 lies inside the DDS range of 5 to 10, and 14 on the next line is the last raw format, so a
    // lookup by format has to test ranges and not single values.
    EXPECT_EQ(factory.FindHandler(tImageHandler::Format(7)), factory.GetHandler(4));
    EXPECT_EQ(factory.FindHandler(tImageHandler::Format(14)), factory.GetHandler(3));
    EXPECT_EQ(factory.FindHandler(tImageHandler::FORMAT_IPU), nullptr);
    EXPECT_EQ(factory.FindHandler(tImageHandler::Format(15)), nullptr);
    EXPECT_EQ(factory.imageDepth, 32);
    EXPECT_EQ(factory.GetAlphaDepth(), 8);
    // The second and third arguments come back through GetNumMipMaps and GetTextureType below.
    factory.SetTextureHints(4, 2, TEXTURE_COMPRESSED, TEXTURE_USAGE_DEFAULT);
    EXPECT_EQ(factory.GetNumMipMaps(), 2);
    EXPECT_EQ(factory.GetTextureType(), TEXTURE_COMPRESSED);
    // At most 32 handlers.
    for (int i = 5; i < tImageFactory::MAX_HANDLERS; ++i) EXPECT_TRUE(factory.AddHandler(new tIPUHandler()));
    tIPUHandler* extra = new tIPUHandler();
    // The test holds its own reference so that the handler outlives the refused call and its count
    // can be read. A count still at 1 shows that the full factory kept no reference.
    extra->AddRef();
    EXPECT_FALSE(factory.AddHandler(extra));
    EXPECT_EQ(extra->GetRefCount(), 1);
    extra->Release();
    // Slots 5 to 31 now all hold IPU handlers that accept this format; the one registered first is
    // returned.
    EXPECT_EQ(factory.FindHandler(tImageHandler::FORMAT_IPU), factory.GetHandler(5));
}

TEST_F(ImageFactoryTest, TheImageDepthKeepsPalettisedFilesAt8BitsOrWidensThem) {
    tImageFactory factory;
    const std::string bytes = PalettedBmp();
    MemoryFile file(bytes, "art\\wall.bmp");
    // The name passed in decides the UID, even though the file object carries the path
    // art\wall.bmp.
    ImagePtr wide(factory.ParseAsImage(file.get(), "wall", tImageHandler::FORMAT_BMP));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetDepth(), 32);
    EXPECT_EQ(wide->GetUID(), tEntity::MakeUID("wall"));
    factory.imageDepth = 8;
    // A second file object over the same bytes, because decoding has moved the first one's read
    // position.
    MemoryFile again(bytes, "art\\wall.bmp");
    ImagePtr eight(factory.ParseAsImage(again.get(), nullptr, tImageHandler::FORMAT_BMP));
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->GetDepth(), 8);
    // The palettised image must show the same colours as the widened one: the depth changes the
    // storage and not the picture.
    EXPECT_EQ(Colours(eight.get()), Colours(wide.get()));
    EXPECT_EQ(eight->GetUID(), tEntity::MakeUID("wall.bmp"));  // the file's name without folders
    // This file has already been read, but that does not matter: the factory has no IPU handler,
    // so the lookup by format fails.
    EXPECT_EQ(factory.ParseAsImage(again.get(), "x", tImageHandler::FORMAT_IPU), nullptr);
    EXPECT_EQ(factory.ParseAsImage(nullptr, "x", tImageHandler::FORMAT_BMP), nullptr);
}

TEST_F(ImageFactoryTest, LoadAsImageOpensTheDiscFileItsNamePicksAHandlerFor) {
    tImageFactory factory;
    // The lambda is called on the spot and turns the PNG string into the byte vector that the
    // scripted disc takes.
    dvd->AddFile("art\\sky.png", [] {
        const std::string s = SmallPng();
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    ImagePtr named(factory.LoadAsImage("art\\sky.png", "sky"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetUID(), tEntity::MakeUID("sky"));
    EXPECT_EQ(Colours(named.get()), PatternPixels(3, 2, 9, true));
    ImagePtr unnamed(factory.LoadAsImage("art\\sky.png", nullptr));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetUID(), tEntity::MakeUID("sky.png"));
    // Two different failures: no handler matches "gif", while "missing.png" finds the PNG handler
    // but no file on the disc.
    EXPECT_EQ(factory.LoadAsImage("art\\sky.gif", nullptr), nullptr);
    EXPECT_EQ(factory.LoadAsImage("art\\missing.png", nullptr), nullptr);
    g_debugText.clear();
}

TEST_F(ImageFactoryTest, LooseFilesLoadThroughTheLoadManagerNamedAfterTheFile) {
    tLoadManager* manager = context->GetLoadManager();
    const char* order[] = {"tga", "png", "ipu", "bmp"};
    for (int i = 0; i < 4; ++i) {
        // The image handlers start at index 1 of the manager. The cast proves their type here,
        // which the static casts of handlers 2 and 4 below depend on.
        auto* handler = dynamic_cast<tImageHandler*>(manager->GetHandler(i + 1));
        ASSERT_NE(handler, nullptr) << i;
        EXPECT_STREQ(handler->GetExtension(), order[i]);
    }
    // This is the manager's own handler, so a setting changed through it affects later loads until
    // it is put back.
    auto* png = static_cast<tImageHandler*>(manager->GetHandler(2));

    // The folder goes and the name is cut at its last dot, so "tex\foo.bar.png" is stored as
    // "foo.bar".
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), "tex\\foo.bar.png")), LOAD_OK);
    tImage* image = Found("foo.bar");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDepth(), 32);
    // The load manager's handlers keep 8-bit files palettised.
    EXPECT_EQ(LoadIntoSection(Named(PalettedBmp(), "walls/brick.BMP")), LOAD_OK);
    ASSERT_NE(Found("brick"), nullptr);
    EXPECT_EQ(Found("brick")->GetDepth(), 8);
    // A dot at the start does not count.
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), ".png")), LOAD_OK);
    // Cutting at a leading dot would leave an empty name, so ".png" is kept whole.
    EXPECT_NE(Found(".png"), nullptr);

    png->SetFullName(true);
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), "tex\\foo.bar.png")), LOAD_OK);
    // Without this reset the later loads would be stored with folder and extension, and lookups
    // such as "sky" would fail.
    png->SetFullName(false);
    EXPECT_NE(Found("tex\\foo.bar.png"), nullptr);

    // Load type 1 makes a texture of the file with the builder's defaults (8-bit files stay
    // palettised), named the same way.
    png->SetLoadType(tImageHandler::LOAD_TEXTURE);
    auto* bmp = static_cast<tImageHandler*>(manager->GetHandler(4));
    bmp->SetLoadType(tImageHandler::LOAD_TEXTURE);
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), "tex\\sky.png")), LOAD_OK);
    EXPECT_EQ(LoadIntoSection(Named(PalettedBmp(), "tex\\wall.bmp")), LOAD_OK);
    bmp->SetLoadType(tImageHandler::LOAD_IMAGE);
    ASSERT_NE(Found<tTexture>("sky"), nullptr);
    EXPECT_EQ(Found<tTexture>("sky")->GetTexture()->GetPixelFormat(), PIXEL_ARGB8888);
    // The decoded picture is not stored as an image beside the texture made from it.
    EXPECT_EQ(Found<tImage>("sky"), nullptr);
    ASSERT_NE(Found<tTexture>("wall"), nullptr);
    EXPECT_EQ(Found<tTexture>("wall")->GetTexture()->GetPixelFormat(), PIXEL_PAL8);

    // Load type 2: a sprite of the picture for the display's size.
    png->SetLoadType(tImageHandler::LOAD_SPRITE);
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), "tex\\sprite.png")), LOAD_OK);
    ASSERT_NE(Found<tSprite>("sprite"), nullptr);
    EXPECT_EQ(Found<tSprite>("sprite")->GetNumSections(), 1);

    // Nothing decoded, or a load type with no builder here: nothing stored.
    const int before = inventory->GetSection(inventory->AddSection("images"))->GetCount();
    // The extension still selects the PNG handler, so the error comes from decoding the contents.
    EXPECT_EQ(LoadIntoSection(Named("not a picture", "tex\\bad.png")), LOAD_ERROR);
    // The picture loaded next is valid, so its error can be put down to load type 3 alone.
    png->SetLoadType(tImageHandler::LoadType(3));
    EXPECT_EQ(LoadIntoSection(Named(SmallPng(), "tex\\other.png")), LOAD_ERROR);
    png->SetLoadType(tImageHandler::LOAD_IMAGE);
    EXPECT_EQ(inventory->GetSection(inventory->AddSection("images"))->GetCount(), before);
    g_debugText.clear();
}

// An image chunk: name, version, width, height, bits per pixel, palettised, has-alpha, format.
SceneChunk ImageChunk(const std::string& name, uint32_t bits, uint32_t hasAlpha, uint32_t format) {
    SceneChunk chunk(tImageLoader::CHUNK_ID);
    // Width and height are written as 0, yet the chunk named "named" must still give a 3 by 2
    // picture, so the size comes from the image file. The palettised field follows the depth: 1
    // for 8 bits, 0 for 32.
    chunk.String(name).U32(14).U32(0).U32(0).U32(bits).U32(bits <= 8).U32(hasAlpha).U32(format);
    return chunk;
}
SceneChunk Embed(SceneChunk chunk, const std::string& file) {
    // Child returns the new sub-chunk, so the size and bytes go into it, while the parent is what
    // the function returns. The chunk is taken by value, so the caller's copy stays unchanged
    // unless the result is assigned back.
    chunk.Child(tImageLoader::IMAGE_DATA).U32(static_cast<uint32_t>(file.size())).Bytes(file);
    return chunk;
}

TEST_F(ImageFactoryTest, ImageChunksGiveTheirImageAtTheirDepthAndKeepTheScenesByteOrder) {
    dvd->AddFile("art\\sky.png", [] {
        const std::string s = SmallPng();
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big" : "little");
        SceneChunk root;
        // An embedded 8-bit file at 8 and at 32 bits per pixel; the BMP reader reads
        // little-endian, and the chunks after it still read in the scene's order.
        root.Add(Embed(ImageChunk("eight", 8, 1, tImageHandler::FORMAT_BMP), PalettedBmp()));
        // The same file as before but with has-alpha 0: the two results must differ in that flag,
        // which shows that it is taken from the chunk.
        root.Add(Embed(ImageChunk("thirtytwo", 32, 0, tImageHandler::FORMAT_BMP), PalettedBmp()));
        // A file named by the chunk; with two image sub-chunks the last one's image; another
        // sub-chunk is passed over.
        SceneChunk named = ImageChunk("named", 32, 1, tImageHandler::FORMAT_PNG);
        // The unknown sub-chunk comes first, so the loader has to skip its four bytes of data
        // correctly to reach the image sub-chunks behind it.
        named.Child(0x7777).U32(5);
        // The embedded picture is 1 by 1 and the disc file 3 by 2, so the colours compared below
        // tell which of them was used.
        named = Embed(named, [] {
            PngSpec other;
            other.pixels = PatternPixels(1, 1, 10, true);
            return WritePng(other);
        }());
        named.Child(tImageLoader::IMAGE_FILE).String("art\\sky.png");
        root.Add(named);
        // No image sub-chunk, a failed decode: nothing.
        root.Add(ImageChunk("empty", 32, 1, tImageHandler::FORMAT_PNG));
        root.Add(Embed(ImageChunk("broken", 32, 1, tImageHandler::FORMAT_PNG), "not a png"));
        // The result is LOAD_OK although two of the chunks give no image: a chunk that fails does
        // not fail the scene.
        EXPECT_EQ(LoadIntoSection(Named(WriteScene(root, {.order = order}), "images.m3d")), LOAD_OK);

        tImage* eight = Found("eight");
        ASSERT_NE(eight, nullptr) << g_debugText;
        EXPECT_EQ(eight->GetDepth(), 8);
        EXPECT_TRUE(eight->GetHasAlpha());
        tImage* wide = Found("thirtytwo");
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->GetDepth(), 32);
        EXPECT_FALSE(wide->GetHasAlpha());
        EXPECT_EQ(Colours(wide), Colours(eight));
        tImage* fromFile = Found("named");
        ASSERT_NE(fromFile, nullptr);
        EXPECT_EQ(Colours(fromFile), PatternPixels(3, 2, 9, true));
        EXPECT_EQ(Found("empty"), nullptr);
        EXPECT_EQ(Found("broken"), nullptr);
        // Empties the section between passes; otherwise the little-endian pass could find images
        // left by the big-endian one.
        inventory->RemoveSectionElements("images");
    }
    // The default loaders' fixture row of the image chunk loads one image.
    EXPECT_EQ(LoadIntoSection(Named(WriteScene(OneChunkOfEach({tImageLoader::CHUNK_ID})), "one.m3d")),
              LOAD_OK);
    ASSERT_NE(Found("image"), nullptr);
    EXPECT_EQ(Found("image")->GetColour(0, 0), 0xFF102030u);
    g_debugText.clear();
}

}  // namespace
