// Fuzz target: memory-card image files as the host card layer reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "byte_order.h"
#include "card_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostcard::Card card;
    hostcard::ParseCardImage(data, size, card);
    // Most inputs fail the hash; mend it so the field checks behind it are reached too.
    if (size < 4) return 0;
    std::vector<uint8_t> input(data, data + size);
    WriteBE32(input.data() + size - 4, hostcard::ImageHash(input.data(), size - 4));
    if (!hostcard::ParseCardImage(input.data(), size, card)) return 0;
    // What was accepted must store and read back unchanged.
    std::vector<uint8_t> image = hostcard::SerializeCard(card);
    hostcard::Card again;
    if (!hostcard::ParseCardImage(image.data(), image.size(), again)) std::abort();
    if (hostcard::SerializeCard(again) != image) std::abort();
    for (const hostcard::CardFile& f : card.files)
        if (f.used) (void)hostcard::DataOffset(f.bannerFormat, f.iconAddr, f.iconFormat);
    return 0;
}
