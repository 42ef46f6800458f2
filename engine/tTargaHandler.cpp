// Truevision TGA: an 18-byte little-endian header, the identification bytes, the colour map (for
// colour-mapped files) and the rows, taken bottom row first.
#include "byte_order.h"
#include "m3dTempAlloc.h"
#include "tFile.h"
#include "tImageHandlers.h"

// The header is checked before anything is allocated or the builder is called, so a false return
// never leaves an image begun. A refusal still leaves the file 18 bytes further on with byte
// swapping set.
bool tTargaHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    uint8_t header[18];
    file->GetData(header, sizeof header, tFile::BYTE);
    file->SetByteSwap(true);  // little-endian from here on
    const int idLength = header[0];
    const int mapType = header[1];
    const int imageType = header[2];
    const int mapLength = ReadLE16(header + 5);
    const int mapEntryBits = header[7];
    const int width = ReadLE16(header + 12);
    const int height = ReadLE16(header + 14);
    const int depth = header[16];

    // Types 1 and 2 are the uncompressed colour-mapped and true-colour kinds; run-length files
    // such as type 10 are refused here.
    if (imageType != 1 && imageType != 2) return false;
    if (mapType != 0 && mapType != 1) return false;
    if (depth != 32 && depth != 24 && depth != 8) return false;
    if (width > MAX_SIDE || height > MAX_SIDE) return false;
    // Colour-mapped files have 8-bit indices into 24- or 32-bit entries; true-colour rows are read
    // as 24- or 32-bit pixels.
    if (imageType == 1 && (depth != 8 || (mapEntryBits != 24 && mapEntryBits != 32))) return false;
    if (imageType == 2 && depth == 8) return false;
    if (!SideAccepted(width) || !SideAccepted(height)) return false;
    // The colour map, or the first row when there is none, follows the identification bytes.
    if (idLength) file->Advance(static_cast<unsigned int>(idLength));

    const int pixelBytes = depth / 8;
    // One spare byte: 24-bit pixels are taken as little-endian words of four bytes.
    auto* bytes = static_cast<uint8_t*>(m3d::MallocTemp(static_cast<unsigned int>(width * pixelBytes) + 1));
    auto* colours = static_cast<uint32_t*>(m3d::MallocTemp(static_cast<unsigned int>(width) * 4));
    // Either allocation can fail alone, so both pointers are handed back.
    if (!bytes || !colours) {
        m3d::FreeTemp(bytes);
        m3d::FreeTemp(colours);
        return false;
    }
    if (imageType == 1) {
        mddiColour palette[256];
        const int entries = mapLength < 256 ? mapLength : 256;
        // Indices past the entries that were read give 0, transparent black.
        for (int i = 0; i < 256; ++i) palette[i] = 0u;
        uint8_t entry[4];
        for (int i = 0; i < entries; ++i) {
            if (mapEntryBits == 24) {
                file->GetData(entry, 3, tFile::BYTE);
                // Entries are stored blue, green, red: bytes 10 20 30 (hex) become 0xFF302010,
                // with alpha forced to opaque.
                palette[i] = 0xFF000000u | uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
            } else {
                file->GetData(entry, 4, tFile::BYTE);
                // A 32-bit entry brings its own alpha as the top byte.
                palette[i] = ReadLE32(entry);
            }
        }
        // Rows go to the builder in file order; ORIGIN_BOTTOM is what tells it that the first one
        // is the lowest.
        builder->BeginImage(width, height, 8, ORIGIN_BOTTOM, palette);
        for (int y = 0; y < height; ++y) {
            file->GetData(bytes, static_cast<unsigned int>(width), tFile::BYTE);
            builder->ProcessScanline8(bytes);
        }
    } else {
        builder->BeginImage(width, height, depth, ORIGIN_BOTTOM, nullptr);
        for (int y = 0; y < height; ++y) {
            if (depth == 32) {
                // Little-endian words are 0xAARRGGBB already.
                file->GetData(colours, static_cast<unsigned int>(width), tFile::DWORD);
            } else {
                file->GetData(bytes, static_cast<unsigned int>(width * 3), tFile::BYTE);
                bytes[width * 3] = 0;
                // Each read takes one byte too many, which lands in the alpha position and is
                // covered by the OR: 10 20 30 40 reads as 0x40302010 and becomes 0xFF302010. The
                // last pixel of a row takes the spare zero byte.
                for (int x = 0; x < width; ++x) colours[x] = 0xFF000000u | ReadLE32(bytes + 3 * x);
            }
            builder->ProcessScanline32(colours);
        }
    }
    builder->EndImage();
    m3d::FreeTemp(bytes);
    m3d::FreeTemp(colours);
    return true;
}
