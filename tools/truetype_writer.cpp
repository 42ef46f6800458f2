// Minimal TrueType files, table by table.
#include "truetype_writer.h"

#include <algorithm>
#include <map>

namespace zvtools {

namespace {

// Big-endian bytes.
struct Be {
    // Its size also serves as the offset of the next write, which the loca and name tables record.
    std::string bytes;
    Be& U8(uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    // U8 masks each byte, so bits above the low 16 are dropped.
    Be& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    // Negative values go out in two's complement: -100 becomes FF 9C.
    Be& I16(int32_t v) { return U16(static_cast<uint32_t>(v) & 0xFFFF); }
    Be& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    Be& Zeros(size_t n) {
        bytes.append(n, '\0');
        return *this;
    }
    Be& Tag(const char* t) {
        bytes.append(t, 4);
        return *this;
    }
};

// Sums big-endian 32-bit words modulo 2^32. A short last word is filled with zeros, so a table has
// the same sum before and after its padding.
uint32_t Checksum(const std::string& table) {
    uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The largest power of two not above n, and its exponent.
void Search(uint32_t n, uint32_t* power, uint32_t* exponent) {
    *power = 1, *exponent = 0;
    while (*power * 2 <= n) *power *= 2, ++*exponent;
}

std::string Glyph(const TrueTypeGlyph& g) {
    // One closed contour of four on-curve points, coordinates as 16-bit deltas.
    Be b;
    b.I16(1).I16(g.xMin).I16(g.yMin).I16(g.xMax).I16(g.yMax);
    b.U16(3).U16(0);                 // end point of the contour, no instructions
    b.U8(1).U8(1).U8(1).U8(1);       // flags: on curve
    // The deltas start from the origin. The default box gives x steps 50, 400, 0, -400 and y steps
    // 0, 0, 700, 0, visiting (50,0), (450,0), (450,700) and (50,700).
    b.I16(g.xMin).I16(g.xMax - g.xMin).I16(0).I16(g.xMin - g.xMax);
    b.I16(g.yMin).I16(0).I16(g.yMax - g.yMin).I16(0);
    while (b.bytes.size() % 4) b.U8(0);
    // The 34 bytes written are padded to 36, an even size, as the halved offsets in loca require.
    return b.bytes;
}

std::string Utf16(const std::string& text) {
    Be b;
    // Each byte becomes one code unit, which is right for ASCII but does not decode UTF-8. The
    // cast stops a negative char from spreading its sign into the high byte.
    for (char c : text) b.U16(static_cast<unsigned char>(c));
    return b.bytes;
}

}  // namespace

TrueTypeSpec AsciiTrueType(int16_t ascender, int16_t descender) {
    TrueTypeSpec spec;
    spec.ascender = ascender;
    spec.descender = descender;
    for (uint16_t c = 0x20; c <= 0x7E; ++c) {
        TrueTypeGlyph g;
        g.code = c;
        // Widths cycle from 400 to 600 in steps of 50: 'A' (65) gets 400, 'B' 450. With the
        // default xMin of 50, the xMax below leaves 50 units on either side.
        g.advance = static_cast<uint16_t>(400 + (c % 5) * 50);
        g.xMax = static_cast<int16_t>(g.advance - 50);
        spec.glyphs.push_back(g);
    }
    return spec;
}

std::string WriteTrueType(const TrueTypeSpec& spec) {
    std::vector<TrueTypeGlyph> glyphs;
    TrueTypeGlyph missing;
    // Glyph 0 comes first, so spec.glyphs[i] is glyph i + 1; the cmap deltas depend on this.
    glyphs.push_back(missing);
    glyphs.insert(glyphs.end(), spec.glyphs.begin(), spec.glyphs.end());
    const uint16_t numGlyphs = static_cast<uint16_t>(glyphs.size());
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t advanceMax = 0;
    for (const TrueTypeGlyph& g : glyphs) {
        xMin = std::min(xMin, g.xMin), yMin = std::min(yMin, g.yMin);
        xMax = std::max(xMax, g.xMax), yMax = std::max(yMax, g.yMax);
        advanceMax = std::max(advanceMax, g.advance);
    }

    std::map<std::string, std::string> tables;
    Be glyf, loca;
    for (const TrueTypeGlyph& g : glyphs) {
        // Short loca entries hold half the byte offset: glyph 2 starts at 72 and is stored as 36.
        // Offsets must therefore stay within 131070 bytes.
        loca.U16(static_cast<uint32_t>(glyf.bytes.size() / 2));
        glyf.bytes += Glyph(g);
    }
    // One entry more than there are glyphs, marking where the last one ends.
    loca.U16(static_cast<uint32_t>(glyf.bytes.size() / 2));
    tables["glyf"] = glyf.bytes;
    tables["loca"] = loca.bytes;

    Be head;
    // The third value, at offset 8, is the checksum adjustment. It stays zero until the whole file
    // has been summed.
    head.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0x0003).U16(spec.unitsPerEm);
    head.Zeros(16);  // created, modified
    head.I16(xMin).I16(yMin).I16(xMax).I16(yMax).U16(0).U16(8).I16(2).I16(0).I16(0);
    tables["head"] = head.bytes;

    Be hhea;
    hhea.U32(0x00010000).I16(spec.ascender).I16(spec.descender).I16(spec.lineGap).U16(advanceMax);
    // The closing count says that every glyph has its own advance and bearing pair in hmtx.
    hhea.I16(xMin).I16(0).I16(xMax).I16(1).I16(0).I16(0).Zeros(8).I16(0).U16(numGlyphs);
    tables["hhea"] = hhea.bytes;

    Be maxp;
    // The limits of 4 points and 1 contour match what Glyph draws and must change with it.
    maxp.U32(0x00010000).U16(numGlyphs).U16(4).U16(1).U16(0).U16(0).U16(2).Zeros(16);
    tables["maxp"] = maxp.bytes;

