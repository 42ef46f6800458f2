// Image files written field by field, and the fixture table.
#include "image_writer.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>

#include "byte_order.h"

namespace zvtools {

namespace {

// Byte buffer behind the BMP, TGA, DDS, IPU and raw writers. Fields are appended in file order
// with no padding or alignment, so the sequence of calls is the file layout. The byte order is
// fixed at construction and affects only U16 and U32.
class Bytes {
public:
    explicit Bytes(ByteOrder order = ByteOrder::Little) : little_(order == ByteOrder::Little) {}
    // Keeps the low 8 bits, so callers can pass a shifted colour such as c >> 8 without masking it
    // first.
    void U8(uint32_t v) { out_.push_back(static_cast<char>(v)); }
    // The high half of v is dropped: a width of 65537 would be written as 1.
    void U16(uint32_t v) {
        unsigned char b[2];
        little_ ? WriteLE16(b, static_cast<uint16_t>(v)) : WriteBE16(b, static_cast<uint16_t>(v));
        out_.append(reinterpret_cast<const char*>(b), 2);
    }
    void U32(uint32_t v) {
        unsigned char b[4];
        little_ ? WriteLE32(b, v) : WriteBE32(b, v);
        out_.append(reinterpret_cast<const char*>(b), 4);
    }
    void Zeros(size_t n) { out_.append(n, '\0'); }
    void Append(const std::string& s) { out_ += s; }
    std::string& Out() { return out_; }

private:
    bool little_;
    std::string out_;
};

// Scrambles 32 bits with xor-shifts and odd multipliers. Each step can be undone, so different
// inputs give different outputs, and 0 stays 0. The fixtures' pixels and blocks come from it, so
// changing a constant changes their contents.
uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Row y of the file for a picture row order top to bottom: bottom-up files start at the last row.
int PictureRow(int fileRow, int height, bool bottomUp) {
    // With height 3, bottom-up file rows 0, 1 and 2 hold picture rows 2, 1 and 0.
    return bottomUp ? height - 1 - fileRow : fileRow;
}

// Reads past the end as zero instead of failing. A spec may therefore carry fewer pixels, indices
// or palette entries than its header promises, which several refused fixtures depend on.
template <class T>
T At(const std::vector<T>& v, size_t i) {
    return i < v.size() ? v[i] : T{};
}

}  // namespace

// Colour from position and seed alone, with no state between calls. The casts to unsigned make the
// products wrap instead of overflowing. The result is read as alpha, red, green, blue from the top
// byte down.
uint32_t PatternColour(int x, int y, uint32_t seed) {
    return Mix(static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^
               seed * 0xC2B2AE3Du);
}

// Pixels lie row by row from the top, so (x, y) is at y * width + x, the index the writers
// compute. With opaque set the top byte is forced to 0xFF; otherwise the pattern's own bits serve
// as alpha. A width or height of zero or less gives an empty vector.
std::vector<uint32_t> PatternPixels(int width, int height, uint32_t seed, bool opaque) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(PatternColour(x, y, seed) | (opaque ? 0xFF000000u : 0u));
    return pixels;
}

// The remainder keeps indices below colours: with 16 colours they run from 0 to 15. colours must
// be from 1 to 256, since zero would divide by zero and larger values would not fit the 8-bit
// result.
std::vector<uint8_t> PatternIndices(int width, int height, int colours, uint32_t seed) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(
                static_cast<uint8_t>(PatternColour(x, y, seed) % static_cast<uint32_t>(colours)));
    return indices;
}

// ---- BMP ----

