// Texture fonts and image fonts from scene-file chunks.
//
// tTextureFont draws glyph bitmaps kept on texture pages as textured quads through the render
// context's immediate primitive stream, in one colour and with one shader. Its chunk (0x3064) holds
// a glyph sheet; a sheet the device cannot take as a texture as it is (not powers of two, or larger
// than the device's largest texture) is repacked into pages that it can.
//
// tImageFont (chunk 0x3066) keeps a sheet image and its glyph table for callers that draw glyphs
// themselves; it draws nothing.
#pragma once
#include <cstdint>

#include "tBitmapFontRepacker.h"
#include "tFileHandler.h"
#include "tFont.h"
#include "tImageConverter.h"

class gcPrimStream;
class tImage;
class tImageLoader;
class tShader;
class tTexture;

class tTextureFont final : public tFont {
public:
    static constexpr int MAX_PAGES = 32;
    // Unit modes: sizes in pixels as stored, or normalised by the divisors.
    enum { UNITS_NORMALISED = 0, UNITS_PIXELS = 1 };

    tTextureFont() = default;
    // Releases the pages, the glyph array and the shader.
    ~tTextureFont() override;

    float GetLineHeight() override;
    float GetLineWidth(const unsigned short* text) override;
    float GetLineWidth(const char* text) override;
    float GetTextHeight(const unsigned short* text) override;
    float GetTextHeight(const char* text) override;
    float GetTextWidth(const unsigned short* text) override;
    float GetTextWidth(const char* text) override;
    void DisplayText(const char* text) override;
    void DisplayText(const unsigned short* text) override;
    // Each page's glyphs of the line, then the gap pass: quads sampling the two blank columns at
    // the left edge of page 0 between the glyph bitmaps. Pages without a texture draw nothing, and
    // without page 0 there is no gap pass.
    void DisplayLine(const unsigned short* text) override;
    void DisplayLine(const char* text) override;
    void SetColour(mddiColour c) override { colour = c; }
    mddiColour GetColour() override { return colour; }
    tShader* GetShader() override { return shader; }
    float GetLineSpacing() override;
    void SetLineSpacing(float spacing) override { lineSpacing = spacing; }

    // The glyph of the code becomes the one drawn for characters the font lacks; a code the font
    // lacks itself changes nothing.
    void SetMissingLetter(uint16_t code);

    // Everything the loader gives a font. The font takes a reference to the glyph array, the shader
    // and each page, and the page array (array new, up to 32 entries, null for a page without a
    // texture) becomes its own. The first glyph is the missing letter.
    void Setup(int unitMode, float widthDivisor, float heightDivisor, float size, tTextureGlyphArray* glyphs,
               tTexture** pages, int pageCount, tShader* shader);

    int GetUnitMode() const { return unitMode; }
    float GetSize() const { return size; }
    int GetNumPages() const { return numPages; }
    tTexture* GetPage(int index) const { return index >= 0 && index < numPages ? pages[index] : nullptr; }
    tTextureGlyphArray* GetGlyphs() const { return glyphs; }
    tTextureGlyph* GetMissingLetter() const { return missingLetter; }

private:
    // The glyph of the code, else the missing letter (null only in a font without glyphs).
    tTextureGlyph* Glyph(unsigned short code) const;
    // size / cell height, further divided by the width divisor in mode 0.
    float Scale() const;
    float QuadHeight() const;
    // The quad's width for a width in sheet pixels.
    float QuadWidth(float pixels) const;
    void DrawLetter(gcPrimStream* stream, const tTextureGlyph& glyph, float x);
    void DrawBlank(gcPrimStream* stream, float x, float gap);
    void Quad(gcPrimStream* stream, float x, float w, float h, float uLeft, float uRight, float vTop, float vBottom);
    // Sets the shader's texture to the page's device texture and opens the primitives; null when
    // there is nothing to draw with.
    gcPrimStream* BeginPage(int page);

    int unitMode = UNITS_PIXELS;
    float widthDivisor = 1.0f;
    float heightDivisor = 1.0f;
    float size = 0.0f;
    float lineSpacing = 1.0f;
    tTextureGlyph* missingLetter = nullptr;
    tTextureGlyphArray* glyphs = nullptr;  // one reference
    mddiColour colour = 0xFFFFFFFFu;
    int numPages = 0;
    tTexture** pages = nullptr;  // one reference each
    tShader* shader = nullptr;   // one reference
};

