/*
 * Draws and measures text as textured quads, and loads fonts from chunk files. Loading reads a
 * glyph sheet and its glyph records, puts the records in code order, turns the sheet into one or
 * more texture pages and hands glyphs, pages and shader to the font. Drawing looks up each
 * character, with a missing letter as fallback, and walks a line once per page, because a
 * primitive stream uses a single texture; a last pass fills the gaps between letters. Measuring
 * and drawing share one scale, in pixels or screen fractions by the unit mode. The image font
 * keeps its sheet as an image and makes no textures.
 */
#include "tTextureFont.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "gcPrimStream.h"
#include "m3dUnicode.h"
#include "mddiRenderContext.h"
#include "mddiShader.h"
#include "mddiTexture.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImage.h"
#include "tImageHandler.h"
#include "tImageLoader.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tTexture.h"

namespace {

constexpr unsigned int TEX = mddiParameterId("TEX\0");
constexpr unsigned int LIT = mddiParameterId("LIT\0");
constexpr unsigned int BLMD = mddiParameterId("BLMD");
constexpr unsigned int FIMD = mddiParameterId("FIMD");
constexpr unsigned int ATST = mddiParameterId("ATST");

// Normalised sizes are taken at this aspect.
constexpr float ASPECT = 1.33f;
// Texts are widened into buffers of this size.
constexpr int UNITS = tFont::TEXT_BUFFER_UNITS;

// a / b, or 0 where b is 0 (a cell height or divisor a file left at 0 draws nothing rather than
// infinities).
float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// A float pixel count from a file as a whole number of pixels, truncated; out-of-range values and
// NaN are held to a range every later sum fits in.
int TruncatePixels(float v) {
    constexpr float limit = 1 << 30;
    // Only NaN differs from itself. It has to be caught here, since clamping would let it through
    // and converting it to int is undefined. Otherwise 12.9 gives 12 and -0.5 gives 0.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

bool PowerOfTwo(int v) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero would pass that test, hence the lower limit.
    return v >= 1 && (v & (v - 1)) == 0;
}

mddiRenderContext* RenderDevice() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetRenderDevice() : nullptr;
}

tMatrixStack* WorldStack() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
}

// The units of the line before its end or its line feed.
int LineLength(const unsigned short* text) {
    // The line feed is not counted: "AB", a line feed and "C" give 2, and a text that starts with
    // a line feed gives 0.
    int n = 0;
    while (text[n] && text[n] != tFont::LINE_FEED) ++n;
    return n;
}

void Warn(const char* loader, const char* name, const char* why) {
    tDebug::Log(tDebug::DEBUG_WARNING) << loader << " - font " << name << ": " << why << LOG_END;
}

// The count of a glyph table: refused (with a warning) when the chunk could not list that many.
bool GlyphCountFits(tChunkFile* chunks, const char* loader, const char* name, uint32_t count, unsigned int bytes) {
    // The product is taken in 64 bits. In 32 bits, 0x20000000 glyphs of 32 bytes would wrap to 0
    // and pass. Callers check this before sizing the glyph table from the count.
    if (uint64_t{count} * bytes <= chunks->GetCurrentChunkLength()) return true;
    Warn(loader, name, "more glyphs than the chunk holds");
    return false;
}

// The font chunk's sub-chunks: the sheet (the last one given) and the glyph list (its count, then
// the glyphs, at most as many as the table holds; the rest dropped with a warning), each glyph read
// by `read` into its record. Returns the sheet with one reference, or null.
template <class Read>
tImage* ReadSheetAndGlyphs(tChunkFile* chunks, tImageLoader* imageLoader, tGlyphArray* glyphs, unsigned int glyphsId,
                           const char* loader, const char* name, Read read) {
    tImage* sheet = nullptr;
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == tImageLoader::CHUNK_ID) {
            tImage* image = imageLoader->LoadImage(chunks, 32);
            if (image) image->AddRef();
            // The last picture chunk decides even when it fails to load: the earlier sheet is
            // dropped and the result is null.
            if (sheet) sheet->Release();
            sheet = image;
        } else if (id == glyphsId) {
            // The list's own count may differ from the one in the font's header, which sized the
            // table; the smaller of the two is read.
            const uint32_t listed = chunks->GetFile()->GetDWord();
            const uint32_t kept = std::min<uint32_t>(listed, static_cast<uint32_t>(glyphs->GetNumGlyphs()));
            if (listed > kept) Warn(loader, name, "glyphs past the font's glyph count are dropped");
            for (uint32_t i = 0; i < kept && !chunks->HasError(); ++i) read(*glyphs->GetGlyph(static_cast<int>(i)));
        }
        // Every chunk begun is ended, including those with other ids, which are left unread.
        chunks->EndChunk();
    }
    return sheet;
}