std::string WriteBmp(const BmpSpec& s) {
    // A negative height means rows stored from the top. The lowest 32-bit value has no positive
    // counterpart, so it is treated as zero rows rather than negated.
    const int height = s.height < 0 ? (s.height == INT32_MIN ? 0 : -s.height) : s.height;
    const bool bottomUp = s.height > 0;
    const int bits = s.bitsPerPixel;
    // Bits are rounded up to whole bytes, then to a multiple of 4 as BMP rows require. Five pixels
    // of 4 bits are 20 bits, so 3 bytes, padded to 4; three pixels of 24 bits are 9 bytes, padded
    // to 12.
    const size_t rowBytes = (size_t(s.width > 0 ? s.width : 0) * size_t(bits) + 7) / 8;
    const size_t padded = (rowBytes + 3) & ~size_t{3};
    // The 40 bytes of basic fields are written in full whatever the spec asks, so the layout uses
    // at least 40. The header below still states the spec's own value, and the subtraction before
    // the palette cannot wrap.
    const uint32_t infoSize = s.infoSize < 40 ? 40 : s.infoSize;
    // For the bmp8_v5_header fixture this is 14 + 124 + 4 * 256 + 6 = 1168. Anything added between
    // the headers and the pixels must be counted here too, or the stated offset will miss the
    // first row.
    const uint32_t dataOffset = 14 + infoSize + 4 * s.paletteEntries + s.gap;
    Bytes b;
    b.Append(s.magic.substr(0, 2));
    b.U32(dataOffset + static_cast<uint32_t>(padded * size_t(height)));
    b.U32(0);
    b.U32(dataOffset);
    b.U32(s.infoSize);
    b.U32(static_cast<uint32_t>(s.width));
    // Written with its sign: -2 goes out as 0xFFFFFFFE, which tells a reader that the rows run
    // from the top.
    b.U32(static_cast<uint32_t>(s.height));
    b.U16(1);
    b.U16(s.bitsPerPixel);
    b.U32(s.compression);
    b.U32(static_cast<uint32_t>(padded * size_t(height)));
    b.U32(2835);
    b.U32(2835);
    b.U32(s.coloursUsed);
    b.U32(0);
    b.Zeros(infoSize - 40);
    // paletteEntries sets the number of entries written, not the size of the palette. Extra
    // colours are left out and missing ones become black. Bytes go out as blue, green, red and a
    // zero.
    for (uint32_t i = 0; i < s.paletteEntries; ++i) {
        const uint32_t c = At(s.palette, i);
        b.U8(c), b.U8(c >> 8), b.U8(c >> 16), b.U8(0);
    }
    b.Zeros(s.gap);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const size_t y = size_t(PictureRow(fileRow, height, bottomUp));
        // Starts as zeros, which supplies the padding, lets the packed depths build bytes with OR,
        // and leaves rows blank for a depth without a branch below, such as 16.
        std::string row(padded, '\0');
        for (int x = 0; x < s.width; ++x) {
            const size_t i = y * size_t(s.width) + size_t(x);
            if (bits == 24) {
                const uint32_t c = At(s.pixels, i);
                row[3 * x] = char(c), row[3 * x + 1] = char(c >> 8), row[3 * x + 2] = char(c >> 16);
            } else if (bits == 8) {
                row[size_t(x)] = char(At(s.indices, i));
            } else if (bits == 4 || bits == 1) {
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 3 shifts by 4.
                const int shift = 8 - bits - (x * bits) % 8;
                row[size_t(x * bits / 8)] =
                    char(row[size_t(x * bits / 8)] | (At(s.indices, i) & ((1 << bits) - 1)) << shift);
            }
        }
        b.Append(row);
    }
    return b.Out();
}

// ---- TGA ----

