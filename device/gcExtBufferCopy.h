// The console's buffer-copy extension: textures made to receive copies of the embedded frame
// buffer, and the depth, colour and alpha copies into them. Each copy takes the buffer's
// top-left rectangle of the texture's size, one to one, written in the tiled layout the sampler
// reads; what lies beyond the 640 x 528 buffer keeps its texels.
#pragma once

#include "mddiExtensions.h"

class gcContext;
class gcDevice;
class gcTexture;

class gcExtBufferCopy final : public mddiExtBufferCopy {
public:
    gcExtBufferCopy(gcContext* context, gcDevice* device) : m_Context(context), m_Device(device) {}

    // New textures owned by the caller (null when the texture cannot be made): depth (type 10;
    // depth 24, 16 or 8 give pixel formats 17, 18, 19), colour (RGB, alpha depth 8 at depth 32
    // and 1 below when asked for alpha) and alpha (luminance, depth and alpha depth `bits`).
    // Swizzling is off: copies write the hardware layout.
    mddiTexture* CreateZTexture(int width, int height, int depth) override;
    mddiTexture* CreateBackTexture(int width, int height, int depth, bool alpha) override;
    mddiTexture* CreateAlphaTexture(int width, int height, int bits) override;
    // The copies; `clear` clears the copied rectangle of the buffer to the copy-clear values
    // afterwards. False, and nothing copied, for a texture that is not a console texture, one
    // without a level 0, a copy format whose size at the texture's size exceeds the texture's
    // level 0, and: a depth copy of a texture whose depth is not 24 (Z24X8), 16 (Z16) or 8 (Z8);
    // an alpha copy whose bits are above 8, whose alpha bits are 0 or above the bits (8 and 4
    // copy as IA4, the rest as A8). A colour copy writes the texture's own format.
    bool CopyZBuf(mddiTexture* texture, bool clear) override;
    bool CopyBackBuf(mddiTexture* texture, bool clear) override;
    bool CopyAlphaBuf(mddiTexture* texture, bool clear, int bits, int alphaBits) override;

private:
    mddiTexture* Make(int width, int height, int depth, int alphaDepth, mddiTextureType type);
    // Locks level 0, copies in `format`, syncs, drops the texture cache and unlocks.
    static bool Copy(gcTexture* texture, uint32_t format, bool clear);

    [[maybe_unused]] gcContext* m_Context;
    gcDevice* m_Device;
};