// The glyph table's last checks: refused without glyphs; sorted (with a warning) when out of order.
bool FinishGlyphs(tGlyphArray* glyphs, const char* loader, const char* name) {
    // The fonts take glyph 0 as their missing letter, so a table without glyphs cannot be used.
    if (glyphs->GetNumGlyphs() < 1) {
        Warn(loader, name, "no glyphs");
        return false;
    }
    if (glyphs->SortByCode()) Warn(loader, name, "glyphs out of code order were sorted");
    return true;
}

}  // namespace

// ---- tTextureFont ----

tTextureFont::~tTextureFont() {
    // The font owns the page array itself as well as one reference to each page in it.
    for (int i = 0; i < numPages; ++i)
        if (pages[i]) pages[i]->Release();
    delete[] pages;
    if (glyphs) glyphs->Release();
    if (shader) shader->Release();
}

// Takes over the page array and adds a reference of its own to each page, to the glyphs and to the
// shader. Line spacing goes back to 1 and the colour to opaque white.
void tTextureFont::Setup(int mode, float wDivisor, float hDivisor, float fontSize, tTextureGlyphArray* glyphArray,
                         tTexture** pageArray, int pageCount, tShader* fontShader) {
    unitMode = mode;
    widthDivisor = wDivisor;
    heightDivisor = hDivisor;
    size = fontSize;
    lineSpacing = 1.0f;
    // The new array is referenced before the old one is released, so passing the array already in
    // use does not destroy it. The shader below follows the same order.
    if (glyphArray) glyphArray->AddRef();
    if (glyphs) glyphs->Release();
    glyphs = glyphArray;
    // Points into the glyph array and holds no reference of its own, so it is valid only as long
    // as that array is kept.
    missingLetter = glyphs ? glyphs->GetTextureGlyph(0) : nullptr;
    pages = pageArray;
    numPages = pageArray ? std::clamp(pageCount, 0, MAX_PAGES) : 0;
    for (int i = 0; i < numPages; ++i)
        if (pages[i]) pages[i]->AddRef();
    if (fontShader) fontShader->AddRef();
    if (shader) shader->Release();
    shader = fontShader;
    colour = 0xFFFFFFFFu;
}

void tTextureFont::SetMissingLetter(uint16_t code) {
    // A code the font does not have leaves the current missing letter in place.
    if (tTextureGlyph* glyph = glyphs ? glyphs->FindTextureGlyph(code) : nullptr) missingLetter = glyph;
}

tTextureGlyph* tTextureFont::Glyph(unsigned short code) const {
    tTextureGlyph* glyph = glyphs ? glyphs->FindTextureGlyph(code) : nullptr;
    // Null comes back only when there is no missing letter either.
    return glyph ? glyph : missingLetter;
}

// Turns sheet pixels into text units. With size 24 and cell height 32, the pixel scale is 0.75; in
// normalised units with a width divisor of 640 it is 0.75 / 640, about 0.00117.
float tTextureFont::Scale() const {
    const float scale = Ratio(size, glyphs ? glyphs->cellHeight : 0.0f);
    return unitMode == UNITS_PIXELS ? scale : Ratio(scale, widthDivisor);
}

float tTextureFont::QuadHeight() const {
    if (unitMode == UNITS_PIXELS) return size;
    // Size 24 with a height divisor of 480 gives 0.05, and dividing by the aspect makes it about
    // 0.0376.
    if (unitMode == UNITS_NORMALISED) return Ratio(size, heightDivisor) / ASPECT;
    return 0.0f;
}

float tTextureFont::QuadWidth(float pixels) const {
    const float scale = Ratio(size, glyphs ? glyphs->cellHeight : 0.0f);
    if (unitMode == UNITS_PIXELS) return pixels * scale;
    // For normalised units this equals pixels times Scale(), so quads and pen steps agree.
    if (unitMode == UNITS_NORMALISED) return scale * Ratio(pixels, widthDivisor);
    return 0.0f;
}

