// Image files: a handler per file format decodes a file and pushes what it finds (size, depth,
// palette, rows of pixels, or device-ready bytes) into a builder. ImageBuilder assembles a tImage
// in main memory; the texture builder writes into a device texture's locked memory. Handlers are
// also file handlers of the load manager, so a loose image file loads into an inventory section.
//
// A decode, as a builder sees it: optionally SetTextureType, BeginImage, then either one call of
// ProcessScanline8 or ProcessScanline32 per row in the announced order, or device-ready bytes
// (DirectCopy, the memory image, compressed data), then EndImage. A handler that refuses the file
// returns before BeginImage; one that gives up later returns false from CreateImage, and the
// caller discards what the builder holds.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tFileHandler.h"

class tFile;
class tImage;

class tImageHandler : public tFileHandler {
public:
    // Row order of the rows a handler delivers.
    enum Origin { ORIGIN_TOP = 0, ORIGIN_BOTTOM = 1 };
    // What Load makes.
    enum LoadType { LOAD_IMAGE = 0, LOAD_TEXTURE = 1, LOAD_SPRITE = 2 };
    // The format of embedded image data in scene-file chunks.
    enum Format {
        FORMAT_PNG = 1,
        FORMAT_TGA = 2,
        FORMAT_BMP = 3,
        FORMAT_IPU = 4,
        FORMAT_DDS_FIRST = 5,
        FORMAT_DDS_LAST = 10,
        FORMAT_RAW_FIRST = 11,
        FORMAT_RAW_LAST = 14,
    };

    // Sides every builder accepts: 1 to 4,096 pixels.
    static constexpr int MAX_SIDE = 4096;
    static bool SideAccepted(int side) { return side >= 1 && side <= MAX_SIDE; }
    // The load manager's name buffer.
    static constexpr int NAME_BUFFER_SIZE = 264;

    class Builder {
    public:
        // The palette holds 1 << bitsPerPixel colours for depths of 8 or less, else it is null.
        // A side outside 1 to 4,096 is refused: the builder then holds nothing.
        virtual void BeginImage(int width, int height, int bitsPerPixel, Origin origin,
                                const mddiColour* palette) = 0;
        // One row of width colours 0xAARRGGBB.
        virtual void ProcessScanline32(const uint32_t* row) = 0;
        // One row of width palette indices.
        virtual void ProcessScanline8(const uint8_t* row) = 0;
        virtual void DirectCopy(const void* bytes, unsigned int size) { (void)bytes, (void)size; }
        // Memory the handler may fill with device-ready bytes: null when the builder has none.
        virtual void* GetMemoryImagePtr() { return nullptr; }
        virtual void* GetPaletteMemoryImagePtr() { return nullptr; }
        // The builder owns the buffer from here on (it came from array new); one that has no use
        // for it frees it.
        virtual void SetCompressedData(int kind, unsigned char* data, int size) {
            (void)kind, (void)size;
            delete[] data;
        }
        virtual void SetExpectedFileSize(int size) { (void)size; }
        // -1: unknown.
        virtual int GetExpectedFileSize() { return -1; }
        virtual void SetTextureType(mddiTextureType type) { (void)type; }
        virtual void EndImage() = 0;
        // Bytes that may be written at the memory image and at the palette memory, and the memory
        // image's bytes from one row to the next: 0 without memory.
        virtual unsigned int GetMemoryImageSize() { return 0; }
        virtual unsigned int GetPaletteMemoryImageSize() { return 0; }
        virtual int GetMemoryImagePitch() { return 0; }

    protected:
        ~Builder() = default;
    };

    // Takes the display size of the current render context, when there is one.
    tImageHandler();

    // True when the name ends with the handler's extension, without regard to case (no dot is
    // needed); a name shorter than the extension is refused.
    bool CheckExtension(const char* name) override;
    // Decodes the file by the load type and stores the object, named after the file, in the
    // store: LOAD_OK when an object was stored.
    tLoadStatus Load(tFile* file, tEntityStore* store) override;
    virtual bool CanLoad() = 0;
    virtual bool CanSave() = 0;
    virtual const char* GetExtension() = 0;
    virtual bool CheckFormat(Format format) = 0;
    // Reads the file from its position into the builder. True when the decode reached EndImage;
    // false when the file was refused (nothing begun) or the decode stopped on the way.
    virtual bool CreateImage(tFile* file, Builder* builder) = 0;
    // No handler saves.
    virtual bool SaveImage(tImage* image, const char* name) {
        (void)image, (void)name;
        return false;
    }
    virtual void SetLoadType(LoadType type) { loadType = type; }
    virtual LoadType GetLoadType() { return loadType; }
    virtual void SetFullName(bool on) { fullName = on; }
    virtual bool GetFullName() { return fullName; }

    // The name Load gives the object: the file's full name with the full-name flag, else its name
    // without folders cut at its last dot (a dot at its start does not count), at most 263
    // characters.
    void MakeObjectName(tFile* file, char (&name)[NAME_BUFFER_SIZE]) const;

    int GetDisplayWidth() const { return displayWidth; }
    int GetDisplayHeight() const { return displayHeight; }

    // Decodes the file into a new image: 8-bit files of depth 8 or less become tImage8 unless the
    // requested depth is above 8. Null when the file gives no image.
    tImage* DecodeImage(tFile* file, int requestedDepth);

private:
    LoadType loadType = LOAD_IMAGE;
    bool fullName = false;
    int displayWidth = 0;
    int displayHeight = 0;
};

// Builds a tImage (temporary allocation type). An image that is not taken goes with the builder.
class ImageBuilder final : public tImageHandler::Builder {
public:
    // A requested depth above 8 makes every file a tImage32; 0 (or 8 and less) keeps files of
    // depth 8 or less palettised.
    explicit ImageBuilder(int requestedDepth = 0) : depth(requestedDepth) {}
    ~ImageBuilder();
    ImageBuilder(const ImageBuilder&) = delete;
    ImageBuilder& operator=(const ImageBuilder&) = delete;

    // A tImage32 when the requested depth or bitsPerPixel is above 8, else a tImage8 with the
    // palette's 1 << bitsPerPixel colours (the rest 0) and as many used colours; has-alpha is
    // set, the alpha depth is 8 for 32-bit files and 1 for others. No image when a side is
    // refused or memory runs out.
    void BeginImage(int width, int height, int bitsPerPixel, tImageHandler::Origin origin,
                    const mddiColour* palette) override;
    // Into a tImage32 only (a palettised image cannot take colours).
    void ProcessScanline32(const uint32_t* row) override;
    // Copied into a tImage8; looked up in BeginImage's palette for a tImage32.
    void ProcessScanline8(const uint8_t* row) override;
    // Rows that were not delivered are set to 0.
    void EndImage() override;

    tImage* GetImage() const { return image; }
    // The image, which the caller now owns (no reference taken); the builder lets go of it.
    tImage* TakeImage();
    int GetRowsProcessed() const { return rows; }

private:
    void Discard();
    // The next row, or null when there is no image or every row was delivered.
    unsigned char* NextRow();

    tImage* image = nullptr;
    const mddiColour* palette = nullptr;
    unsigned char* row = nullptr;
    int rows = 0;
    int stride = 0;
    int depth;
};
