// Fuzz target: arbitrary bytes as a cement archive, checked and looked up as registration does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "byte_order.h"
#include "orvCementLibraryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t fileSize = static_cast<uint32_t>(size);
    uint32_t directory = 0;
    unsigned int headerBytes = fileSize < ORV_CEMENT_HEADER_SIZE ? fileSize : ORV_CEMENT_HEADER_SIZE;
    if (!orvCementLibraryCheckHeader(data, headerBytes, &directory)) return 0;
    if (!orvCementLibraryDirectoryFits(directory, 0, fileSize)) return 0;
    uint32_t count = ReadBE32(data + directory);
    if (!orvCementLibraryDirectoryFits(directory, count, fileSize)) return 0;
    std::unique_ptr<orvCementLibraryEntry[]> table(new orvCementLibraryEntry[count ? count : 1]);
    std::memcpy(table.get(), data + directory + ORV_CEMENT_DIRECTORY_HEADER_SIZE, orvCementLibraryTableBytes(count));
    if (!orvCementLibraryDecodeEntries(table.get(), count, fileSize)) return 0;
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        int32_t found = orvCementLibraryFind(table.get(), count, table[i].hash);
        if (found < 0 && count < 2) std::abort();
        if (found >= 0 && uint64_t{table[found].offset} + table[found].size > fileSize) std::abort();
        orvCementLibraryFind(table.get(), count, table[i].hash + 1);
        orvCementLibraryFind(table.get(), count, table[i].hash - 1);
    }
    return 0;
}