float tTextureFont::GetLineHeight() {
    // The spacing is added to the size before any division, so it is in the same pixels as the
    // size: size 24 with spacing 1 gives 25.
    if (unitMode == UNITS_PIXELS) return size + lineSpacing;
    return Ratio(size + lineSpacing, heightDivisor) / ASPECT;
}

float tTextureFont::GetLineSpacing() {
    if (unitMode == UNITS_PIXELS) return lineSpacing;
    return Ratio(lineSpacing, heightDivisor) / ASPECT;
}

float tTextureFont::GetLineWidth(const unsigned short* text) {
    if (!text || (unitMode != UNITS_PIXELS && unitMode != UNITS_NORMALISED)) return 0.0f;
    const float scale = Scale();
    float width = 0.0f;
    // The width is the sum of the advances up to the line's end; bearings are not added
    // separately. Characters the font does not have count with the missing letter's advance.
    for (int i = 0, n = LineLength(text); i < n; ++i)
        if (const tTextureGlyph* glyph = Glyph(text[i])) width += glyph->advance * scale;
    return width;
}

float tTextureFont::GetTextHeight(const unsigned short* text) {
    // There is one line more than there are line feeds, so empty or null text is still one line
    // high, and a line feed at the end adds an empty line.
    int lines = 1;
    for (const unsigned short* c = text; c && *c; ++c) lines += *c == LINE_FEED ? 1 : 0;
    return GetLineHeight() * static_cast<float>(lines);
}

float tTextureFont::GetTextWidth(const unsigned short* text) {
    float widest = 0.0f;
    // Each line is measured from its start, as GetLineWidth stops at the line feed by itself.
    for (const unsigned short* line = text; line; line = NextLine(line)) widest = std::max(widest, GetLineWidth(line));
    return widest;
}

// The char versions widen into a buffer on the stack and call the 16-bit versions. Null is treated
// as empty text, which is 0 wide but one line high.
float tTextureFont::GetLineWidth(const char* text) {
    unsigned short wide[UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, UNITS);
    return GetLineWidth(wide);
}

float tTextureFont::GetTextHeight(const char* text) {
    unsigned short wide[UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, UNITS);
    return GetTextHeight(wide);
}

float tTextureFont::GetTextWidth(const char* text) {
    unsigned short wide[UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, UNITS);
    return GetTextWidth(wide);
}

void tTextureFont::DisplayText(const char* text) {
    unsigned short wide[UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, UNITS);
    DisplayText(wide);
}

void tTextureFont::DisplayLine(const char* text) {
    unsigned short wide[UNITS];
    m3d::AsciiToUnicode(text ? text : "", wide, UNITS);
    DisplayLine(wide);
}

void tTextureFont::DisplayText(const unsigned short* text) {
    tMatrixStack* stack = WorldStack();
    if (!stack || !text) return;
    const float h = GetLineHeight();
    // Each line is drawn at the origin and the world matrix then moves down one line height, so
    // with a height of 25 the third line lies at -50. There must be no exit between Push and Pop,
    // or the caller's matrix would stay shifted.
    stack->Push();
    for (const unsigned short* line = text; line; line = NextLine(line)) {
        DisplayLine(line);
        stack->Translate(0.0f, -h, 0.0f);
    }
    stack->Pop();
}

// Null means the page cannot be drawn and there is nothing to end; any other result must be given
// to EndPrims before the next page begins.
gcPrimStream* tTextureFont::BeginPage(int page) {
    mddiRenderContext* device = RenderDevice();
    tTexture* texture = GetPage(page);
    if (!device || !texture || !texture->GetTexture()) return nullptr;
    mddiShader* deviceShader = shader ? shader->GetShader() : nullptr;
    // All pages share one shader, so the page's texture has to be set before its stream starts.
    if (deviceShader) deviceShader->SetTexture(TEX, texture->GetTexture());
    return device->BeginPrims(deviceShader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1u, 0);
}

