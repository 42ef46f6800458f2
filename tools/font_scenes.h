// Texture-font (0x3064 with its glyph list 0x3065), image-font (0x3066, 0x3067) and sprite (0x19005
// with its older image chunks 0x19001, and 0x3041) chunks over glyph sheets and pictures drawn here,
// for tests, benchmarks and fuzz seeds; and the faulty variants the loaders must refuse or survive.
// Pictures go into image chunks (0x3510) as 32-bit TGA files, or 8-bit colour-mapped ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lighting_scenes.h"
#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kImageChunk = 0x3510;
inline constexpr uint32_t kTextureFontChunk = 0x3064;
inline constexpr uint32_t kTextureGlyphsChunk = 0x3065;
inline constexpr uint32_t kImageFontChunk = 0x3066;
inline constexpr uint32_t kImageGlyphsChunk = 0x3067;
inline constexpr uint32_t kSpriteChunk = 0x19005;
inline constexpr uint32_t kSpriteImageChunk = 0x19001;
inline constexpr uint32_t kSpriteImageDataChunk = 0x19002;
inline constexpr uint32_t kSpriteV13Chunk = 0x3041;

// A picture, rows top to bottom: 0xAARRGGBB colours, or with `palette` set, indices into it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    uint32_t At(int x, int y) const {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        return palette.empty() ? pixels[i] : palette[indices[i]];
    }
};

// An image chunk holding the picture as a TGA file (32-bit with alpha, or 8-bit colour-mapped).
SceneChunk ImageChunk(const std::string& name, const Picture& picture);
// The TGA file alone.
std::string PictureTga(const Picture& picture);

struct GlyphSpec {
    uint16_t code = 0;
    int32_t x = 0, y = 0;
    float width = 0, advance = 0, leftBearing = 0, rightBearing = 0;
};

// A glyph's pixel (u, v) inside its rectangle: opaque strokes in a colour of the code's own over a
// clear ground, a different pattern for every code.
uint32_t GlyphPixel(uint16_t code, int u, int v);
// A sheet of the given size with the glyphs laid out in rows from (1, 1) with a one-pixel gap, each
// `widths[i]` wide (repeated over the codes) and cellHeight high; the glyphs' advances are width + 1
// with bearings 0.5. Glyphs that do not fit are still listed, at (0, 0).
struct GlyphSheet {
    Picture picture;
    std::vector<GlyphSpec> glyphs;
};
GlyphSheet DrawGlyphSheet(int width, int height, const std::vector<uint16_t>& codes, const std::vector<int>& widths,
                          int cellHeight);
// The codes first to last.
std::vector<uint16_t> CodeRange(uint16_t first, uint16_t last);

struct TextureFontFields {
    std::string name = "font";
    uint32_t version = 0;
    float size = 16.0f;
    float cellHeight = 16.0f;
    uint32_t unitMode = 1;
    int32_t widthDivisor = 640;
    int32_t heightDivisor = 480;
    int64_t glyphCount = -1;  // -1: the glyphs'
    int32_t spacing = 2;
    std::string shader = "font_shader";
    bool withSheet = true;
    Picture sheet;
    bool withList = true;
    int64_t listCount = -1;  // -1: the glyphs'
    std::vector<GlyphSpec> glyphs;
};
SceneChunk TextureFontChunk(const TextureFontFields& font);

struct ImageFontFields {
    std::string name = "imagefont";
    uint32_t version = 0;
    int32_t cellHeight = 16;
    int64_t glyphCount = -1;
    bool withSheet = true;
    Picture sheet;
    int64_t listCount = -1;
    std::vector<GlyphSpec> glyphs;  // width, advance and bearings as the four values, truncated
};
SceneChunk ImageFontChunk(const ImageFontFields& font);

struct SpriteFields {
    std::string name = "sprite";
    uint32_t screenWidth = 640;
    uint32_t screenHeight = 480;
    std::string shader = "";
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    int64_t textureCount = -1;  // -1: the section textures'
    uint32_t flag = 0;
    bool withPicture = true;
    Picture picture;
    // Each as an older image chunk (0x19001) with the picture as an embedded TGA.
    std::vector<Picture> sectionTextures;
    bool pictureAsOlderChunk = false;  // the picture as a 0x19001 chunk instead of 0x3510
};
SceneChunk SpriteChunk(const SpriteFields& sprite);
// The older sprite chunk 0x3041: name, screen size, shader name and the picture.
SceneChunk SpriteV13Chunk(const SpriteFields& sprite);

// A picture of the size whose every pixel differs from its neighbours (opaque).
Picture PatternPicture(int width, int height, uint32_t seed);

// Scenes of font and sprite chunks: sound ones (a texture font used as it is and one repacked, an
// image font, sprites of both versions), then the faulty variants (glyph lists longer than the
// header count, codes out of order, a zero cell height, zero cells, a glyph wider than any page, no
// sheet, no glyphs, a glyph count past the chunk, too few section textures, a section-texture count
// past the chunk, a sprite chunk with nothing in it).
std::vector<NamedScene> FontScenes();

}  // namespace zvtools
