// Console textures: format choice, the one block of levels, locks, swizzles, palettes and the
// hardware texture object.
#include "gcTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_order.h"
#include "math/orvMath.h"
#include "os.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

namespace {

// The lock group: three records, each free while its owner is null.
struct LockRecord {
    mddiLockInfo info;
    gcTexture* owner;
    int level;
};
LockRecord s_Locks[gcTexture::LOCKS] = {};

// The swizzles' one strip buffer: 4 rows of 1,024 32-bit texels.
alignas(32) uint8_t s_Scratch[gcTexture::SCRATCH_BYTES];

bool PowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int Side(int side, int level) {
    return std::max(1, side >> level);
}

// Bytes of one linear row of `width` texels of `depth` bits.
int RowBytes(int width, int depth) {
    return (width * depth + 7) / 8;
}

}  // namespace

gcTexture::gcTexture(gcContext* context) : m_Context(context) {}

gcTexture::~gcTexture() {
    for (LockRecord& r : s_Locks)
        if (r.owner == this) r.owner = nullptr;
    Clear();
    freealigned(m_Palette);
}

void gcTexture::Clear() {
    freealigned(m_Levels[0]);
    for (uint8_t*& l : m_Levels) l = nullptr;
    m_MipmapCount = 0;
}

int gcTexture::LocksInUse() {
    int n = 0;
    for (const LockRecord& r : s_Locks) n += r.owner != nullptr;
    return n;
}

mddiPixelFormat gcTexture::PickPixelFormat(mddiTextureType type, int depth, int alphaDepth,
                                           mddiLockInfo* lock, uint32_t* hardwareFormat) {
    mddiPixelFormat format = PIXEL_NONE;
    bool native = false;
    uint32_t hardware = 0;
    bool named = true;
    switch (type) {
        case TEXTURE_RGB:
            if (depth > 16)
                format = PIXEL_ARGB8888, hardware = HOST_GX_TF_RGBA8, native = true;
            else if (alphaDepth == 0)
                format = PIXEL_RGB565, named = false;
            else if (alphaDepth == 1)
                format = PIXEL_RGB5A1, named = false;
            break;
        case TEXTURE_PALETTIZED:
            if (depth == 4)
                format = PIXEL_PAL4, hardware = HOST_GX_TF_C4, native = true;
            else if (depth == 8)
                format = PIXEL_PAL8, hardware = HOST_GX_TF_C8, native = true;
            break;
        case TEXTURE_LUMINANCE:
            if (depth == 8 && (alphaDepth == 8 || alphaDepth == 0))
                format = PIXEL_LUMINANCE, hardware = HOST_GX_TF_I8, native = true;
            else if (depth == 8 && alphaDepth == 4)
                format = PIXEL_LUMINANCE, hardware = HOST_GX_TF_IA4, native = true;
            else if (depth == 4 && (alphaDepth == 0 || alphaDepth == 4))
                format = PIXEL_LUMINANCE, hardware = HOST_GX_TF_I4, native = true;
            break;
        case TEXTURE_COMPRESSED:
            format = PIXEL_DXT1, hardware = HOST_GX_TF_CMPR, native = true;
            break;
        case TEXTURE_DEPTH:
            if (depth == 24)
                format = PIXEL_DEPTH24, hardware = HOST_GX_TF_RGBA8;
            else if (depth == 16)
                format = PIXEL_DEPTH16, hardware = HOST_GX_TF_IA8;
            else if (depth == 8)
                format = PIXEL_DEPTH8, hardware = HOST_GX_TF_I8;
            break;
        default:
            break;
    }
    if (lock) {
        lock->depth = depth;
        lock->format = PIXEL_NONE;
        lock->native = native;
        lock->redLeft = 0, lock->greenLeft = 8, lock->blueLeft = 24, lock->alphaLeft = 0;
        lock->redRight = 8, lock->greenRight = 0, lock->blueRight = 0, lock->alphaRight = 24;
        lock->redMask = 0x0000FF00u, lock->greenMask = 0x00FF0000u, lock->blueMask = 0xFF000000u;
        lock->alphaMask = 0x000000FFu;
    }
    if (format != PIXEL_NONE && named && hardwareFormat) *hardwareFormat = hardware;
    return format;
}

