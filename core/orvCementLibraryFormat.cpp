/*
 * Judges an archive from its raw bytes and searches its decoded table. The checks are meant to run
 * in the order header, directory bounds, entries, with the byte count or file size as the limit
 * for what the file claims. The search relies on the decoded table being sorted by hash.
 */
#include "orvCementLibraryFormat.h"

#include <cstring>

#include "byte_order.h"

namespace {

constexpr char kSignature[] = "ORVCORE CEMENT LIBRARY";

}  // namespace

bool orvCementLibraryCheckHeader(const unsigned char* header, unsigned int bytesRead, uint32_t* directoryOffset) {
    if (!header || bytesRead < ORV_CEMENT_HEADER_SIZE) return false;
    // The signature's terminating zero takes part in the comparison.
    if (std::memcmp(header, kSignature, sizeof(kSignature)) != 0) return false;
    if (header[32] != 1 || header[33] != 2 || header[35] == 0) return false;
    if (directoryOffset) *directoryOffset = ReadBE32(header + ORV_CEMENT_DIRECTORY_OFFSET_FIELD);
    return true;
}

bool orvCementLibraryDirectoryFits(uint32_t directoryOffset, uint32_t count, uint32_t fileSize) {
    // Summed in 64 bits: a count of 0x20000000 needs 0x180000000 table bytes, which 32 bits would
    // cut to 0x80000000.
    uint64_t end = uint64_t{directoryOffset} + ORV_CEMENT_DIRECTORY_HEADER_SIZE + uint64_t{count} * ORV_CEMENT_ENTRY_SIZE;
    return end <= fileSize;
}

bool orvCementLibraryDecodeEntries(orvCementLibraryEntry* table, uint32_t count, uint32_t fileSize) {
    auto* bytes = reinterpret_cast<unsigned char*>(table);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + uint64_t{i} * ORV_CEMENT_ENTRY_SIZE;
        // All three words are copied out first, since table[i] occupies the same 12 bytes.
        orvCementLibraryEntry entry{ReadBE32(p), ReadBE32(p + 4), ReadBE32(p + 8)};
        if (uint64_t{entry.offset} + entry.size > fileSize) return false;
        table[i] = entry;
    }
    return true;
}

int32_t orvCementLibraryFind(const orvCementLibraryEntry* table, uint32_t count, uint32_t hash) {
    if (!table || count == 0) return -1;
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    while (lo <= hi) {
        // The midpoint without overflow.
        uint32_t mid = lo / 2 + hi / 2 + ((lo & hi & 1u) ? 1u : 0u);
        uint32_t h = table[mid].hash;
        if (h == hash) return static_cast<int32_t>(mid);
        if (h < hash) {
            lo = mid + 1;
        } else {
            // hi is unsigned: 0 - 1 would wrap to 0xFFFFFFFF and keep the loop going past the
            // table.
            if (mid == 0) break;
            hi = mid - 1;
        }
    }
    return -1;
}
