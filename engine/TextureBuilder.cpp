// The texture builder: decodes straight into a device texture's locked memory.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "mddiTexture.h"
#include "tDebug.h"
#include "tImageConverter.h"
#include "tImageHandler.h"
#include "tTexture.h"

namespace {

// Bytes of `pixels` pixels of `depth` bits.
size_t Bytes(int pixels, int depth) {
    // The sum rounds up to whole bytes: 5 pixels of 4 bits are 20 bits, so 27 / 8 gives 3.
    // Widening before the multiplication keeps large sizes from overflowing int.
    return (size_t(pixels) * size_t(depth) + 7) / 8;
}

}  // namespace

TextureBuilder::~TextureBuilder() {
    Drop();
}

// The values are only stored here; CreateDeviceTexture reads them, so they must be set before the
// BeginImage that makes the texture.
void TextureBuilder::SetHints(int alphaBits, int mipmapCount, mddiTextureType type, mddiTextureUsageHint usage) {
    alphaDepth = alphaBits;
    numMipMaps = mipmapCount;
    textureType = type;
    usageHint = usage;
}

// The pointer is cleared before the device call, so a repeated call does nothing. The device is
// reached through texture, so this must run before texture is replaced or released.
void TextureBuilder::Unlock() {
    if (!lock) return;
    lock = nullptr;
    if (mddiTexture* device = texture ? texture->GetTexture() : nullptr) device->Unlock(mipLevel);
}

// Only an owned texture is released and forgotten; a caller's texture is unlocked and its pointer
// stays.
void TextureBuilder::Drop() {
    Unlock();
    if (owned && texture) texture->Release();
    if (owned) texture = nullptr;
    owned = false;
}

// Hands the builder's reference to the caller: with owned cleared, the destructor no longer
// releases it. Null when the texture came from a caller or none was made.
tTexture* TextureBuilder::TakeTexture() {
    if (!owned) return nullptr;
    Unlock();
    tTexture* taken = texture;
    texture = nullptr;
    owned = false;
    return taken;
}

// Needs a texture that has a device texture. With TEXTURE_RGB and no requested depth, a 4-bit
// image becomes palettized with 1 << 4 = 16 colours; a requested depth of 16 wins over that, and
// ProcessScanline8 then turns indices into colours.
TextureBuilder::Creation TextureBuilder::CreateDeviceTexture(int w, int h, int bitsPerPixel,
                                                             const mddiColour* colours) {
    mddiTexture* device = texture->GetTexture();
    int depth = 0, alpha = alphaDepth, count = 0;
    mddiTextureType type = textureType;
    const int kind = static_cast<int>(textureType);
    if (kind == TEXTURE_RGB) {
        if (requestedDepth == 16)
            depth = 16;
        else if (requestedDepth > 8 || bitsPerPixel > 8)
            depth = 32;
        else if (bitsPerPixel == 8 || bitsPerPixel == 4)
            depth = bitsPerPixel, type = TEXTURE_PALETTIZED, count = 1 << bitsPerPixel;
    } else if (kind >= 4 && kind <= 8) {
        depth = 2, alpha = 0;
    } else if (kind >= 13 && kind <= 16) {
        depth = bitsPerPixel, alpha = 8;
    }
    // No depth was chosen, for instance for a 1-bit image with no requested depth: the device is
    // not called, and BeginImage ends without a lock.
    if (!depth) return NOT_ASKED;
    if (!device->Create(w, h, depth, alpha, numMipMaps, type, usageHint)) return FAILED;
    if (count) device->SetPalette(count, colours);
    return CREATED;
}

