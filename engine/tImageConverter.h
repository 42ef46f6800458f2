// Moves pixels between main-memory images and the device: an image into a new device texture, an
// image into an existing texture level or a display surface, and a surface, a locked memory
// description or the whole screen back into a 32-bit image. It is the one place that writes the
// device's pixel layouts from image colours; the texture builder uses the same conversions.
//
// A lock describes its pixels by channel shifts and masks. An image colour k = 0xAARRGGBB is
// stored as ((k & 0x00FF0000) >> redRight << redLeft) | ... for green, blue and alpha alike, and a
// device value v is read back as red = ((v & redMask) >> redLeft << redRight) with the channel's
// top bits repeated below it (for channels narrower than 8 bits), each channel kept within its own
// byte of the colour, and alpha 255. A shift is taken modulo 64, and one of 32 or more gives 0, so
// a channel the layout lacks is dropped.
#pragma once
#include <cstdint>

#include "mddiTypes.h"

class mddiSurface;
class tImage;
class tTexture;

class tImageConverter {
public:
    tImageConverter() = default;
    virtual ~tImageConverter() = default;
    tImageConverter(const tImageConverter&) = delete;
    tImageConverter& operator=(const tImageConverter&) = delete;

    // A new texture named like the image, of its size, depth and alpha depth, without mipmaps:
    // palettised for an 8-bit image (with the image's 256-entry palette), RGB otherwise. Null,
    // with an error message, when the device cannot create it. The texture is the caller's.
    virtual tTexture* ImageToTexture(tImage* image, bool unused);
    // Volume textures are not supported: null, false and nothing.
    virtual tTexture* ImageToVolumeTexture(tImage** images, int count, int unused, mddiTextureUsageHint hint);
    virtual bool ImageInToVolumeTexture(tImage** images, int count, tTexture* texture, int unused);
    // A new surface of the current display, of the image's size, holding the image (the caller's);
    // null without a display or when it cannot be made.
    virtual mddiSurface* ImageToSurface(tImage* image);
    // A new 32-bit image (temporary allocation) of the surface's size holding its pixels; the
    // surface stays the caller's. Null when the image cannot be made.
    virtual tImage* SurfaceToImage(mddiSurface* surface);
    // A new 32-bit image (temporary allocation) of the lock's size holding its pixels.
    virtual tImage* LockToImage(mddiLockInfo* lock);
    // The whole display read into a new surface and then into a new 32-bit image.
    virtual tImage* Screenshot();
    // Rewrites a texture level from the image (nothing for a null texture); an 8-bit image also
    // sets the texture's palette.
    virtual void UpdateTexture(tImage* image, tTexture* texture, int mipLevel);
    virtual void UpdateVolumeTexture(tImage* image, mddiLockInfo* lock, int unused);
    // Writes the image into locked memory of the same size by the lock's pixel format: 16-bit
    // layouts (1 to 4), 32-bit (6) or 8-bit palette indices (7). A size that differs is a
    // warning and writes nothing; another format is an error and writes nothing.
    virtual void UpdateSurface(tImage* image, mddiLockInfo* lock);
    // Reads the lock's 16- or 32-bit values into the image's 32-bit pixels, over the part both
    // cover; other depths read nothing.
    virtual void UpdateImage(mddiLockInfo* lock, tImage* image);

    // Lock-sized writers: indices of an 8-bit image, and colours converted to 16 bits or to 32
    // bits (rows copied when the lock marks them native and the image is 32-bit).
    void FillLockPAL8(tImage* image, mddiLockInfo* lock);
    void FillLockRGB16(tImage* image, mddiLockInfo* lock);
    void FillLockRGB32(tImage* image, mddiLockInfo* lock);

    // An image colour as the lock's pixel, and a pixel of the lock as an image colour.
    static uint32_t ColourToPixel(const mddiLockInfo& lock, uint32_t colour);
    static uint32_t PixelToColour(const mddiLockInfo& lock, uint32_t pixel);
    // Stores an image colour at a pixel of the lock by its depth: 16 bits converted, 32 bits as
    // it is where the lock holds native 0xAARRGGBB pixels and converted otherwise; other depths
    // store nothing.
    static void StoreColour(const mddiLockInfo& lock, unsigned char* at, uint32_t colour);
    // The message a texture creation failure gives, or null for error 1 (none).
    static const char* CreateErrorText(int error, bool reportNoFormat);
};
