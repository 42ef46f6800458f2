// 8-bit to 16-bit text: each byte becomes the unit of the same value (0 to 255).
#pragma once

namespace m3d {

// Copies src into dst up to its terminating zero or until max - 1 units are written, always
// writes a terminating 0, and returns the units before it. A max of 0 (or below) sets no limit.
int AsciiToUnicode(const char* src, unsigned short* dst, int max);
// The units before the first 0.
int UnicodeStrLen(const unsigned short* text);

}  // namespace m3d
