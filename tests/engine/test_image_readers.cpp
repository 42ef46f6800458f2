// The image readers: BMP, TGA, raw memory images, PNG, DDS and IPU files written by the image
// writer, seen through a recording builder and decoded into images; every fixture cut short and
// with bytes changed decodes or is refused without a fault.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "byte_order.h"
#include "image_readers.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "report_capture.h"
#include "tImageHandlers.h"

namespace {

using namespace image_test;
using namespace zvtools;

class ReaderTest : public ::testing::Test {
protected:
    // The handler of each format value.
    tImageHandler& For(int format) { return *readers.For(format); }
    std::string Record(tImageHandler& handler, const std::string& bytes, RecordingBuilder& builder,
                       bool* ended = nullptr) {
        MemoryFile file(bytes);
        const bool done = handler.CreateImage(file.get(), &builder);
        if (ended) *ended = done;
        return builder.Calls();
    }
    static const ImageFixture& Fixture(const std::string& name) {
        static const std::vector<ImageFixture> all = ImageFixtures();
        for (const ImageFixture& f : all)
            if (f.name == name) return f;
        ADD_FAILURE() << "no fixture " << name;
        return all.front();
    }

    Readers readers;
    tPNGHandler& png = readers.png;
    tTargaHandler& tga = readers.tga;
    tBMPHandler& bmp = readers.bmp;
    tIPUHandler& ipu = readers.ipu;
    tDXTNHandler& dds = readers.dds;
    tRawImageHandler& raw = readers.raw;
};

// The table's files: each decodes to its size and depth, or gives nothing; at a requested depth of
// 32 palettised files become 32-bit images with the same colours.
TEST_F(ReaderTest, EveryFixtureDecodesOrIsRefusedAsItsRowSays) {
    ReportCapture log;
    for (const ImageFixture& f : ImageFixtures()) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.bytes.empty());
        ImagePtr image = Decode(For(f.format), f.bytes);
        ASSERT_EQ(image != nullptr, f.decodes);
        if (!image) continue;
        EXPECT_EQ(image->GetWidth(), f.width);
        EXPECT_EQ(image->GetHeight(), f.height);
        EXPECT_EQ(image->GetDepth(), f.depth);
        EXPECT_TRUE(image->GetHasAlpha());
        ImagePtr wide = Decode(For(f.format), f.bytes, 32);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->GetDepth(), 32);
        EXPECT_EQ(Colours(wide.get()), Colours(image.get()));
    }
    log.Take();
}