void tTextureFont::DisplayLine(const unsigned short* text) {
    mddiRenderContext* device = RenderDevice();
    // The check on the missing letter is what lets the loops below use Glyph's result without
    // testing it.
    if (!device || !text || !missingLetter) return;
    const float scale = Scale();
    const int n = LineLength(text);
    for (int page = 0; page < numPages; ++page) {
        gcPrimStream* stream = BeginPage(page);
        if (!stream) continue;
        float x = 0.0f;
        for (int i = 0; i < n; ++i) {
            const tTextureGlyph* glyph = Glyph(text[i]);
            if (glyph->page == page) DrawLetter(stream, *glyph, x + glyph->leftBearing * scale);
            // The pen moves for letters on other pages too; otherwise letters drawn in different
            // passes would not line up.
            x += glyph->advance * scale;
        }
        device->EndPrims(stream);
    }
    // The gap pass; an empty line counts as the one character that ends it.
    gcPrimStream* stream = BeginPage(0);
    if (!stream) return;
    float x = 0.0f, right = 0.0f;
    for (int i = 0; i < std::max(n, 1); ++i) {
        const tTextureGlyph* glyph = Glyph(text[i]);
        // The gap before a letter is the previous letter's right bearing plus its own left
        // bearing. At scale 1, two letters of width 10, left bearing 1 and right bearing 2 give
        // gaps of 1 at 0 and 3 at 11, then a closing gap of 2 at 24. This matches the letter pass
        // where a glyph's advance is the sum of its bearings and width, here 13.
        DrawBlank(stream, x, right + glyph->leftBearing);
        x += scale * (glyph->width + right + glyph->leftBearing);
        right = glyph->rightBearing;
    }
    DrawBlank(stream, x, right);
    device->EndPrims(stream);
}

void tTextureFont::Quad(gcPrimStream* stream, float x, float w, float h, float uLeft, float uRight, float vTop,
                        float vBottom) {
    // Two triangles hanging down from the line's top at y 0. The texture coordinates below list
    // the corners in the same order, so a change to one table needs the same change in the other.
    const mddiVector corners[6] = {{x, -h, 0.0f}, {x, 0.0f, 0.0f},     {x + w, 0.0f, 0.0f},
                                   {x, -h, 0.0f}, {x + w, 0.0f, 0.0f}, {x + w, -h, 0.0f}};
    const mddiVector2 uvs[6] = {{uLeft, vBottom}, {uLeft, vTop},  {uRight, vTop},
                                {uLeft, vBottom}, {uRight, vTop}, {uRight, vBottom}};
    for (int i = 0; i < 6; ++i) stream->Vertex(&corners[i], colour, &uvs[i]);
}

void tTextureFont::DrawLetter(gcPrimStream* stream, const tTextureGlyph& glyph, float x) {
    // Called only while the page's stream is open, so BeginPage has already found the page and its
    // device texture to be there.
    mddiTexture* texture = GetPage(glyph.page)->GetTexture();
    const float texW = static_cast<float>(texture->GetWidth()), texH = static_cast<float>(texture->GetHeight());
    const float c = glyphs->cellHeight;
    const float gx = static_cast<float>(glyph.x), gy = static_cast<float>(glyph.y);
    // Glyph rows count from the top of the sheet and v runs upwards, hence the subtraction: on a
    // texture 256 high, a cell of 32 at y 32 spans v 0.875 down to 0.75. Every letter shows the
    // full cell height.
    Quad(stream, x, QuadWidth(glyph.width), QuadHeight(), Ratio(gx, texW), Ratio(gx + glyph.width, texW),
         1.0f - Ratio(gy, texH), 1.0f - Ratio(gy + c, texH));
}

void tTextureFont::DrawBlank(gcPrimStream* stream, float x, float gap) {
    mddiTexture* texture = GetPage(0)->GetTexture();
    const float texW = static_cast<float>(texture->GetWidth()), texH = static_cast<float>(texture->GetHeight());
    // The gap is filled from the two leftmost pixel columns of page 0's top cell row, stretched to
    // its width, so whatever lies there shows between letters. Page layout has to leave that strip
    // blank for gaps to stay empty.
    Quad(stream, x, QuadWidth(gap), QuadHeight(), 0.0f, Ratio(2.0f, texW), 1.0f,
         1.0f - Ratio(glyphs->cellHeight, texH));
}

// ---- tTextureGlyphRetriever ----

