// In-memory pictures: a named rectangle of pixels, either 8-bit palette indices (tImage8) or 32-bit
// colours 0xAARRGGBB (tImage32), rows top to bottom with no padding. Image readers build them when
// a picture is wanted in main memory rather than as a device texture; glyph sheets and sprites are
// cut from them, and screenshots are read back into them.
//
// An image and its pixels come from one of two allocators, chosen when the image is made:
// new (tImage::ALLOC_TEMP) tImage32 takes both from the engine's temporary allocator,
// new (tImage::ALLOC_HEAP) tImage32 from the program heap (array new). Every later allocation
// and release of the pixels, and the release of the image itself, goes back to the same one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "mddiTypes.h"
#include "tEntity.h"

class tImage : public tEntity {
public:
    enum AllocType { ALLOC_TEMP = 0, ALLOC_HEAP = 1 };

    // The object itself by the type; null when that allocator has no room.
    static void* operator new(size_t size, AllocType type) noexcept;
    // Only reached when a constructor fails to finish.
    static void operator delete(void* block, AllocType type) noexcept;
    // Runs the destructor, then gives the object back to the allocator it came from.
    static void operator delete(tImage* image, std::destroying_delete_t) noexcept;

    ~tImage() override;

    // Records the size and gives the pixels of that size (not cleared), the old ones released.
    // A size that cannot be allocated (or a side below 1) leaves no pixels and a size of 0 x 0.
    virtual void SetSize(int width, int height);
    // SetSize, then width x height pixels copied from the caller's buffer (when both are there).
    virtual void SetImage(int width, int height, const void* pixels);
    // A new cleared buffer of the size keeping the old pixels at the top left. Without memory for
    // it the image stays as it is.
    virtual void ReSize(int width, int height);
    // The pixels are reached directly: 0.
    virtual int Lock() { return 0; }
    // The coordinates are not checked: callers keep them inside the image.
    virtual uint32_t GetColour(int x, int y) = 0;
    virtual void SetColour(int x, int y, uint32_t value) = 0;
    virtual void Clear(uint32_t value) = 0;
    // Copies a width x height block with its top-left corner at (sourceX, sourceY) in the source
    // to (destX, destY) here, clipped to both images; copies nothing when the clipped block is
    // empty or either image has no pixels.
    virtual void CopyRegion(tImage* source, int sourceX, int sourceY, int width, int height, int destX,
                            int destY) = 0;

    bool IsHeapAllocated() const { return heapAllocated; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Bits per pixel: 8 or 32.
    int GetDepth() const { return depth; }
    // The transparent value of masked copies out of this image: a palette index in the low byte
    // (8-bit) or RGB in the low 24 bits (32-bit).
    uint32_t GetColourKey() const { return colourKey; }
    void SetColourKey(uint32_t key) { colourKey = key; }
    bool GetColourKeyEnabled() const { return colourKeyEnabled; }
    void SetColourKeyEnabled(bool on) { colourKeyEnabled = on; }
    int GetAlphaDepth() const { return alphaDepth; }
    void SetAlphaDepth(int bits) { alphaDepth = bits; }
    bool GetHasAlpha() const { return hasAlpha; }
    void SetHasAlpha(bool on) { hasAlpha = on; }
    // Null until sized.
    void* GetPixels() const { return pixels; }

protected:
    explicit tImage(int depth);

    // Bytes per pixel.
    int PixelBytes() const { return depth / 8; }
    void* AllocatePixels(size_t bytes) const;
    void FreePixels(void* block) const;
    // Clips a block against this image and the source; false when nothing is left.
    bool ClipRegion(const tImage* source, int& sourceX, int& sourceY, int& width, int& height, int& destX,
                    int& destY) const;

    bool heapAllocated;
    int width = 0;
    int height = 0;
    int depth;
    uint32_t colourKey = 0;
    int alphaDepth = 8;
    void* pixels = nullptr;
    bool hasAlpha = false;
    bool colourKeyEnabled = false;

private:
    // The type the last operator new was given; the constructor takes it (and puts back the
    // heap, the type of an image made anywhere else).
    static AllocType s_PendingType;
};

class tImage8 : public tImage {
public:
    static constexpr int PALETTE_ENTRIES = 256;

    tImage8();

    uint32_t GetColour(int x, int y) override;
    void SetColour(int x, int y, uint32_t value) override;
    // Every index becomes the low byte of the value.
    void Clear(uint32_t value) override;
    // From an 8-bit source only: indices are copied as they are (the palettes are left alone),
    // skipping the source's colour-key index when its key is on.
    void CopyRegion(tImage* source, int sourceX, int sourceY, int width, int height, int destX,
                    int destY) override;

    // Stored for the image's users; the image itself does not use it.
    virtual void SetUsedColours(int count) { usedColours = count; }
    virtual int GetUsedColours() { return usedColours; }
    // Indices outside 0 to 255 are ignored (0 is read).
    virtual void SetPaletteEntry(int index, mddiColour colour);
    // Count entries from the caller (at most 256); unless the count is 256 the whole palette is
    // cleared first.
    virtual void SetPalette(const mddiColour* colours, int count);
    virtual mddiColour GetPaletteEntry(int index);
    virtual mddiColour* GetPalette() { return palette; }
    virtual void SetPixelIndex(int x, int y, int index);
    virtual int GetPixelIndex(int x, int y);

    uint8_t* GetIndices() const { return static_cast<uint8_t*>(pixels); }

private:
    mddiColour palette[PALETTE_ENTRIES];
    int usedColours = PALETTE_ENTRIES;
};

class tImage32 : public tImage {
public:
    tImage32();

    uint32_t GetColour(int x, int y) override;
    void SetColour(int x, int y, uint32_t value) override;
    void Clear(uint32_t value) override;
    // Takes the source's has-alpha flag first. A 32-bit source is copied row by row, or with its
    // colour key on, pixel by pixel skipping those whose RGB equals the key. Any other source is
    // read through GetColour; with its colour key on, pixels whose RGB equals the key are skipped
    // and the others are blended by their alpha (255 stores, 0 skips, between mixes).
    void CopyRegion(tImage* source, int sourceX, int sourceY, int width, int height, int destX,
                    int destY) override;

    uint32_t* GetColours() const { return static_cast<uint32_t*>(pixels); }
};

// Copies `rows` rows of rowBytes bytes; the strides are in bytes.
void m3dBlockCopy(const void* source, void* dest, int rowBytes, int rows, int sourceStride, int destStride);
