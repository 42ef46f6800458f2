// Fonts: the interface the rest of the system draws text through, and the glyph tables concrete
// fonts keep.
//
// Text is UTF-16 (16-bit units, zero-terminated); every operation also has an 8-bit form that
// widens the text first (at most 511 characters). A line feed (10) separates lines. x grows to the
// right and y upwards; a line is drawn with its top edge on y = 0 and extends downwards.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tEntity.h"

class tShader;

// A glyph of a texture font: where its bitmap sits in its texture page and how it advances the pen.
struct tTextureGlyph {
    uint16_t code;
    int32_t x, y;        // top-left corner in the page, pixels
    float width;         // pixels
    float advance;
    float leftBearing;   // space before the glyph
    float rightBearing;  // space after it
    int32_t page;
};

// A glyph of an image font: its corner in the sheet and four values kept for the font's users.
struct tImageGlyph {
    uint16_t code;
    int32_t x, y;
    int32_t values[4];
};

// A glyph record of either kind; both begin with the character code. An array reads and writes the
// member of its own kind.
union tGlyph {
    tTextureGlyph texture;
    tImageGlyph image;
};

// A table of glyphs sorted by ascending code (the font loaders keep the file's order, so files list
// glyphs by ascending code).
class tGlyphArray : public tRefCounted {
public:
    enum Kind { IMAGE_GLYPHS = 1, TEXTURE_GLYPHS = 2 };

    ~tGlyphArray() override;

    // Drops the old records and makes n new ones, cleared (none for n of 0 or less, or when memory
    // runs out).
    virtual void SetNumGlyphs(int n);
    // SetNumGlyphs(n), then record i holds codes[i] and every other field 0.
    virtual void InitGlyphs(const uint16_t* codes, int n);
    // Copies the record of the array's kind; false when index is not below the count.
    virtual bool SetGlyph(int index, const tGlyph& glyph);
    // Null when index is not below the count.
    virtual tGlyph* GetGlyph(int index);
    // Binary search over the sorted records; null when the code is not there.
    virtual tGlyph* FindGlyph(uint16_t code);

    // Puts the records in ascending code order, keeping the order of equal codes; false when they
    // were in order already.
    bool SortByCode();

    Kind GetKind() const { return kind; }
    int GetNumGlyphs() const { return count; }
    uint16_t GetCode(int index) const { return records[index].texture.code; }

protected:
    explicit tGlyphArray(Kind kind) : kind(kind) {}

    Kind kind;
    int count = 0;
    tGlyph* records = nullptr;
};

class tTextureGlyphArray final : public tGlyphArray {
public:
    tTextureGlyphArray() : tGlyphArray(TEXTURE_GLYPHS) {}

    // The record's width; 0 when index is out of range.
    float GetGlyphWidth(int index);
    tTextureGlyph* GetTextureGlyph(int index) {
        tGlyph* g = GetGlyph(index);
        return g ? &g->texture : nullptr;
    }
    tTextureGlyph* FindTextureGlyph(uint16_t code) {
        tGlyph* g = FindGlyph(code);
        return g ? &g->texture : nullptr;
    }

    // The common height of every glyph, pixels (set by the loader).
    float cellHeight = 0.0f;
};

class tImageGlyphArray final : public tGlyphArray {
public:
    tImageGlyphArray() : tGlyphArray(IMAGE_GLYPHS) {}

    tImageGlyph* GetImageGlyph(int index) {
        tGlyph* g = GetGlyph(index);
        return g ? &g->image : nullptr;
    }

    int cellHeight = 0;
};

class tFont : public tEntity {
public:
    // Texts longer than this less one are cut when widened.
    static constexpr int TEXT_BUFFER_UNITS = 512;
    static constexpr unsigned short LINE_FEED = 10;
    // DisplayTextCentred flags.
    enum { CENTRE_LINES = 1, CENTRE_TEXT = 2 };

    virtual float GetLineHeight() = 0;
    // The first line of the text, up to its end or its first line feed.
    virtual float GetLineWidth(const unsigned short* text) = 0;
    virtual float GetLineWidth(const char* text) = 0;
    virtual float GetTextHeight(const unsigned short* text) = 0;
    virtual float GetTextHeight(const char* text) = 0;
    virtual float GetTextWidth(const unsigned short* text) = 0;
    virtual float GetTextWidth(const char* text) = 0;
    virtual void DisplayText(const char* text) = 0;
    // CENTRE_LINES centres each line on x = 0; CENTRE_TEXT centres the whole text on y = 0.
    virtual void DisplayTextCentred(const char* text, int flags);
    virtual void DisplayText(const unsigned short* text) = 0;
    virtual void DisplayTextCentred(const unsigned short* text, int flags);
    virtual void DisplayLine(const unsigned short* text) = 0;
    virtual void DisplayLine(const char* text) = 0;
    virtual void SetColour(mddiColour colour) = 0;
    virtual mddiColour GetColour() = 0;
    virtual tShader* GetShader() = 0;
    virtual float GetLineSpacing() = 0;
    virtual void SetLineSpacing(float spacing) = 0;

    // The text after the first line feed, or null when it has none.
    static const unsigned short* NextLine(const unsigned short* text);
};