tTextureGlyphRetriever::tTextureGlyphRetriever(tImage* sheetImage, tTextureGlyphArray* glyphArray)
    : tBitmapGlyphRetriever(glyphArray), sheet(sheetImage) {
    if (sheet) sheet->AddRef();
    const int n = glyphArray ? glyphArray->GetNumGlyphs() : 0;
    int* widths = n > 0 ? new (std::nothrow) int[static_cast<size_t>(n)] : nullptr;
    // Leaves without SetWidths having run; users have to ask IsReady before packing.
    if (n > 0 && !widths) return;
    // Sheet widths are floats, but regions are copied in whole pixels, so a width of 12.9 copies
    // 12 columns.
    for (int i = 0; i < n; ++i) widths[i] = TruncatePixels(glyphArray->GetGlyphWidth(i));
    ready = SetWidths(widths, glyphArray ? TruncatePixels(glyphArray->cellHeight) : 0);
    delete[] widths;
}

tTextureGlyphRetriever::~tTextureGlyphRetriever() {
    if (sheet) sheet->Release();
}

bool tTextureGlyphRetriever::GetGlyph(int index, tImage* destination, int x, int y) {
    tGlyph* glyph = glyphs ? glyphs->GetGlyph(index) : nullptr;
    // The glyph table and the widths taken at construction are separate, so an index has to lie
    // within both.
    if (!glyph || !destination || index >= widthCount) return false;
    // Copies the full cell height for every glyph, from its place on the sheet to the place given
    // on the page.
    destination->CopyRegion(sheet, glyph->texture.x, glyph->texture.y, widths[index], glyphHeight, x, y);
    return true;
}

// ---- tTextureFontLoader ----

tTextureFontLoader::tTextureFontLoader() : tSimpleChunkHandler(CHUNK_ID), imageLoader(new (std::nothrow) tImageLoader()) {
    if (imageLoader) imageLoader->AddRef();
}

tTextureFontLoader::~tTextureFontLoader() {
    if (imageLoader) imageLoader->Release();
}

// Lays the glyphs out again on as many pages as they need and passes each finished page to the
// sink. False can come after some pages were already passed on, so the caller has to clean those
// up.
bool tTextureFontLoader::RepackGlyphs(const char* name, tImage* sheet, tTextureGlyphArray* glyphs, int spacing,
                                      int largest, PageSink& sink) {
    static const char* const self = "tTextureFontLoader";
    if (!sheet || !glyphs) return false;
    tTextureGlyphRetriever retriever(sheet, glyphs);
    if (!retriever.IsReady()) return false;
    tBitmapFontRepacker packer(&retriever, spacing);
    tImage* page = nullptr;
    if (sheet->GetDepth() == 32) {
        page = new (tImage::ALLOC_TEMP) tImage32();
    } else if (auto* page8 = new (tImage::ALLOC_TEMP) tImage8()) {
        // Any depth other than 32 is taken to be an 8-bit sheet. The page gets the same palette,
        // so copied indices keep their colours.
        auto* sheet8 = static_cast<tImage8*>(sheet);
        page8->SetPalette(sheet8->GetPalette(), tImage8::PALETTE_ENTRIES);
        page8->SetUsedColours(sheet8->GetUsedColours());
        page = page8;
    }
    if (!page) return false;
    page->AddRef();
    page->SetHasAlpha(sheet->GetHasAlpha());
    page->CopyName(sheet);
    bool laidOut = true;
    // One page image serves for all pages: it is resized and cleared on every round, so the sink
    // must be done with it when TakePage returns.
    for (int count = 0; !packer.FinishedPacking(); ++count) {
        int pw = 0, ph = 0;
        // Tested only while glyphs are left over, so a font that fills exactly the allowed number
        // of pages is still accepted.
        if (count == tTextureFont::MAX_PAGES) {
            Warn(self, name, "the glyphs need more than 32 pages");
            laidOut = false;
            break;
        }
        if (!packer.CalcSize(pw, ph, largest, largest, true)) {
            Warn(self, name, "the glyphs cannot be laid out on pages");
            laidOut = false;
            break;
        }
        page->SetSize(pw, ph);
        page->Clear(0);
        // When nothing fits on a freshly cleared page, further pages would not help; without this
        // exit the loop would go on making empty ones up to the page limit.
        if (packer.PackLetters(page, count, PAGE_START_X, true) == 0) {
            Warn(self, name, "a glyph is too large for an empty page");
            laidOut = false;
            break;
        }
        sink.TakePage(count, page);
    }
    page->Release();
    return laidOut;
}

