// Font and sprite chunks for tests, benchmarks and fuzz seeds.
#include "font_scenes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "image_writer.h"

namespace zvtools {

namespace {

// Written as the last header word of both image chunk kinds, just ahead of the child that carries
// the TGA bytes.
constexpr uint32_t kTgaFormat = 2;

uint32_t FloatBits(float v) {
    return std::bit_cast<uint32_t>(v);
}

}  // namespace

// The palette alone decides the form. With an empty one the picture needs width * height entries
// in pixels; otherwise the indices are written and pixels is ignored. ImageChunk and
// OlderImageChunk make the same test for their depth and palette words, so a change of rule here
// has to be made there too.
std::string PictureTga(const Picture& picture) {
    TgaSpec tga;
    tga.width = picture.width;
    tga.height = picture.height;
    if (picture.palette.empty()) {
        tga.imageType = 2;
        tga.pixelDepth = 32;
        // The low four bits of a TGA descriptor give the number of alpha bits per pixel, here 8.
        tga.descriptor = 8;
        tga.pixels = picture.pixels;
    } else {
        tga.imageType = 1;
        tga.colourMapType = 1;
        // Indices are one byte each, so at most 256 palette entries can be reached, while the map
        // entries themselves stay 32-bit colours.
        tga.pixelDepth = 8;
        tga.mapEntryBits = 32;
        tga.descriptor = 8;
        tga.palette = picture.palette;
        tga.indices = picture.indices;
    }
    return WriteTga(tga);
}

// Builds the file first because its length has to stand before its bytes. The width, height, depth
// and palette words repeat what the TGA header says, and both are taken from the same picture so
// that they agree.
SceneChunk ImageChunk(const std::string& name, const Picture& picture) {
    const std::string tga = PictureTga(picture);
    const uint32_t depth = picture.palette.empty() ? 32 : 8;
    SceneChunk chunk(kImageChunk);
    chunk.String(name).U32(14).U32(uint32_t(picture.width)).U32(uint32_t(picture.height)).U32(depth);
    chunk.U32(picture.palette.empty() ? 0 : 1).U32(1).U32(kTgaFormat);
    chunk.Child(0x3511).U32(static_cast<uint32_t>(tga.size())).Bytes(tga);
    return chunk;
}

uint32_t GlyphPixel(uint16_t code, int u, int v) {
    // Strokes: the left and top edges, and a diagonal stepping by the code.
    const int step = 1 + code % 3;
    const bool stroke = u == 0 || v == 0 || (u * step + code) % 5 == v % 5;
    if (!stroke) return 0x00000000u;
    // Each remainder is at most 0x9F, so a channel lies between 0x60 and 0xFF and cannot spill
    // into its neighbour when shifted. Code 65 gives 0x65, 0xE7 and 0x8D, so its strokes are
    // 0xFF65E78D.
    const uint32_t r = 0x60u + (code * 37u) % 0xA0u, g = 0x60u + (code * 71u) % 0xA0u, b = 0x60u + (code * 13u) % 0xA0u;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Both ends are included, and a first above last gives an empty list.
std::vector<uint16_t> CodeRange(uint16_t first, uint16_t last) {
    std::vector<uint16_t> codes;
    // The counter is wider than the codes: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end when last is 0xFFFF.
    for (uint32_t c = first; c <= last; ++c) codes.push_back(static_cast<uint16_t>(c));
    return codes;
}

// Fills rows from left to right and records one GlyphSpec per code, in the order of the codes.
// widths must not be empty, since its size is the divisor of a remainder.
GlyphSheet DrawGlyphSheet(int width, int height, const std::vector<uint16_t>& codes, const std::vector<int>& widths,
                          int cellHeight) {
    GlyphSheet sheet;
    sheet.picture.width = width;
    sheet.picture.height = height;
    // Zero is fully transparent, so the gaps and the unused part of the sheet stay clear.
    sheet.picture.pixels.assign(size_t(width) * size_t(height), 0u);
    int x = 1, y = 1;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int w = widths[i % widths.size()];
        // A glyph may end exactly at the right edge. On a 128-wide sheet with widths 7, 9, 5, five
        // rounds of 24 pixels bring x to 121; the next 7 ends at 128 and fits, and the 9 after it
        // starts the next row.
        if (x + w > width) x = 1, y += cellHeight + 1;
        GlyphSpec g;
        g.code = codes[i];
        g.width = static_cast<float>(w);
        g.advance = static_cast<float>(w + 1);
        // Half a pixel survives in a texture font, which stores float bits, but becomes 0 in an
        // image font, which truncates.
        g.leftBearing = g.rightBearing = 0.5f;
        // This test also guards the pixel writes below, which would otherwise run past the row or
        // the end of the sheet. A glyph that fails it leaves x where it is and keeps the zero
        // position GlyphSpec starts with.
        if (y + cellHeight <= height && x + w <= width) {
            g.x = x, g.y = y;
            for (int v = 0; v < cellHeight; ++v)
                for (int u = 0; u < w; ++u)
                    sheet.picture.pixels[size_t(y + v) * size_t(width) + size_t(x + u)] = GlyphPixel(g.code, u, v);
            x += w + 1;
        }
        sheet.glyphs.push_back(g);
    }
    return sheet;
}

// Writes the header fields, then the sheet, then the glyph list. The count in the header and the
// one in the list are set separately, so either can disagree with the glyphs that follow.
SceneChunk TextureFontChunk(const TextureFontFields& f) {
    SceneChunk chunk(kTextureFontChunk);
    // A negative glyphCount means the real number of glyphs; 0 is taken literally.
    const uint32_t count = static_cast<uint32_t>(f.glyphCount >= 0 ? f.glyphCount : int64_t(f.glyphs.size()));
    chunk.String(f.name).U32(f.version).F32(f.size).F32(f.cellHeight).U32(f.unitMode);
    chunk.U32(static_cast<uint32_t>(f.widthDivisor)).U32(static_cast<uint32_t>(f.heightDivisor)).U32(count);
    chunk.U32(static_cast<uint32_t>(f.spacing)).String(f.shader);
    if (f.withSheet) chunk.Add(ImageChunk(f.name + "_sheet", f.sheet));
    if (f.withList) {
        SceneChunk& list = chunk.Child(kTextureGlyphsChunk);
        list.U32(static_cast<uint32_t>(f.listCount >= 0 ? f.listCount : int64_t(f.glyphs.size())));
        // Seven 32-bit words per glyph: position, the four measures as float bits, and the code
        // widened from 16 bits.
        for (const GlyphSpec& g : f.glyphs) {
            list.U32(static_cast<uint32_t>(g.x)).U32(static_cast<uint32_t>(g.y));
            list.U32(FloatBits(g.width)).U32(FloatBits(g.advance)).U32(FloatBits(g.leftBearing));
            list.U32(FloatBits(g.rightBearing)).U32(g.code);
        }
    }
    return chunk;
}

// Unlike the texture font, this one has an integer cell height and no shader, and its glyph list
// is always written, even when it is empty.
SceneChunk ImageFontChunk(const ImageFontFields& f) {
    SceneChunk chunk(kImageFontChunk);
    const uint32_t count = static_cast<uint32_t>(f.glyphCount >= 0 ? f.glyphCount : int64_t(f.glyphs.size()));
    chunk.String(f.name).U32(f.version).U32(static_cast<uint32_t>(f.cellHeight)).U32(count);
    if (f.withSheet) chunk.Add(ImageChunk(f.name + "_sheet", f.sheet));
    SceneChunk& list = chunk.Child(kImageGlyphsChunk);
    list.U32(static_cast<uint32_t>(f.listCount >= 0 ? f.listCount : int64_t(f.glyphs.size())));
    for (const GlyphSpec& g : f.glyphs) {
        list.U32(static_cast<uint32_t>(g.x)).U32(static_cast<uint32_t>(g.y));
        // Goes through int32_t because converting a negative float straight to an unsigned type is
        // undefined. 9.0 becomes 9, 0.5 becomes 0 and -1.0 becomes 0xFFFFFFFF.
        for (float v : {g.width, g.advance, g.leftBearing, g.rightBearing}) list.U32(static_cast<uint32_t>(int32_t(v)));
        list.U32(g.code);
    }
    return chunk;
}

namespace {

// The older image chunk: name, version, width, height, bits per pixel, palettised, has alpha,
// format, then the embedded file.
SceneChunk OlderImageChunk(const std::string& name, const Picture& picture) {
    const std::string tga = PictureTga(picture);
    SceneChunk chunk(kSpriteImageChunk);
    // The word after the name is 0 here, where ImageChunk writes 14; the other header words follow
    // in the same order.
    chunk.String(name).U32(0).U32(uint32_t(picture.width)).U32(uint32_t(picture.height));
    chunk.U32(picture.palette.empty() ? 32 : 8).U32(picture.palette.empty() ? 0 : 1).U32(1).U32(kTgaFormat);
    chunk.Child(kSpriteImageDataChunk).U32(static_cast<uint32_t>(tga.size())).Bytes(tga);
    return chunk;
}

}  // namespace

SceneChunk SpriteChunk(const SpriteFields& f) {
    SceneChunk chunk(kSpriteChunk);
    const uint32_t count = static_cast<uint32_t>(f.textureCount >= 0 ? f.textureCount : int64_t(f.sectionTextures.size()));
    // Zero means the size of the picture itself. A sprite made of sections has no picture to
    // measure, so it must give its size explicitly.
    const uint32_t w = f.pictureWidth ? f.pictureWidth : uint32_t(f.picture.width);
    const uint32_t h = f.pictureHeight ? f.pictureHeight : uint32_t(f.picture.height);
    chunk.String(f.name).U32(f.screenWidth).U32(f.screenHeight).String(f.shader).U32(w).U32(h).U32(count).U32(f.flag);
    if (f.withPicture)
        chunk.Add(f.pictureAsOlderChunk ? OlderImageChunk(f.name + "_picture", f.picture)
                                        : ImageChunk(f.name + "_picture", f.picture));
    // The textures follow the picture in vector order and are numbered from 0 in their names; all
    // of them are written whatever the count in the header says.
    for (size_t i = 0; i < f.sectionTextures.size(); ++i)
        chunk.Add(OlderImageChunk(f.name + "_section" + std::to_string(i), f.sectionTextures[i]));
    return chunk;
}

// Takes the same fields as SpriteChunk but leaves out the picture size, texture count, flag and
// section textures.
SceneChunk SpriteV13Chunk(const SpriteFields& f) {
    SceneChunk chunk(kSpriteV13Chunk);
    chunk.String(f.name).U32(f.screenWidth).U32(f.screenHeight).String(f.shader);
    if (f.withPicture) chunk.Add(ImageChunk(f.name + "_picture", f.picture));
    return chunk;
}

// The palette stays empty, so the picture is written as a 32-bit TGA.
Picture PatternPicture(int width, int height, uint32_t seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = PatternPixels(width, height, seed, true);
    return p;
}

std::vector<NamedScene> FontScenes() {
    std::vector<NamedScene> scenes;
    // Puts the chunk under a fresh root, so each scene holds exactly one top-level chunk.
    auto add = [&](const std::string& name, SceneChunk chunk) {
        NamedScene scene{name, SceneChunk()};
        scene.root.Add(std::move(chunk));
        scenes.push_back(std::move(scene));
    };
    // 59 codes, from 32 to 90 inclusive.
    const std::vector<uint16_t> codes = CodeRange(32, 90);
    const GlyphSheet square = DrawGlyphSheet(128, 128, codes, {7, 9, 5}, 12);
    // Same glyphs and widths as the square sheet, but neither 300 nor 200 is a power of two.
    const GlyphSheet wide = DrawGlyphSheet(300, 200, codes, {7, 9, 5}, 12);
    TextureFontFields asIs;
    asIs.cellHeight = 12, asIs.sheet = square.picture, asIs.glyphs = square.glyphs;
    add("font_texture.m3d", TextureFontChunk(asIs));
    TextureFontFields repacked = asIs;
    repacked.name = "repacked", repacked.sheet = wide.picture, repacked.glyphs = wide.glyphs;
    add("font_repacked.m3d", TextureFontChunk(repacked));
    ImageFontFields image;
    image.cellHeight = 12, image.sheet = square.picture, image.glyphs = square.glyphs;
    add("font_image.m3d", ImageFontChunk(image));

    // f is assigned afresh from the sound font before each variant, so no change carries over into
    // the next.
    TextureFontFields f = repacked;
    // The header says 10 while the list still counts and holds 59.
    f.glyphCount = 10;
    add("font_long_list.m3d", TextureFontChunk(f));
    f = repacked;
    std::reverse(f.glyphs.begin(), f.glyphs.end());
    add("font_unsorted.m3d", TextureFontChunk(f));
    f = repacked;
    f.cellHeight = 0;
    add("font_zero_cell_height.m3d", TextureFontChunk(f));
    f = repacked;
    f.spacing = 0;
    // Only the recorded widths go to zero; the sheet's pixels and the advances stay as drawn.
    for (GlyphSpec& g : f.glyphs) g.width = 0;
    f.cellHeight = 0;
    add("font_zero_cells.m3d", TextureFontChunk(f));
    f = repacked;
    // The fourth glyph, code 35, now claims 5000 pixels on a sheet 300 wide.
    f.glyphs[3].width = 5000.0f;
    add("font_wide_glyph.m3d", TextureFontChunk(f));
    f = repacked;
    f.withSheet = false;
    add("font_no_sheet.m3d", TextureFontChunk(f));
    f = repacked;
    // Both counts follow the glyphs by default, so they become 0 while the sheet is still written.
    f.glyphs.clear();
    add("font_no_glyphs.m3d", TextureFontChunk(f));
    f = repacked;
    f.glyphCount = 0x7FFFFFFF;
    add("font_huge_count.m3d", TextureFontChunk(f));
    f = repacked;
    // Here the header count stays at 59 and the list's own count is the one that is too large.
    f.listCount = 0x7FFFFFFF;
    add("font_list_past_end.m3d", TextureFontChunk(f));
    ImageFontFields i = image;
    i.glyphCount = 3;
    add("font_image_long_list.m3d", ImageFontChunk(i));
    i = image;
    i.withSheet = false;
    add("font_image_no_sheet.m3d", ImageFontChunk(i));

    SpriteFields sprite;
    sprite.picture = PatternPicture(100, 40, 7);
    add("sprite.m3d", SpriteChunk(sprite));
    add("sprite_v13.m3d", SpriteV13Chunk(sprite));
    SpriteFields sections;
    sections.withPicture = false;
    // Two 32 by 32 textures side by side cover 64 by 32, enough for 60 by 30.
    sections.pictureWidth = 60, sections.pictureHeight = 30;
    sections.sectionTextures = {PatternPicture(32, 32, 1), PatternPicture(32, 32, 2)};
    add("sprite_sections.m3d", SpriteChunk(sections));
    SpriteFields few = sections;
    // At 32 pixels a tile this size takes 7 by 4, or 28 textures, and two are given.
    few.pictureWidth = 200, few.pictureHeight = 100;
    add("sprite_too_few_sections.m3d", SpriteChunk(few));
    SpriteFields huge = sections;
    huge.textureCount = 0x7FFFFFFF;
    add("sprite_huge_count.m3d", SpriteChunk(huge));
    // The default picture is 0 by 0, so the size and the count are written as 0 and the chunk has
    // no children.
    SpriteFields empty;
    empty.withPicture = false;
    add("sprite_empty.m3d", SpriteChunk(empty));
    add("sprite_v13_empty.m3d", SpriteV13Chunk(empty));
    return scenes;
}

}  // namespace zvtools