std::string WriteTga(const TgaSpec& s) {
    // A negative mapLength means the palette's real size; zero or more overrides it, both in the
    // header and in the number of entries written.
    const int mapLength = s.mapLength >= 0 ? s.mapLength : static_cast<int>(s.palette.size());
    Bytes b;
    // The length field is one byte, so an id must stay within 255 characters to match it.
    b.U8(static_cast<uint32_t>(s.id.size()));
    b.U8(s.colourMapType);
    b.U8(s.imageType);
    b.U16(0);
    b.U16(static_cast<uint32_t>(mapLength));
    b.U8(s.mapEntryBits);
    b.U16(0);
    b.U16(0);
    b.U16(static_cast<uint32_t>(s.width));
    b.U16(static_cast<uint32_t>(s.height));
    b.U8(s.pixelDepth);
    b.U8(s.descriptor);
    b.Append(s.id);
    if (s.imageType == 1 || s.colourMapType == 1) {
        for (int i = 0; i < mapLength; ++i) {
            const uint32_t c = At(s.palette, size_t(i));
            b.U8(c), b.U8(c >> 8), b.U8(c >> 16);
            if (s.mapEntryBits == 32)
                b.U8(c >> 24);
            else if (s.mapEntryBits != 24)
                b.Zeros(s.mapEntryBits / 8 > 3 ? s.mapEntryBits / 8 - 3 : 0);
        }
    }
    for (int fileRow = 0; fileRow < s.height; ++fileRow) {
        // Rows go out last first whatever the descriptor holds; the descriptor changes only its
        // own header byte.
        const size_t y = size_t(PictureRow(fileRow, s.height, true));
        for (int x = 0; x < s.width; ++x) {
            const size_t i = y * size_t(s.width) + size_t(x);
            // The depth, not the image type, decides the source: 8 bits read the indices, other
            // depths read the pixels.
            if (s.pixelDepth == 8) {
                b.U8(At(s.indices, i));
                continue;
            }
            const uint32_t c = At(s.pixels, i);
            b.U8(c), b.U8(c >> 8), b.U8(c >> 16);
            if (s.pixelDepth == 32)
                b.U8(c >> 24);
            else if (s.pixelDepth != 24)
                b.Zeros(s.pixelDepth / 8 > 3 ? s.pixelDepth / 8 - 3 : 0);
        }
    }
    return b.Out();
}

// ---- PNG ----