TEST_F(ReaderTest, BmpRowsArriveTheRightWayUpWithTheirPaletteAndPadding) {
    // "BM" whatever the byte order the file object was set to; the file is read little-endian.
    const BmpSpec spec = [] {
        BmpSpec s;
        s.width = 3, s.height = 2;
        s.pixels = PatternPixels(3, 2, 5, true);
        s.pixels[0] = 0xFF302010u;
        return s;
    }();
    const std::string bytes = WriteBmp(spec);
    // The top row is the file's last: its first pixel is stored as 0x10, 0x20, 0x30.
    EXPECT_EQ(bytes.substr(54 + 12, 3), "\x10\x20\x30");
    for (bool swapped : {false, true}) {
        MemoryFile file(bytes, nullptr, swapped);
        ImagePtr image(bmp.DecodeImage(file.get(), 0));
        ASSERT_NE(image, nullptr) << swapped;
        EXPECT_EQ(Colours(image.get()), spec.pixels);
        EXPECT_EQ(image->GetColour(0, 0), 0xFF302010u);
        EXPECT_EQ(image->GetAlphaDepth(), 1);
        EXPECT_TRUE(file->GetByteSwap());
        EXPECT_EQ(file->GetPosition(), file->GetSize());  // 3 padding bytes after each row of 9
        EXPECT_FALSE(file->HasError());
    }
    // Top-down files read top row first.
    BmpSpec top = spec;
    top.height = -2;
    ImagePtr image = Decode(bmp, WriteBmp(top));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Colours(image.get()), spec.pixels);

    // 8 bits with two colours used: entries 2 to 255 are 0.
    ImagePtr two = Decode(bmp, Fixture("bmp8_two_colours").bytes);
    ASSERT_NE(two, nullptr);
    auto* eight = static_cast<tImage8*>(two.get());
    EXPECT_EQ(eight->GetUsedColours(), 256);
    EXPECT_EQ(uint32_t(eight->GetPaletteEntry(1)) >> 24, 0xFFu);
    for (int i = 2; i < 256; ++i) ASSERT_EQ(uint32_t(eight->GetPaletteEntry(i)), 0u) << i;

    // 4 bits of width 5: 3 bytes and 1 of padding a row, 5 indices, high nibble first.
    BmpSpec four;
    four.width = 5, four.height = 2, four.bitsPerPixel = 4, four.paletteEntries = 16;
    four.palette = PatternPixels(16, 1, 6, true);
    four.indices = {1, 2, 3, 4, 5, 15, 14, 13, 12, 11};
    RecordingBuilder rec;
    MemoryFile file(WriteBmp(four));
    EXPECT_EQ(file->GetSize(), 14 + 40 + 64 + 2 * 4);
    ASSERT_TRUE(bmp.CreateImage(file.get(), &rec));
    EXPECT_EQ(rec.Calls(), "BeginImage(5,2,4,1) Row8 EndImage");
    EXPECT_EQ(rec.rows8, (std::vector<std::vector<uint8_t>>{{15, 14, 13, 12, 11}, {1, 2, 3, 4, 5}}));
    EXPECT_EQ(rec.begunPalette.size(), 16u);
    EXPECT_EQ(rec.begunPalette[15], four.palette[15]);
    EXPECT_EQ(file->GetPosition(), file->GetSize());

    // An information header of 124 bytes: the palette follows it.
    ImagePtr v5 = Decode(bmp, Fixture("bmp8_v5_header").bytes);
    ImagePtr v4 = Decode(bmp, WriteBmp([] {
                             BmpSpec s;
                             s.width = 4, s.height = 4, s.bitsPerPixel = 8, s.paletteEntries = 256;
                             s.palette = PatternPixels(256, 1, 26, true);
                             s.indices = PatternIndices(4, 4, 256, 26);
                             return s;
                         }()));
    ASSERT_NE(v5, nullptr);
    EXPECT_EQ(Colours(v5.get()), Colours(v4.get()));

    // A 1-bit file passes the check and builds nothing; other depths and compressions, a wrong
    // magic and a height of -2^31 are refused before anything is begun.
    for (const char* name : {"bmp1", "bmp_rle8", "bmp16", "bmp_magic", "bmp_lowest_height", "bmp_wide"}) {
        RecordingBuilder none;
        EXPECT_EQ(Record(bmp, Fixture(name).bytes, none), "") << name;
    }
}

