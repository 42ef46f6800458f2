// Image files decoded into console textures through the texture builder and the image factory,
// and the image converter between images, textures and surfaces: what the processor then reads
// from each texture, the device's refusals and their messages, levels of a caller's texture, and
// every fixture cut short and changed through the texture builder without a fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/texture_pattern.h"
#include "gcTexture.h"
#include "gx_control.h"
#include "image_factory_test.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "mddiDevice.h"
#include "mddiTexture.h"
#include "report_capture.h"
#include "tImageConverter.h"
#include "tImageFactory.h"
#include "tImageHandlers.h"
#include "tTexture.h"

namespace {

using namespace image_test;
using namespace zvtools;
using texture_pattern::Rgba;

struct TextureRelease {
    void operator()(tTexture* texture) const {
        if (texture) texture->Release();
    }
};
using TexturePtr = std::unique_ptr<tTexture, TextureRelease>;

gcTexture* Device(tTexture* texture) {
    return dynamic_cast<gcTexture*>(texture->GetTexture());
}

Rgba Direct(uint32_t argb) {
    return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}
// What the processor reads of a colour that went through the palette.
Rgba ThroughPalette(uint32_t argb) {
    return texture_pattern::FromRgb5a3(gcTexture::PaletteEntry(argb));
}

Rgba Texel(tTexture* texture, int level, int x, int y) {
    gcTexture* device = Device(texture);
    uint8_t c[4] = {};
    EXPECT_TRUE(hostGxControlReadTexel(&device->GetTexObj(), &device->GetTlutObj(), uint32_t(level), uint32_t(x),
                                       uint32_t(y), c))
        << x << "," << y;
    return {c[0], c[1], c[2], c[3]};
}

// Texel rows run from the picture's bottom row up (texel row 0 is the picture's last row): the
// texture's v grows towards the picture's top. Counts the texels that differ from the picture
// (given top row first, w x h, read through the palette or directly).
int WrongTexels(tTexture* texture, int level, const std::vector<uint32_t>& picture, int w, int h, bool palette) {
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t colour = picture[size_t((h - 1 - y) * w + x)];
            const Rgba want = palette ? ThroughPalette(colour) : Direct(colour);
            const Rgba got = Texel(texture, level, x, y);
            if (got != want && ++wrong <= 3) ADD_FAILURE() << "texel " << x << "," << y << ": " << got << " want " << want;
        }
    return wrong;
}

// Palette colours of the indices.
std::vector<uint32_t> Lookup(const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette) {
    std::vector<uint32_t> colours;
    for (uint8_t i : indices) colours.push_back(palette[i]);
    return colours;
}

std::string RgbaPng(int w, int h, uint32_t seed) {
    PngSpec s;
    s.width = w, s.height = h, s.colourType = 6;
    s.pixels = PatternPixels(w, h, seed, false);
    return WritePng(s);
}

class TextureTest : public ImageFactoryTest {
protected:
    tTexture* Parse(const std::string& bytes, int format, const char* name = "t") {
        MemoryFile file(bytes);
        return factory.ParseAsTexture(file.get(), name, int(bytes.size()), tImageHandler::Format(format));
    }

    // What the engine log wrote since the last call.
    static std::string TakeLog() {
        std::string text;
        text.swap(g_debugText);
        return text;
    }

    tImageFactory factory;
};

