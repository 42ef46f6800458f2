/*
 * Moves pixels between images in main memory and the device's textures and surfaces, in both
 * directions. Towards the device, UpdateSurface checks the lock's size against the image and picks
 * a FillLock writer by pixel format; on the way back, UpdateImage decodes 16-bit or 32-bit pixels
 * into a 32-bit image. The masks and shifts in the lock describe the device's layout, so
 * ColourToPixel and PixelToColour serve different layouts with the same code. A lock must stay
 * held while its bits are in use, and images made here come from the temporary allocator.
 */
#include "tImageConverter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "mddiDevice.h"
#include "mddiTexture.h"
#include "tDebug.h"
#include "tImage.h"
#include "tPlatform.h"
#include "tTexture.h"

namespace {

// Shifts taken modulo 64; 32 or more gives 0.
inline uint32_t Shr(uint32_t v, uint32_t s) {
    // Counts are unsigned, so one that falls below zero wraps: 11 - 2 * 19 + 8 = -19 becomes 45
    // here, and the result is 0. Shifting a 32-bit value by 32 or more is undefined in C++, so
    // such counts must not reach the operator.
    s &= 63u;
    return s >= 32u ? 0u : v >> s;
}
inline uint32_t Shl(uint32_t v, uint32_t s) {
    s &= 63u;
    return s >= 32u ? 0u : v << s;
}

// One channel of a device value back in its image byte (`place`: 0x00FF0000 red and so on).
inline uint32_t Channel(uint32_t v, uint32_t mask, uint32_t left, uint32_t right, uint32_t place) {
    // The first term undoes the shifts of ColourToPixel; the second can refill low bits that
    // encoding dropped with the channel's top bits. A 5-bit blue with mask 0x1F, left 0 and right
    // 3 turns 31 into 248 | (31 >> 2) = 248 | 7 = 255, so full blue stays full.
    const uint32_t bits = v & mask;
    return (Shl(Shr(bits, left), right) | Shr(bits, left - 2u * right + 8u)) & place;
}

// The lock's surfaces are read with this lock type.
constexpr mddiLockType kSurfaceLock = static_cast<mddiLockType>(2);

// Locked memory is written and read by bytes, whatever its alignment.
inline void Store16(unsigned char* at, uint32_t v) {
    const auto half = static_cast<uint16_t>(v);
    std::memcpy(at, &half, 2);
}
inline void Store32(unsigned char* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

// A colour for a 32-bit lock: as it is where the lock holds native 0xAARRGGBB pixels (the layout
// its row copies write), converted otherwise.
inline uint32_t NativeOrConverted(const mddiLockInfo& lock, uint32_t colour) {
    return lock.native ? colour : tImageConverter::ColourToPixel(lock, colour);
}

unsigned char* Row(const mddiLockInfo& lock, int y) {
    return lock.bits + static_cast<ptrdiff_t>(y) * lock.pitch;
}

mddiDisplay* Display() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetDisplay() : nullptr;
}

// A new, sized 32-bit image (temporary allocation), or null.
tImage32* NewImage32(int width, int height) {
    auto* image = new (tImage::ALLOC_TEMP) tImage32();
    if (!image) return nullptr;
    image->SetSize(width, height);
    // SetSize returns no status: null pixels are the sign of failure, and they also cover a width
    // or height below 1.
    if (!image->GetPixels()) {
        image->Release();
        return nullptr;
    }
    return image;
}

}  // namespace

// Each 8-bit channel is shifted right to drop the bits the device has no room for, then left into
// its place. With redRight 19 and redLeft 11, red 0xFF goes from 0x00FF0000 to 31 and then to
// 0xF800.
uint32_t tImageConverter::ColourToPixel(const mddiLockInfo& l, uint32_t k) {
    return Shl(Shr(k & 0x00FF0000u, l.redRight), l.redLeft) | Shl(Shr(k & 0x0000FF00u, l.greenRight), l.greenLeft) |
           Shl(Shr(k & 0x000000FFu, l.blueRight), l.blueLeft) | Shl(Shr(k & 0xFF000000u, l.alphaRight), l.alphaLeft);
}

// Alpha is 255 in every result: the device's alpha bits are not read, so an image read back is
// opaque.
uint32_t tImageConverter::PixelToColour(const mddiLockInfo& l, uint32_t v) {
    return 0xFF000000u | Channel(v, l.redMask, l.redLeft, l.redRight, 0x00FF0000u) |
           Channel(v, l.greenMask, l.greenLeft, l.greenRight, 0x0000FF00u) |
           Channel(v, l.blueMask, l.blueLeft, l.blueRight, 0x000000FFu);
}

void tImageConverter::StoreColour(const mddiLockInfo& lock, unsigned char* at, uint32_t colour) {
    if (lock.depth == 16)
        Store16(at, ColourToPixel(lock, colour));
    else if (lock.depth == 32)
        Store32(at, NativeOrConverted(lock, colour));
}

