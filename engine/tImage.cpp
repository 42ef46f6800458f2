/*
 * Holds pictures in main memory as 8-bit palette indices or 32-bit colours, and sizes, clears and
 * copies them. Pixel storage goes through AllocatePixels and FreePixels, which pick the allocator
 * by heapAllocated, a flag the constructor fixes. Operator new hands its choice to that
 * constructor through the static s_PendingType, so no other image may be allocated between the two
 * steps. CopyRegion in both subclasses lets ClipRegion cut the block to both images, then indexes
 * pixels without further checks.
 */
#include "tImage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "m3dTempAlloc.h"

tImage::AllocType tImage::s_PendingType = tImage::ALLOC_HEAP;

// The type goes into s_PendingType only when a block was found: a null result from this noexcept
// operator skips the constructor, which is what resets it.
void* tImage::operator new(size_t size, AllocType type) noexcept {
    void* block = nullptr;
    if (type == ALLOC_HEAP)
        block = ::operator new[](size, std::nothrow);
    else if (size <= UINT_MAX)
        block = m3d::MallocTemp(static_cast<unsigned int>(size));
    if (block) s_PendingType = type;
    return block;
}

void tImage::operator delete(void* block, AllocType type) noexcept {
    if (type == ALLOC_HEAP)
        ::operator delete[](block);
    else
        m3d::FreeTemp(block);
}

// heapAllocated lives inside the object, so it is copied out before the destructor ends the
// object's life; the destructor still needs the flag to release the pixels.
void tImage::operator delete(tImage* image, std::destroying_delete_t) noexcept {
    const bool heap = image->heapAllocated;
    image->~tImage();
    if (heap)
        ::operator delete[](image);
    else
        m3d::FreeTemp(image);
}

tImage::tImage(int bits) : heapAllocated(s_PendingType == ALLOC_HEAP), depth(bits) {
    // Back to the heap, so an image built without this operator new, on the stack for instance,
    // does not inherit the type of an earlier one.
    s_PendingType = ALLOC_HEAP;
}

tImage::~tImage() {
    FreePixels(pixels);
}

void* tImage::AllocatePixels(size_t bytes) const {
    if (bytes == 0 || bytes > INT_MAX) return nullptr;  // row strides stay within int
    if (heapAllocated) return new (std::nothrow) unsigned char[bytes];
    return m3d::MallocTemp(static_cast<unsigned int>(bytes));
}

void tImage::FreePixels(void* block) const {
    if (!block) return;
    if (heapAllocated)
        delete[] static_cast<unsigned char*>(block);
    else
        m3d::FreeTemp(block);
}

// The old pixels go first, so the two buffers never need room together, but a failed allocation
// loses the old picture. A 640 x 480 image at 32 bits asks for 640 * 480 * 4 = 1228800 bytes.
void tImage::SetSize(int w, int h) {
    FreePixels(pixels);
    pixels = w >= 1 && h >= 1 ? AllocatePixels(size_t(w) * size_t(h) * size_t(PixelBytes())) : nullptr;
    width = pixels ? w : 0;
    height = pixels ? h : 0;
}

// The source must hold w * h pixels in this image's own depth, and must not be this image's pixel
// buffer, which SetSize has released before the copy.
void tImage::SetImage(int w, int h, const void* source) {
    SetSize(w, h);
    if (pixels && source) std::memcpy(pixels, source, size_t(width) * size_t(height) * size_t(PixelBytes()));
}

void tImage::ReSize(int w, int h) {
    if (w < 1 || h < 1) {
        FreePixels(pixels);
        pixels = nullptr;
        width = height = 0;
        return;
    }
    const size_t rowBytes = size_t(w) * size_t(PixelBytes());
    // Unlike in SetSize, the new buffer is obtained while the old one still exists, since rows are
    // copied across and a failure must leave the picture intact.
    void* fresh = AllocatePixels(rowBytes * size_t(h));
    if (!fresh) return;
    std::memset(fresh, 0, rowBytes * size_t(h));
    if (pixels) {
        const size_t oldRowBytes = size_t(width) * size_t(PixelBytes());
        const size_t keep = std::min(oldRowBytes, rowBytes);
        const int rows = std::min(height, h);
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<unsigned char*>(fresh) + size_t(y) * rowBytes,
                        static_cast<const unsigned char*>(pixels) + size_t(y) * oldRowBytes, keep);
        FreePixels(pixels);
    }
    pixels = fresh;
    width = w;
    height = h;
}

