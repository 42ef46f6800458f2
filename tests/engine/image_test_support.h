// Shared pieces of the image tests: image files over bytes in memory, a builder that records what a
// handler tells it (and can offer memory as a locked texture does), and decodes into an image.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tFile.h"
#include "tImage.h"
#include "tImageHandler.h"

namespace image_test {

// An engine file over a copy of the bytes, held while the object lives.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes, const char* name = nullptr, bool byteSwap = false) {
        auto* copy = new unsigned char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->AddRef();
        if (name) file->SetFilename(name);
        file->SetByteSwap(byteSwap);
    }
    ~MemoryFile() { file->Release(); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    tFile* operator->() const { return file; }
    tFile* get() const { return file; }

private:
    tFile* file;
};

// Deletes an image by its reference count.
struct ImageRelease {
    void operator()(tImage* image) const {
        if (image) image->Release();
    }
};
using ImagePtr = std::unique_ptr<tImage, ImageRelease>;

// The image a handler makes of the bytes at a requested depth, or null.
inline ImagePtr Decode(tImageHandler& handler, const std::string& bytes, int depth = 0) {
    MemoryFile file(bytes);
    return ImagePtr(handler.DecodeImage(file.get(), depth));
}

// Every pixel of an image as 0xAARRGGBB colours, rows top to bottom.
inline std::vector<uint32_t> Colours(tImage* image) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x) colours.push_back(image->GetColour(x, y));
    return colours;
}

// Writes every call as a line ("BeginImage(8,8,2,0)") and keeps the rows, bytes and palettes it
// was given. With memory, it offers `memory` (pitch bytes a row) and `palette` as a locked
// texture's memory.
class RecordingBuilder final : public tImageHandler::Builder {
public:
    void BeginImage(int width, int height, int bpp, tImageHandler::Origin origin,
                    const mddiColour* colours) override {
        Log("BeginImage(" + std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(bpp) +
            "," + std::to_string(origin) + ")");
        this->width = width;
        begunPalette.clear();
        if (colours && bpp >= 1 && bpp <= 8)
            for (int i = 0; i < (1 << bpp); ++i) begunPalette.push_back(colours[i]);
    }
    void ProcessScanline32(const uint32_t* row) override {
        if (keepRows) rows32.emplace_back(row, row + (width > 0 ? width : 0));
        Log("Row32");
    }
    void ProcessScanline8(const uint8_t* row) override {
        if (keepRows) rows8.emplace_back(row, row + (width > 0 ? width : 0));
        Log("Row8");
    }
    void DirectCopy(const void* bytes, unsigned int size) override {
        direct.assign(static_cast<const char*>(bytes), size);
        Log("DirectCopy(" + std::to_string(size) + ")");
    }
    void* GetMemoryImagePtr() override { return memory.empty() ? nullptr : memory.data(); }
    void* GetPaletteMemoryImagePtr() override { return palette.empty() ? nullptr : palette.data(); }
    unsigned int GetMemoryImageSize() override { return static_cast<unsigned int>(memory.size()); }
    unsigned int GetPaletteMemoryImageSize() override { return static_cast<unsigned int>(palette.size()); }
    int GetMemoryImagePitch() override { return pitch; }
    void SetCompressedData(int kind, unsigned char* data, int size) override {
        compressed.assign(reinterpret_cast<const char*>(data), size_t(size));
        delete[] data;
        Log("SetCompressedData(" + std::to_string(kind) + "," + std::to_string(size) + ")");
    }
    void SetExpectedFileSize(int size) override {
        expected = size;
        Log("SetExpectedFileSize(" + std::to_string(size) + ")");
    }
    int GetExpectedFileSize() override { return expected; }
    void SetTextureType(mddiTextureType type) override {
        Log("SetTextureType(" + std::to_string(type) + ")");
    }
    void EndImage() override { Log("EndImage"); }

    // The calls other than the rows, joined by spaces.
    std::string Calls() const { return calls; }

    bool keepRows = true;
    std::vector<uint8_t> memory;
    std::vector<uint8_t> palette;
    int pitch = 0;
    int expected = -1;
    int width = 0;
    std::vector<uint32_t> begunPalette;
    std::vector<std::vector<uint32_t>> rows32;
    std::vector<std::vector<uint8_t>> rows8;
    std::string direct;
    std::string compressed;

private:
    void Log(const std::string& call) {
        if (call.starts_with("Row") && calls.ends_with(call)) return;  // a run of rows is one entry
        calls += (calls.empty() ? "" : " ") + call;
    }
    std::string calls;
};

}  // namespace image_test