const char* tImageConverter::CreateErrorText(int error, bool reportNoFormat) {
    switch (error) {
        case MDDI_ERROR_NONE:
            return nullptr;
        case MDDI_ERROR_TEXTURE_NOT_POW2:
            return "Texture error: texture width and height are not powers of two, ";
        case MDDI_ERROR_TEXTURE_TOO_LARGE:
            return "Texture error: texture width or height is too large, ";
        case MDDI_ERROR_NO_PIXEL_FORMAT:
            // With reportNoFormat false, as ImageToTexture passes it, a missing format gets the
            // general text.
            if (reportNoFormat) return "Texture error: no suitible texture formats availible, ";
            [[fallthrough]];
        default:
            return "MDDI can't create texture: unknown error, ";
    }
}

// The caller receives the new texture and has to release it; when the device cannot create it, it
// is released here and null is returned.
tTexture* tImageConverter::ImageToTexture(tImage* image, bool) {
    if (!image) return nullptr;
    auto* texture = new (std::nothrow) tTexture();
    if (!texture) return nullptr;
    texture->CopyName(image);
    mddiTexture* device = texture->GetTexture();
    const bool palettised = image->GetDepth() == 8;
    if (!device || !device->Create(image->GetWidth(), image->GetHeight(), image->GetDepth(), image->GetAlphaDepth(),
                                   0, palettised ? TEXTURE_PALETTIZED : TEXTURE_RGB, TEXTURE_USAGE_DEFAULT)) {
        if (const char* text = CreateErrorText(device ? device->GetLastError() : 0, false))
            tDebug::Verify(0, text, nullptr, nullptr, nullptr, nullptr);
        texture->Release();
        return nullptr;
    }
    if (mddiLockInfo* lock = device->Lock(0, nullptr)) {
        UpdateSurface(image, lock);
        device->Unlock(0);
    }
    // The format is read back because the device may hold an 8-bit image in a colour format. The
    // FillLock writers have then already turned the indices into colours, and no palette is sent.
    const mddiPixelFormat format = device->GetPixelFormat();
    if (palettised && (format == PIXEL_PAL8 || format == PIXEL_PAL4))
        device->SetPalette(tImage8::PALETTE_ENTRIES, static_cast<tImage8*>(image)->GetPalette());
    return texture;
}

tTexture* tImageConverter::ImageToVolumeTexture(tImage**, int, int, mddiTextureUsageHint) {
    return nullptr;
}

bool tImageConverter::ImageInToVolumeTexture(tImage**, int, tTexture*, int) {
    return false;
}

void tImageConverter::UpdateVolumeTexture(tImage*, mddiLockInfo*, int) {}

// The image must have the exact size of the mip level, so level 1 of a 256 x 256 texture takes a
// 128 x 128 image; UpdateSurface refuses other sizes with a warning.
void tImageConverter::UpdateTexture(tImage* image, tTexture* texture, int mipLevel) {
    mddiTexture* device = texture ? texture->GetTexture() : nullptr;
    if (!image || !device) return;
    if (mddiLockInfo* lock = device->Lock(mipLevel, nullptr)) {
        UpdateSurface(image, lock);
        device->Unlock(mipLevel);
    }
    // The palette goes separately because a palettised lock holds only indices. The cast relies on
    // depth 8 belonging to tImage8 alone.
    if (image->GetDepth() == 8)
        device->SetPalette(tImage8::PALETTE_ENTRIES, static_cast<tImage8*>(image)->GetPalette());
}

void tImageConverter::UpdateSurface(tImage* image, mddiLockInfo* lock) {
    if (!image || !lock) return;
    if (lock->width != image->GetWidth() || lock->height != image->GetHeight()) {
        // Images keep no name text.
        tDebug::Log(tDebug::DEBUG_WARNING) << "Mira3D : tImageConverter::UpdateTexture() src size != dest size, image : "
                                           << static_cast<const char*>(nullptr) << LOG_END;
        return;
    }
    if (!image->GetPixels() || !lock->bits) return;
    switch (lock->format) {
        // These formats share one writer: it places the channels by the lock's shifts, so it needs
        // no case for each format.
        case 1:
        case 2:
        case 3:
        case 4:
            FillLockRGB16(image, lock);
            break;
        case PIXEL_ARGB8888:
            FillLockRGB32(image, lock);
            break;
        case PIXEL_PAL8:
            FillLockPAL8(image, lock);
            break;
        default:
            tDebug::Verify(0, "Pixel format for texture is not supported, ", nullptr, nullptr, nullptr, nullptr);
            break;
    }
}

// The writers cover the part of the lock the image also covers (all of it when the sizes agree,
// as UpdateSurface makes sure); source rows are the image's width apart.
void tImageConverter::FillLockPAL8(tImage* image, mddiLockInfo* lock) {
    if (!image || !lock || !image->GetPixels() || !lock->bits) return;
    // A 32-bit image holds more bytes than its indices would, so the copy stays inside it.
    const auto* source = static_cast<const unsigned char*>(image->GetPixels());
    const int width = std::min(image->GetWidth(), lock->width), height = std::min(image->GetHeight(), lock->height);
    // Copied row by row because the lock's rows lie pitch bytes apart, while the image's rows are
    // packed.
    for (int y = 0; y < height && width > 0; ++y)
        std::memcpy(Row(*lock, y), source + size_t(y) * size_t(image->GetWidth()), size_t(width));
}

