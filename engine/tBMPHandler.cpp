// Windows bitmaps: a 14-byte file header and an information header of at least 40 bytes, all
// little-endian, then the palette and rows padded to 4 bytes, stored bottom row first unless the
// height is negative.
#include <climits>
#include <cstring>

#include "byte_order.h"
#include "m3dTempAlloc.h"
#include "tFile.h"
#include "tImageHandlers.h"

namespace {

constexpr int kInfoHeaderSize = 40;

uint32_t Colour(uint8_t blue, uint8_t green, uint8_t red) {
    return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

struct BmpHeader {
    uint32_t dataOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint32_t coloursUsed;
};

// Reads `count` palette entries (blue, green, red, reserved) into a table of `capacity` entries,
// the rest 0.
void ReadPalette(tFile* file, mddiColour* palette, int capacity, uint32_t coloursUsed) {
    const int count = coloursUsed == 0 || coloursUsed > uint32_t(capacity) ? capacity : int(coloursUsed);
    uint8_t entry[4];
    for (int i = 0; i < capacity; ++i) palette[i] = 0u;
    for (int i = 0; i < count; ++i) {
        file->GetData(entry, 4, tFile::BYTE);
        palette[i] = Colour(entry[0], entry[1], entry[2]);
    }
}

// Moves forward to the pixel data (never back).
void SkipToData(tFile* file, int start, uint32_t dataOffset) {
    const int64_t target = int64_t{start} + dataOffset;
    const int64_t here = file->GetPosition();
    if (target > here)
        file->Advance(static_cast<unsigned int>(target - here > UINT_MAX ? UINT_MAX : target - here));
}

}  // namespace

bool tBMPHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    const int start = file->GetPosition();
    const uint16_t magic = file->GetWord();
    if (magic != 0x424D && magic != 0x4D42) return false;
    file->SetByteSwap(true);  // little-endian from here on

    BmpHeader h;
    file->GetDWord();  // file size
    file->GetDWord();  // reserved
    h.dataOffset = file->GetDWord();
    h.infoSize = file->GetDWord();
    h.width = static_cast<int32_t>(file->GetDWord());
    h.height = static_cast<int32_t>(file->GetDWord());
    file->GetWord();  // planes
    h.bitsPerPixel = file->GetWord();
    h.compression = file->GetDWord();
    file->GetDWord();  // image size
    file->GetDWord();  // horizontal resolution
    file->GetDWord();  // vertical resolution
    h.coloursUsed = file->GetDWord();
    file->GetDWord();  // important colours

    const uint16_t bits = h.bitsPerPixel;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || h.compression != 0) return false;
    if (bits == 1) return false;  // accepted, but there is no reader for it
    // A negative height is a file stored top row first.
    if (h.height == INT32_MIN) return false;
    const Origin origin = h.height < 0 ? ORIGIN_TOP : ORIGIN_BOTTOM;
    const int width = h.width, height = h.height < 0 ? -h.height : h.height;
    if (!SideAccepted(width) || !SideAccepted(height)) return false;
    // A longer information header: the palette follows it.
    if (h.infoSize > uint32_t(kInfoHeaderSize)) file->Advance(h.infoSize - kInfoHeaderSize);

    mddiColour palette[256];
    const int rowBytes = bits == 24 ? width * 3 : bits == 8 ? width : (width + 1) / 2;
    const int padding = (4 - rowBytes % 4) % 4;
    // One spare byte: 24-bit pixels are taken as little-endian words of four bytes.
    auto* bytes = static_cast<uint8_t*>(m3d::MallocTemp(static_cast<unsigned int>(rowBytes) + 1));
    auto* colours = static_cast<uint32_t*>(m3d::MallocTemp(static_cast<unsigned int>(width) * 4));
    if (!bytes || !colours) {
        m3d::FreeTemp(bytes);
        m3d::FreeTemp(colours);
        return false;
    }
    auto* indices = reinterpret_cast<uint8_t*>(colours);

    if (bits == 8) {
        ReadPalette(file, palette, 256, h.coloursUsed);
        builder->BeginImage(width, height, 8, origin, palette);
    } else if (bits == 4) {
        ReadPalette(file, palette, 16, h.coloursUsed);
        builder->BeginImage(width, height, 4, origin, palette);
    } else {
        builder->BeginImage(width, height, 24, origin, nullptr);
    }
    SkipToData(file, start, h.dataOffset);
    for (int y = 0; y < height; ++y) {
        file->GetData(bytes, static_cast<unsigned int>(rowBytes), tFile::BYTE);
        if (bits == 8) {
            builder->ProcessScanline8(bytes);
        } else if (bits == 4) {
            for (int x = 0; x < width; ++x) indices[x] = x & 1 ? bytes[x / 2] & 0x0F : bytes[x / 2] >> 4;
            builder->ProcessScanline8(indices);
        } else {
            bytes[rowBytes] = 0;
            for (int x = 0; x < width; ++x) colours[x] = 0xFF000000u | ReadLE32(bytes + 3 * x);
            builder->ProcessScanline32(colours);
        }
        if (padding) file->Advance(static_cast<unsigned int>(padding));
    }
    builder->EndImage();
    m3d::FreeTemp(bytes);
    m3d::FreeTemp(colours);
    return true;
}
