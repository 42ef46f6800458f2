// Fuzz target: the header block of a card file, from a banner file (the input's first 6,496
// bytes) and an icon file (the rest), as the memory-card drive builds it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvGcnMemcardHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < ORV_MEMCARD_BANNER_FILE || size > 0xFFFFFFFFu) return 0;
    if (!orvGcnMemcardBannerValid(data, ORV_MEMCARD_BANNER_FILE)) return 0;
    const uint8_t* icon = data + ORV_MEMCARD_BANNER_FILE;
    uint32_t iconSize = static_cast<uint32_t>(size - ORV_MEMCARD_BANNER_FILE);
    orvGcnMemcardIconLayout layout;
    if (!orvGcnMemcardLayoutIcons(icon, iconSize, &layout)) return 0;
    std::vector<uint8_t> block(layout.blockSize);
    orvGcnMemcardHeaderStatus status;
    orvGcnMemcardFillHeader(data, layout, "~name", "comment", 2, 4, block.data(), &status);
    return 0;
}