    Be hmtx;
    for (const TrueTypeGlyph& g : glyphs) hmtx.U16(g.advance).I16(g.xMin);
    tables["hmtx"] = hmtx.bytes;

    // cmap: one segment a mapped code, then the closing 0xFFFF segment.
    const uint32_t segments = static_cast<uint32_t>(spec.glyphs.size()) + 1;
    uint32_t power = 1, exponent = 0;
    Search(segments, &power, &exponent);
    Be sub;
    // The length is a 14-byte header, 2 reserved bytes and four 16-bit arrays. For 95 glyphs there
    // are 96 segments: length 784, search range 128, exponent 6, range shift 64.
    sub.U16(4).U16(16 + 8 * segments).U16(0).U16(2 * segments).U16(2 * power).U16(exponent);
    sub.U16(2 * segments - 2 * power);
    // End codes must ascend for the reader's search, hence the code order asked of spec.glyphs.
    // The start codes repeat them, as a segment covers one code.
    for (const TrueTypeGlyph& g : spec.glyphs) sub.U16(g.code);
    sub.U16(0xFFFF).U16(0);
    for (const TrueTypeGlyph& g : spec.glyphs) sub.U16(g.code);
    sub.U16(0xFFFF);
    // A reader adds the delta to the code modulo 65536: code 0x20 as glyph 1 needs 1 - 32, stored
    // as 0xFFE1.
    for (size_t i = 0; i < spec.glyphs.size(); ++i) sub.U16((i + 1 - spec.glyphs[i].code) & 0xFFFF);
    // For the closing segment, 0xFFFF + 1 wraps to 0, the missing glyph.
    sub.U16(1);
    sub.Zeros(2 * segments);  // no range offsets
    Be cmap;
    cmap.U16(0).U16(1).U16(3).U16(1).U32(12);
    cmap.bytes += sub.bytes;
    tables["cmap"] = cmap.bytes;

    const std::string names[4] = {spec.family, "Regular", spec.family + " Regular", "ZentriTest-Regular"};
    const uint16_t ids[4] = {1, 2, 4, 6};
    Be name, strings;
    name.U16(0).U16(4).U16(6 + 12 * 4);
    for (int i = 0; i < 4; ++i) {
        const std::string text = Utf16(names[i]);
        name.U16(3).U16(1).U16(0x409).U16(ids[i]).U16(static_cast<uint32_t>(text.size()));
        // Taken before the text is appended, so it is where this string starts, relative to the
        // string area at byte 54.
        name.U16(static_cast<uint32_t>(strings.bytes.size()));
        strings.bytes += text;
    }
    tables["name"] = name.bytes + strings.bytes;

    Be post;
    post.U32(0x00030000).U32(0).I16(-100).I16(50).U32(0).Zeros(16);
    tables["post"] = post.bytes;

    Be os2;
    os2.U16(4).I16(500).U16(400).U16(5).U16(0);
    os2.I16(650).I16(600).I16(0).I16(75).I16(650).I16(600).I16(0).I16(350).I16(50).I16(250);
    os2.I16(0).Zeros(10).Zeros(16).Tag("ZVTT").U16(0x40);
    // First and last codes, again relying on code order.
    os2.U16(spec.glyphs.empty() ? 0 : spec.glyphs.front().code).U16(spec.glyphs.empty() ? 0 : spec.glyphs.back().code);
    os2.I16(spec.ascender).I16(spec.descender).I16(spec.lineGap);
    // The second value is a distance below the baseline, so a descender of -200 is written as 200.
    os2.U16(static_cast<uint32_t>(std::max<int>(spec.ascender, yMax))).U16(static_cast<uint32_t>(-spec.descender));
    os2.U32(1).U32(0).I16(500).I16(700).U16(0).U16(0x20).U16(1);
    tables["OS/2"] = os2.bytes;

    // The offset table, the directory in tag order, then the tables.
    const uint32_t count = static_cast<uint32_t>(tables.size());
    // With the ten tables here, power is 8 and exponent 3, giving 128, 3 and 32 in the header; the
    // first table starts at byte 172.
    Search(count, &power, &exponent);
    Be file;
    file.U32(0x00010000).U16(count).U16(power * 16).U16(exponent).U16(count * 16 - power * 16);
    uint32_t offset = 12 + 16 * count;
    std::string body;
    size_t headAt = 0;
    for (const auto& [tag, table] : tables) {
        // The directory states the unpadded length, while offset advances by the padded one.
        file.Tag(tag.c_str()).U32(Checksum(table)).U32(offset).U32(static_cast<uint32_t>(table.size()));
        if (tag == "head") headAt = offset;
        std::string padded = table;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        body += padded;
        offset += static_cast<uint32_t>(padded.size());
    }
    std::string font = file.bytes + body;
    // Storing the difference in the zeroed, 4-byte aligned field brings the sum of the whole file
    // to 0xB1B0AFBA. Any later change to the bytes would break that.
    const uint32_t adjustment = 0xB1B0AFBAu - Checksum(font);
    for (int k = 0; k < 4; ++k) font[headAt + 8 + size_t(k)] = static_cast<char>(adjustment >> (24 - 8 * k));
    return font;
}

std::vector<std::string> TruncatedTrueType(const std::string& font, int points) {
    std::vector<std::string> cut;
    // Three points on a 100-byte font cut at 25, 50 and 75; the full length never appears.
    for (int i = 1; i <= points; ++i) cut.push_back(font.substr(0, font.size() * size_t(i) / size_t(points + 1)));
    return cut;
}

std::string NotAFont() {
    return "This is a text file, not a TrueType font.\n";
}

}  // namespace zvtools