bool gcTexture::Create(int width, int height, int depth, int alphaDepth, int mipmapCount,
                       mddiTextureType type, mddiTextureUsageHint) {
    Clear();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_AlphaDepth = alphaDepth;
    m_Type = type;
    m_Wrap = HOST_GX_REPEAT;

    m_PixelFormat = PickPixelFormat(type, depth, alphaDepth, nullptr, &m_HardwareFormat);
    if (m_PixelFormat == PIXEL_DXT1) m_Depth = 4;
    // 16-bit RGB has no hardware format on this console.
    if (m_PixelFormat == PIXEL_NONE || m_PixelFormat == PIXEL_RGB565 || m_PixelFormat == PIXEL_RGB5A1) {
        SetLastError(MDDI_ERROR_NO_PIXEL_FORMAT);
        return false;
    }
    if (mipmapCount > MAX_MIPMAPS || mipmapCount < 0) {
        SetLastError(MDDI_ERROR_TEXTURE_TOO_LARGE);
        return false;
    }
    if (!PowerOfTwo(width) || !PowerOfTwo(height)) {
        if (mipmapCount > 0) {
            SetLastError(MDDI_ERROR_TEXTURE_NOT_POW2);
            return false;
        }
        m_Wrap = HOST_GX_CLAMP;
    }
    if (width > MAX_SIDE || height > MAX_SIDE || width < 1 || height < 1) {
        SetLastError(MDDI_ERROR_TEXTURE_TOO_LARGE);
        return false;
    }

    const uint32_t bytes =
        hostGxGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), m_HardwareFormat,
                               mipmapCount > 0, static_cast<uint8_t>(mipmapCount + 1));
    auto* block = static_cast<uint8_t*>(mallocaligned(bytes, 32));
    if (!block) return false;
    m_MipmapCount = mipmapCount;
    m_Levels[0] = block;
    for (int i = 1; i <= mipmapCount; ++i) m_Levels[i] = m_Levels[i - 1] + GetLevelBytes(i - 1);
    m_Swizzle = type != TEXTURE_DEPTH;
    return true;
}

int gcTexture::LevelWidth(int level) const {
    return Side(m_Width, level);
}
int gcTexture::LevelHeight(int level) const {
    return Side(m_Height, level);
}

uint8_t* gcTexture::GetLevel(int level) const {
    return level >= 0 && level <= m_MipmapCount ? m_Levels[level] : nullptr;
}

uint32_t gcTexture::GetLevelBytes(int level) const {
    if (level < 0 || level > m_MipmapCount || !m_Levels[0]) return 0;
    return hostGxGetTexBufferSize(static_cast<uint16_t>(LevelWidth(level)),
                                  static_cast<uint16_t>(LevelHeight(level)), m_HardwareFormat, false, 1);
}