void TextureBuilder::BeginImage(int w, int h, int bitsPerPixel, tImageHandler::Origin origin,
                                const mddiColour* colours) {
    Unlock();
    rows = 0;
    direct = false;
    width = height = 0;
    palette = colours;
    // Only the pointer to the colours is kept, so they must outlive the last ProcessScanline8.
    // Without colours the count is 0 and every index counts as out of range.
    paletteCount = colours && bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // A refused side leaves no lock and a size of 0 x 0, so the row and memory calls that follow
    // do nothing.
    if (!tImageHandler::SideAccepted(w) || !tImageHandler::SideAccepted(h)) return;

    bool created = texture != nullptr;  // a caller's texture was created by its maker
    bool failed = false;
    if (!texture) {
        texture = new (std::nothrow) tTexture();
        if (!texture) return;
        owned = true;
        if (!texture->GetTexture()) {
            Drop();
            return;
        }
        // A device that refuses sets its last error; one that ran out of memory may not.
        const Creation creation = CreateDeviceTexture(w, h, bitsPerPixel, colours);
        created = creation == CREATED;
        failed = creation == FAILED;
    }
    mddiTexture* device = texture->GetTexture();
    if (!device) {
        // A caller's texture without a device texture takes nothing.
        if (!owned) texture = nullptr;
        return;
    }
    const int error = device->GetLastError();
    // MDDI_ERROR_NONE is 1, not 0, hence the comparison by name. An error already standing on a
    // caller's texture refuses the image too.
    if (error != MDDI_ERROR_NONE || failed) {
        if (const char* text = tImageConverter::CreateErrorText(error, true))
            tDebug::Verify(0, text, nullptr, nullptr, nullptr, nullptr);
        // The caller's texture stays the caller's: only the builder lets go of it.
        if (owned) Drop();
        texture = nullptr;
        return;
    }
    width = w, height = h;
    if (!created) return;
    lock = device->Lock(mipLevel, nullptr);
    // A lock without memory is given back at once, so elsewhere a non-null lock implies non-null
    // bits.
    if (lock && !lock->bits) Unlock();
    if (!lock) return;
    nextRow = origin == tImageHandler::ORIGIN_BOTTOM ? h - 1 : 0;
    rowStep = origin == tImageHandler::ORIGIN_BOTTOM ? -1 : 1;
}

// Bytes from the given address to the end of the locked memory, 0 outside it. With pitch -64 and 4
// rows, low is bits - 192 and the total 256, so 64 bytes remain from bits.
unsigned int TextureBuilder::RoomFrom(const unsigned char* at) const {
    if (!lock || !at) return 0;
    const size_t rowBytes = size_t(lock->pitch < 0 ? -int64_t{lock->pitch} : int64_t{lock->pitch});
    const size_t lockRows = size_t(std::max(lock->height, 0));
    size_t total = rowBytes * lockRows;
    // A compressed level holds whole 4 x 4 blocks of 8 bytes.
    if (lock->format == PIXEL_DXT1)
        total = std::max(total, size_t((lock->width + 3) / 4) * size_t((lock->height + 3) / 4) * 8);
    const unsigned char* low = lock->pitch < 0 ? lock->bits - rowBytes * (lockRows ? lockRows - 1 : 0) : lock->bits;
    if (at < low || at >= low + total) return 0;
    return static_cast<unsigned int>(std::min<size_t>(size_t(low + total - at), 0xFFFFFFFFu));
}

// The position advances before the range test, so rows that do not fit still count. An 8-row image
// from the bottom into a 4-row lock skips rows 7 to 4 and writes 3 to 0.
unsigned char* TextureBuilder::NextRow() {
    if (!lock) return nullptr;
    const int at = nextRow;
    nextRow += rowStep;
    ++rows;
    if (at < 0 || at >= lock->height || at >= height) return nullptr;
    return lock->bits + ptrdiff_t(at) * lock->pitch;
}

void TextureBuilder::ProcessScanline32(const uint32_t* colours) {
    unsigned char* out = NextRow();
    if (!out || !colours) return;
    const int n = std::min(width, lock->width);
    if (lock->depth == 32 && lock->native) {
        std::memcpy(out, colours, size_t(n) * 4);
        return;
    }
    if (lock->depth != 16 && lock->depth != 32) return;
    const size_t bytes = size_t(lock->depth / 8);
    for (int x = 0; x < n; ++x) tImageConverter::StoreColour(*lock, out + size_t(x) * bytes, colours[x]);
}

