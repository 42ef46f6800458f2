/*
 * Checks a banner, measures an icon file and writes the header block from both. The layout comes
 * first: its blockSize tells the caller how much to allocate, and the fill then walks the same
 * frames in the same order. Both must count the same bytes for each format, or the fill could run
 * past the block or misplace the palette.
 */
#include "orvGcnMemcardHeader.h"

#include <cstring>

namespace {

const uint8_t kBannerMagic[4] = {0x42, 0x4E, 0x52, 0x31};  // "BNR1"

// Copies up to max characters of text (stopping at its end) into a zero-filled field.
void CopyLine(uint8_t* field, const char* text, uint32_t max) {
    // Text of max characters or more fills the field with no terminating zero; shorter text ends
    // in the field's own zeros.
    for (uint32_t i = 0; i < max && text[i]; ++i) field[i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

// The length is tested before the first four bytes are compared, so a short buffer is not read.
bool orvGcnMemcardBannerValid(const void* banner, uint32_t bytesRead) {
    return banner && bytesRead >= ORV_MEMCARD_BANNER_FILE && std::memcmp(banner, kBannerMagic, 4) == 0;
}

bool orvGcnMemcardLayoutIcons(const void* icon, uint32_t iconSize, orvGcnMemcardIconLayout* layout) {
    std::memset(layout, 0, sizeof *layout);
    HostTplFile tpl;
    if (!icon || hostTplOpen(&tpl, icon, iconSize) != HOST_TPL_OK) return false;
    layout->frameCount = tpl.imageCount < ORV_MEMCARD_MAX_FRAMES ? tpl.imageCount : ORV_MEMCARD_MAX_FRAMES;
    uint32_t bytes = ORV_MEMCARD_FRAMES_START;
    for (uint32_t i = 0; i < layout->frameCount; ++i) {
        HostTplIconFrame& frame = layout->frames[i];
        if (hostTplGetIconFrame(&tpl, i, &frame) != HOST_TPL_OK) return false;
        if (frame.format == HOST_TPL_FORMAT_RGB5A3) bytes += ORV_MEMCARD_RGB5A3_FRAME;
        if (frame.format == HOST_TPL_FORMAT_CI8) {
            bytes += ORV_MEMCARD_CI8_FRAME;
            // One palette serves the whole block: a later CI8 frame replaces the pointer, and its
            // 512 bytes are counted once, after the loop.
            layout->palette = frame.palette;
        }
    }
    if (layout->palette) bytes += ORV_MEMCARD_PALETTE;
    // Rounds up to whole sectors: eight RGB5A3 frames give 6208 + 16384 = 22592 bytes, so 24576;
    // eight CI8 frames with the palette give 14912, so 16384.
    layout->blockSize = (bytes + ORV_MEMCARD_SECTOR - 1) / ORV_MEMCARD_SECTOR * ORV_MEMCARD_SECTOR;
    return true;
}

void orvGcnMemcardFillHeader(const uint8_t* banner, const orvGcnMemcardIconLayout& layout, const char* name,
                             const char* comment, int32_t iconSpeed, int32_t animationType, uint8_t* block,
                             orvGcnMemcardHeaderStatus* status) {
    std::memset(block, 0, layout.blockSize);
    char shortName[ORV_MEMCARD_COMMENT_LINE + 1] = {};
    std::memcpy(shortName, banner + ORV_MEMCARD_BANNER_SHORT_NAME, ORV_MEMCARD_COMMENT_LINE);
    CopyLine(block, shortName, ORV_MEMCARD_COMMENT_LINE);
    if (name[0] == '~') ++name;
    CopyLine(block + ORV_MEMCARD_COMMENT_LINE, name[0] ? name : comment, ORV_MEMCARD_COMMENT_LINE);
    std::memcpy(block + ORV_MEMCARD_ICON_ADDRESS, banner + ORV_MEMCARD_BANNER_PICTURE,
                ORV_MEMCARD_BANNER_PICTURE_BYTES);

    status->bannerFormat = static_cast<uint8_t>(HOST_CARD_BANNER_RGB5A3 | animationType);
    status->iconAddr = ORV_MEMCARD_ICON_ADDRESS;
    status->commentAddr = 0;
    status->iconFormat = 0;
    status->iconSpeed = 0;
    uint32_t at = ORV_MEMCARD_FRAMES_START;
    for (uint32_t i = 0; i < layout.frameCount; ++i) {
        const HostTplIconFrame& frame = layout.frames[i];
        uint16_t format = HOST_CARD_ICON_NONE;
        uint32_t bytes = 0;
        if (frame.format == HOST_TPL_FORMAT_RGB5A3) {
            format = HOST_CARD_ICON_RGB5A3;
            bytes = ORV_MEMCARD_RGB5A3_FRAME;
        } else if (frame.format == HOST_TPL_FORMAT_CI8) {
            format = HOST_CARD_ICON_C8;
            bytes = ORV_MEMCARD_CI8_FRAME;
        }
        if (bytes) std::memcpy(block + at, frame.pixels, bytes);
        at += bytes;
        // Each frame owns two bits, frame 3 starting at bit 6. A frame of another format copies
        // nothing but keeps its bits, so later frames stay in step.
        status->iconFormat = static_cast<uint16_t>(status->iconFormat | format << (2 * i));
        status->iconSpeed = static_cast<uint16_t>(status->iconSpeed | (iconSpeed & 3) << (2 * i));
    }
    if (layout.palette) std::memcpy(block + at, layout.palette, ORV_MEMCARD_PALETTE);
}
