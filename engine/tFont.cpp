/*
 * Keeps glyph tables that are searched by character code, and lays out centred text of several
 * lines for concrete fonts. A table is filled first and searched afterwards; the search relies on
 * ascending codes, so SortByCode has to run before FindGlyph when the order is not known. Centred
 * drawing widens 8-bit text, walks the lines with NextLine and leaves the drawing to the font's
 * own DisplayLine, moving the world matrix rather than the text.
 */
#include "tFont.h"

#include <algorithm>
#include <new>

#include "m3dUnicode.h"
#include "tContext.h"
#include "tMatrixStack.h"
#include "tPlatform.h"

// ---- Glyph arrays ----

tGlyphArray::~tGlyphArray() {
    delete[] records;
}

void tGlyphArray::SetNumGlyphs(int n) {
    delete[] records;
    records = n > 0 ? new (std::nothrow) tGlyph[static_cast<size_t>(n)]() : nullptr;
    count = records ? n : 0;
}

void tGlyphArray::InitGlyphs(const uint16_t* codes, int n) {
    SetNumGlyphs(n);
    for (int i = 0; i < count; ++i) {
        records[i] = tGlyph{};
        records[i].texture.code = codes ? codes[i] : 0;
    }
}

bool tGlyphArray::SetGlyph(int index, const tGlyph& glyph) {
    if (index < 0 || index >= count) return false;
    if (kind == TEXTURE_GLYPHS)
        records[index].texture = glyph.texture;
    else
        records[index].image = glyph.image;
    return true;
}

tGlyph* tGlyphArray::GetGlyph(int index) {
    return index >= 0 && index < count ? &records[index] : nullptr;
}

tGlyph* tGlyphArray::FindGlyph(uint16_t code) {
    if (count < 1) return nullptr;
    int lo = 0, hi = count - 1, mid = hi / 2;
    tGlyph* first = &records[0];
    tGlyph* last = &records[hi];
    tGlyph* middle = &records[mid];
    if (first->texture.code == code) return first;
    if (last->texture.code == code) return last;
    // The range narrows between first and last, whose codes are known to differ from the one
    // sought. With codes 10, 20, 30, 40 and a search for 30, mid starts at 1, lo moves to 1 and
    // mid becomes 2, a match.
    while (hi - lo > 1 && first->texture.code < code && code < last->texture.code) {
        if (middle->texture.code == code) return middle;
        if (middle->texture.code < code) {
            lo = mid;
            first = middle;
        } else {
            hi = mid;
            last = middle;
        }
        mid = lo + (hi - lo) / 2;
        middle = &records[mid];
    }
    return middle->texture.code == code ? middle : nullptr;
}

bool tGlyphArray::SortByCode() {
    auto byCode = [](const tGlyph& a, const tGlyph& b) { return a.texture.code < b.texture.code; };
    if (std::is_sorted(records, records + count, byCode)) return false;
    std::stable_sort(records, records + count, byCode);
    return true;
}

float tTextureGlyphArray::GetGlyphWidth(int index) {
    tTextureGlyph* glyph = GetTextureGlyph(index);
    return glyph ? glyph->width : 0.0f;
}

// ---- tFont ----

const unsigned short* tFont::NextLine(const unsigned short* text) {
    if (!text) return nullptr;
    for (; *text; ++text)
        if (*text == LINE_FEED) return text + 1;
    return nullptr;
}

void tFont::DisplayTextCentred(const char* text, int flags) {
    unsigned short wide[TEXT_BUFFER_UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, TEXT_BUFFER_UNITS);
    DisplayTextCentred(wide, flags);
}

void tFont::DisplayTextCentred(const unsigned short* text, int flags) {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    tMatrixStack* stack = context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
    if (!stack || !text) return;
    const float h = GetLineHeight();
    stack->Push();
    // A text 40 high starts at y = 20 and runs down from there.
    if (flags & CENTRE_TEXT) stack->Translate(0.0f, GetTextHeight(text) * 0.5f, 0.0f);
    for (const unsigned short* line = text; line; line = NextLine(line)) {
        // The inner push confines the centring shift to one line, while the step down after the
        // pop adds up. A text ending in a line feed yields one more, empty line.
        stack->Push();
        if (flags & CENTRE_LINES) stack->Translate(-GetLineWidth(line) * 0.5f, 0.0f, 0.0f);
        DisplayLine(line);
        stack->Pop();
        stack->Translate(0.0f, -h, 0.0f);
    }
    stack->Pop();
}