namespace {

// State shared with libpng's callbacks. The same object is registered as both the error pointer
// and the write pointer, so it must outlive the png struct.
struct PngOut {
    std::string bytes;
    jmp_buf jump;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngOut*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}
// Nothing to flush, as the bytes go straight to memory.
void PngFlush(png_structp) {}
// libpng requires that an error handler does not return. This one jumps back to the setjmp in
// EncodePng, which then returns false.
void PngError(png_structp png, png_const_charp) {
    longjmp(static_cast<PngOut*>(png_get_error_ptr(png))->jump, 1);
}
// Replaces libpng's default handler, which prints warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Puts a sample of `depth` bits at sample position i of a row.
void PutSample(std::vector<png_byte>& row, size_t i, int depth, uint32_t value) {
    // PNG stores 16-bit samples high byte first.
    if (depth == 16) {
        row[2 * i] = png_byte(value >> 8), row[2 * i + 1] = png_byte(value);
    } else if (depth == 8) {
        row[i] = png_byte(value);
    } else {
        // Samples are packed from the high bit down: at depth 2, sample 3 starts at bit 6 and is
        // shifted by 0. The bits are merged with OR, so the row must start zeroed and a position
        // must be written only once.
        const size_t bit = i * size_t(depth);
        row[bit / 8] = png_byte(row[bit / 8] | (value & ((1u << depth) - 1)) << (8 - depth - int(bit % 8)));
    }
}

// The libpng calls, apart from everything with a destructor (a libpng error jumps out of them).
bool EncodePng(png_structp png, png_infop info, PngOut* out, const PngSpec& s, png_colorp palette,
               int paletteCount, png_bytepp rows) {
    // Must come before the libpng calls below, and they must stay in this function: the jump is
    // valid only while this frame is live.
    if (setjmp(out->jump)) return false;
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (paletteCount) png_set_PLTE(png, info, palette, paletteCount);
    if (!s.alphas.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(s.alphas.data()), int(s.alphas.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::string WritePng(const PngSpec& s) {
    const int channels = s.colourType == 2 ? 3 : s.colourType == 4 ? 2 : s.colourType == 6 ? 4 : 1;
    // Rounded up to whole bytes: 7 pixels of a 2-bit palette image are 14 bits, so 2 bytes.
    const size_t rowBytes = (size_t(s.width) * size_t(channels) * size_t(s.bitDepth) + 7) / 8;
    std::vector<std::vector<png_byte>> rows(size_t(s.height),
                                            std::vector<png_byte>(rowBytes ? rowBytes : 1, 0));
    std::vector<png_bytep> rowPointers;
    // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255 becomes
    // 65535, the full 16-bit range.
    const int scale = s.bitDepth == 16 ? 257 : 1;
    for (int y = 0; y < s.height; ++y) {
        std::vector<png_byte>& row = rows[size_t(y)];
        for (int x = 0; x < s.width; ++x) {
            const size_t i = size_t(y) * size_t(s.width) + size_t(x);
            const uint32_t c = At(s.pixels, i);
            const size_t at = size_t(x) * size_t(channels);
            // Grey is the low byte of the colour, that is, its blue. Below 8 bits the top bits are
            // kept: at depth 4, 200 becomes 12.
            const uint32_t grey =
                s.bitDepth < 8 ? (c & 0xFF) >> (8 - s.bitDepth) : (c & 0xFF) * uint32_t(scale);
            switch (s.colourType) {
                case 3:
                    PutSample(row, size_t(x), s.bitDepth, At(s.indices, i));
                    break;
                case 0:
                    PutSample(row, at, s.bitDepth, grey);
                    break;
                case 4:
                    PutSample(row, at, s.bitDepth, grey);
                    PutSample(row, at + 1, s.bitDepth, (c >> 24) * uint32_t(scale));
                    break;
                default:
                    PutSample(row, at, s.bitDepth, ((c >> 16) & 0xFF) * uint32_t(scale));
                    PutSample(row, at + 1, s.bitDepth, ((c >> 8) & 0xFF) * uint32_t(scale));
                    PutSample(row, at + 2, s.bitDepth, (c & 0xFF) * uint32_t(scale));
                    if (channels == 4) PutSample(row, at + 3, s.bitDepth, (c >> 24) * uint32_t(scale));
                    break;
            }
        }
        // rows got its final size above, so these pointers stay valid until the image is written.
        rowPointers.push_back(row.data());
    }
    std::vector<png_color> palette;
    // Colour type 3 cannot do without a palette; for the others it is written only on request.
    if (s.colourType == 3 || s.writePalette)
        for (uint32_t c : s.palette) palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});

    PngOut out;
    // Returns null if the library does not match the headers it was built with, or if memory runs
    // out; the result is then an empty string.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, PngError, PngWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    const bool written =
        info && EncodePng(png, info, &out, s, palette.data(), int(palette.size()), rowPointers.data());
    // Reached after success and failure alike, because the error jump ends inside EncodePng. A
    // partly written file is dropped in favour of an empty string.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written ? out.bytes : std::string();
}

// ---- DDS ----

std::string WriteDds(const DdsSpec& s) {
    Bytes b;
    b.Append(s.magic.substr(0, 4));
    const uint32_t rowBytes = static_cast<uint32_t>(s.width) * s.bitCount / 8;
    // A pitchOrLinearSize of zero or more is written as given, even if it contradicts the data.
    // Otherwise the field holds the whole data size or the bytes of one row, matching the flag
    // chosen below.
    const uint32_t pitch = s.pitchOrLinearSize >= 0 ? static_cast<uint32_t>(s.pitchOrLinearSize)
                           : s.linearSize           ? static_cast<uint32_t>(s.data.size())
                                                    : rowBytes;
    // The header size leaves out the 4-byte magic. The fields from here to the data must add up to
    // 124 bytes.
    b.U32(124);
    b.U32(0x1007u | (s.linearSize ? 0x00080000u : 0x8u) | (s.mipmaps ? 0x20000u : 0u));
    b.U32(static_cast<uint32_t>(s.height));
    b.U32(static_cast<uint32_t>(s.width));
    b.U32(pitch);
    b.U32(0);  // depth
    b.U32(s.mipmaps);
    b.Zeros(11 * 4);
    b.U32(32);  // pixel format size
    b.U32(s.fourCC.empty() ? 0x40u : 0x4u);
    std::string code = s.fourCC;
    // The code field is exactly four bytes: shorter codes are padded with zeros and longer ones
    // cut.
    code.resize(4, '\0');
    b.Append(code);
    b.U32(s.bitCount);
    b.Zeros(4 * 4);  // masks
    b.U32(0x1000);   // capabilities: a texture
    b.Zeros(3 * 4 + 4);
    b.Append(s.data);
    return b.Out();
}

// Sides round up to whole 4 by 4 blocks, of 8 bytes for DXT1 and 16 otherwise. An 8 by 8 picture
// has 4 blocks, so 32 or 64 bytes. The bytes are arbitrary, as any bit pattern forms a block.
std::string DxtBlocks(int width, int height, bool dxt1, uint32_t seed) {
    const size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    std::string data(blocks * (dxt1 ? 8 : 16), '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(Mix(static_cast<uint32_t>(i) ^ seed * 977u));
    return data;
}

// ---- IPU and raw ----

std::string WriteIpu(const IpuSpec& s) {
    Bytes b(s.order);
    b.U32(s.tag);
    // The computed size includes the 16-byte header, so 200 data bytes give 216. A size of zero or
    // more replaces it.
    b.U32(s.size >= 0 ? static_cast<uint32_t>(s.size) : static_cast<uint32_t>(16 + s.data.size()));
    b.U16(s.width);
    b.U16(s.height);
    b.U32(s.value);
    b.Append(s.data);
    return b.Out();
}

std::string WriteRaw(const RawSpec& s) {
    Bytes b(s.order);
    b.U32(s.magic);
    b.U32(s.unused);
    b.U32(static_cast<uint32_t>(s.width));
    b.U32(static_cast<uint32_t>(s.height));
    b.U32(static_cast<uint32_t>(s.bitsPerPixel));
    // Palette and data sizes count their own bytes without the header. A value of zero or more
    // overrides only the stated size; the bytes appended below stay the same.
    b.U32(s.paletteSize >= 0 ? static_cast<uint32_t>(s.paletteSize)
                             : static_cast<uint32_t>(s.palette.size()));
    b.U32(s.dataSize >= 0 ? static_cast<uint32_t>(s.dataSize) : static_cast<uint32_t>(s.data.size()));
    b.Append(s.palette);
    b.Append(s.data);
    return b.Out();
}

// ---- Fixtures ----

namespace {

std::vector<uint32_t> Palette(int count, uint32_t seed, bool opaque = true) {
    return PatternPixels(count, 1, seed, opaque);
}

ImageFixture Accepted(std::string name, int format, std::string bytes, int w, int h, int depth) {
    return {std::move(name), format, std::move(bytes), true, w, h, depth};
}
// The zero sizes are placeholders, as a refused file has no picture to compare.
ImageFixture Refused(std::string name, int format, std::string bytes) {
    return {std::move(name), format, std::move(bytes), false, 0, 0, 0};
}

BmpSpec Bmp(int w, int h, uint16_t bits, uint32_t seed) {
    BmpSpec s;
    s.width = w, s.height = h, s.bitsPerPixel = bits;
    // The pattern functions need a positive height. Pixels are kept top row first either way, and
    // WriteBmp applies the file's row order.
    const int ah = h < 0 ? -h : h;
    if (bits == 24) {
        s.pixels = PatternPixels(w, ah, seed, true);
    } else {
        const int colours = 1 << bits;
        s.palette = Palette(colours, seed);
        s.paletteEntries = uint32_t(colours);
        s.indices = PatternIndices(w, ah, colours, seed);
    }
    return s;
}

TgaSpec Tga(int w, int h, uint8_t type, uint8_t depth, uint32_t seed) {
    TgaSpec s;
    s.width = w, s.height = h, s.imageType = type, s.pixelDepth = depth;
    if (type == 1) {
        s.colourMapType = 1;
        // Not forced opaque, so a 32-bit map carries varied alpha values.
        s.palette = Palette(256, seed, false);
        s.indices = PatternIndices(w, h, 256, seed);
    } else {
        s.pixels = PatternPixels(w, h, seed, depth != 32);
    }
    return s;
}

PngSpec Png(int w, int h, int colourType, int depth, uint32_t seed) {
    PngSpec s;
    s.width = w, s.height = h, s.colourType = colourType, s.bitDepth = depth;
    if (colourType == 3) {
        const int colours = 1 << depth;
        s.palette = Palette(colours, seed);
        s.indices = PatternIndices(w, h, colours, seed);
    } else {
        s.pixels = PatternPixels(w, h, seed, colourType != 6 && colourType != 4);
    }
    return s;
}

}  // namespace

// Builds the table from fixed specs and seeds. Most refused files differ from a well-formed one in
// a single property, so a refusal points to that property. When adding one, change one thing and
// keep the rest valid.
std::vector<ImageFixture> ImageFixtures() {
    std::vector<ImageFixture> f;
    // PNG: colour types 2, 3 and 6 at every depth libpng reads for them; grey and interlaced files
    // are refused, as are sides above 4,096 and a broken IDAT.
    for (int depth : {8, 16}) {
        f.push_back(Accepted("png_rgb" + std::to_string(depth), kFormatPng, WritePng(Png(5, 3, 2, depth, 1)),
                             5, 3, 32));
        f.push_back(Accepted("png_rgba" + std::to_string(depth), kFormatPng, WritePng(Png(5, 3, 6, depth, 2)),
                             5, 3, 32));
    }
    for (int depth : {1, 2, 4, 8}) {
        PngSpec s = Png(7, 4, 3, depth, 3);
        // Covers transparent, half and opaque entries; palette entries beyond the list count as
        // opaque in PNG.
        s.alphas = {0x00, 0x80, 0xFF};
        s.alphas.resize(size_t(depth == 1 ? 2 : 3));  // at most one a palette entry
        f.push_back(Accepted("png_palette" + std::to_string(depth), kFormatPng, WritePng(s), 7, 4,
                             depth >= 4 ? 8 : 32));
    }
    {
        PngSpec s = Png(4, 4, 2, 8, 4);
        s.writePalette = true;
        s.palette = Palette(16, 4);
        f.push_back(Accepted("png_rgb_plte", kFormatPng, WritePng(s), 4, 4, 32));
        // Replaces the whole spec, so the palette settings have to be made again.
        s = Png(4, 4, 6, 8, 5);
        s.writePalette = true;
        s.palette = Palette(16, 5);
        f.push_back(Accepted("png_rgba_plte", kFormatPng, WritePng(s), 4, 4, 32));
    }
    f.push_back(Refused("png_grey8", kFormatPng, WritePng(Png(4, 4, 0, 8, 6))));
    f.push_back(Refused("png_grey_alpha8", kFormatPng, WritePng(Png(4, 4, 4, 8, 7))));
    {
        PngSpec s = Png(9, 9, 2, 8, 8);
        s.interlaced = true;
        f.push_back(Refused("png_interlaced", kFormatPng, WritePng(s)));
        // One pixel past the limit; at 1 bit the row takes only 513 bytes.
        f.push_back(Refused("png_wide", kFormatPng, WritePng(Png(4097, 1, 3, 1, 9))));
        std::string broken = WritePng(Png(16, 16, 2, 8, 10));
        // The chunk's data starts 4 bytes after this position, so the byte changed is the fifth,
        // past the 2-byte zlib header. The chunk's checksum no longer matches either. The check
        // also covers an empty string from a failed write.
        const size_t idat = broken.find("IDAT");
        if (idat != std::string::npos && idat + 10 < broken.size())
            broken[idat + 8] = char(broken[idat + 8] ^ 0x5A);
        f.push_back(Refused("png_bad_idat", kFormatPng, broken));
    }

    // TGA: colour-mapped with 24- and 32-bit maps, true colour of 24 and 32 bits.
    {
        TgaSpec s = Tga(6, 3, 1, 8, 11);
        // The lambda changes a copy, so s stays as Tga built it for the files derived from it
        // below.
        f.push_back(Accepted("tga_map32", kFormatTga, WriteTga([&] {
                                 auto t = s;
                                 t.mapEntryBits = 32;
                                 return t;
                             }()),
                             6, 3, 8));
        f.push_back(Accepted("tga_map24", kFormatTga, WriteTga(s), 6, 3, 8));
        f.push_back(Accepted("tga_rgb24", kFormatTga, WriteTga(Tga(5, 4, 2, 24, 12)), 5, 4, 32));
        TgaSpec top = Tga(5, 4, 2, 32, 13);
        top.descriptor = 0x28;
        // Seven bytes between the 18-byte header and what follows, which a reader has to skip to
        // find the pixels.
        top.id = "fixture";
        f.push_back(Accepted("tga_rgba32", kFormatTga, WriteTga(top), 5, 4, 32));
        TgaSpec rle = Tga(4, 4, 2, 24, 14);
        rle.imageType = 10;
        f.push_back(Refused("tga_rle", kFormatTga, WriteTga(rle)));
        f.push_back(Refused("tga_wide", kFormatTga, WriteTga(Tga(4097, 1, 2, 24, 15))));
        TgaSpec map16 = s;
        map16.mapEntryBits = 16;
        f.push_back(Refused("tga_map16", kFormatTga, WriteTga(map16)));
        TgaSpec mapDepth = s;
        mapDepth.pixelDepth = 24;
        f.push_back(Refused("tga_map_depth24", kFormatTga, WriteTga(mapDepth)));
        f.push_back(Refused("tga_grey8", kFormatTga, WriteTga(Tga(4, 4, 2, 8, 16))));
        f.push_back(Refused("tga_depth16", kFormatTga, WriteTga(Tga(4, 4, 2, 16, 17))));
        TgaSpec mapType = Tga(4, 4, 2, 24, 18);
        mapType.colourMapType = 2;
        f.push_back(Refused("tga_map_type2", kFormatTga, WriteTga(mapType)));
    }

    // BMP: 4, 8 and 24 bits, bottom-up and top-down, the 40-byte and longer information headers.
    {
        BmpSpec eight = Bmp(5, 3, 8, 21);
        eight.coloursUsed = 2;
        // Indices are drawn again for two colours, because the original ones could point past the
        // two palette entries written.
        eight.indices = PatternIndices(5, 3, 2, 21);
        eight.paletteEntries = 2;
        f.push_back(Accepted("bmp8_two_colours", kFormatBmp, WriteBmp(eight), 5, 3, 8));
        f.push_back(Accepted("bmp8", kFormatBmp, WriteBmp(Bmp(6, 2, 8, 22)), 6, 2, 8));
        f.push_back(Accepted("bmp4", kFormatBmp, WriteBmp(Bmp(5, 3, 4, 23)), 5, 3, 8));
        f.push_back(Accepted("bmp24", kFormatBmp, WriteBmp(Bmp(3, 2, 24, 24)), 3, 2, 32));
        f.push_back(Accepted("bmp24_top_down", kFormatBmp, WriteBmp(Bmp(3, -2, 24, 25)), 3, 2, 32));
        BmpSpec v5 = Bmp(4, 4, 8, 26);
        v5.infoSize = 124;
        v5.gap = 6;
        f.push_back(Accepted("bmp8_v5_header", kFormatBmp, WriteBmp(v5), 4, 4, 8));
        f.push_back(Refused("bmp1", kFormatBmp, WriteBmp(Bmp(8, 2, 1, 27))));
        BmpSpec rle = Bmp(4, 4, 8, 28);
        rle.compression = 1;
        f.push_back(Refused("bmp_rle8", kFormatBmp, WriteBmp(rle)));
        BmpSpec sixteen = Bmp(4, 4, 24, 29);
        // Changed after the pixels were made. WriteBmp has no 16-bit branch, so the rows have the
        // right length, 8 bytes, but hold zeros.
        sixteen.bitsPerPixel = 16;
        f.push_back(Refused("bmp16", kFormatBmp, WriteBmp(sixteen)));
        BmpSpec magic = Bmp(4, 4, 24, 30);
        magic.magic = "BA";
        f.push_back(Refused("bmp_magic", kFormatBmp, WriteBmp(magic)));
        // A height of -2^31 has no top-down meaning.
        std::string lowest = WriteBmp(Bmp(1, 1, 24, 31));
        // The height field sits at 14 + 8 = 22. It is patched in the finished file because
        // WriteBmp would write no rows for this height.
        WriteLE32(lowest.data() + 22, 0x80000000u);
        f.push_back(Refused("bmp_lowest_height", kFormatBmp, lowest));
        f.push_back(Refused("bmp_wide", kFormatBmp, WriteBmp(Bmp(4097, 1, 24, 32))));
    }

    // DDS: DXT1 to DXT5 over arbitrary blocks; an uncompressed level (rows with a pitch) needs
    // memory an image does not offer; unknown codes and oversized pictures are refused.
    for (int n = 1; n <= 5; ++n) {
        DdsSpec s;
        s.fourCC = "DXT" + std::to_string(n);
        s.width = 8, s.height = 8;
        s.data = DxtBlocks(8, 8, n == 1, uint32_t(40 + n));
        f.push_back(Accepted("dds_dxt" + std::to_string(n), kFormatDds, WriteDds(s), 8, 8, 8));
    }
    {
        DdsSpec rows;
        rows.width = 8, rows.height = 8, rows.linearSize = false, rows.bitCount = 4;
        // Used here as plain bytes: 32 of them make 8 rows of 4 bytes, the pitch that 8 pixels of
        // 4 bits give.
        rows.data = DxtBlocks(8, 8, true, 46);
        f.push_back(Refused("dds_rows", kFormatDds, WriteDds(rows)));
        DdsSpec code;
        code.fourCC = "ATI2";
        code.data = DxtBlocks(4, 4, false, 47);
        f.push_back(Refused("dds_code", kFormatDds, WriteDds(code)));
        DdsSpec big;
        big.data = DxtBlocks(4, 4, true, 48);
        // States almost 2 GiB while the data holds 8 bytes.
        big.pitchOrLinearSize = 0x7FFFFFF0;
        f.push_back(Refused("dds_linear_too_big", kFormatDds, WriteDds(big)));
    }

    // IPU: a header and coded bytes, which nothing decodes.
    {
        IpuSpec s;
        s.data = std::string(200, '\x5A');
        f.push_back(Accepted("ipu", kFormatIpu, WriteIpu(s), 16, 16, 32));
        s.width = 0;
        f.push_back(Refused("ipu_no_width", kFormatIpu, WriteIpu(s)));
    }

    // Raw memory images: 32-bit pixels, an 8-bit palettised image, a wrong magic.
    {
        RawSpec argb;
        argb.width = 4, argb.height = 2;
        argb.data = std::string(32, '\x33');
        f.push_back(Accepted("raw_argb", kFormatRaw, WriteRaw(argb), 4, 2, 32));
        RawSpec pal;
        pal.width = 8, pal.height = 4, pal.bitsPerPixel = 8;
        pal.palette = std::string(512, '\x11');
        pal.data = std::string(32, '\x22');
        f.push_back(Accepted("raw_pal8", kFormatRaw, WriteRaw(pal), 8, 4, 8));
        RawSpec magic = argb;
        magic.magic = 0x4D334449;
        f.push_back(Refused("raw_magic", kFormatRaw, WriteRaw(magic)));
    }
    return f;
}

// Cuts at evenly spaced points, leaving out the empty and the full string: 100 bytes with 3 points
// give prefixes of 25, 50 and 75. Short input can repeat a length or give fewer cuts: 3 bytes with
// 5 points give 1, 1, 2 and 2.
std::vector<std::string> Truncations(const std::string& bytes, int points) {
    std::vector<std::string> cut;
    if (bytes.size() < 2) return cut;
    for (int i = 1; i <= points; ++i) {
        const size_t at = bytes.size() * size_t(i) / size_t(points + 1);
        if (at > 0 && at < bytes.size()) cut.push_back(bytes.substr(0, at));
    }
    return cut;
}

// Changes one byte, chosen by the seed, so a failing case can be repeated from its seed. Empty
// input comes back unchanged.
std::string FlipByte(const std::string& bytes, uint32_t seed) {
    std::string out = bytes;
    if (out.empty()) return out;
    // The added 1 keeps seed 0 from feeding zero to Mix, which would return zero.
    const uint32_t r = Mix(seed * 0x27D4EB2Fu + 1);
    const size_t at = r % out.size();
    // The mask lies between 1 and 255, never 0, so the byte is sure to change.
    out[at] = static_cast<char>(out[at] ^ static_cast<char>((Mix(r) % 255) + 1));
    return out;
}

}  // namespace zvtools
