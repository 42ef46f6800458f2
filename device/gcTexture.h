// The console's texture: a hardware texel format chosen for the engine's type and depth, one
// block for every mipmap level, levels written through a lock in a linear layout and rearranged
// into the processor's tiles on unlock (the swizzle), palettes in the processor's RGB5A3 form,
// and the hardware texture object the shaders load into texture units.
//
// A level of w x h texels (each side halved per level, down to 1) takes whole tiles of its
// format, at least one, and level n + 1 starts where level n ends: the host processor's
// hostGxGetTexBufferSize rule, so the block, the swizzles and the sampler agree on every level.
//
// The linear layout a lock presents, before the swizzle: 32-bit texels are 0xAARRGGBB words in
// host order; 8-bit texels are bytes; 4-bit texels are two to a byte, the left one in the low
// nibble, rows of (w + 1) / 2 bytes; DXT1 levels are rows of (w + 3) / 4 blocks of 8 bytes in
// the little-endian file layout, (h + 3) / 4 rows of blocks. Apart from DXT1 and depth textures
// the rows run bottom to top (a negative pitch from the last row).
#pragma once
#include <cstdint>

#include "gx.h"
#include "mddiTexture.h"

class gcContext;
class mddiRenderContext;

class gcTexture final : public mddiTexture {
public:
    static constexpr int MAX_SIDE = 1024;
    static constexpr int MAX_MIPMAPS = 5;  // levels beyond level 0
    static constexpr int LOCKS = 3;        // textures locked at once
    static constexpr uint32_t SCRATCH_BYTES = 16384;

    explicit gcTexture(gcContext* context);
    // Frees the texel block and the palette; a lock the texture still holds is given back.
    ~gcTexture() override;

    // Picks the formats (DXT1 is stored at depth 4) and allocates every level in one 32-byte
    // aligned block; refuses with last error 202 without a hardware format (16-bit RGB
    // included), 201 for 6 or more mipmaps, a side above 1024 or below 1, and 200 for sides
    // that are not powers of two when mipmaps are asked for (without mipmaps such a texture
    // clamps). False, and the texture empty, on any refusal or when the block cannot be had.
    // The hint is ignored.
    bool Create(int width, int height, int depth, int alphaDepth, int mipmapCount, mddiTextureType type,
                mddiTextureUsageHint hint) override;
    mddiPixelFormat GetPixelFormat() override { return m_PixelFormat; }
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    int GetDepth() override { return m_Depth; }
    int GetAlphaDepth() override { return m_AlphaDepth; }
    int GetNumMipMaps() override { return m_MipmapCount; }
    int GetNumPaletteEntries() override;
    // Converts the colours into a new RGB5A3 palette in processor memory (a count below 1 leaves
    // the texture without one); the texture samples through it from then on.
    void SetPalette(int count, const mddiColour* entries) override;
    // Palettes cannot be read back: 0.
    int GetPalette(mddiColour* entries) override;
    // The whole level (the rectangle is ignored) in one of the three lock records: null when all
    // three are taken, when the texture has no memory, or for a level it does not have. The
    // record also holds the palette memory (RGB5A3 entries), when the texture has one.
    mddiLockInfo* Lock(int level, mddiRect* rect) override;
    // Swizzles the level (unless swizzling is off), flushes it from the data cache, drops the
    // texture cache, rebuilds the texture object and gives the lock record back.
    void Unlock(int level) override;
    void Prefetch() override {}
    void Discard() override {}
    void SetPriority(int) override {}
    int GetPriority() override { return 0; }

    // Wrap mode of both directions (HOST_GX_CLAMP, REPEAT, MIRROR); a change rebuilds the object.
    void SetWrapMode(uint32_t wrap);
    // Loads the palette (if any) into the palette slot of the unit's number and the texture
    // object into the unit.
    void LoadTexture(uint32_t unit);
    uint32_t GXTextureFormat() const { return m_HardwareFormat; }
    gcContext* GetContext() const { return m_Context; }
    // Off for data already in the hardware layout.
    void SetSwizzleEnable(bool on) { m_Swizzle = on; }
    bool GetSwizzleEnable() const { return m_Swizzle; }
    uint32_t GetWrapMode() const { return m_Wrap; }
    mddiTextureType GetType() const { return m_Type; }
    const HostGxTexObj& GetTexObj() const { return m_TexObj; }
    const HostGxTlutObj& GetTlutObj() const { return m_TlutObj; }
    // Start of a level's memory and its size in bytes (null and 0 for a level it does not have).
    uint8_t* GetLevel(int level) const;
    uint32_t GetLevelBytes(int level) const;

    // Fills the lock record's depth, format (cleared), native flag and channel layout for a
    // type, depth and alpha depth; returns the pixel format (PIXEL_NONE: none) and sets the
    // hardware format when the row names one.
    static mddiPixelFormat PickPixelFormat(mddiTextureType type, int depth, int alphaDepth,
                                           mddiLockInfo* lock, uint32_t* hardwareFormat);
    // The 16-bit RGB5A3 palette entry of a colour: alpha below 0xE0 keeps 3 bits of alpha and 4
    // of each colour, else 5 bits of each colour.
    static uint16_t PaletteEntry(mddiColour colour);

    // Rearrange a level of width x height texels in place from the linear layout into tiles,
    // strip by strip through the one scratch buffer; a level whose sides are not whole tiles
    // fills its last tiles with zeros.
    static void Swizzle32Bit(uint8_t* data, int width, int height);
    static void Swizzle8Bit(uint8_t* data, int width, int height);
    static void Swizzle4Bit(uint8_t* data, int width, int height);
    static void SwizzleCompressed(uint8_t* data, int width, int height);
    // 16-bit textures are not rearranged.
    static void Swizzle16Bit(uint8_t*, int, int) {}

    // Textures holding lock records now.
    static int LocksInUse();

private:
    void Clear();
    void RebuildTexture();
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;

    gcContext* m_Context;
    HostGxTexObj m_TexObj{};
    HostGxTlutObj m_TlutObj{};
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_AlphaDepth = 0;
    mddiTextureType m_Type = TEXTURE_RGB;
    mddiPixelFormat m_PixelFormat = PIXEL_NONE;
    uint32_t m_HardwareFormat = 0;
    uint32_t m_Wrap = HOST_GX_REPEAT;
    int32_t m_MipmapCount = 0;
    bool m_Swizzle = false;
    uint8_t* m_Levels[MAX_MIPMAPS + 1] = {};
    void* m_Palette = nullptr;
};