TEST_F(TextureTest, FilesBecomeTexturesTheRightWayUpAtTheRequestedDepth) {
    const std::vector<uint32_t> rgba = PatternPixels(8, 4, 21, false);
    TgaSpec tga;
    tga.width = 8, tga.height = 4, tga.pixelDepth = 32, tga.pixels = rgba;
    PngSpec png;
    png.width = 8, png.height = 4, png.colourType = 6, png.pixels = rgba;
    BmpSpec bmp8;
    bmp8.width = 8, bmp8.height = 4, bmp8.bitsPerPixel = 8, bmp8.paletteEntries = 256;
    bmp8.palette = PatternPixels(256, 1, 3, true);
    bmp8.indices = PatternIndices(8, 4, 256, 4);
    // A 4-bit palette of odd width: the last index of a row stands alone in its byte.
    PngSpec png4;
    png4.width = 5, png4.height = 3, png4.colourType = 3, png4.bitDepth = 4;
    png4.palette = PatternPixels(16, 1, 5, true);
    png4.indices = PatternIndices(5, 3, 16, 6);
    BmpSpec bmp24;
    bmp24.width = 3, bmp24.height = 2, bmp24.pixels = PatternPixels(3, 2, 7, true);

    struct Case {
        const char* name;
        std::string bytes;
        int format, depth, w, h;
        std::vector<uint32_t> picture;
        mddiPixelFormat pixelFormat;
        int paletteEntries;
    } cases[] = {
        {"png rgba", WritePng(png), kFormatPng, 32, 8, 4, rgba, PIXEL_ARGB8888, 0},
        {"tga bottom row first", WriteTga(tga), kFormatTga, 32, 8, 4, rgba, PIXEL_ARGB8888, 0},
        {"bmp 8 at 32", WriteBmp(bmp8), kFormatBmp, 32, 8, 4, Lookup(bmp8.indices, bmp8.palette), PIXEL_ARGB8888, 0},
        {"bmp 8 at 8", WriteBmp(bmp8), kFormatBmp, 8, 8, 4, Lookup(bmp8.indices, bmp8.palette), PIXEL_PAL8, 256},
        {"png 4 at 8", WritePng(png4), kFormatPng, 8, 5, 3, Lookup(png4.indices, png4.palette), PIXEL_PAL4, 16},
        {"png 4 at 32", WritePng(png4), kFormatPng, 32, 5, 3, Lookup(png4.indices, png4.palette), PIXEL_ARGB8888, 0},
        {"bmp 24", WriteBmp(bmp24), kFormatBmp, 0, 3, 2, bmp24.pixels, PIXEL_ARGB8888, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        factory.imageDepth = c.depth;
        TexturePtr texture(Parse(c.bytes, c.format, "sky"));
        ASSERT_NE(texture, nullptr) << g_debugText;
        EXPECT_EQ(texture->GetUID(), tEntity::MakeUID("sky"));
        mddiTexture* device = texture->GetTexture();
        EXPECT_EQ(device->GetPixelFormat(), c.pixelFormat);
        EXPECT_EQ(device->GetWidth(), c.w);
        EXPECT_EQ(device->GetHeight(), c.h);
        EXPECT_EQ(device->GetNumPaletteEntries(), c.paletteEntries);
        EXPECT_EQ(WrongTexels(texture.get(), 0, c.picture, c.w, c.h, c.paletteEntries > 0), 0);
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
    }
    EXPECT_EQ(TakeLog(), "");

    // By the file's name on the disc, named after the file when no name is given.
    dvd->AddFile("art\\sky.tga", [&] {
        const std::string s = WriteTga(tga);
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    TexturePtr loaded(factory.LoadAsTexture("art\\sky.tga", nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetUID(), tEntity::MakeUID("sky.tga"));
    EXPECT_EQ(WrongTexels(loaded.get(), 0, rgba, 8, 4, false), 0);
    EXPECT_EQ(factory.LoadAsTexture("art\\sky.gif", nullptr), nullptr);
    EXPECT_EQ(factory.LoadAsTexture("art\\missing.tga", nullptr), nullptr);
    EXPECT_EQ(Parse(WriteTga(tga), kFormatIpu + 20), nullptr);
    g_debugText.clear();
}

TEST_F(TextureTest, DeviceRefusalsGiveTheirMessageAndNoTexture) {
    DdsSpec dxt3;
    dxt3.fourCC = "DXT3", dxt3.width = dxt3.height = 8, dxt3.data = DxtBlocks(8, 8, false, 1);
    RawSpec raw;
    raw.width = raw.height = 2, raw.bitsPerPixel = 32, raw.data = std::string(16, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        int format, mipmaps;
        mddiTextureType type;
        const char* message;
    } cases[] = {
        {"sides not powers of two with mipmaps", RgbaPng(100, 64, 1), kFormatPng, 2, TEXTURE_RGB,
         "Texture error: texture width and height are not powers of two, "},
        {"a side above 1024", RgbaPng(2048, 2, 1), kFormatPng, 0, TEXTURE_RGB,
         "Texture error: texture width or height is too large, "},
        {"DXT3", WriteDds(dxt3), kFormatDds, 0, TEXTURE_RGB,
         "Texture error: no suitible texture formats availible, "},
        {"raw type 13", WriteRaw(raw), kFormatRaw, 0, mddiTextureType(13),
         "Texture error: no suitible texture formats availible, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        factory.SetTextureHints(8, c.mipmaps, c.type, TEXTURE_USAGE_DEFAULT);
        EXPECT_EQ(Parse(c.bytes, c.format), nullptr);
        const std::string text = TakeLog();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
    }
    // Without mipmaps a side that is not a power of two clamps.
    factory.SetTextureHints(8, 0, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT);
    TexturePtr clamped(Parse(RgbaPng(100, 64, 1), kFormatPng));
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(Device(clamped.get())->GetWrapMode(), uint32_t(HOST_GX_CLAMP));
    EXPECT_EQ(TakeLog(), "");
}

// An IPU picture, or a texture type that names no device format, makes a texture whose device
// texture was never created: nothing is locked or unlocked (an unlock would rebuild the texture
// object).
TEST_F(TextureTest, PicturesWithNoDeviceFormatGiveAnEmptyTextureNeverLocked) {
    hostGxControlSetLogging(true);
    const int mark = hostGxControlMark();
    IpuSpec ipu;
    ipu.data = "coded";
    tIPUHandler reader;
    TextureBuilder builder;
    MemoryFile file(WriteIpu(ipu));
    ASSERT_TRUE(reader.CreateImage(file.get(), &builder));
    TexturePtr picture(builder.TakeTexture());
    factory.SetTextureHints(8, 0, TEXTURE_PALETTIZED, TEXTURE_USAGE_DEFAULT);
    TexturePtr untyped(Parse(RgbaPng(4, 4, 2), kFormatPng));
    for (tTexture* t : {picture.get(), untyped.get()}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetTexture()->GetWidth(), 0);
        EXPECT_EQ(t->GetTexture()->GetLastError(), MDDI_ERROR_NONE);
    }
    for (HostGxOp op : {HOST_GX_OP_INIT_TEX_OBJ, HOST_GX_OP_INIT_TEX_OBJ_CI})
        EXPECT_EQ(hostGxControlCountOp(op, mark), 0);
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
    EXPECT_EQ(TakeLog(), "");
    hostGxControlSetLogging(false);
}

TEST_F(TextureTest, DxtBlocksGoToTheTextureAsTheyStandInTheFile) {
    DdsSpec spec;
    spec.width = 16, spec.height = 8, spec.data = DxtBlocks(16, 8, true, 7);
    const std::string bytes = std::string(13, 'x') + WriteDds(spec) + "next";
    MemoryFile file(bytes);
    file->SetPosition(13);
    TexturePtr texture(factory.ParseAsTexture(file.get(), "d", int(bytes.size()), tImageHandler::Format(kFormatDds)));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(file->GetPosition(), int(bytes.size()) - 4);
    EXPECT_EQ(texture->GetTexture()->GetPixelFormat(), PIXEL_DXT1);
    EXPECT_EQ(texture->GetTexture()->GetDepth(), 4);
    // Blocks in file order, rows of blocks from the top.
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const auto* block = reinterpret_cast<const uint8_t*>(spec.data.data()) + ((y / 4) * 4 + x / 4) * 8;
            wrong += Texel(texture.get(), 0, x, y) != texture_pattern::BlockTexel(block, x % 4, y % 4);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureTest, LevelsOfACallersTextureAreWrittenAndCutToTheLevel) {
    factory.SetTextureHints(8, 1, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT);
    TexturePtr texture(Parse(RgbaPng(16, 16, 1), kFormatPng));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetTexture()->GetNumMipMaps(), 1);
    // Level 1 from a file of its size, and from a file larger than it: cut to the level.
    const std::string small = RgbaPng(8, 8, 2);
    MemoryFile first(small);
    factory.ParseIntoTexture(first.get(), texture.get(), tImageHandler::FORMAT_PNG, 1);
    EXPECT_EQ(WrongTexels(texture.get(), 1, PatternPixels(8, 8, 2, false), 8, 8, false), 0);
    EXPECT_EQ(WrongTexels(texture.get(), 0, PatternPixels(16, 16, 1, false), 16, 16, false), 0);
    MemoryFile large(RgbaPng(16, 16, 3));
    factory.ParseIntoTexture(large.get(), texture.get(), tImageHandler::FORMAT_PNG, 1);
    std::vector<uint32_t> topLeft;
    const std::vector<uint32_t> whole = PatternPixels(16, 16, 3, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) topLeft.push_back(whole[size_t(y * 16 + x)]);
    EXPECT_EQ(WrongTexels(texture.get(), 1, topLeft, 8, 8, false), 0);

    // From the disc by name: the builder's own defaults, whatever the factory's hints.
    TgaSpec tga;
    tga.width = tga.height = 8, tga.pixelDepth = 32, tga.pixels = PatternPixels(8, 8, 4, false);
    dvd->AddFile("art\\level.tga", [&] {
        const std::string s = WriteTga(tga);
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    factory.LoadIntoTexture("art\\level.tga", texture.get(), 1);
    EXPECT_EQ(WrongTexels(texture.get(), 1, tga.pixels, 8, 8, false), 0);
    factory.LoadIntoTexture("art\\missing.tga", texture.get(), 1);
    factory.LoadIntoTexture("art\\level.tga", nullptr, 0);
    EXPECT_EQ(gcTexture::LocksInUse(), 0);

    // A caller's texture whose device refused it: the message, and the texture stays the
    // caller's, untouched.
    auto* refused = new tTexture();
    refused->AddRef();
    EXPECT_FALSE(refused->GetTexture()->Create(100, 64, 32, 8, 2, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    MemoryFile again(small);
    factory.ParseIntoTexture(again.get(), refused, tImageHandler::FORMAT_PNG, 0);
    EXPECT_NE(TakeLog().find("not powers of two"), std::string::npos);
    EXPECT_EQ(refused->GetRefCount(), 1);
    refused->Release();
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
}

// Every fixture cut at ten points and with a hundred bytes changed, into new textures at
// requested depths 0 and 32: each decodes or is refused, and no lock is left behind.
TEST_F(TextureTest, CutAndChangedFilesDecodeOrAreRefusedWithoutAFault) {
    int made = 0, refused = 0;
    for (const ImageFixture& f : ImageFixtures()) {
        std::vector<std::string> variants = Truncations(f.bytes, 10);
        for (uint32_t seed = 0; seed < 100; ++seed) variants.push_back(FlipByte(f.bytes, seed * 131 + uint32_t(f.format)));
        for (const std::string& bytes : variants)
            for (int depth : {0, 32}) {
                factory.imageDepth = depth;
                TexturePtr texture(Parse(bytes, f.format));
                (texture ? made : refused)++;
                ASSERT_EQ(gcTexture::LocksInUse(), 0) << f.name;
            }
        TakeLog();
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
    g_debugText.clear();
}

// ---- The converter ----

// A lock over caller's memory of w x h pixels of `depth` bits, rows `pitch` bytes apart.
mddiLockInfo LockOver(std::vector<uint32_t>& memory, int w, int h, int depth, int format, int pitch) {
    mddiLockInfo lock;
    lock.width = w, lock.height = h, lock.depth = depth, lock.format = format, lock.pitch = pitch;
    lock.bits = reinterpret_cast<unsigned char*>(memory.data());
    return lock;
}
void Layout565(mddiLockInfo& l) {
    l.redLeft = 11, l.greenLeft = 5, l.blueLeft = 0, l.alphaLeft = 32;
    l.redRight = 19, l.greenRight = 10, l.blueRight = 3, l.alphaRight = 32;
    l.redMask = 0xF800, l.greenMask = 0x07E0, l.blueMask = 0x001F;
}

TEST(ImageConverterTest, ChannelShiftsOfTheLocksLayout) {
    mddiLockInfo rgb565;
    Layout565(rgb565);
    EXPECT_EQ(tImageConverter::ColourToPixel(rgb565, 0xFFFF8040u), 0xFC08u);
    EXPECT_EQ(tImageConverter::PixelToColour(rgb565, 0xFC08u), 0xFFF88042u);
    // The console texture's default layout (0xBBGGRRAA words) and the console surface's
    // (0xAABBGGRR): 8-bit channels come back as they went, alpha 255; green's bits stay out of
    // blue.
    mddiLockInfo texture;
    gcTexture::PickPixelFormat(TEXTURE_RGB, 32, 8, &texture, nullptr);
    EXPECT_EQ(tImageConverter::ColourToPixel(texture, 0x80FF4020u), 0x2040FF80u);
    EXPECT_EQ(tImageConverter::PixelToColour(texture, 0x2040FF80u), 0xFFFF4020u);
    mddiLockInfo surface;
    surface.blueLeft = 16, surface.redRight = 16;
    surface.redMask = 0xFF, surface.greenMask = 0xFF00, surface.blueMask = 0xFF0000, surface.alphaMask = 0xFF000000;
    EXPECT_EQ(tImageConverter::ColourToPixel(surface, 0x80FF4020u), 0x802040FFu);
    EXPECT_EQ(tImageConverter::PixelToColour(surface, 0x802040FFu), 0xFFFF4020u);
}

TEST(ImageConverterTest, SurfacesAreWrittenByTheirPixelFormatAndOnlyAtTheImagesSize) {
    ReportCapture log;
    tImageConverter converter;
    ImagePtr image(new (tImage::ALLOC_TEMP) tImage32());
    image->SetSize(2, 2);
    const uint32_t colours[4] = {0xFFFF8040u, 0x80102030u, 0x00FFFFFFu, 0xFF000000u};
    image->SetImage(2, 2, colours);

    // 16 bits, rows 3 pixels apart: the third of each row is left alone; read back through the
    // same layout.
    std::vector<uint32_t> memory(3, 0xAAAAAAAAu);
    mddiLockInfo lock565 = LockOver(memory, 2, 2, 16, 1, 6);
    Layout565(lock565);
    converter.UpdateSurface(image.get(), &lock565);
    const auto* halves = reinterpret_cast<const uint16_t*>(memory.data());
    EXPECT_EQ(halves[0], 0xFC08u);
    EXPECT_EQ(halves[2], 0xAAAAu);
    EXPECT_EQ(halves[5], 0xAAAAu);
    ImagePtr back(converter.LockToImage(&lock565));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetColour(0, 0), 0xFFF88042u);
    EXPECT_EQ(back->GetColour(1, 1), 0xFF000000u);

    // 32 bits not native: converted by the shifts; native: copied.
    std::vector<uint32_t> words(4, 0);
    mddiLockInfo lock32 = LockOver(words, 2, 2, 32, PIXEL_ARGB8888, 8);
    gcTexture::PickPixelFormat(TEXTURE_RGB, 32, 8, &lock32, nullptr);
    lock32.format = PIXEL_ARGB8888, lock32.native = false;
    converter.UpdateSurface(image.get(), &lock32);
    EXPECT_EQ(words[1], 0x30201080u);
    lock32.native = true;
    converter.UpdateSurface(image.get(), &lock32);
    EXPECT_EQ(words, std::vector<uint32_t>(colours, colours + 4));

    EXPECT_EQ(log.Take(), "");
    // A lock of another size: a warning naming no image and nothing written; a format it has no
    // writer for: an error.
    std::vector<uint32_t> big(64 * 64, 7u);
    mddiLockInfo other = LockOver(big, 64, 64, 32, PIXEL_ARGB8888, 256);
    ImagePtr half(new (tImage::ALLOC_TEMP) tImage32());
    half->SetSize(64, 32);
    half->Clear(0xFFFFFFFFu);
    converter.UpdateSurface(half.get(), &other);
    EXPECT_EQ(log.Take(), "Mira3D : tImageConverter::UpdateTexture() src size != dest size, image : (null)\n");
    EXPECT_EQ(big, std::vector<uint32_t>(64 * 64, 7u));
    mddiLockInfo pal4 = LockOver(words, 2, 2, 4, PIXEL_PAL4, 1);
    converter.UpdateSurface(image.get(), &pal4);
    EXPECT_NE(log.Take().find("Pixel format for texture is not supported, "), std::string::npos);
}

TEST_F(TextureTest, ImagesBecomeTexturesAndSurfacesAndComeBack) {
    tImageConverter& converter = *factory.GetConverter();
    auto* eight = new (tImage::ALLOC_TEMP) tImage8();
    ImagePtr image8(eight);
    eight->SetSize(4, 4);
    const std::vector<uint32_t> palette = PatternPixels(256, 1, 9, false);
    for (int i = 0; i < 256; ++i) eight->SetPaletteEntry(i, palette[size_t(i)]);
    const std::vector<uint8_t> indices = PatternIndices(4, 4, 256, 2);
    eight->SetImage(4, 4, indices.data());
    eight->SetName("eight");
    ImagePtr image32(new (tImage::ALLOC_TEMP) tImage32());
    const std::vector<uint32_t> colours = PatternPixels(8, 4, 5, false);
    image32->SetImage(8, 4, colours.data());

    // An 8-bit image gives a palettised texture with its palette, a 32-bit one a 32-bit texture.
    TexturePtr paletted(converter.ImageToTexture(image8.get(), false));
    ASSERT_NE(paletted, nullptr);
    EXPECT_EQ(paletted->GetUID(), tEntity::MakeUID("eight"));
    EXPECT_EQ(paletted->GetTexture()->GetPixelFormat(), PIXEL_PAL8);
    EXPECT_EQ(paletted->GetTexture()->GetNumPaletteEntries(), 256);
    EXPECT_EQ(WrongTexels(paletted.get(), 0, Lookup(indices, palette), 4, 4, true), 0);
    TexturePtr wide(converter.ImageToTexture(image32.get(), false));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetTexture()->GetPixelFormat(), PIXEL_ARGB8888);
    EXPECT_EQ(wide->GetTexture()->GetNumPaletteEntries(), 0);
    EXPECT_EQ(WrongTexels(wide.get(), 0, colours, 8, 4, false), 0);

    // An 8-bit image into a 32-bit texture of its size takes its palette's colours.
    ImagePtr square32(new (tImage::ALLOC_TEMP) tImage32());
    square32->SetSize(4, 4);
    square32->Clear(0);
    TexturePtr target(converter.ImageToTexture(square32.get(), false));
    converter.UpdateTexture(image8.get(), target.get(), 0);
    EXPECT_EQ(WrongTexels(target.get(), 0, Lookup(indices, palette), 4, 4, false), 0);
    converter.UpdateTexture(image8.get(), nullptr, 0);

    // Too large for the device: the message and nothing.
    ImagePtr huge(new (tImage::ALLOC_TEMP) tImage32());
    huge->SetSize(2048, 2);
    EXPECT_EQ(converter.ImageToTexture(huge.get(), false), nullptr);
    EXPECT_NE(TakeLog().find("Texture error: texture width or height is too large, "), std::string::npos);

    // Through a display surface and back: the colours with alpha 255.
    mddiSurface* surface = converter.ImageToSurface(image32.get());
    ASSERT_NE(surface, nullptr);
    ImagePtr again(converter.SurfaceToImage(surface));
    surface->Release();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetWidth(), 8);
    std::vector<uint32_t> opaque = colours;
    for (uint32_t& c : opaque) c |= 0xFF000000u;
    EXPECT_EQ(Colours(again.get()), opaque);

    // The console cannot read its display back: a screenshot is the display's size, black.
    ImagePtr shot(converter.Screenshot());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 640);
    EXPECT_EQ(shot->GetHeight(), 480);
    EXPECT_EQ(Colours(shot.get()), std::vector<uint32_t>(640 * 480, 0xFF000000u));

    EXPECT_EQ(converter.ImageToVolumeTexture(nullptr, 0, 0, TEXTURE_USAGE_DEFAULT), nullptr);
    EXPECT_FALSE(converter.ImageInToVolumeTexture(nullptr, 0, nullptr, 0));
    EXPECT_EQ(TakeLog(), "");
}

}  // namespace
