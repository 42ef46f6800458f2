// Memory-card image: layout arithmetic and the image file format (see card_image.h).
#include "card_image.h"

#include <cstring>

#include "byte_order.h"

namespace hostcard {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'C', 'A', 'R', 'D', 'I', 'M'};
constexpr uint32_t kVersion = 1;
// Bytes before the first file record. The 4-byte hash at the end is not included, so size
// calculations add it separately.
constexpr size_t kHeaderSize = 24;
constexpr size_t kRecordSize = 64;

}  // namespace

// FNV-1a, 32 bits.
uint32_t ImageHash(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// The division is exact as long as each used file holds whole sectors, which ParseCardImage
// enforces for loaded cards.
uint32_t Card::UsedBlocks() const {
    uint32_t n = 0;
    for (const CardFile& f : files)
        if (f.used) n += static_cast<uint32_t>(f.data.size() / sectorSize);
    return n;
}

int32_t Card::UsedEntries() const {
    int32_t n = 0;
    for (const CardFile& f : files) n += f.used ? 1 : 0;
    return n;
}

bool ValidSectorSize(uint32_t sectorSize) {
    // The lower bound also keeps zero out, which the power-of-two test alone would accept.
    return sectorSize >= HOST_CARD_DEFAULT_SECTOR_SIZE && sectorSize <= kMaxSectorSize &&
           (sectorSize & (sectorSize - 1)) == 0;
}

// Adds up the header parts in stored order. With iconAddr 64, a C8 banner and iconFormat 0x0005
// (frames 0 and 1 in C8), the result is 64 + 3,584 + 2,048 + 512 = 6,208.
uint32_t DataOffset(uint8_t bannerFormat, uint32_t iconAddr, uint16_t iconFormat) {
    if (iconAddr == HOST_CARD_NO_ADDRESS) return 0;
    // Summed in 64 bits so that an icon address near the top of the 32-bit range cannot wrap round
    // to a small offset.
    uint64_t offset = iconAddr;
    switch (bannerFormat & HOST_CARD_BANNER_MASK) {
    case HOST_CARD_BANNER_C8: offset += 96 * 32 + 512; break;
    case HOST_CARD_BANNER_RGB5A3: offset += 96 * 32 * 2; break;
    default: break;
    }
    bool palette = false;
    for (int i = 0; i < HOST_CARD_ICON_FRAMES; ++i) {
        switch ((iconFormat >> (2 * i)) & 3) {
        case HOST_CARD_ICON_C8:
            offset += 32 * 32;
            palette = true;
            break;
        case HOST_CARD_ICON_RGB5A3: offset += 32 * 32 * 2; break;
        default: break;
        }
    }
    if (palette) offset += 512;
    // The cap stays one below HOST_CARD_NO_ADDRESS, so an oversized layout still compares as a
    // very large offset.
    return offset > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(offset);
}

std::vector<uint8_t> SerializeCard(const Card& card) {
    size_t size = kHeaderSize + 4;
    int32_t count = card.UsedEntries();
    size += static_cast<size_t>(count) * kRecordSize;
    for (const CardFile& f : card.files)
        if (f.used) size += f.data.size();

    // The zero fill matters: reserved bytes and name padding are never written below, and
    // ParseCardImage refuses an image where they are not zero.
    std::vector<uint8_t> out(size, 0);
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, 8);
    WriteBE32(p + 8, kVersion);
    WriteBE32(p + 12, card.sectorSize);
    WriteBE32(p + 16, card.blocks);
    p[20] = card.encoding;
    p[21] = card.damage;
    WriteBE16(p + 22, static_cast<uint16_t>(count));

    uint8_t* rec = p + kHeaderSize;
    // Two cursors advance together, one over the records and one over the data, so the data needs
    // no stored offsets. Empty entries move neither; the record keeps the file number i instead.
    uint8_t* data = rec + static_cast<size_t>(count) * kRecordSize;
    for (int i = 0; i < HOST_CARD_MAX_FILES; ++i) {
        const CardFile& f = card.files[i];
        if (!f.used) continue;
        WriteBE16(rec + 0, static_cast<uint16_t>(i));
        rec[2] = f.bannerFormat;
        // Copies no terminator: a 32-character name fills bytes 4 to 35 exactly, and the game code
        // follows at 36.
        std::memcpy(rec + 4, f.name, std::strlen(f.name));
        std::memcpy(rec + 36, f.gameCode, 4);
        std::memcpy(rec + 40, f.makerCode, 2);
        WriteBE16(rec + 42, f.iconFormat);
        WriteBE16(rec + 44, f.iconSpeed);
        WriteBE32(rec + 48, f.iconAddr);
        WriteBE32(rec + 52, f.commentAddr);
        WriteBE32(rec + 56, static_cast<uint32_t>(f.data.size()));
        if (!f.data.empty()) std::memcpy(data, f.data.data(), f.data.size());
        data += f.data.size();
        rec += kRecordSize;
    }
    // After the loop, data stands at size - 4, just past the last file's bytes.
    WriteBE32(data, ImageHash(p, size - 4));
    return out;
}

