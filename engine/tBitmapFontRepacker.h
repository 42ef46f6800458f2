// The glyph repacker: copies the glyph bitmaps of one large font sheet into texture pages of a size
// the device accepts. A retriever knows where each glyph's bitmap is and copies it into a page; the
// repacker lays the glyphs out row by row, a page at a time:
//
//   tBitmapFontRepacker packer(&retriever, spacing);
//   while (!packer.FinishedPacking()) {
//       packer.CalcSize(w, h, max, max, true);  // false: the glyphs cannot be laid out
//       page->SetSize(w, h), page->Clear(0);
//       packer.PackLetters(page, index, 2, true);  // 0 placed: no glyph fits an empty page
//   }
#pragma once
#include <cstdint>

class tGlyphArray;
class tImage;

class tBitmapGlyphRetriever {
public:
    // Takes a reference on the glyph array; widths for its glyphs are set with SetWidths.
    explicit tBitmapGlyphRetriever(tGlyphArray* glyphs);
    // Frees the widths and releases the glyph array.
    virtual ~tBitmapGlyphRetriever();
    tBitmapGlyphRetriever(const tBitmapGlyphRetriever&) = delete;
    tBitmapGlyphRetriever& operator=(const tBitmapGlyphRetriever&) = delete;

    // Copies glyph index into the destination with its top-left corner at (x, y); false when the
    // glyph array has no record of it.
    virtual bool GetGlyph(int index, tImage* destination, int x, int y) = 0;

    // One width per glyph of the array (pixels), their minimum and maximum, and the common glyph
    // height. False when memory runs out (no widths are kept).
    bool SetWidths(const int* widths, int glyphHeight);

    int GetNumGlyphs() const;
    int GetWidth(int index) const { return widths[index]; }
    int minimumWidth = 0;
    int maximumWidth = 0;
    int glyphHeight = 0;
    tGlyphArray* GetGlyphArray() const { return glyphs; }

protected:
    int* widths = nullptr;
    int widthCount = 0;
    tGlyphArray* glyphs;  // one reference
};

class tBitmapFontRepacker {
public:
    tBitmapFontRepacker(tBitmapGlyphRetriever* retriever, int spacing);
    ~tBitmapFontRepacker();
    tBitmapFontRepacker(const tBitmapFontRepacker&) = delete;
    tBitmapFontRepacker& operator=(const tBitmapFontRepacker&) = delete;

    // Every glyph has been placed.
    bool FinishedPacking() const;
    // The page size for the glyphs not yet packed, wanted sizes below 1 meaning free; with
    // powerOfTwo the sizes are powers of two. False (and 0 x 0) when the glyphs cannot be laid out:
    // a cell (spacing and the widest glyph, spacing and the glyph height) smaller than a pixel, a
    // negative glyph width, no memory for the packed flags, or a wanted size that holds no cell.
    bool CalcSize(int& width, int& height, int wantedWidth, int wantedHeight, bool powerOfTwo);
    // Places glyphs row by row into the image, page 0 starting at startX; when all are placed the
    // image shrinks to the rows used. Returns the glyphs placed: 0 on a fresh page means none of
    // those left fits and packing can never finish.
    int PackLetters(tImage* image, int page, int startX, bool powerOfTwo);
    // Cuts the image to the used height (rounded up to a power of two when asked) when that is
    // smaller; the top rows are kept.
    void ShrinkImage(tImage* image, int usedHeight, bool powerOfTwo);

    int GetFirstUnpacked() const { return firstUnpacked; }
    bool IsPacked(int index) const { return packed && index >= 0 && index < count && packed[index]; }

    // Largest power of two not above the value, and 2 to the power of the value's bit length;
    // both leave powers of two (and values below 1) as they are.
    static int64_t RoundDown(int64_t value);
    static int64_t RoundUp(int64_t value);

private:
    int firstUnpacked = 0;
    int spacing;
    int count;
    uint8_t* packed;  // one flag per glyph, temporary allocation
    tBitmapGlyphRetriever* retriever;
};