bool tImage::ClipRegion(const tImage* source, int& sourceX, int& sourceY, int& w, int& h, int& destX,
                        int& destY) const {
    // In 64 bits: rectangles may come straight from files.
    int64_t sx = sourceX, sy = sourceY, cw = w, ch = h, dx = destX, dy = destY;
    // Works on one axis. A negative start moves the other start forward and shortens the block: s
    // = -3, d = 0, extent = 10 becomes s = 0, d = 3, extent = 7. Correcting d afterwards only
    // raises s, so s stays at or above 0.
    auto clip = [](int64_t& s, int64_t& d, int64_t& extent, int64_t sLimit, int64_t dLimit) {
        if (s < 0) {
            d -= s;
            extent += s;
            s = 0;
        }
        if (d < 0) {
            s -= d;
            extent += d;
            d = 0;
        }
        // A start beyond the limit makes the extent negative here, which the test for less than 1
        // below treats as an empty block.
        if (s + extent > sLimit) extent = sLimit - s;
        if (d + extent > dLimit) extent = dLimit - d;
    };
    clip(sx, dx, cw, source->width, width);
    clip(sy, dy, ch, source->height, height);
    if (cw < 1 || ch < 1 || !pixels || !source->pixels) return false;
    sourceX = int(sx), sourceY = int(sy), w = int(cw), h = int(ch), destX = int(dx), destY = int(dy);
    return true;
}

void m3dBlockCopy(const void* source, void* dest, int rowBytes, int rows, int sourceStride, int destStride) {
    auto* s = static_cast<const unsigned char*>(source);
    auto* d = static_cast<unsigned char*>(dest);
    for (int y = 0; y < rows; ++y, s += sourceStride, d += destStride) std::memcpy(d, s, size_t(rowBytes));
}

// ---- tImage8 ----

tImage8::tImage8() : tImage(8) {
    for (mddiColour& c : palette) c = 0u;
}

// Gives the palette colour, while SetColour stores an index: after SetColour(x, y, 5) this returns
// palette[5].
uint32_t tImage8::GetColour(int x, int y) {
    return palette[GetIndices()[size_t(y) * size_t(width) + size_t(x)]];
}

void tImage8::SetColour(int x, int y, uint32_t value) {
    GetIndices()[size_t(y) * size_t(width) + size_t(x)] = static_cast<uint8_t>(value);
}

void tImage8::Clear(uint32_t value) {
    if (pixels) std::memset(pixels, static_cast<uint8_t>(value), size_t(width) * size_t(height));
}

void tImage8::SetPaletteEntry(int index, mddiColour colour) {
    if (index >= 0 && index < PALETTE_ENTRIES) palette[index] = colour;
}

void tImage8::SetPalette(const mddiColour* colours, int count) {
    // A count of 16 clears all 256 entries, then fills the first 16. Null colours with a count of
    // 256 change nothing; with another count they leave the palette all zero.
    if (count != PALETTE_ENTRIES)
        for (mddiColour& c : palette) c = 0u;
    const int n = colours ? std::clamp(count, 0, PALETTE_ENTRIES) : 0;
    for (int i = 0; i < n; ++i) palette[i] = colours[i];
}

mddiColour tImage8::GetPaletteEntry(int index) {
    return index >= 0 && index < PALETTE_ENTRIES ? palette[index] : mddiColour(0u);
}

void tImage8::SetPixelIndex(int x, int y, int index) {
    SetColour(x, y, static_cast<uint32_t>(index));
}