bool tTextureFontLoader::MakePages(const char* name, tImage* sheet, tTextureGlyphArray* glyphs, int spacing,
                                   tTexture** pages, int* pageCount) {
    mddiRenderContext* device = RenderDevice();
    const int largest = device ? device->GetMaxTextureDimension() : 0;
    const int w = sheet->GetWidth(), h = sheet->GetHeight();
    // A sheet the device can take whole becomes the only page, and the glyphs keep their positions
    // from the file. With a largest side of 2048, a 256 by 128 sheet passes and a 300 by 128 one
    // is laid out again. Without a device the largest side is 0, so no sheet passes.
    if (PowerOfTwo(w) && PowerOfTwo(h) && w <= largest && h <= largest) {
        pages[0] = converter.ImageToTexture(sheet, false);
        *pageCount = 1;
        return true;
    }
    // Each page becomes a texture; without a device the pages are held to the largest side any
    // image takes.
    struct Textures final : PageSink {
        void TakePage(int index, tImage* page) override {
            // The count grows with each page, so that after a failure the loader knows which
            // entries to release.
            pages[index] = converter->ImageToTexture(page, false);
            *count = index + 1;
        }
        tImageConverter* converter;
        tTexture** pages;
        int* count;
    } textures;
    textures.converter = &converter, textures.pages = pages, textures.count = pageCount;
    *pageCount = 0;
    return RepackGlyphs(name, sheet, glyphs, spacing, largest > 0 ? largest : tImageHandler::MAX_SIDE, textures);
}

tEntity* tTextureFontLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    static const char* const self = "tTextureFontLoader";
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const float size = chunks->GetFloat();
    const float cellHeight = chunks->GetFloat();
    // Every value other than 1 means normalised units.
    const int unitMode = file->GetDWord() == 1 ? tTextureFont::UNITS_PIXELS : tTextureFont::UNITS_NORMALISED;
    const float widthDivisor = static_cast<float>(static_cast<int32_t>(file->GetDWord()));
    const float heightDivisor = static_cast<float>(static_cast<int32_t>(file->GetDWord()));
    const uint32_t glyphCount = file->GetDWord();
    const int spacing = static_cast<int32_t>(file->GetDWord());
    char shaderName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(shaderName);
    // Set before the first check, so each early return reports an error; only a font that was
    // fully set up changes it.
    status = LOAD_ERROR;
    if (chunks->HasError() || !GlyphCountFits(chunks, self, name, glyphCount, GLYPH_BYTES) || !imageLoader)
        return nullptr;
    // Spacing is a gap in pixels; a page is never wider than 4,096 of them.
    if (spacing < 0 || spacing > tImageHandler::MAX_SIDE) {
        Warn(self, name, "spacing out of range");
        return nullptr;
    }

    auto* glyphs = new (std::nothrow) tTextureGlyphArray();
    if (!glyphs) return nullptr;
    glyphs->AddRef();
    glyphs->SetNumGlyphs(static_cast<int>(glyphCount));
    // A cell height of zero or less leaves the array's own default.
    if (cellHeight > 0.0f) glyphs->cellHeight = cellHeight;
    tImage* sheet = ReadSheetAndGlyphs(chunks, imageLoader, glyphs, GLYPHS_ID, self, name, [&](tGlyph& record) {
        // The fields are read in file order, so these lines cannot be rearranged. Codes keep their
        // low 16 bits: 0x10041 becomes 0x0041. Page 0 is right for a sheet used whole.
        tTextureGlyph& g = record.texture;
        g.x = static_cast<int32_t>(file->GetDWord());
        g.y = static_cast<int32_t>(file->GetDWord());
        g.width = chunks->GetFloat();
        g.advance = chunks->GetFloat();
        g.leftBearing = chunks->GetFloat();
        g.rightBearing = chunks->GetFloat();
        g.code = static_cast<uint16_t>(file->GetDWord());
        g.page = 0;
    });

    tTextureFont* font = nullptr;
    // Allocated below with every entry null, so pages that were never made can be told apart.
    tTexture** pages = nullptr;
    int pageCount = 0;
    if (!sheet) {
        if (!chunks->HasError()) Warn(self, name, "no glyph sheet");
    } else if (!chunks->HasError() && FinishGlyphs(glyphs, self, name) &&
               (pages = new (std::nothrow) tTexture*[tTextureFont::MAX_PAGES]()) != nullptr) {
        if (MakePages(name, sheet, glyphs, spacing, pages, &pageCount)) {
            tSafeEntityCaster<tShader> shaders;
            // A shader already in the store under this name is used as it is; the settings below
            // go only to a newly made one.
            tShader* shader = tSafeEntityCaster<tShader>::As(store->Find(shaders, tEntity::MakeUID(shaderName)));
            if (!shader && (shader = new (std::nothrow) tShader()) != nullptr && shader->GetShader()) {
                mddiShader* device = shader->GetShader();
                device->SetInt(LIT, 0);
                device->SetInt(BLMD, 1);
                device->SetInt(FIMD, 1);
                device->SetInt(ATST, 1);
            }
            font = new (std::nothrow) tTextureFont();
            if (font) {
                font->SetName(name);
                font->Setup(unitMode, widthDivisor, heightDivisor, size, glyphs, pages, pageCount, shader);
                // The array now belongs to the font; clearing the pointer keeps the cleanup below
                // from freeing it.
                pages = nullptr;
                status = LOAD_OK;
            } else if (shader && shader->GetRefCount() == 0) {
                // A new shader that no font took has no owner and is disposed of here; one that
                // others hold has a count above zero and is left alone.
                shader->Release();
            }
        }
        // Reached with pages only when no font took them, for instance after a layout that failed
        // partway.
        if (pages) {
            for (int i = 0; i < pageCount; ++i)
                if (pages[i]) pages[i]->Release();
            delete[] pages;
        }
    }
    // These are the loader's own references: a finished font holds its own on the glyphs, while
    // the sheet's pixels are already in the textures.
    if (sheet) sheet->Release();
    glyphs->Release();
    return font;
}

