/*
 * Widens 8-bit text and counts 16-bit units, taking null input text as empty.
 */
#include "m3dUnicode.h"

namespace m3d {

int AsciiToUnicode(const char* src, unsigned short* dst, int max) {
    if (!dst) return 0;
    int n = 0;
    // Without the unsigned cast, byte 0xE9 could sign-extend to 0xFFE9.
    if (src)
        for (; src[n] && (max <= 0 || n < max - 1); ++n) dst[n] = static_cast<unsigned char>(src[n]);
    dst[n] = 0;
    return n;
}

int UnicodeStrLen(const unsigned short* text) {
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

}  // namespace m3d
