// The image file formats: PNG (through libpng), Truevision TGA, Windows BMP, the engine's raw
// memory images, DirectDraw surfaces holding DXT pictures, and IPU pictures. Each reads from the
// file's current position, so a file embedded in a scene file decodes where it stands.
#pragma once
#include "tImageHandler.h"

// PNG of colour types 2 (RGB), 3 (palette) and 6 (RGB and alpha), any bit depth, not interlaced.
// libpng's errors and warnings go to the engine log; an error ends the decode with nothing built.
class tPNGHandler final : public tImageHandler {
public:
    bool CanLoad() override { return true; }
    bool CanSave() override { return false; }
    const char* GetExtension() override { return "png"; }
    bool CheckFormat(Format format) override { return format == FORMAT_PNG; }
    bool CreateImage(tFile* file, Builder* builder) override;
};

// Uncompressed TGA: colour-mapped (type 1, 8-bit indices into a map of 24- or 32-bit entries) or
// true colour (type 2, 24 or 32 bits), always delivered bottom row first.
class tTargaHandler final : public tImageHandler {
public:
    bool CanLoad() override { return true; }
    // Nothing saves: the answer is kept as the format's users expect it.
    bool CanSave() override { return true; }
    const char* GetExtension() override { return "tga"; }
    bool CheckFormat(Format format) override { return format == FORMAT_TGA; }
    bool CreateImage(tFile* file, Builder* builder) override;
};

// Uncompressed BMP of 4, 8 or 24 bits (1-bit files are accepted and build nothing); a negative
// height is a file stored top row first.
class tBMPHandler final : public tImageHandler {
public:
    bool CanLoad() override { return true; }
    bool CanSave() override { return false; }
    const char* GetExtension() override { return "bmp"; }
    bool CheckFormat(Format format) override { return format == FORMAT_BMP; }
    bool CreateImage(tFile* file, Builder* builder) override;
};

// The engine's pre-converted memory images ("M3DI"): a header, then palette and pixels in the
// device's own layouts, copied into the builder's memory as they are.
class tRawImageHandler final : public tImageHandler {
public:
    static constexpr uint32_t MAGIC = 0x4944334D;

    bool CanLoad() override { return true; }
    bool CanSave() override { return false; }
    const char* GetExtension() override { return "raw"; }
    bool CheckFormat(Format format) override {
        return format >= FORMAT_RAW_FIRST && format <= FORMAT_RAW_LAST;
    }
    bool CreateImage(tFile* file, Builder* builder) override;
};

// DirectDraw surfaces with DXT1 to DXT5 pictures: the top level's blocks are handed to the builder
// as they are.
class tDXTNHandler final : public tImageHandler {
public:
    static constexpr uint32_t LINEAR_SIZE_FLAG = 0x00080000;

    bool CanLoad() override { return true; }
    bool CanSave() override { return false; }
    const char* GetExtension() override { return "dds"; }
    bool CheckFormat(Format format) override {
        return format >= FORMAT_DDS_FIRST && format <= FORMAT_DDS_LAST;
    }
    bool CreateImage(tFile* file, Builder* builder) override;
};

// IPU pictures: the coded picture is handed to the builder whole; nothing decodes it.
class tIPUHandler final : public tImageHandler {
public:
    static constexpr int HEADER_SIZE = 16;
    static constexpr int SPARE_BYTES = 100;

    bool CanLoad() override { return true; }
    bool CanSave() override { return false; }
    const char* GetExtension() override { return "ipu"; }
    bool CheckFormat(Format format) override { return format == FORMAT_IPU; }
    bool CreateImage(tFile* file, Builder* builder) override;
};