// Copies glyph rectangles out of the sheet: the glyph's stored corner, its width and the glyph
// height, with the sheet's colour key.
class tTextureGlyphRetriever final : public tBitmapGlyphRetriever {
public:
    // Takes references to both; the widths are the glyphs' widths truncated to whole pixels.
    tTextureGlyphRetriever(tImage* sheet, tTextureGlyphArray* glyphs);
    ~tTextureGlyphRetriever() override;
    bool GetGlyph(int index, tImage* destination, int x, int y) override;

    // False when memory for the widths ran out.
    bool IsReady() const { return ready; }

private:
    tImage* sheet;
    bool ready = false;
};

// Texture-font chunk 0x3064: name, version, size, cell height, unit mode, width and height
// divisors, glyph count, repacking spacing, shader name; sub-chunks 0x3510 (the sheet) and 0x3065
// (the glyph list: a count, then x, y, width, advance, left and right bearing, code per glyph).
//
// Refused with a warning: no sheet, no glyph, a glyph count the chunk cannot hold, glyphs that
// cannot be laid out on pages of the device's largest texture, or more than 32 pages. Glyphs past
// the header's count are dropped and a list out of code order is sorted, both with a warning.
class tTextureFontLoader final : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3064;
    static constexpr unsigned int GLYPHS_ID = 0x3065;
    // Bytes of one glyph in the list.
    static constexpr unsigned int GLYPH_BYTES = 28;
    // Pages start two columns in: the gap pass samples them.
    static constexpr int PAGE_START_X = 2;

    tTextureFontLoader();
    ~tTextureFontLoader() override;

    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    tImageConverter* GetImageConverter() { return &converter; }

    // Receives each page image of a repacking as it is finished (the image is reused afterwards).
    class PageSink {
    public:
        virtual void TakePage(int index, tImage* page) = 0;

    protected:
        ~PageSink() = default;
    };
    // Lays the glyphs of the sheet out on power-of-two pages of at most `largest` pixels a side
    // (32-bit pages for a 32-bit sheet, else 8-bit ones with its palette), storing each glyph's new
    // corner and page. False, with a warning naming the font, when the glyphs cannot be laid out
    // or need more than 32 pages.
    static bool RepackGlyphs(const char* name, tImage* sheet, tTextureGlyphArray* glyphs, int spacing, int largest,
                             PageSink& sink);
    // Stored and returned only.
    void SetNormalization(bool on) { normalization = on; }
    bool GetNormalization() const { return normalization; }

private:
    // The pages for the sheet: the sheet itself when the device takes it, else the repacked
    // glyphs. False (with a warning) when the glyphs cannot be laid out.
    bool MakePages(const char* name, tImage* sheet, tTextureGlyphArray* glyphs, int spacing, tTexture** pages,
                   int* pageCount);

    tImageConverter converter;
    tImageLoader* imageLoader;  // one reference
    bool normalization = false;
};

class tImageFont final : public tEntity {
public:
    // Takes references to both; the first glyph is the missing letter.
    tImageFont(tImage* sheet, tImageGlyphArray* glyphs);
    // Releases the image and the glyph array.
    ~tImageFont() override;

    tImage* GetImage() const { return image; }
    tImageGlyphArray* GetGlyphs() const { return glyphs; }
    tImageGlyph* GetMissingLetter() const { return missingLetter; }
    mddiColour GetColour() const { return colour; }

private:
    int32_t flag = 1;
    tImage* image;
    tImageGlyph* missingLetter;
    tImageGlyphArray* glyphs;
    mddiColour colour = 0x00FFFFFFu;
};

// Image-font chunk 0x3066: name, version, cell height, glyph count; sub-chunks 0x3510 (the sheet)
// and 0x3067 (the glyph list: a count, then x, y, four values and the code per glyph). Refused as
// the texture font is; glyphs past the count are dropped and the list sorted, with a warning.
class tImageFontLoader final : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3066;
    static constexpr unsigned int GLYPHS_ID = 0x3067;
    static constexpr unsigned int GLYPH_BYTES = 28;

    tImageFontLoader();
    ~tImageFontLoader() override;
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;

private:
    tImageLoader* imageLoader;  // one reference
};
