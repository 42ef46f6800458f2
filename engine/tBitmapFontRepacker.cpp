/*
 * Packs the glyphs of a bitmap font into one or more images. The retriever holds a reference on
 * the glyph array and a private copy of the glyph widths; the repacker sizes images from the
 * extremes of those widths and copies glyphs in row by row. CalcSize counts only glyphs not yet
 * packed, so it can be asked again before each page. PackLetters advances the shared packed flags
 * and firstUnpacked, which is how a later page resumes where the last one stopped.
 */
#include "tBitmapFontRepacker.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "m3dTempAlloc.h"
#include "tFont.h"
#include "tImage.h"

// ---- tBitmapGlyphRetriever ----

tBitmapGlyphRetriever::tBitmapGlyphRetriever(tGlyphArray* glyphArray) : glyphs(glyphArray) {
    if (glyphs) glyphs->AddRef();
}

tBitmapGlyphRetriever::~tBitmapGlyphRetriever() {
    delete[] widths;
    if (glyphs) glyphs->Release();
}

// The glyph count is 0 until SetWidths succeeds. The repacker reads it once, in its constructor,
// so the widths must be set before a repacker is built.
int tBitmapGlyphRetriever::GetNumGlyphs() const {
    return glyphs ? std::min(glyphs->GetNumGlyphs(), widthCount) : 0;
}

// The source needs one width per glyph, and null stands for all zeros. It must not be the
// retriever's own array, which is freed before the copy is made.
bool tBitmapGlyphRetriever::SetWidths(const int* source, int height) {
    delete[] widths;
    widths = nullptr;
    widthCount = 0;
    minimumWidth = maximumWidth = 0;
    glyphHeight = height;
    const int n = glyphs ? glyphs->GetNumGlyphs() : 0;
    if (n < 1) return true;
    widths = new (std::nothrow) int[static_cast<size_t>(n)];
    if (!widths) return false;
    widthCount = n;
    minimumWidth = INT_MAX;
    maximumWidth = INT_MIN;
    for (int i = 0; i < n; ++i) {
        widths[i] = source ? source[i] : 0;
        minimumWidth = std::min(minimumWidth, widths[i]);
        maximumWidth = std::max(maximumWidth, widths[i]);
    }
    return true;
}

// ---- tBitmapFontRepacker ----

tBitmapFontRepacker::tBitmapFontRepacker(tBitmapGlyphRetriever* glyphRetriever, int glyphSpacing)
    : spacing(glyphSpacing), count(glyphRetriever ? glyphRetriever->GetNumGlyphs() : 0), packed(nullptr),
      retriever(glyphRetriever) {
    if (count > 0) {
        // When this allocation fails, packed stays null: CalcSize then returns false and
        // PackLetters places nothing.
        packed = static_cast<uint8_t*>(m3d::MallocTemp(static_cast<unsigned int>(count)));
        if (packed) std::memset(packed, 0, static_cast<size_t>(count));
    }
}

tBitmapFontRepacker::~tBitmapFontRepacker() {
    m3d::FreeTemp(packed);
}

bool tBitmapFontRepacker::FinishedPacking() const {
    return firstUnpacked == count;
}

int64_t tBitmapFontRepacker::RoundDown(int64_t value) {
    if (value < 1) return value;
    // 100 gives 64. Comparing with value / 2 keeps p from overflowing.
    int64_t p = 1;
    while (p <= value / 2) p *= 2;
    return p;
}

int64_t tBitmapFontRepacker::RoundUp(int64_t value) {
    if (value < 1 || (value & (value - 1)) == 0) return value;
    int64_t p = 1;
    while (p < value) p *= 2;
    return p;
}

