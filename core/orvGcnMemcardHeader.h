// The header block of a memory-card file: the two comment lines, the banner picture and the icon
// frames that the console's card browser shows, laid out before the file's data, and the status
// fields that point into it. The memory-card drive builds one whenever it creates a file, from
// the disc's banner file and the icon file named by the platform's memory-card information.
#pragma once
#include <cstdint>

#include "card.h"
#include "tpl.h"

// The disc's banner file: "BNR1", a 96 x 32 RGB5A3 picture at 32, the short game name at 6176.
constexpr uint32_t ORV_MEMCARD_BANNER_FILE = 6496;
constexpr uint32_t ORV_MEMCARD_BANNER_PICTURE = 32;
constexpr uint32_t ORV_MEMCARD_BANNER_PICTURE_BYTES = 6144;
constexpr uint32_t ORV_MEMCARD_BANNER_SHORT_NAME = 6176;

// Block layout: comment lines at 0 and 32, banner at 64, frames from 6208.
constexpr uint32_t ORV_MEMCARD_COMMENT_LINE = 32;
constexpr uint32_t ORV_MEMCARD_ICON_ADDRESS = 64;
constexpr uint32_t ORV_MEMCARD_FRAMES_START = ORV_MEMCARD_ICON_ADDRESS + ORV_MEMCARD_BANNER_PICTURE_BYTES;
constexpr uint32_t ORV_MEMCARD_RGB5A3_FRAME = 2048;
constexpr uint32_t ORV_MEMCARD_CI8_FRAME = 1024;
constexpr uint32_t ORV_MEMCARD_PALETTE = 512;
constexpr uint32_t ORV_MEMCARD_MAX_FRAMES = HOST_CARD_ICON_FRAMES;
constexpr uint32_t ORV_MEMCARD_SECTOR = 8192;

// The icon frames of an icon file, read in place: the file's bytes must outlive it.
struct orvGcnMemcardIconLayout {
    uint32_t frameCount;  // the file's first images, at most 8
    HostTplIconFrame frames[ORV_MEMCARD_MAX_FRAMES];
    const uint8_t* palette;  // of the last CI8 frame, or null when there is none
    uint32_t blockSize;      // the whole header block, in whole sectors
};

// The status fields a created file receives.
struct orvGcnMemcardHeaderStatus {
    uint8_t bannerFormat;
    uint32_t iconAddr;
    uint16_t iconFormat;
    uint16_t iconSpeed;
    uint32_t commentAddr;
};

// True when bytes read from the banner file are a whole banner (its full size, starting "BNR1").
bool orvGcnMemcardBannerValid(const void* banner, uint32_t bytesRead);

// Takes the icon file apart: every offset and size is checked against the file. False for a file
// that is not a TPL file, reaches outside itself, or holds an RGB5A3 or CI8 image among its first
// eight that is not a 32 x 32 icon frame (with a 256-entry palette for CI8).
bool orvGcnMemcardLayoutIcons(const void* icon, uint32_t iconSize, orvGcnMemcardIconLayout* layout);

// Fills a block of layout.blockSize bytes (zero-filled here first) and the status fields.
// name: the card file's name, a leading "~" skipped; comment: line 2 when the name is empty.
// iconSpeed and animationType come from the memory-card information.
void orvGcnMemcardFillHeader(const uint8_t* banner, const orvGcnMemcardIconLayout& layout, const char* name,
                             const char* comment, int32_t iconSpeed, int32_t animationType, uint8_t* block,
                             orvGcnMemcardHeaderStatus* status);