// ---- tImageFont ----

tImageFont::tImageFont(tImage* sheet, tImageGlyphArray* glyphArray)
    : image(sheet), missingLetter(glyphArray ? glyphArray->GetImageGlyph(0) : nullptr), glyphs(glyphArray) {
    (void)flag;
    // The font keeps both objects alive; the missing letter points into the glyph array and relies
    // on that reference.
    if (image) image->AddRef();
    if (glyphs) glyphs->AddRef();
}

tImageFont::~tImageFont() {
    if (image) image->Release();
    if (glyphs) glyphs->Release();
}

tImageFontLoader::tImageFontLoader() : tSimpleChunkHandler(CHUNK_ID), imageLoader(new (std::nothrow) tImageLoader()) {
    // If the allocation failed the pointer stays null, and LoadObject refuses to load.
    if (imageLoader) imageLoader->AddRef();
}

tImageFontLoader::~tImageFontLoader() {
    if (imageLoader) imageLoader->Release();
}

// Follows the texture font's loading, but the cell height is a whole number and there are no
// units, pages or shader to read.
tEntity* tImageFontLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    static const char* const self = "tImageFontLoader";
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const int cellHeight = static_cast<int32_t>(file->GetDWord());
    const uint32_t glyphCount = file->GetDWord();
    status = LOAD_ERROR;
    if (chunks->HasError() || !GlyphCountFits(chunks, self, name, glyphCount, GLYPH_BYTES) || !imageLoader)
        return nullptr;
    auto* glyphs = new (std::nothrow) tImageGlyphArray();
    if (!glyphs) return nullptr;
    glyphs->AddRef();
    glyphs->SetNumGlyphs(static_cast<int>(glyphCount));
    if (cellHeight > 0) glyphs->cellHeight = cellHeight;
    tImage* sheet = ReadSheetAndGlyphs(chunks, imageLoader, glyphs, GLYPHS_ID, self, name, [&](tGlyph& record) {
        tImageGlyph& g = record.image;
        g.x = static_cast<int32_t>(file->GetDWord());
        g.y = static_cast<int32_t>(file->GetDWord());
        // The number of values read is the array's length, so changing that length changes the
        // file layout this expects.
        for (int32_t& v : g.values) v = static_cast<int32_t>(file->GetDWord());
        g.code = static_cast<uint16_t>(file->GetDWord());
    });
    tImageFont* font = nullptr;
    if (!sheet) {
        if (!chunks->HasError()) Warn(self, name, "no glyph sheet");
    } else if (!chunks->HasError() && FinishGlyphs(glyphs, self, name)) {
        font = new (std::nothrow) tImageFont(sheet, glyphs);
        if (font) {
            font->SetName(name);
            status = LOAD_OK;
        }
    }
    // Drops the loader's references; on success the font's own keep sheet and glyphs alive, on
    // failure this lets them go.
    if (sheet) sheet->Release();
    glyphs->Release();
    return font;
}