TEST_F(ReaderTest, TgaRowsAreTakenBottomRowFirstWhateverTheDescriptorSays) {
    const ImageFixture& top = Fixture("tga_rgba32");  // descriptor 0x28: rows said to be top first
    ASSERT_EQ(uint8_t(top.bytes[17]), 0x28);
    ImagePtr image = Decode(tga, top.bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Colours(image.get()), PatternPixels(5, 4, 13, false));
    EXPECT_EQ(image->GetAlphaDepth(), 8);
    ImagePtr rgb = Decode(tga, Fixture("tga_rgb24").bytes);
    EXPECT_EQ(Colours(rgb.get()), PatternPixels(5, 4, 12, true));
    EXPECT_EQ(rgb->GetAlphaDepth(), 1);

    // Colour maps: 24-bit entries are opaque, 32-bit ones keep their alpha; entries past the
    // map's length are 0.
    TgaSpec mapped;
    mapped.imageType = 1, mapped.colourMapType = 1, mapped.pixelDepth = 8, mapped.width = 3,
    mapped.height = 1;
    mapped.palette = {0x80102030u, 0x00405060u};
    mapped.indices = {0, 1, 2};
    for (uint8_t bits : {uint8_t(24), uint8_t(32)}) {
        mapped.mapEntryBits = bits;
        RecordingBuilder rec;
        MemoryFile file(WriteTga(mapped));
        file->SetByteSwap(false);
        ASSERT_TRUE(tga.CreateImage(file.get(), &rec));
        EXPECT_TRUE(file->GetByteSwap());  // left little-endian
        EXPECT_EQ(rec.Calls(), "BeginImage(3,1,8,1) Row8 EndImage");
        ASSERT_EQ(rec.begunPalette.size(), 256u);
        const uint32_t alphaMask = bits == 24 ? 0xFF000000u : 0u;
        EXPECT_EQ(rec.begunPalette[0], 0x80102030u | alphaMask);
        EXPECT_EQ(rec.begunPalette[1], 0x00405060u | alphaMask);
        EXPECT_EQ(rec.begunPalette[2], 0u);
    }

    // Run-length files, 4,097 pixels of width, maps of other sizes, colour-mapped files of
    // another depth, 8-bit true colour and unknown map types give nothing.
    for (const char* name : {"tga_rle", "tga_wide", "tga_map16", "tga_map_depth24", "tga_grey8",
                             "tga_depth16", "tga_map_type2"}) {
        RecordingBuilder none;
        EXPECT_EQ(Record(tga, Fixture(name).bytes, none), "") << name;
    }
}

TEST_F(ReaderTest, RawImagesCopyTheirBytesIntoTheBuildersMemory) {
    RawSpec spec;
    spec.width = 4, spec.height = 2, spec.bitsPerPixel = 8;
    spec.palette = std::string(8, '\x11');
    spec.data = "ABCDEFGH";
    // Into offered memory as they are; without palette memory the palette is passed over.
    for (bool paletteMemory : {true, false}) {
        RecordingBuilder rec;
        rec.memory.assign(8, 0);
        if (paletteMemory) rec.palette.assign(8, 0);
        ASSERT_EQ(Record(raw, WriteRaw(spec), rec), "BeginImage(4,2,8,0) EndImage");
        EXPECT_EQ(std::string(rec.memory.begin(), rec.memory.end()), "ABCDEFGH");
        if (paletteMemory) {
            EXPECT_EQ(rec.palette, std::vector<uint8_t>(8, 0x11));
        }
    }
    // A palette or data larger than the memory is refused, nothing written past it.
    for (auto [palette, data] : {std::pair{9, 8}, {8, 9}}) {
        RecordingBuilder rec;
        rec.memory.assign(8, 0);
        rec.palette.assign(8, 0);
        RawSpec big = spec;
        big.palette.assign(size_t(palette), 'p');
        big.data.assign(size_t(data), 'd');
        bool ended = true;
        Record(raw, WriteRaw(big), rec, &ended);
        EXPECT_FALSE(ended) << palette << " " << data;
    }
    // Read in the file object's byte order.
    spec.order = ByteOrder::Little;
    RecordingBuilder little;
    MemoryFile file(WriteRaw(spec), nullptr, true);
    EXPECT_TRUE(raw.CreateImage(file.get(), &little));
    EXPECT_EQ(little.Calls(), "BeginImage(4,2,8,0) EndImage");
    // Through an image builder the pixels stay 0.
    ImagePtr image = Decode(raw, Fixture("raw_argb").bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Colours(image.get()), std::vector<uint32_t>(8, 0u));

    // A wrong magic: nothing, and one message with the file's name without folders.
    ReportCapture log;
    MemoryFile wrong(Fixture("raw_magic").bytes, "sprites\\pic.raw");
    RecordingBuilder none;
    EXPECT_FALSE(raw.CreateImage(wrong.get(), &none));
    EXPECT_EQ(none.Calls(), "");
    EXPECT_EQ(log.Take(), "Warning: unsuported Mira3D memory imaged format from file pic.raw\n");
}