mddiLockInfo* gcTexture::Lock(int level, mddiRect*) {
    uint8_t* start = GetLevel(level);
    if (!start) return nullptr;
    LockRecord* record = nullptr;
    for (LockRecord& r : s_Locks)
        if (!r.owner) {
            record = &r;
            break;
        }
    if (!record) return nullptr;
    record->owner = this;
    record->level = level;
    mddiLockInfo& info = record->info;
    m_PixelFormat = PickPixelFormat(m_Type, m_Depth, m_AlphaDepth, &info, &m_HardwareFormat);
    info.format = m_PixelFormat;
    info.width = LevelWidth(level);
    info.height = LevelHeight(level);
    info.depth = m_Depth;
    // The palette in its RGB5A3 entries, as SetPalette last made it.
    info.palette = static_cast<unsigned char*>(m_Palette);
    info.paletteBytes = m_Palette ? static_cast<uint32_t>(hostGxGetTlutObjNumEntries(&m_TlutObj)) * 2u : 0u;
    const int row = RowBytes(info.width, m_Depth);
    const bool linear = m_PixelFormat == PIXEL_DXT1 || m_PixelFormat == PIXEL_DEPTH24 ||
                        m_PixelFormat == PIXEL_DEPTH16 || m_PixelFormat == PIXEL_DEPTH8;
    if (linear || !m_Swizzle) {
        info.pitch = row;
        info.bits = start;
    } else {
        // Bottom row first: the writer's first row lands last.
        info.pitch = -row;
        info.bits = start + static_cast<size_t>(row) * static_cast<size_t>(info.height - 1);
    }
    return &info;
}

void gcTexture::Unlock(int level) {
    uint8_t* data = GetLevel(level);
    if (data && m_Swizzle) {
        const int w = LevelWidth(level), h = LevelHeight(level);
        switch (m_Depth) {
            case 4:
                if (m_PixelFormat == PIXEL_DXT1)
                    SwizzleCompressed(data, w, h);
                else
                    Swizzle4Bit(data, w, h);
                break;
            case 8:
                Swizzle8Bit(data, w, h);
                break;
            case 16:
                Swizzle16Bit(data, w, h);
                break;
            case 32:
                Swizzle32Bit(data, w, h);
                break;
            default:
                break;
        }
        hostOsFlushDataCache(data, GetLevelBytes(level));
        hostGxInvalidateTexAll();
    }
    RebuildTexture();
    // This texture's record of that level, else its first.
    LockRecord* record = nullptr;
    for (LockRecord& r : s_Locks)
        if (r.owner == this && (!record || r.level == level)) record = &r;
    if (record) record->owner = nullptr;
}

void gcTexture::RebuildTexture() {
    const auto w = static_cast<uint16_t>(m_Width), h = static_cast<uint16_t>(m_Height);
    switch (static_cast<int>(m_Type)) {
        case TEXTURE_RGB:
        case TEXTURE_LUMINANCE:
        case 3:
        case TEXTURE_COMPRESSED:
            hostGxInitTexObj(&m_TexObj, m_Levels[0], w, h, m_HardwareFormat, m_Wrap, m_Wrap, false);
            break;
        case TEXTURE_PALETTIZED:
            hostGxInitTexObjCI(&m_TexObj, m_Levels[0], w, h, m_HardwareFormat, m_Wrap, m_Wrap, false,
                               HOST_GX_TLUT0);
            break;
        case TEXTURE_DEPTH:
            hostGxInitTexObj(&m_TexObj, m_Levels[0], w, h, m_HardwareFormat, HOST_GX_CLAMP, HOST_GX_CLAMP,
                             false);
            break;
        default:
            return;
    }
    if (m_MipmapCount <= 0) return;
    const auto top = static_cast<float>(m_MipmapCount);
    if (!m_Palette)
        hostGxInitTexObjLOD(&m_TexObj, HOST_GX_LIN_MIP_LIN, HOST_GX_LINEAR, 0.0f, top, -0.5f, true, true,
                            HOST_GX_ANISO_1);
    else
        hostGxInitTexObjLOD(&m_TexObj, HOST_GX_LIN_MIP_NEAR, HOST_GX_LINEAR, 0.0f, top, 0.0f, false, false,
                            HOST_GX_ANISO_1);
}

void gcTexture::SetWrapMode(uint32_t wrap) {
    if (wrap == m_Wrap) return;
    m_Wrap = wrap;
    RebuildTexture();
}

void gcTexture::LoadTexture(uint32_t unit) {
    if (m_Palette) {
        hostGxLoadTlut(&m_TlutObj, unit);
        m_TexObj.tlut = unit;
    }
    hostGxLoadTexObj(&m_TexObj, unit);
}

