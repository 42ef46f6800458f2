// A texture of the device interface.
#pragma once
#include "mddiObject.h"

class mddiTexture : public mddiObject {
public:
    // Slot 4: allocates the pixel memory; false on failure, with the last error 200, 201 or 202.
    virtual bool Create(int width, int height, int depth, int alphaDepth, int mipmapCount, mddiTextureType type,
                        mddiTextureUsageHint hint) = 0;
    // Slot 5: volume textures are not supported: 0.
    virtual bool CreateVolume(int width, int height, int depth, int bits, int alphaBits, int mipmapCount,
                              mddiTextureType type, mddiTextureUsageHint hint) {
        (void)width, (void)height, (void)depth, (void)bits, (void)alphaBits, (void)mipmapCount, (void)type,
            (void)hint;
        return false;
    }
    virtual mddiPixelFormat GetPixelFormat() = 0;  // 6
    virtual int GetWidth() = 0;                    // 7
    virtual int GetHeight() = 0;                   // 8
    virtual int GetDepth() = 0;                    // 9: bits per pixel
    virtual int GetAlphaDepth() = 0;               // 10
    virtual int GetNumMipMaps() = 0;               // 11
    virtual int GetNumPaletteEntries() = 0;        // 12
    virtual void SetPalette(int count, const mddiColour* entries) = 0;  // 13
    virtual int GetPalette(mddiColour* entries) = 0;              // 14
    // 15: the memory of one mipmap level, or null.
    virtual mddiLockInfo* Lock(int level, mddiRect* rect) = 0;
    virtual void Unlock(int level) = 0;            // 16
    // 17: does nothing.
    virtual void SetCompressedData(int a, const char* data, int b) { (void)a, (void)data, (void)b; }
    virtual void Prefetch() = 0;                   // 18
    virtual void Discard() = 0;                    // 19
    virtual void SetPriority(int priority) = 0;    // 20
    virtual int GetPriority() = 0;                 // 21
};