bool tBitmapFontRepacker::CalcSize(int& width, int& height, int wantedWidth, int wantedHeight, bool powerOfTwo) {
    width = height = 0;
    if (!retriever) return false;
    // Sizes are worked out in 64 bits (fields may come straight from a file) and cut to int at the end.
    const int64_t s = spacing;
    const int64_t cw = s + retriever->maximumWidth, ch = s + retriever->glyphHeight;
    // The cell sizes are divisors below, so they must be at least 1.
    if (count > 0 && (!packed || cw < 1 || ch < 1 || retriever->minimumWidth < 0)) return false;
    int64_t n = 0;
    for (int i = 0; i < count; ++i) n += packed[i] ? 0 : 1;
    // With nothing left to pack the call succeeds with a size of 0 x 0.
    if (n == 0) return true;
    auto down = [&](int64_t v) { return powerOfTwo ? RoundDown(v) : v; };
    auto up = [&](int64_t v) { return powerOfTwo ? RoundUp(v) : v; };
    auto fits = [](int64_t v) { return v >= 1 && v <= INT_MAX; };
    int64_t w = 0, h = 0;
    if (wantedWidth >= 1 && wantedHeight >= 1) {
        const int64_t cols = (wantedWidth - s) / cw, rows = (wantedHeight - s) / ch;
        if (cols < 1 || rows < 1) return false;
        // The glyphs overflow the wanted size, so the page takes all of it, rounded down to powers
        // of two on request, and the rest is left for further pages.
        if (cols * rows < n) {
            w = down(wantedWidth);
            h = down(wantedHeight);
        } else {
            int64_t r = 1, c = 1;
            while ((r < rows || c < cols) && r * c < n) {
                r += 1;
                // Columns grow faster than rows when cells are tall: with 10 x 20 cells, 10 glyphs
                // take the grid from 1 x 1 to 2 rows of 4, then 3 rows of 7.
                c += ch / cw + 1;
            }
            w = std::min<int64_t>(up(s + c * cw), wantedWidth);
            h = std::min<int64_t>(up(s + r * ch), wantedHeight);
        }
    } else if (wantedHeight >= 1) {
        h = down(wantedHeight);
        const int64_t rows = (h - s) / ch;
        if (rows < 1) return false;
        // The extra column takes the remainder of the division: 10 glyphs in 4 rows give 3
        // columns.
        w = up(s + (n / rows + 1) * cw);
    } else if (wantedWidth >= 1) {
        w = down(wantedWidth);
        const int64_t cols = (w - s) / cw;
        if (cols < 1) return false;
        h = up(s + (n / cols + 1) * ch);
    } else {
        // One row holding every glyph, halved while the strip stays at least as wide as it is high.
        int64_t sw = s + n * cw, sh = ch + s;
        // With 100 glyphs, 10 x 10 cells and spacing 1, the width goes 1001, 500, 250, 125; at 62
        // the height would be 171, so 125 x 91 stays, or 128 x 128 in powers of two.
        for (;;) {
            w = sw, h = sh;
            const int64_t nw = sw / 2;
            if (nw < cw) break;
            const int64_t nh = s + (n / (nw / cw) + 1) * ch;
            if (nh > nw) break;
            sw = nw, sh = nh;
        }
        w = up(w);
        h = up(h);
    }
    if (!fits(w) || !fits(h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

int tBitmapFontRepacker::PackLetters(tImage* image, int page, int startX, bool powerOfTwo) {
    if (!image || !retriever || !packed) return 0;
    tGlyphArray* glyphs = retriever->GetGlyphArray();
    const int64_t s = spacing, imageWidth = image->GetWidth();
    const int64_t rowHeight = s + retriever->glyphHeight;
    if (rowHeight < 1) return 0;
    const int64_t rows = (image->GetHeight() - s) / rowHeight;
    // startX shifts only the first row of page 0; later rows start at the spacing.
    int64_t x = page == 0 ? startX : s, y = s;
    int placed = 0;
    for (int64_t row = 0; row < rows; ++row) {
        while (firstUnpacked < count) {
            while (firstUnpacked < count && packed[firstUnpacked]) ++firstUnpacked;
            if (firstUnpacked == count) break;
            if (imageWidth - x < s + retriever->minimumWidth) break;
            int found = -1;
            // Takes the first glyph in index order that fits, so a narrow later one can fill the
            // end of a row. A glyph without a record is never chosen, and FinishedPacking then
            // stays false.
            for (int i = firstUnpacked; i < count && found < 0; ++i)
                if (!packed[i] && x + s + retriever->GetWidth(i) < imageWidth && glyphs->GetGlyph(i)) found = i;
            if (found < 0) break;
            retriever->GetGlyph(found, image, static_cast<int>(x), static_cast<int>(y));
            tGlyph* record = glyphs->GetGlyph(found);
            if (glyphs->GetKind() == tGlyphArray::TEXTURE_GLYPHS) {
                record->texture.x = static_cast<int32_t>(x);
                record->texture.y = static_cast<int32_t>(y);
                record->texture.page = page;
            } else {
                record->image.x = static_cast<int32_t>(x);
                record->image.y = static_cast<int32_t>(y);
            }
            packed[found] = 1;
            ++placed;
            x += retriever->GetWidth(found) + s;
            // After an out-of-order pick firstUnpacked stays put; the skipping loop above passes
            // the flagged glyphs later.
            if (found == firstUnpacked) ++firstUnpacked;
        }
        x = s;
        y += rowHeight;
        if (FinishedPacking()) {
            // Here y is already below the last used row, spacing included.
            ShrinkImage(image, static_cast<int>(std::min<int64_t>(y, INT_MAX)), powerOfTwo);
            return placed;
        }
    }
    return placed;
}

void tBitmapFontRepacker::ShrinkImage(tImage* image, int usedHeight, bool powerOfTwo) {
    if (!image) return;
    // Rounding in 64 bits matters for heights above 2^30, whose next power of two does not fit an
    // int. The image is only ever made lower, never higher.
    const int64_t h = powerOfTwo ? RoundUp(usedHeight) : usedHeight;
    if (h >= 1 && h < image->GetHeight()) image->ReSize(image->GetWidth(), static_cast<int>(h));
}