bool ParseCardImage(const uint8_t* p, size_t size, Card& card) {
    if (!p || size < kHeaderSize + 4) return false;
    if (std::memcmp(p, kMagic, 8) != 0 || ReadBE32(p + 8) != kVersion) return false;
    if (ReadBE32(p + size - 4) != ImageHash(p, size - 4)) return false;

    // Everything is read into a local card, so a refusal at any later check leaves the caller's
    // card as it was.
    Card c;
    c.sectorSize = ReadBE32(p + 12);
    c.blocks = ReadBE32(p + 16);
    // Both limits apply: 4,091 blocks fit with 8,192-byte sectors, but with 131,072-byte sectors
    // the byte limit allows only 512.
    if (!ValidSectorSize(c.sectorSize) || c.blocks == 0 || c.blocks > kMaxBlocks ||
        uint64_t{c.blocks} * c.sectorSize > kMaxCardBytes)
        return false;
    if (p[20] > 1 || p[21] > kDamageRepairable) return false;
    c.encoding = p[20];
    c.damage = p[21];
    uint32_t count = ReadBE16(p + 22);
    if (count > HOST_CARD_MAX_FILES) return false;
    size_t recordsEnd = kHeaderSize + count * kRecordSize;
    if (recordsEnd > size - 4) return false;

    size_t dataPos = recordsEnd;
    uint64_t blocksUsed = 0;
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t* rec = p + kHeaderSize + r * kRecordSize;
        uint32_t fileNo = ReadBE16(rec + 0);
        // The range test must come first because fileNo indexes the array; the second test refuses
        // a file number that appears twice.
        if (fileNo >= HOST_CARD_MAX_FILES || c.files[fileNo].used) return false;
        if (rec[3] != 0 || ReadBE16(rec + 46) != 0 || ReadBE32(rec + 60) != 0) return false;
        CardFile& f = c.files[fileNo];
        // The name is zero-padded; a name of exactly 32 characters has no terminator.
        size_t nameLen = 0;
        while (nameLen < HOST_CARD_FILENAME_MAX && rec[4 + nameLen] != 0) ++nameLen;
        for (size_t i = nameLen; i < HOST_CARD_FILENAME_MAX; ++i)
            if (rec[4 + i] != 0) return false;
        std::memcpy(f.name, rec + 4, nameLen);
        f.name[nameLen] = 0;
        f.bannerFormat = rec[2];
        std::memcpy(f.gameCode, rec + 36, 4);
        std::memcpy(f.makerCode, rec + 40, 2);
        f.iconFormat = ReadBE16(rec + 42);
        f.iconSpeed = ReadBE16(rec + 44);
        f.iconAddr = ReadBE32(rec + 48);
        f.commentAddr = ReadBE32(rec + 52);
        uint32_t length = ReadBE32(rec + 56);
        if (length == 0 || length % c.sectorSize != 0) return false;
        blocksUsed += length / c.sectorSize;
        if (blocksUsed > c.blocks) return false;
        // Compared by subtraction, which cannot wrap: dataPos starts at or below size - 4 and
        // grows only by lengths that passed this test.
        if (length > size - 4 - dataPos) return false;
        f.data.assign(p + dataPos, p + dataPos + length);
        f.used = true;
        dataPos += length;
    }
    // Refuses leftover bytes between the last file's data and the hash.
    if (dataPos != size - 4) return false;
    card = std::move(c);
    return true;
}

}  // namespace hostcard
