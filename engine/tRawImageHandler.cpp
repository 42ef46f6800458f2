// The engine's memory images: seven 32-bit words in the file's byte order (magic "M3DI", a word
// not used, width, height, bits per pixel, palette bytes, pixel bytes), then the palette and the
// pixels in the device's own layouts.
#include "tDebug.h"
#include "tFile.h"
#include "tImageHandlers.h"

bool tRawImageHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    uint32_t header[7];
    for (uint32_t& word : header) word = file->GetDWord();
    if (header[0] != MAGIC) {
        m3d::printf("Warning: unsuported Mira3D memory imaged format from file %s\n", file->GetFilename());
        return false;
    }
    const int width = static_cast<int>(header[2]), height = static_cast<int>(header[3]);
    const int bitsPerPixel = static_cast<int>(header[4]);
    const uint32_t paletteSize = header[5], dataSize = header[6];
    if (!SideAccepted(width) || !SideAccepted(height)) return false;

    builder->BeginImage(width, height, bitsPerPixel, ORIGIN_TOP, nullptr);
    // The bytes are copied into the builder's memory as they are, never past what it offers; a
    // file that holds more than that is refused.
    if (paletteSize) {
        if (void* palette = builder->GetPaletteMemoryImagePtr()) {
            if (paletteSize > builder->GetPaletteMemoryImageSize()) return false;
            file->GetData(palette, paletteSize, tFile::BYTE);
        } else {
            file->Advance(paletteSize);
        }
    }
    if (void* pixels = builder->GetMemoryImagePtr()) {
        if (dataSize > builder->GetMemoryImageSize()) return false;
        file->GetData(pixels, dataSize, tFile::BYTE);
    }
    builder->EndImage();
    return true;
}
