// Writes image files for the image readers' tests, benchmarks and fuzz seeds: BMP, TGA, PNG
// (through libpng's writer), DDS headers over given block bytes, IPU headers and the engine's raw
// "M3DI" memory images. Every field is written as asked, so a spec can describe a file the
// readers refuse as well as one they take. Pictures are given top row first; each writer stores
// the rows in its format's order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

// A colour word 0xAARRGGBB of a test pattern: every pixel of a picture differs from its neighbours.
uint32_t PatternColour(int x, int y, uint32_t seed);
// width x height pattern colours, rows top to bottom; with opaque the alpha is 255.
std::vector<uint32_t> PatternPixels(int width, int height, uint32_t seed, bool opaque);
// width x height indices below `colours`, rows top to bottom.
std::vector<uint8_t> PatternIndices(int width, int height, int colours, uint32_t seed);

struct BmpSpec {
    std::string magic = "BM";
    int width = 1;
    int height = 1;  // negative: stored top row first
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t infoSize = 40;         // bytes of the information header written (at least 40)
    uint32_t coloursUsed = 0;       // written as given
    uint32_t paletteEntries = 0;    // entries written (from `palette`, zero-filled)
    uint32_t gap = 0;               // bytes between the palette and the pixel data
    std::vector<uint32_t> palette;  // 0xAARRGGBB, written blue, green, red, 0
    std::vector<uint8_t> indices;   // 1-, 4- and 8-bit files
    std::vector<uint32_t> pixels;   // 24-bit files
};
std::string WriteBmp(const BmpSpec& spec);

struct TgaSpec {
    uint8_t imageType = 2;
    uint8_t colourMapType = 0;
    uint8_t pixelDepth = 24;
    uint8_t mapEntryBits = 24;
    uint8_t descriptor = 0;
    int width = 1;
    int height = 1;
    std::string id;
    int mapLength = -1;             // -1: the palette's size
    std::vector<uint32_t> palette;  // 0xAARRGGBB map entries (24 bits: blue, green, red)
    std::vector<uint8_t> indices;   // colour-mapped rows
    std::vector<uint32_t> pixels;   // true-colour rows
};
// Rows are written bottom row first, whatever the descriptor says.
std::string WriteTga(const TgaSpec& spec);

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint32_t> palette;  // PLTE entries (RGB of the words)
    bool writePalette = false;      // a PLTE chunk also in a file of another colour type
    std::vector<uint8_t> alphas;    // tRNS of a palette file
    std::vector<uint8_t> indices;   // palette samples, below 1 << bitDepth
    // RGB and alpha samples of the words; grey is the low byte. 16-bit samples are byte x 257 and
    // grey below 8 bits is the byte's top bits.
    std::vector<uint32_t> pixels;
};
// Empty when libpng refuses the spec.
std::string WritePng(const PngSpec& spec);

struct DdsSpec {
    std::string magic = "DDS ";
    std::string fourCC = "DXT1";
    int width = 4;
    int height = 4;
    bool linearSize = true;          // the linear-size flag: the compressed path
    int64_t pitchOrLinearSize = -1;  // -1: the data's size (linear) or its row bytes
    uint32_t bitCount = 0;
    uint32_t mipmaps = 0;
    std::string data;  // the picture bytes
};
std::string WriteDds(const DdsSpec& spec);
// Block bytes of a DXT level of that size: 8 a block of 4 x 4 texels for DXT1, else 16.
std::string DxtBlocks(int width, int height, bool dxt1, uint32_t seed);

struct IpuSpec {
    ByteOrder order = ByteOrder::Big;
    uint32_t tag = 0x6970756D;  // "ipum"
    int64_t size = -1;          // -1: header and data
    uint16_t width = 16;
    uint16_t height = 16;
    uint32_t value = 0;
    std::string data;
};
std::string WriteIpu(const IpuSpec& spec);

struct RawSpec {
    ByteOrder order = ByteOrder::Big;
    uint32_t magic = 0x4944334D;
    uint32_t unused = 0;
    int width = 1;
    int height = 1;
    int bitsPerPixel = 32;
    int64_t paletteSize = -1;  // -1: the palette's size
    int64_t dataSize = -1;     // -1: the data's size
    std::string palette;
    std::string data;
};
std::string WriteRaw(const RawSpec& spec);

// Image formats by the engine's format values.
constexpr int kFormatPng = 1, kFormatTga = 2, kFormatBmp = 3, kFormatIpu = 4, kFormatDds = 5, kFormatRaw = 11;

// One file of the fixture table, with what the image builder makes of it (at requested depth 0).
struct ImageFixture {
    std::string name;
    int format = 0;
    std::string bytes;
    bool decodes = false;  // gives an image
    int width = 0;
    int height = 0;
    int depth = 0;  // 8 or 32 bits per pixel of the image
};
// Every format's accepted files and the ones its reader refuses.
std::vector<ImageFixture> ImageFixtures();

// The file cut after each of `points` lengths spread over it (0 and the full size excluded).
std::vector<std::string> Truncations(const std::string& bytes, int points);
// The file with one byte changed at a place and to a value drawn from the seed.
std::string FlipByte(const std::string& bytes, uint32_t seed);

}  // namespace zvtools