void TextureBuilder::ProcessScanline8(const uint8_t* indices) {
    unsigned char* out = NextRow();
    if (!out || !indices) return;
    const int n = std::min(width, lock->width);
    switch (lock->depth) {
        case 16:
        case 32: {
            // The unchecked loop needs all 256 entries, since a byte index can reach 255; a
            // shorter palette takes the checked path below, where an index past its end gives 0.
            if (lock->depth == 32 && lock->native && paletteCount == 256) {
                // Every index has its colour: the palette's words as they are.
                for (int x = 0; x < n; ++x) {
                    const uint32_t colour = palette[indices[x]];
                    std::memcpy(out + size_t(x) * 4, &colour, 4);
                }
                break;
            }
            const size_t bytes = size_t(lock->depth / 8);
            for (int x = 0; x < n; ++x) {
                const int index = indices[x];
                const uint32_t colour = index < paletteCount ? uint32_t(palette[index]) : 0u;
                tImageConverter::StoreColour(*lock, out + size_t(x) * bytes, colour);
            }
            break;
        }
        case 8:
            std::memcpy(out, indices, size_t(n));
            break;
        case 4:
            // Two indices a byte, the first in the low nibble; an odd last one alone.
            for (int x = 0; x < n; x += 2) {
                const uint32_t second = x + 1 < n ? indices[x + 1] & 0x0Fu : 0u;
                // Indices 3 and 10 make the byte 0xA3.
                out[x / 2] = static_cast<unsigned char>((indices[x] & 0x0Fu) | second << 4);
            }
            break;
        default:
            break;
    }
}

// Does not advance the row. Setting direct makes EndImage skip its clearing, which would otherwise
// wipe what was written through this pointer, as rows counts only scanlines.
void* TextureBuilder::GetMemoryImagePtr() {
    if (!lock || nextRow < 0 || nextRow >= lock->height) return nullptr;
    direct = true;
    return lock->bits + ptrdiff_t(nextRow) * lock->pitch;
}

// Measured from the next row to the end of the memory: with pitch 64, 4 rows and a bottom origin,
// that is row 3 and 64 bytes.
unsigned int TextureBuilder::GetMemoryImageSize() {
    if (!lock || nextRow < 0 || nextRow >= lock->height) return 0;
    return RoomFrom(lock->bits + ptrdiff_t(nextRow) * lock->pitch);
}

int TextureBuilder::GetMemoryImagePitch() {
    return lock ? lock->pitch : 0;
}

void* TextureBuilder::GetPaletteMemoryImagePtr() {
    return lock && lock->paletteBytes ? lock->palette : nullptr;
}

unsigned int TextureBuilder::GetPaletteMemoryImageSize() {
    return lock && lock->palette ? lock->paletteBytes : 0;
}

// Copies bytes unconverted, so they must already be in the device's layout; whatever exceeds the
// room is cut off.
void TextureBuilder::DirectCopy(const void* bytes, unsigned int size) {
    auto* at = static_cast<unsigned char*>(GetMemoryImagePtr());
    if (!at || !bytes) return;
    std::memcpy(at, bytes, std::min(size, RoomFrom(at)));
}

void TextureBuilder::EndImage() {
    if (!lock) return;
    if (!direct) {
        // The rows not delivered lie together at the far end of the order.
        const int covered = std::min(height, lock->height);
        // Clears no more than the pixels of a row: 10 pixels of 16 bits with a pitch of 32 clear
        // 20 bytes.
        const size_t rowBytes = std::min(size_t(lock->pitch < 0 ? -int64_t{lock->pitch} : int64_t{lock->pitch}),
                                         Bytes(lock->width, lock->depth));
        for (int i = rows; i < height; ++i) {
            // With 4 rows from the bottom and 1 delivered, i runs 1 to 3 and clears rows 2, 1 and
            // 0.
            const int at = rowStep > 0 ? i : height - 1 - i;
            if (at >= 0 && at < covered) std::memset(lock->bits + ptrdiff_t(at) * lock->pitch, 0, rowBytes);
        }
    }
    Unlock();
}