int tImage8::GetPixelIndex(int x, int y) {
    return GetIndices()[size_t(y) * size_t(width) + size_t(x)];
}

void tImage8::CopyRegion(tImage* source, int sx, int sy, int w, int h, int dx, int dy) {
    if (!source || source->GetDepth() != 8 || !ClipRegion(source, sx, sy, w, h, dx, dy)) return;
    const int sourceWidth = source->GetWidth();
    const uint8_t* s =
        static_cast<const uint8_t*>(source->GetPixels()) + size_t(sy) * size_t(sourceWidth) + size_t(sx);
    uint8_t* d = GetIndices() + size_t(dy) * size_t(width) + size_t(dx);
    if (!source->GetColourKeyEnabled()) {
        m3dBlockCopy(s, d, w, h, sourceWidth, width);
        return;
    }
    const uint8_t key = static_cast<uint8_t>(source->GetColourKey());
    for (int y = 0; y < h; ++y, s += sourceWidth, d += width)
        for (int x = 0; x < w; ++x)
            if (s[x] != key) d[x] = s[x];
}

// ---- tImage32 ----

tImage32::tImage32() : tImage(32) {}

uint32_t tImage32::GetColour(int x, int y) {
    return GetColours()[size_t(y) * size_t(width) + size_t(x)];
}

void tImage32::SetColour(int x, int y, uint32_t value) {
    GetColours()[size_t(y) * size_t(width) + size_t(x)] = value;
}

void tImage32::Clear(uint32_t value) {
    if (pixels) std::fill_n(GetColours(), size_t(width) * size_t(height), value);
}

namespace {

// d + ((a * (s - d)) >> 8) per colour channel; alpha min(255, a + destination alpha).
uint32_t Blend(uint32_t source, uint32_t dest, int a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = int((source >> shift) & 0xFF), d = int((dest >> shift) & 0xFF);
        // With a = 128, s = 100 and d = 200 the product is -12800, shifted to -50, giving 150. The
        // result stays between d and s, so the 0xFF mask cuts nothing off.
        out |= uint32_t((d + ((a * (s - d)) >> 8)) & 0xFF) << shift;
    }
    return out | uint32_t(std::min(255, a + int(dest >> 24))) << 24;
}

}  // namespace

void tImage32::CopyRegion(tImage* source, int sx, int sy, int w, int h, int dx, int dy) {
    if (!source) return;
    // Taken before clipping, so the flag changes even when no pixel is copied.
    hasAlpha = source->GetHasAlpha();
    if (!ClipRegion(source, sx, sy, w, h, dx, dy)) return;
    uint32_t* d = GetColours() + size_t(dy) * size_t(width) + size_t(dx);
    const bool masked = source->GetColourKeyEnabled();
    const uint32_t key = source->GetColourKey();
    if (source->GetDepth() == 32) {
        const int sourceWidth = source->GetWidth();
        const uint32_t* s =
            static_cast<const uint32_t*>(source->GetPixels()) + size_t(sy) * size_t(sourceWidth) + size_t(sx);
        if (!masked) {
            m3dBlockCopy(s, d, w * 4, h, sourceWidth * 4, width * 4);
            return;
        }
        // The key is compared whole with a colour whose top byte was cleared, so a key with bits
        // above the low 24 matches no pixel.
        for (int y = 0; y < h; ++y, s += sourceWidth, d += width)
            for (int x = 0; x < w; ++x)
                if ((s[x] & 0x00FFFFFFu) != key) d[x] = s[x];
        return;
    }
    for (int y = 0; y < h; ++y, d += width) {
        for (int x = 0; x < w; ++x) {
            const uint32_t colour = source->GetColour(sx + x, sy + y);
            if (!masked) {
                d[x] = colour;
                continue;
            }
            if ((colour & 0x00FFFFFFu) == key) continue;
            const int a = int(colour >> 24);
            if (a == 255)
                d[x] = colour;
            else if (a != 0)
                d[x] = Blend(colour, d[x], a);
        }
    }
}