TEST_F(ReaderTest, PngColourTypesDepthsAndTransparency) {
    // RGB at 8 and 16 bits: alpha 255 everywhere; RGBA keeps its alpha.
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        RecordingBuilder rec;
        Record(png, Fixture("png_rgb" + std::to_string(depth)).bytes, rec);
        EXPECT_EQ(rec.Calls(), "BeginImage(5,3,24,0) Row32 EndImage");
        ImagePtr rgb = Decode(png, Fixture("png_rgb" + std::to_string(depth)).bytes);
        EXPECT_EQ(Colours(rgb.get()), PatternPixels(5, 3, 1, true));
        EXPECT_EQ(rgb->GetAlphaDepth(), 1);
        ImagePtr rgba = Decode(png, Fixture("png_rgba" + std::to_string(depth)).bytes);
        EXPECT_EQ(Colours(rgba.get()), PatternPixels(5, 3, 2, false));
        EXPECT_EQ(rgba->GetAlphaDepth(), 8);
    }
    // A palette chunk in an RGB or RGBA file changes nothing.
    ImagePtr rgbPlte = Decode(png, Fixture("png_rgb_plte").bytes);
    EXPECT_EQ(Colours(rgbPlte.get()), PatternPixels(4, 4, 4, true));
    ImagePtr rgbaPlte = Decode(png, Fixture("png_rgba_plte").bytes);
    EXPECT_EQ(Colours(rgbaPlte.get()), PatternPixels(4, 4, 5, false));

    // 4-bit palette: 16 colours in a tImage8 at depth 8 or less, a tImage32 otherwise; three
    // transparency values set the alphas of entries 0 to 2.
    PngSpec four;
    four.width = 5, four.height = 2, four.colourType = 3, four.bitDepth = 4;
    four.palette = PatternPixels(16, 1, 50, true);
    four.alphas = {0x00, 0x80, 0x40};
    four.indices = {0, 1, 2, 3, 15, 14, 13, 2, 1, 0};
    const std::string fourBytes = WritePng(four);
    std::vector<uint32_t> palette = four.palette;
    for (size_t i = 0; i < 3; ++i) palette[i] = (palette[i] & 0xFFFFFFu) | uint32_t(four.alphas[i]) << 24;
    for (int depth : {0, 8}) {
        ImagePtr image = Decode(png, fourBytes, depth);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetDepth(), 8);
        auto* eight = static_cast<tImage8*>(image.get());
        EXPECT_EQ(eight->GetUsedColours(), 16);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(uint32_t(eight->GetPaletteEntry(i)), i < 16 ? palette[size_t(i)] : 0u) << i;
        EXPECT_EQ(std::vector<uint8_t>(eight->GetIndices(), eight->GetIndices() + 10), four.indices);
    }
    ImagePtr wide = Decode(png, fourBytes, 32);
    ASSERT_EQ(wide->GetDepth(), 32);
    std::vector<uint32_t> expected;
    for (uint8_t i : four.indices) expected.push_back(palette[i]);
    EXPECT_EQ(Colours(wide.get()), expected);

    // 8-bit palette with entries beyond the palette's 5: 0.
    PngSpec eight = four;
    eight.bitDepth = 8;
    eight.palette.resize(5);
    eight.indices = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0};
    RecordingBuilder rec8;
    Record(png, WritePng(eight), rec8);
    EXPECT_EQ(rec8.Calls(), "BeginImage(5,2,8,0) Row8 EndImage");
    ASSERT_EQ(rec8.begunPalette.size(), 256u);
    EXPECT_EQ(rec8.begunPalette[1], palette[1]);
    EXPECT_EQ(rec8.begunPalette[4], palette[4]);
    EXPECT_EQ(rec8.begunPalette[5], 0u);

    // 1- and 2-bit palettes are expanded to colours and delivered as 24-bit rows, opaque.
    PngSpec one = four;
    one.bitDepth = 1;
    one.palette = {0xFF102030u, 0xFFA0B0C0u};
    one.alphas = {0x10};
    one.indices = {0, 1, 1, 0, 1, 1, 0, 0, 0, 1};
    RecordingBuilder rec1;
    Record(png, WritePng(one), rec1);
    EXPECT_EQ(rec1.Calls(), "BeginImage(5,2,24,0) Row32 EndImage");
    ASSERT_EQ(rec1.rows32.size(), 2u);
    EXPECT_EQ(rec1.rows32[0],
              (std::vector<uint32_t>{0xFF102030u, 0xFFA0B0C0u, 0xFFA0B0C0u, 0xFF102030u, 0xFFA0B0C0u}));
}

