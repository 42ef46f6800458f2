#include "lzq.h"

#include <cstddef>
#include <cstring>

namespace {

// The length that follows a 0 token or a 0 match nibble: 15 + 255 per zero byte + the first
// non-zero byte. False when the source ends first or the length exceeds `room`.
inline bool ReadLongLength(const unsigned char*& in, const unsigned char* end, size_t room, size_t* length) {
    size_t n = 15;
    while (in < end && *in == 0) {
        n += 255;
        if (n > room) return false;
        ++in;
    }
    if (in == end) return false;
    n += *in++;
    if (n > room) return false;
    *length = n;
    return true;
}

}  // namespace

bool lzq_decompress(const unsigned char* src, unsigned int packedSize, unsigned char* dst, unsigned int unpackedSize) {
    if (unpackedSize == 0) return true;
    if (!src || !dst) return false;
    const unsigned char* in = src;
    const unsigned char* const inEnd = src + packedSize;
    unsigned char* out = dst;
    unsigned char* const outEnd = dst + unpackedSize;
    while (out < outEnd) {
        if (in == inEnd) return false;
        const unsigned int token = *in++;
        const size_t room = static_cast<size_t>(outEnd - out);
        if (token < 16) {
            size_t run = token;
            if (run == 0 && !ReadLongLength(in, inEnd, room, &run)) return false;
            const size_t available = static_cast<size_t>(inEnd - in);
            if (run > room || run > available) return false;
            // Short runs copy 16 bytes at once when both sides have the room; the bytes past the
            // run are overwritten by what follows.
            if (run <= 16 && available >= 16 && room >= 16) std::memcpy(out, in, 16);
            else std::memcpy(out, in, run);
            out += run;
            in += run;
            continue;
        }
        size_t length = token & 15;
        if (length == 0 && !ReadLongLength(in, inEnd, room, &length)) return false;
        if (in == inEnd || length > room) return false;
        const size_t offset = (token >> 4) + 16u * *in++;
        if (offset > static_cast<size_t>(out - dst)) return false;
        const unsigned char* from = out - offset;
        if (offset >= 8 && room >= length + 8) {
            // Eight bytes a step: with the source at least eight back, each step reads only bytes
            // already produced. The last step may write up to seven bytes past the match, inside
            // the output, which what follows overwrites.
            unsigned char* const end = out + length;
            do {
                std::memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < end);
            out = end;
        } else {
            for (size_t i = 0; i < length; ++i) out[i] = from[i];
            out += length;
        }
    }
    return true;
}
