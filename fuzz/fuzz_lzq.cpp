// Fuzz target: one lzq block, its unpacked size from the first two bytes (up to 8,191) and its
// packed size from the next two (up to what follows), unpacked into a buffer of exactly that size
// and compared with a plain byte-at-a-time decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "lzq.h"

namespace {

// The grammar, one byte at a time, every bound checked.
bool Reference(const uint8_t* src, size_t packed, uint8_t* dst, size_t unpacked) {
    size_t in = 0, out = 0;
    auto length = [&](size_t* n) {
        *n = 15;
        while (in < packed && src[in] == 0) {
            *n += 255;
            ++in;
        }
        if (in == packed) return false;
        *n += src[in++];
        return true;
    };
    while (out < unpacked) {
        if (in == packed) return false;
        const unsigned int t = src[in++];
        size_t n = t & 15;
        if (t < 16) {
            if (t == 0 && !length(&n)) return false;
            if (n > packed - in || n > unpacked - out) return false;
            for (size_t i = 0; i < n; ++i) dst[out++] = src[in++];
        } else {
            if (n == 0 && !length(&n)) return false;
            if (in == packed || n > unpacked - out) return false;
            const size_t offset = (t >> 4) + 16u * src[in++];
            if (offset > out) return false;
            for (size_t i = 0; i < n; ++i, ++out) dst[out] = dst[out - offset];
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const unsigned int unpacked = ReadBE16(data) & 0x1FFF;
    const size_t rest = size - 4;
    const unsigned int packed = static_cast<unsigned int>(ReadBE16(data + 2) < rest ? ReadBE16(data + 2) : rest);
    // Exactly sized heap copies, so that any read or write past them is caught.
    std::vector<uint8_t> src(data + 4, data + 4 + packed);
    std::vector<uint8_t> dst(unpacked), expected(unpacked);
    const bool ok = lzq_decompress(src.data(), packed, dst.data(), unpacked);
    const bool expectedOk = Reference(src.data(), packed, expected.data(), unpacked);
    if (ok != expectedOk) std::abort();
    if (ok && dst != expected) std::abort();
    return 0;
}
