// The host image of one memory card: its geometry, condition and files, and their file format.
// Used by the card layer (card.cpp) and its fuzz target; nothing else includes it.
//
// Image file, all numbers big-endian:
//   0  8  "ZVCARDIM"
//   8  4  format version (1)
//  12  4  sector size
//  16  4  user blocks
//  20  1  encoding (0 or 1)
//  21  1  damage (0 none, 1 broken, 2 one directory copy lost: a check repairs it)
//  22  2  number of files n (at most 127)
//  24     n file records of 64 bytes:
//          0 2 file number, 2 1 banner format, 3 1 zero, 4 32 name (zero-padded),
//         36 4 game code, 40 2 maker code, 42 2 icon format, 44 2 icon speed, 46 2 zero,
//         48 4 icon address, 52 4 comment address, 56 4 length, 60 4 zero
//   then the files' data in record order, then a 4-byte FNV-1a hash of everything before it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "card.h"

namespace hostcard {

constexpr uint32_t kMaxSectorSize = 128 * 1024;
constexpr uint32_t kMaxBlocks = 4091;  // a 256 Mbit card of 8,192-byte sectors, less system blocks
constexpr uint64_t kMaxCardBytes = 64ull << 20;  // blocks times sector size
// Largest image file: header, every record and a full card of data.
constexpr uint64_t kMaxImageBytes = 24 + HOST_CARD_MAX_FILES * 64 + kMaxCardBytes + 4;
constexpr uint32_t kSystemBlocks = 5;
constexpr uint8_t kDamageNone = 0;
constexpr uint8_t kDamageBroken = 1;
constexpr uint8_t kDamageRepairable = 2;

struct CardFile {
    bool used = false;
    char name[HOST_CARD_FILENAME_MAX + 1] = {};
    uint8_t gameCode[4] = {};
    uint8_t makerCode[2] = {};
    uint8_t bannerFormat = 0;
    uint16_t iconFormat = 0;
    uint16_t iconSpeed = 0;
    uint32_t iconAddr = HOST_CARD_NO_ADDRESS;
    uint32_t commentAddr = HOST_CARD_NO_ADDRESS;
    std::vector<uint8_t> data;  // a whole number of sectors
};

struct Card {
    uint32_t sectorSize = HOST_CARD_DEFAULT_SECTOR_SIZE;
    uint32_t blocks = HOST_CARD_DEFAULT_BLOCKS;
    uint8_t encoding = 0;
    uint8_t damage = 0;  // kDamage*
    CardFile files[HOST_CARD_MAX_FILES];

    uint32_t UsedBlocks() const;
    int32_t UsedEntries() const;
};

// True for a sector size the card layer supports: a power of two from 8,192 to 131,072.
bool ValidSectorSize(uint32_t sectorSize);
// Where a file's data starts, from its status fields (see HostCardStat).
uint32_t DataOffset(uint8_t bannerFormat, uint32_t iconAddr, uint16_t iconFormat);

// The hash that ends an image file, over the bytes before it.
uint32_t ImageHash(const uint8_t* data, size_t size);
// The image file of a card.
std::vector<uint8_t> SerializeCard(const Card& card);
// Reads an image file; false (and card unchanged) when anything in it is out of place.
bool ParseCardImage(const uint8_t* data, size_t size, Card& card);

}  // namespace hostcard