TEST_F(ReaderTest, PngFilesThatAreRefusedOrBrokenGiveNothingAndBrokenOnesAnErrorLine) {
    ReportCapture log;
    for (const char* name : {"png_grey8", "png_grey_alpha8", "png_interlaced"}) {
        RecordingBuilder none;
        EXPECT_EQ(Record(png, Fixture(name).bytes, none), "") << name;
    }
    EXPECT_EQ(log.Take(), "");
    // A side above 4,096: libpng stops before it allocates a row.
    RecordingBuilder wide;
    EXPECT_EQ(Record(png, Fixture("png_wide").bytes, wide), "");
    const std::string limit = log.Take();
    EXPECT_NE(limit.find("exceeds user limit"), std::string::npos) << limit;
    // A corrupt IDAT: the rows begun are dropped, one error line.
    bool ended = true;
    RecordingBuilder broken;
    Record(png, Fixture("png_bad_idat").bytes, broken, &ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(Decode(png, Fixture("png_bad_idat").bytes), nullptr);
    const std::string error = log.Take();
    EXPECT_NE(error.find("IDAT"), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with("\n"));
    // Not a PNG at all, and a file cut inside its rows.
    const std::string good = Fixture("png_rgb8").bytes;
    EXPECT_EQ(Decode(png, "not a png file"), nullptr);
    EXPECT_EQ(Decode(png, good.substr(0, good.size() / 2)), nullptr);
    EXPECT_NE(log.Take(), "");
}

TEST_F(ReaderTest, DdsHandsTheTopLevelsBlocksOverWhereverTheFileStands) {
    // DXT1 to DXT5 are texture types 4 to 8, set before BeginImage.
    for (int n = 1; n <= 5; ++n) {
        RecordingBuilder rec;
        Record(dds, Fixture("dds_dxt" + std::to_string(n)).bytes, rec);
        EXPECT_EQ(rec.Calls(), "SetTextureType(" + std::to_string(3 + n) +
                                   ") BeginImage(8,8,2,0) DirectCopy(" + std::to_string(n == 1 ? 32 : 64) +
                                   ") EndImage");
    }
    // Embedded behind 13 bytes of something else and followed by a second level: exactly the
    // linear size is delivered and the file stands at the end of the picture. At the file's end
    // too, without reading past it.
    DdsSpec spec;
    spec.width = 16, spec.height = 8;
    spec.data = DxtBlocks(16, 8, true, 7);
    const std::string picture = WriteDds(spec);
    for (const std::string& after : {std::string("second level"), std::string()}) {
        const std::string bytes = std::string(13, 'x') + picture + after;
        MemoryFile file(bytes);
        file->SetPosition(13);
        RecordingBuilder rec;
        ASSERT_TRUE(dds.CreateImage(file.get(), &rec));
        EXPECT_EQ(rec.direct, spec.data);
        EXPECT_EQ(file->GetPosition(), 13 + int(picture.size()));
        EXPECT_FALSE(file->HasError());
    }
    // Other codes, and pictures larger than their level, are refused.
    for (const char* name : {"dds_code", "dds_linear_too_big"}) {
        RecordingBuilder none;
        EXPECT_EQ(Record(dds, Fixture(name).bytes, none), "") << name;
    }
    // Rows with a pitch go into offered memory, one memory row a file row at most, each advanced
    // by the smaller pitch; an image builder offers none, so the decode stops.
    DdsSpec rows;
    rows.width = 8, rows.height = 2, rows.linearSize = false, rows.bitCount = 8, rows.pitchOrLinearSize = 12;
    rows.data = "abcdefghABCDEFGH";
    RecordingBuilder rec;
    rec.memory.assign(16, '.');
    rec.pitch = 6;
    Record(dds, WriteDds(rows), rec);
    EXPECT_EQ(rec.Calls(), "SetTextureType(4) BeginImage(8,2,2,0) EndImage");
    EXPECT_EQ(std::string(rec.memory.begin(), rec.memory.end()), "abcdefABCDEF....");
    EXPECT_EQ(Decode(dds, WriteDds(rows)), nullptr);
}

TEST_F(ReaderTest, IpuHandsItsCodedPictureToTheBuilder) {
    IpuSpec spec;
    spec.width = 32, spec.height = 16;
    spec.data = "coded picture bytes";
    const std::string bytes = WriteIpu(spec);
    // The size is the expected size when it is known (and what the file holds at most), else the
    // rest of the file.
    for (int expected : {-1, 20, 1000}) {
        SCOPED_TRACE(expected);
        RecordingBuilder rec;
        rec.expected = expected;
        Record(ipu, bytes, rec);
        const int size = expected >= 0 && expected < int(bytes.size()) ? expected : int(bytes.size());
        EXPECT_EQ(rec.Calls(),
                  "SetTextureType(9) SetExpectedFileSize(-1) BeginImage(32,16,32,0) SetCompressedData(0," +
                      std::to_string(size) + ") EndImage");
        EXPECT_EQ(rec.compressed, bytes.substr(0, size_t(size)));
    }
    // Little-endian fields when the file object reads so; an image builder keeps a black picture
    // and gives the coded bytes back.
    spec.order = ByteOrder::Little;
    RecordingBuilder little;
    MemoryFile file(WriteIpu(spec), nullptr, true);
    ipu.CreateImage(file.get(), &little);
    EXPECT_NE(little.Calls().find("BeginImage(32,16,32,0)"), std::string::npos);
    ImagePtr image = Decode(ipu, bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Colours(image.get()), std::vector<uint32_t>(32 * 16, 0u));
}

// Every fixture cut at ten points and with a hundred single bytes changed, through an image
// builder at depths 0 and 32 and through a builder that offers memory as a locked texture does:
// each decodes or is refused, and an image that comes out is no larger than the readers allow.
TEST_F(ReaderTest, CutAndChangedFilesDecodeOrAreRefusedWithoutAFault) {
    ReportCapture log;
    int decoded = 0, refused = 0;
    for (const ImageFixture& f : ImageFixtures()) {
        std::vector<std::string> variants = Truncations(f.bytes, 10);
        for (uint32_t seed = 0; seed < 100; ++seed)
            variants.push_back(FlipByte(f.bytes, seed * 131 + uint32_t(f.format)));
        for (const std::string& bytes : variants) {
            for (int depth : {0, 32}) {
                ImagePtr image = Decode(For(f.format), bytes, depth);
                (image ? decoded : refused)++;
                if (image) {
                    ASSERT_LE(image->GetWidth(), tImageHandler::MAX_SIDE) << f.name;
                    ASSERT_LE(image->GetHeight(), tImageHandler::MAX_SIDE) << f.name;
                }
            }
            RecordingBuilder memory;
            memory.keepRows = false;
            memory.memory.assign(256, 0);
            memory.palette.assign(64, 0);
            memory.pitch = 16;
            MemoryFile file(bytes);
            For(f.format).CreateImage(file.get(), &memory);
        }
        log.Take();
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