void tImageConverter::FillLockRGB16(tImage* image, mddiLockInfo* lock) {
    if (!image || !lock || !image->GetPixels() || !lock->bits) return;
    const bool direct = image->GetDepth() == 32;
    const auto* colours = static_cast<const uint32_t*>(image->GetPixels());
    const int width = std::min(image->GetWidth(), lock->width), height = std::min(image->GetHeight(), lock->height);
    for (int y = 0; y < height; ++y) {
        unsigned char* out = Row(*lock, y);
        const uint32_t* in = colours + size_t(y) * size_t(image->GetWidth());
        // The row pointer is read only for a 32-bit image. An 8-bit image has one byte a pixel, so
        // its colours come through GetColour, which looks each index up in the palette.
        for (int x = 0; x < width; ++x)
            Store16(out + size_t(x) * 2, ColourToPixel(*lock, direct ? in[x] : image->GetColour(x, y)));
    }
}

void tImageConverter::FillLockRGB32(tImage* image, mddiLockInfo* lock) {
    if (!image || !lock || !image->GetPixels() || !lock->bits) return;
    const int width = std::min(image->GetWidth(), lock->width), height = std::min(image->GetHeight(), lock->height);
    // A negative width cast to size_t would make the row copy below enormous.
    if (width < 1) return;
    if (image->GetDepth() == 32) {
        const auto* colours = static_cast<const uint32_t*>(image->GetPixels());
        for (int y = 0; y < height; ++y) {
            const uint32_t* in = colours + size_t(y) * size_t(image->GetWidth());
            unsigned char* out = Row(*lock, y);
            if (lock->native) {
                std::memcpy(out, in, size_t(width) * 4);
                continue;
            }
            for (int x = 0; x < width; ++x) Store32(out + size_t(x) * 4, ColourToPixel(*lock, in[x]));
        }
        return;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* out = Row(*lock, y);
        for (int x = 0; x < width; ++x) Store32(out + size_t(x) * 4, NativeOrConverted(*lock, image->GetColour(x, y)));
    }
}

// Writes only the area that lock and image share. Image pixels beyond the lock keep what they
// held, and SetSize does not clear them, so LockToImage sizes its image to the lock first.
void tImageConverter::UpdateImage(mddiLockInfo* lock, tImage* image) {
    if (!lock || !image || !lock->bits || image->GetDepth() != 32 || !image->GetPixels()) return;
    if (lock->depth != 16 && lock->depth != 32) return;
    auto* colours = static_cast<uint32_t*>(image->GetPixels());
    const int width = std::min(image->GetWidth(), lock->width), height = std::min(image->GetHeight(), lock->height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = Row(*lock, y);
        uint32_t* out = colours + size_t(y) * size_t(image->GetWidth());
        for (int x = 0; x < width; ++x) {
            uint32_t value;
            if (lock->depth == 16) {
                uint16_t half;
                std::memcpy(&half, in + size_t(x) * 2, 2);
                value = half;
            } else {
                std::memcpy(&value, in + size_t(x) * 4, 4);
            }
            out[x] = PixelToColour(*lock, value);
        }
    }
}

// The surface is handed over without a Release, so giving it back is up to the caller.
mddiSurface* tImageConverter::ImageToSurface(tImage* image) {
    mddiDisplay* display = Display();
    if (!image || !display) return nullptr;
    mddiSurface* surface = display->NewSurface(image->GetWidth(), image->GetHeight());
    if (!surface) return nullptr;
    UpdateSurface(image, surface->Lock(kSurfaceLock));
    surface->Unlock();
    return surface;
}

tImage* tImageConverter::SurfaceToImage(mddiSurface* surface) {
    if (!surface) return nullptr;
    tImage32* image = NewImage32(surface->GetWidth(), surface->GetHeight());
    if (!image) return nullptr;
    UpdateImage(surface->Lock(kSurfaceLock), image);
    surface->Unlock();
    return image;
}

// The lock stays the caller's: it is read here but not unlocked. The image holds its own copy of
// the pixels and can outlive the lock.
tImage* tImageConverter::LockToImage(mddiLockInfo* lock) {
    if (!lock) return nullptr;
    tImage32* image = NewImage32(lock->width, lock->height);
    if (image) UpdateImage(lock, image);
    return image;
}

// The display is read into a surface of its own size, which is then decoded. The surface is
// released whether or not an image could be made, since SurfaceToImage has finished with its
// pixels by then.
tImage* tImageConverter::Screenshot() {
    mddiDisplay* display = Display();
    if (!display) return nullptr;
    const int width = display->GetWidth(), height = display->GetHeight();
    mddiSurface* surface = display->NewSurface(width, height);
    if (!surface) return nullptr;
    mddiRect whole = {0, 0, width, height};
    display->ReadPixels(surface, &whole);
    tImage* image = SurfaceToImage(surface);
    surface->Release();
    return image;
}
