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
class tTexture;

class tImageHandler : public tFileHandler {
public:
    // Row order of the rows a handler delivers.
    enum Origin { ORIGIN_TOP = 0, ORIGIN_BOTTOM = 1 };
    // What Load makes.
    enum LoadType { LOAD_IMAGE = 0, LOAD_TEXTURE = 1, LOAD_SPRITE = 2 };
    // The format of embedded image data in scene-file chunks. Any word a file gives is a value of
    // it (the handlers refuse the ones they do not know).
    enum Format : int {
        FORMAT_PNG = 1,
        FORMAT_TGA = 2,
        FORMAT_BMP = 3,
        FORMAT_IPU = 4,
        FORMAT_DDS_FIRST = 5,
        FORMAT_DDS_LAST = 10,
        FORMAT_RAW_FIRST = 11,
        FORMAT_RAW_LAST = 14,
    };

    // A format field of a file: values outside the enumeration's range become 0 (no format), since
    // they cannot be held in a Format.
    static Format FormatFromFile(uint32_t value) { return value <= 15 ? static_cast<Format>(value) : Format(0); }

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

// Writes a decode straight into a device texture's locked memory: into a new texture that it
// creates at BeginImage from the file's size and depth and its texture hints, or into a level of
// the caller's texture. Rows go to the rows of the lock in the announced order (a file stored
// bottom row first is turned the right way up), converted to the lock's layout; device-ready
// bytes go to the locked memory as they are. Nothing is ever written beyond the locked level: a
// wider or taller file than the level is cut to it. A texture that is not taken goes with the
// builder; a lock still held when the builder goes (a decode that stopped) is given back.
class TextureBuilder final : public tImageHandler::Builder {
public:
    // A builder that makes its texture.
    TextureBuilder() = default;
    // A builder that writes the level of the caller's texture (which stays the caller's).
    TextureBuilder(tTexture* texture, int mipLevel) : texture(texture), mipLevel(mipLevel) {}
    ~TextureBuilder();
    TextureBuilder(const TextureBuilder&) = delete;
    TextureBuilder& operator=(const TextureBuilder&) = delete;

    // What a new texture is created with. A requested depth of 16 asks for 16-bit textures, above
    // 8 for 32-bit ones; 0 (or 8 and less) keeps files of depth 8 or less palettised.
    void SetRequestedDepth(int depth) { requestedDepth = depth; }
    void SetHints(int alphaBits, int mipmapCount, mddiTextureType type, mddiTextureUsageHint usage);

    // With no texture yet, makes one and creates its device texture by the texture type: RGB (0)
    // of 16 or 32 bits, or palettised for files of 8 or 4 bits (with the file's 256 or 16 palette
    // colours); the DXT types (4 to 8) at depth 2 and alpha depth 0; the raw types (13 to 16) at
    // the file's depth and alpha depth 8. Other types and depths (IPU pictures among them) create
    // no device texture: the texture stays empty and nothing is locked. A device error gives its
    // message and no texture. Then locks the level.
    void BeginImage(int width, int height, int bitsPerPixel, tImageHandler::Origin origin,
                    const mddiColour* palette) override;
    void ProcessScanline32(const uint32_t* row) override;
    void ProcessScanline8(const uint8_t* row) override;
    // Into the locked memory from the current row on, as much of it as the level holds.
    void DirectCopy(const void* bytes, unsigned int size) override;
    void* GetMemoryImagePtr() override;
    void* GetPaletteMemoryImagePtr() override;
    unsigned int GetMemoryImageSize() override;
    unsigned int GetPaletteMemoryImageSize() override;
    int GetMemoryImagePitch() override;
    void SetExpectedFileSize(int size) override { expectedFileSize = size; }
    int GetExpectedFileSize() override { return expectedFileSize; }
    void SetTextureType(mddiTextureType type) override { textureType = type; }
    // Rows the file did not deliver are set to 0; the level is unlocked.
    void EndImage() override;

    tTexture* GetTexture() const { return texture; }
    // The texture this builder made, which the caller now owns (no reference taken); null for
    // the caller's own texture or when none was made.
    tTexture* TakeTexture();
    int GetRowsProcessed() const { return rows; }

private:
    enum Creation { NOT_ASKED, FAILED, CREATED };
    // Creates the device texture of a new texture by the texture type and the file's depth.
    Creation CreateDeviceTexture(int width, int height, int bitsPerPixel, const mddiColour* colours);
    void Unlock();
    void Drop();
    // The lock row the next file row goes to, or null past the level.
    unsigned char* NextRow();
    // The locked memory's bytes from `at` to the level's end.
    unsigned int RoomFrom(const unsigned char* at) const;

    tTexture* texture = nullptr;
    const mddiColour* palette = nullptr;
    mddiLockInfo* lock = nullptr;
    int rows = 0;
    int mipLevel = 0;
    int alphaDepth = 8;
    int numMipMaps = 0;
    mddiTextureType textureType = TEXTURE_RGB;
    mddiTextureUsageHint usageHint = TEXTURE_USAGE_DEFAULT;
    int requestedDepth = 0;
    int expectedFileSize = -1;
    // The texture is one this builder made; the file's width and height and palette size; the
    // lock row of the next file row and the step to the one after; device-ready bytes came.
    bool owned = false;
    int width = 0, height = 0;
    int paletteCount = 0;
    int nextRow = 0, rowStep = 1;
    bool direct = false;
};
