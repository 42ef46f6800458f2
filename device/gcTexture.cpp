// Console textures: format choice, the one block of levels, locks, swizzles, palettes and the
// hardware texture object.
#include "gcTexture.h"

#include <algorithm>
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
// than its linear rows, so writing strip s in place leaves strips 0 to s - 1 unread and whole.

void gcTexture::Swizzle32Bit(uint8_t* data, int width, int height) {
    const int row = width * 4;
    const int tilesWide = (width + 3) / 4;
    for (int strip = (height + 3) / 4 - 1; strip >= 0; --strip) {
        const int rows = std::min(4, height - strip * 4);
        std::memcpy(s_Scratch, data + static_cast<size_t>(strip) * 4 * row, static_cast<size_t>(rows) * row);
        uint8_t* out = data + static_cast<size_t>(strip) * tilesWide * 64;
        for (int tx = 0; tx < tilesWide; ++tx, out += 64) {
            const bool whole = rows == 4 && tx * 4 + 4 <= width;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    uint32_t argb = 0;
                    if (whole || (y < rows && tx * 4 + x < width))
                        std::memcpy(&argb, s_Scratch + y * row + (tx * 4 + x) * 4, 4);
                    uint8_t* t = out + (y * 4 + x) * 2;
                    t[0] = static_cast<uint8_t>(argb >> 24);
                    t[1] = static_cast<uint8_t>(argb >> 16);
                    t[32] = static_cast<uint8_t>(argb >> 8);
                    t[33] = static_cast<uint8_t>(argb);
                }
        }
    }
}

namespace {

// Tiles of `tileRows` rows of `tileRowBytes` bytes from strips of linear rows `row` bytes long;
// bytes past a row's end or the level's last row are zero.
void SwizzleBytes(uint8_t* data, int row, int height, int tileRows, int tileRowBytes) {
    const int tilesWide = (row + tileRowBytes - 1) / tileRowBytes;
    const int tileBytes = tileRows * tileRowBytes;
    for (int strip = (height + tileRows - 1) / tileRows - 1; strip >= 0; --strip) {
        const int rows = std::min(tileRows, height - strip * tileRows);
        std::memcpy(s_Scratch, data + static_cast<size_t>(strip) * tileRows * row,
                    static_cast<size_t>(rows) * row);
        uint8_t* out = data + static_cast<size_t>(strip) * tilesWide * tileBytes;
        for (int tx = 0; tx < tilesWide; ++tx) {
            const int first = tx * tileRowBytes;
            const int take = std::min(tileRowBytes, row - first);
            for (int y = 0; y < tileRows; ++y, out += tileRowBytes) {
                if (y < rows && take == tileRowBytes) {
                    std::memcpy(out, s_Scratch + y * row + first, static_cast<size_t>(tileRowBytes));
                    continue;
                }
                std::memset(out, 0, static_cast<size_t>(tileRowBytes));
                if (y < rows) std::memcpy(out, s_Scratch + y * row + first, static_cast<size_t>(take));
            }
        }
    }
}

}  // namespace

void gcTexture::Swizzle8Bit(uint8_t* data, int width, int height) {
    SwizzleBytes(data, width, height, 4, 8);
}

void gcTexture::Swizzle4Bit(uint8_t* data, int width, int height) {
    const int row = RowBytes(width, 4);
    const size_t bytes = static_cast<size_t>(row) * height;
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(data[i] << 4 | data[i] >> 4);
    SwizzleBytes(data, row, height, 8, 4);
}

void gcTexture::SwizzleCompressed(uint8_t* data, int width, int height) {
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    // File layout to the hardware's: big-endian colours, the left texel's index in the top bits.
    const size_t blocks = static_cast<size_t>(blocksWide) * blocksHigh;
    for (size_t i = 0; i < blocks; ++i) {
        uint8_t* b = data + i * 8;
        std::swap(b[0], b[1]);
        std::swap(b[2], b[3]);
        for (int k = 4; k < 8; ++k) {
            const uint32_t v = b[k];
            b[k] = static_cast<uint8_t>((v & 3u) << 6 | (v & 12u) << 2 | (v & 48u) >> 2 | v >> 6);
        }
    }
    // Strips of two block rows; a tile holds blocks top left, top right, bottom left, bottom right.
    const int row = blocksWide * 8;
    const int tilesWide = (blocksWide + 1) / 2;
    for (int strip = (blocksHigh + 1) / 2 - 1; strip >= 0; --strip) {
        const int rows = std::min(2, blocksHigh - strip * 2);
        std::memcpy(s_Scratch, data + static_cast<size_t>(strip) * 2 * row, static_cast<size_t>(rows) * row);
        uint8_t* out = data + static_cast<size_t>(strip) * tilesWide * 32;
        for (int tx = 0; tx < tilesWide; ++tx)
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx, out += 8) {
                    const int column = tx * 2 + bx;
                    if (by < rows && column < blocksWide)
                        std::memcpy(out, s_Scratch + by * row + column * 8, 8);
                    else
                        std::memset(out, 0, 8);
                }
    }
}