uint16_t gcTexture::PaletteEntry(mddiColour colour) {
    const uint32_t c = colour;
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFFu, g = (c >> 8) & 0xFFu, b = c & 0xFFu;
    if (a < 0xE0u) return static_cast<uint16_t>((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    return static_cast<uint16_t>(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

void gcTexture::SetPalette(int count, const mddiColour* entries) {
    freealigned(m_Palette);
    m_Palette = nullptr;
    m_TlutObj = HostGxTlutObj{};
    if (count < 1 || !entries) return;
    const int kept = std::min(count, 0xFFFF);
    auto* table = static_cast<uint8_t*>(mallocaligned(static_cast<unsigned long>(kept) * 2, 32));
    if (!table) return;
    for (int i = 0; i < kept; ++i) WriteBE16(table + i * 2, PaletteEntry(entries[i]));
    m_Palette = table;
    hostOsFlushDataCache(table, static_cast<uint32_t>(kept) * 2);
    hostGxInitTlutObj(&m_TlutObj, table, HOST_GX_TL_RGB5A3, static_cast<uint16_t>(kept));
}

int gcTexture::GetNumPaletteEntries() {
    return hostGxGetTlutObjNumEntries(&m_TlutObj);
}

int gcTexture::GetPalette(mddiColour*) {
    return 0;
}

// ---- Swizzles ----
// Each takes the level's strips from the last to the first: a strip's tiles never take less room
// than its linear rows, so writing strip s in place leaves strips 0 to s - 1 unread and whole. A
// strip is copied into the scratch buffer whole and written back tile by tile: whole tiles
// straight from the strip with fixed-size copies, a tile that the level's right or bottom edge
// cuts from a copy of its texels padded with zeros.

namespace {

// A 16-bit value in the processor's byte order, to be stored with memcpy.
constexpr uint16_t BigEndian16(uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<uint16_t>(v << 8 | v >> 8);
    return v;
}

// The 64-byte tile of 4 x 4 32-bit texels from rows `row` bytes apart: alpha and red of the 16
// texels in row order, then their green and blue.
[[gnu::always_inline]] inline void Tile32(const uint8_t* from, int row, uint8_t* out) {
    uint32_t argb[16];
    for (int y = 0; y < 4; ++y) std::memcpy(argb + y * 4, from + y * row, 16);
    uint16_t high[16], low[16];
    for (int i = 0; i < 16; ++i) {
        high[i] = BigEndian16(static_cast<uint16_t>(argb[i] >> 16));
        low[i] = BigEndian16(static_cast<uint16_t>(argb[i]));
    }
    std::memcpy(out, high, 32);
    std::memcpy(out + 32, low, 32);
}

// A tile of `Rows` rows of `Bytes` bytes, each row taken as it stands.
template <int Rows, int Bytes>
[[gnu::always_inline]] inline void TileRows(const uint8_t* from, int row, uint8_t* out) {
#pragma GCC unroll 8
    for (int y = 0; y < Rows; ++y) std::memcpy(out + y * Bytes, from + y * row, Bytes);
}

void CopyStrip(uint8_t* to, const uint8_t* from, size_t bytes) {
    std::memcpy(to, from, bytes);
}

// The linear 4-bit image holds the left texel in the low nibble, the processor wants it in the
// high one: the copy swaps the nibbles of every byte, eight bytes at a time.
void CopyStripSwappingNibbles(uint8_t* to, const uint8_t* from, size_t bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, from + i, 8);
        v = (v & 0x0F0F0F0F0F0F0F0Full) << 4 | (v >> 4 & 0x0F0F0F0F0F0F0F0Full);
        std::memcpy(to + i, &v, 8);
    }
    for (; i < bytes; ++i) to[i] = static_cast<uint8_t>(from[i] << 4 | from[i] >> 4);
}

// DXT1 blocks from the file layout to the processor's: the bytes of each 16-bit colour swapped,
// and in each of the four index bytes the 2-bit indices in reverse order (the left texel's in
// the top bits).
void CopyStripConvertingBlocks(uint8_t* to, const uint8_t* from, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 8) {
        const uint8_t* b = from + i;
        uint8_t* o = to + i;
        o[0] = b[1], o[1] = b[0], o[2] = b[3], o[3] = b[2];
        uint32_t indices = ReadLE32(b + 4);
        indices = (indices & 0x33333333u) << 2 | (indices >> 2 & 0x33333333u);
        indices = (indices & 0x0F0F0F0Fu) << 4 | (indices >> 4 & 0x0F0F0F0Fu);
        WriteLE32(o + 4, indices);
    }
}

// Rearranges `height` linear rows of `row` bytes, in strips of `Rows` rows, into tiles that each
// cover `Bytes` bytes of `Rows` rows of a strip (and take Rows x Bytes bytes); `copy` brings a
// strip into the scratch buffer and `tile` writes one tile from rows `row` bytes apart. Tile bytes
// past a row's end or the level's last row are zero.
template <int Rows, int Bytes, void (*copy)(uint8_t*, const uint8_t*, size_t),
          void (*tile)(const uint8_t*, int, uint8_t*)>
void SwizzleStrips(uint8_t* data, int row, int height) {
    constexpr int tileBytes = Rows * Bytes;
    const int tilesWide = (row + Bytes - 1) / Bytes;
    const int uncut = row / Bytes;  // tiles the right edge leaves whole
    for (int strip = (height + Rows - 1) / Rows - 1; strip >= 0; --strip) {
        const int rows = std::min(Rows, height - strip * Rows);
        copy(s_Scratch, data + static_cast<size_t>(strip) * Rows * row, static_cast<size_t>(rows) * row);
        uint8_t* out = data + static_cast<size_t>(strip) * tilesWide * tileBytes;
        int tx = 0;
        if (rows == Rows)
            for (; tx < uncut; ++tx, out += tileBytes) tile(s_Scratch + tx * Bytes, row, out);
        for (; tx < tilesWide; ++tx, out += tileBytes) {
            alignas(16) uint8_t padded[tileBytes] = {};
            const auto take = static_cast<size_t>(std::min(Bytes, row - tx * Bytes));
            for (int y = 0; y < rows; ++y)
                std::memcpy(padded + y * Bytes, s_Scratch + y * row + tx * Bytes, take);
            tile(padded, Bytes, out);
        }
    }
}

}  // namespace

// Strips of 4 rows; a 4 x 4 texel tile covers 16 bytes of each.
void gcTexture::Swizzle32Bit(uint8_t* data, int width, int height) {
    SwizzleStrips<4, 16, CopyStrip, Tile32>(data, width * 4, height);
}

// Strips of 4 rows; tiles of 8 x 4 texels, rows of 8 bytes in order.
void gcTexture::Swizzle8Bit(uint8_t* data, int width, int height) {
    SwizzleStrips<4, 8, CopyStrip, TileRows<4, 8>>(data, width, height);
}

// Strips of 8 rows; tiles of 8 x 8 texels, rows of 4 bytes in order.
void gcTexture::Swizzle4Bit(uint8_t* data, int width, int height) {
    SwizzleStrips<8, 4, CopyStripSwappingNibbles, TileRows<8, 4>>(data, RowBytes(width, 4), height);
}

// Strips of two block rows; a tile holds blocks top left, top right, bottom left, bottom right,
// that is 16 bytes of each of the strip's two rows of blocks.
void gcTexture::SwizzleCompressed(uint8_t* data, int width, int height) {
    SwizzleStrips<2, 16, CopyStripConvertingBlocks, TileRows<2, 16>>(data, (width + 3) / 4 * 8,
                                                                     (height + 3) / 4);
}
