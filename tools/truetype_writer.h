// Writes minimal TrueType font files for the typeface tests, benchmarks and fuzz seeds, from the
// published table layout: the offset table and its directory, then the tables head, hhea, maxp,
// cmap (format 4, Windows Unicode), loca (short), glyf, hmtx, name, post (version 3) and OS/2
// (version 4), each 4-byte aligned with its checksum, and the head's checksum adjustment over the
// whole file. Glyphs are simple rectangles; glyph 0 is the missing glyph.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvtools {

struct TrueTypeGlyph {
    uint16_t code = 0;  // the character it maps from
    uint16_t advance = 500;
    int16_t xMin = 50, yMin = 0, xMax = 450, yMax = 700;
};

struct TrueTypeSpec {
    std::string family = "Zentri Test";
    uint16_t unitsPerEm = 1000;
    int16_t ascender = 800;
    int16_t descender = -200;
    int16_t lineGap = 0;
    std::vector<TrueTypeGlyph> glyphs;  // after the missing glyph, in code order
};

// A font of the printable ASCII codes (0x20 to 0x7E) with the given ascender and descender.
TrueTypeSpec AsciiTrueType(int16_t ascender, int16_t descender);
std::string WriteTrueType(const TrueTypeSpec& spec);

// The file cut after each of `points` lengths spread over it, and bytes that are no font.
std::vector<std::string> TruncatedTrueType(const std::string& font, int points);
std::string NotAFont();

}  // namespace zvtools
