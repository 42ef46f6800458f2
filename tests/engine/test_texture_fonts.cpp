// Texture fonts and image fonts loaded from scene files written by the font-scene tool: metrics in
// both unit modes, the missing letter, sheets used as they are and repacked (every glyph's pixels
// compared with the sheet), the quads text is drawn with as they reach the graphics processor, a
// golden picture of text, and the refusals of faulty chunks.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/pixel_frame.h"
#include "engine/scene_test_support.h"
#include "font_scenes.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "mddiTexture.h"
#include "tImage.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tTexture.h"
#include "tTextureFont.h"

namespace {

using scene_test::SceneTest;
using namespace zvtools;

// One vertex as the primitive stream wrote it: position, colour (red, green, blue, alpha) and
// texture coordinates.
struct Written {
    float x, y, z;
    // Kept as the one 32-bit word that was written, with red in the highest byte and alpha in the
    // lowest.
    uint32_t colour;
    float u, v;
};

// The vertices written to the processor since the call `from`, in order (format 0x21).
std::vector<Written> WrittenSince(int from) {
    // Keeps only the 32-bit float and integer writes, in the order they were made. A vertex is six
    // such words: three of position, one of colour and two of texture coordinates. The colour is
    // the integer one, so it is read through the other member of the argument.
    std::vector<HostGxArg> words;
    for (int i = from; i < hostGxControlCallCount(); ++i) {
        const HostGxCall call = hostGxControlCall(i);
        if (call.op == HOST_GX_OP_WRITE_F32 || call.op == HOST_GX_OP_WRITE_U32) words.push_back(call.arg[0]);
    }
    std::vector<Written> vertices;
    // Stops before an incomplete group of six, so a cut-off vertex at the end is not read past the
    // list.
    for (size_t i = 0; i + 6 <= words.size(); i += 6)
        vertices.push_back({words[i].f, words[i + 1].f, words[i + 2].f, words[i + 3].u, words[i + 4].f, words[i + 5].f});
    return vertices;
}

// Quads of six vertices that cover something (batches are padded with copies of their last vertex).
struct Quad {
    float left, right, bottom, top;
    float uLeft, uRight, vBottom, vTop;
};
// Three of the six vertices give the rectangle: 0 is left and bottom, 1 has the top and 2 the
// right. A group with no width or no height is padding and is skipped.
std::vector<Quad> Quads(const std::vector<Written>& v) {
    std::vector<Quad> quads;
    for (size_t i = 0; i + 6 <= v.size(); i += 6) {
        if (v[i].x == v[i + 2].x || v[i].y == v[i + 1].y) continue;
        quads.push_back({v[i].x, v[i + 2].x, v[i].y, v[i + 1].y, v[i].u, v[i + 2].u, v[i].v, v[i + 1].v});
    }
    return quads;
}

class TextureFontTest : public SceneTest {
protected:
    // Returns null when the loader refused the chunk, because nothing is then stored under the
    // name. The tests check for that before they use the font.
    tTextureFont* Load(const TextureFontFields& fields) {
        SceneChunk root;
        root.Add(TextureFontChunk(fields));
        LoadScene(root);
        return Find<tTextureFont>(fields.name.c_str());
    }
    // A 256 x 256 sheet holding one glyph 'A' of width 20 at (0, 0), cell height 32, size 16.
    static TextureFontFields OneGlyph(uint32_t unitMode) {
        TextureFontFields f;
        f.name = "one";
        // Size over cell height is 16 / 32, so in pixel units each measure of the sheet is halved:
        // the width of 20 becomes 10 and the advance of 22 becomes 11.
        f.size = 16.0f, f.cellHeight = 32.0f, f.unitMode = unitMode;
        f.sheet = DrawGlyphSheet(256, 256, {'A'}, {20}, 32).picture;
        GlyphSpec a;
        a.code = 'A', a.x = 0, a.y = 0, a.width = 20.0f, a.advance = 22.0f;
        f.glyphs = {a};
        return f;
    }
    static TextureFontFields Repacked() {
        // Codes 32 to 90 make 59 glyphs. Neither 300 nor 200 is a power of two, which is what
        // sends this sheet through the repacking.
        const GlyphSheet sheet = DrawGlyphSheet(300, 200, CodeRange(32, 90), {7, 9, 5}, 12);
        TextureFontFields f;
        f.name = "repacked";
        // Size and cell height are equal, so the scale is 1 and drawn sizes can be compared with
        // the sheet's numbers directly.
        f.size = 12.0f, f.cellHeight = 12.0f;
        f.sheet = sheet.picture, f.glyphs = sheet.glyphs;
        return f;
    }
};

TEST_F(TextureFontTest, PixelUnitsScaleQuadsAndAdvancesBySizeOverCellHeight) {
    tTextureFont* font = Load(OneGlyph(1));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetNumPages(), 1);  // 256 x 256 goes to the device as it is
    EXPECT_FLOAT_EQ(font->GetLineWidth("A"), 11.0f);
    // GetLineWidth stops at the line break and gives 2 * 11. GetTextWidth takes the widest line, 3
    // * 11.
    EXPECT_FLOAT_EQ(font->GetLineWidth("AA\nAAA"), 22.0f);
    EXPECT_FLOAT_EQ(font->GetTextWidth("AA\nAAA"), 33.0f);
    // The size plus a spacing of one: 16 + 1 = 17.
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 17.0f);
    // A break at the end opens one more line, so this text has three lines: 3 * 17 = 51.
    EXPECT_FLOAT_EQ(font->GetTextHeight("A\nB\n"), 51.0f);
    // Remembers how many calls had been made, so that only the vertices written from here on are
    // read back.
    const int mark = hostGxControlCallCount();
    font->DisplayLine("AA");
    const std::vector<Quad> quads = Quads(WrittenSince(mark));
    // Two glyph quads, then the gap pass: blanks before, between and after them.
    ASSERT_EQ(quads.size(), 2u);
    // Text hangs down from its origin: the top of the line is at y = 0 and the bottom at minus the
    // size.
    EXPECT_FLOAT_EQ(quads[0].left, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].right, 10.0f);
    EXPECT_FLOAT_EQ(quads[0].bottom, -16.0f);
    EXPECT_FLOAT_EQ(quads[0].top, 0.0f);
    // The second glyph starts at the advance of the first, 11, not at its right edge, 10.
    EXPECT_FLOAT_EQ(quads[1].left, 11.0f);
    EXPECT_FLOAT_EQ(quads[0].uRight, 20.0f / 256.0f);
    // The texture's v runs upwards, so the top of the sheet is 1 and a cell 32 pixels high ends at
    // 1 - 32 / 256 = 0.875.
    EXPECT_FLOAT_EQ(quads[0].vTop, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].vBottom, 1.0f - 32.0f / 256.0f);
}

TEST_F(TextureFontTest, NormalisedUnitsDivideByTheDivisorsAndTheAspect) {
    TextureFontFields fields = OneGlyph(0);
    fields.size = 24.0f;
    tTextureFont* font = Load(fields);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetUnitMode(), tTextureFont::UNITS_NORMALISED);
    // Heights are divided by 480 and by 1.33, widths by 640 alone. The line height is again the
    // size plus one, here 25. The width is the advance of 22 scaled by 24 / 32, which is 16.5,
    // over 640.
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 25.0f / 480.0f / 1.33f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 1.0f / 480.0f / 1.33f);
    EXPECT_FLOAT_EQ(font->GetLineWidth("A"), 22.0f * (24.0f / 32.0f) / 640.0f);
    EXPECT_FLOAT_EQ(font->GetTextHeight("A\nB\n"), 3.0f * font->GetLineHeight());
}

TEST_F(TextureFontTest, MissingCharactersAreTheMissingLetterUntilAnotherIsSet) {
    TextureFontFields fields = OneGlyph(1);
    // B is a copy of A with the same place on the sheet and another advance, so the width of an
    // unknown character tells which of the two stood in for it.
    GlyphSpec b = fields.glyphs[0];
    b.code = 'B', b.advance = 40.0f;
    fields.glyphs.push_back(b);
    tTextureFont* font = Load(fields);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetMissingLetter()->code, 'A');
    EXPECT_FLOAT_EQ(font->GetLineWidth("?"), 11.0f);
    // A code the font does not have must not replace the letter in use, or unknown characters
    // would have nothing to be drawn with.
    font->SetMissingLetter(0x2030);  // not in the font: kept
    EXPECT_EQ(font->GetMissingLetter()->code, 'A');
    font->SetMissingLetter('B');
    // Now B's advance is used: 40 * 0.5 = 20.
    EXPECT_FLOAT_EQ(font->GetLineWidth("?"), 20.0f);
    const int mark = hostGxControlCallCount();
    font->DisplayLine("?");
    EXPECT_EQ(Quads(WrittenSince(mark)).size(), 1u);
}

// Keeps a copy of every page image.
struct PageCopies final : tTextureFontLoader::PageSink {
    // Takes a copy, so the comparison does not depend on what becomes of the page after this call.
    // Pages must come in order from 0, because a glyph's page number is later used as a position
    // in this list.
    void TakePage(int index, tImage* page) override {
        auto* copy = new (tImage::ALLOC_TEMP) tImage32();
        copy->AddRef();
        copy->SetImage(page->GetWidth(), page->GetHeight(), page->GetPixels());
        ASSERT_EQ(index, int(pages.size()));
        pages.push_back(copy);
    }
    // Gives back the reference taken for each copy, also when a test ends early.
    ~PageCopies() {
        for (tImage* p : pages) p->Release();
    }
    std::vector<tImage*> pages;
};

TEST_F(TextureFontTest, RepackedPagesHoldEveryGlyphsPixelsAsTheSheetHadThem) {
    const TextureFontFields fields = Repacked();
    auto* sheet = new (tImage::ALLOC_TEMP) tImage32();
    sheet->AddRef();
    sheet->SetImage(fields.sheet.width, fields.sheet.height, fields.sheet.pixels.data());
    auto* glyphs = new tTextureGlyphArray();
    glyphs->AddRef();
    // Filled by hand with the sheet's positions. RepackGlyphs changes this array in place, while
    // fields keeps the old positions to compare against.
    glyphs->SetNumGlyphs(int(fields.glyphs.size()));
    glyphs->cellHeight = 12.0f;
    for (size_t i = 0; i < fields.glyphs.size(); ++i) {
        const GlyphSpec& g = fields.glyphs[i];
        *glyphs->GetTextureGlyph(int(i)) = {g.code, g.x, g.y, g.width, g.advance, g.leftBearing, g.rightBearing, 0};
    }
    PageCopies copies;
    // Pages are limited to 64 pixels here, so the glyphs have to spread over several and the page
    // numbers are tested too.
    ASSERT_TRUE(tTextureFontLoader::RepackGlyphs("repacked", sheet, glyphs, 2, 64, copies));
    ASSERT_GT(copies.pages.size(), 2u);
    for (const tImage* page : copies.pages) {
        // A power of two has a single bit set, so n & (n - 1) is 0: 64 & 63 is 0, but 48 & 47 is
        // 32.
        EXPECT_EQ(page->GetWidth() & (page->GetWidth() - 1), 0);
        EXPECT_EQ(page->GetHeight() & (page->GetHeight() - 1), 0);
        EXPECT_LE(page->GetWidth(), 64);
    }
    int differing = 0;
    for (size_t i = 0; i < fields.glyphs.size(); ++i) {
        const GlyphSpec& from = fields.glyphs[i];
        const tTextureGlyph* to = glyphs->GetTextureGlyph(int(i));
        // The page number and then the glyph's extent are checked before any pixel is read, since
        // the loop below would otherwise read outside the list or the page.
        ASSERT_LT(to->page, int(copies.pages.size()));
        tImage* page = copies.pages[size_t(to->page)];
        ASSERT_LE(to->x + int(from.width), page->GetWidth()) << i;
        ASSERT_LE(to->y + 12, page->GetHeight()) << i;
        for (int v = 0; v < 12; ++v)
            for (int u = 0; u < int(from.width); ++u)
                differing += page->GetColour(to->x + u, to->y + v) != fields.sheet.At(from.x + u, from.y + v);
    }
    EXPECT_EQ(differing, 0);
    // The first page keeps the two blank columns the gap pass samples.
    for (int y = 0; y < copies.pages[0]->GetHeight(); ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(copies.pages[0]->GetColour(x, y), 0u);
    glyphs->Release();
    sheet->Release();
}

TEST_F(TextureFontTest, ASheetTheDeviceCannotTakeIsRepackedIntoPowerOfTwoPages) {
    tTextureFont* font = Load(Repacked());
    ASSERT_NE(font, nullptr);
    // Without the small limit of the test above, all 59 glyphs fit on one page.
    ASSERT_EQ(font->GetNumPages(), 1);
    mddiTexture* page = font->GetPage(0)->GetTexture();
    EXPECT_EQ(page->GetWidth(), 128);
    EXPECT_EQ(page->GetHeight(), 128);
    // Positions moved to the page: none is left where the sheet had it.
    int moved = 0;
    // Built a second time to have the positions of the sheet, as the font's own glyphs now hold
    // those of the page.
    const TextureFontFields fields = Repacked();
    for (size_t i = 0; i < fields.glyphs.size(); ++i) {
        const tTextureGlyph* g = font->GetGlyphs()->GetTextureGlyph(int(i));
        moved += g->x != fields.glyphs[i].x || g->y != fields.glyphs[i].y;
        // Columns 0 and 1 belong to the blank strip that the gap pass samples, so no glyph may
        // start there.
        EXPECT_GE(g->x, 2);
    }
    // A glyph may by chance land where it was before, so the test asks for more than 50 of the 59
    // and not for all.
    EXPECT_GT(moved, 50);
}

TEST_F(TextureFontTest, AnIndexedSheetIsRepackedIntoPalettisedPages) {
    TextureFontFields fields = Repacked();
    Picture& sheet = fields.sheet;
    // Gives each colour the number of its first appearance, so the picture can be written as
    // indices with a palette.
    std::map<uint32_t, uint8_t> index;
    for (uint32_t c : sheet.pixels) {
        if (!index.count(c)) {
            // Since C++17 the right side of an assignment is evaluated first, so the size is taken
            // before index[c] adds its entry. The first colour gets 0, the same as its place in
            // the palette; the other order would shift every index by one.
            index[c] = static_cast<uint8_t>(index.size());
            sheet.palette.push_back(c);
        }
        sheet.indices.push_back(index[c]);
    }
    // Indices are bytes, so more than 256 colours would wrap round and name wrong entries.
    ASSERT_LE(sheet.palette.size(), 256u);
    tTextureFont* font = Load(fields);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetNumPages(), 1);
    // The page must keep the sheet's 8-bit palettised format; a page widened to full colour would
    // show here.
    EXPECT_EQ(font->GetPage(0)->GetTexture()->GetPixelFormat(), PIXEL_PAL8);
    EXPECT_EQ(font->GetPage(0)->GetTexture()->GetWidth(), 128);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(TextureFontTest, TextIsOneQuadAGlyphOnItsPageThenTheGapPass) {
    tTextureFont* font = Load(Repacked());
    ASSERT_NE(font, nullptr);
    Device()->Forget();
    const int mark = hostGxControlCallCount();
    font->DisplayText("AB C\nZ");
    // Each line is one batch for its glyphs and one for its gaps. The move to the next line is 12
    // + 1 = 13 down, made after every line, the last included, and the final pop undoes both
    // moves.
    EXPECT_EQ(Device()->Lines({"BeginPrims", "EndPrims", "PushMatrix", "PopMatrix", "MultMatrix"}),
              (std::vector<std::string>{"PushMatrix(0)", "BeginPrims(shader,0,00000021,0)", "EndPrims()",
                                        "BeginPrims(shader,0,00000021,0)", "EndPrims()", "MultMatrix(0,t=0 -13 0)",
                                        "BeginPrims(shader,0,00000021,0)", "EndPrims()",
                                        "BeginPrims(shader,0,00000021,0)", "EndPrims()", "MultMatrix(0,t=0 -13 0)",
                                        "PopMatrix(0)"}));
    const std::vector<Quad> quads = Quads(WrittenSince(mark));
    // "AB C": four glyphs, five blanks; "Z": one glyph, two blanks.
    ASSERT_EQ(quads.size(), 12u);
    const tTextureGlyph* b = font->GetGlyphs()->FindTextureGlyph('B');
    const float page = 128.0f;
    EXPECT_FLOAT_EQ(quads[1].uLeft, float(b->x) / page);
    EXPECT_FLOAT_EQ(quads[1].uRight, (float(b->x) + b->width) / page);
    EXPECT_FLOAT_EQ(quads[1].vTop, 1.0f - float(b->y) / page);
    EXPECT_FLOAT_EQ(quads[1].left, font->GetGlyphs()->FindTextureGlyph('A')->advance + 0.5f);
    // Quads 4 to 8 are the blanks of the first line. They sample the two empty columns at the left
    // of the page.
    for (size_t i = 4; i < 9; ++i) {
        EXPECT_FLOAT_EQ(quads[i].uLeft, 0.0f) << i;
        EXPECT_FLOAT_EQ(quads[i].uRight, 2.0f / page) << i;
    }
    // Every vertex carries the font's colour (red, green, blue, alpha to the processor).
    font->SetColour(0x80FF2010u);
    const int again = hostGxControlCallCount();
    font->DisplayLine("A");
    // The font's colour has alpha in its highest byte and the processor's has it in the lowest:
    // 0x80FF2010 is written as 0xFF201080.
    for (const Written& w : WrittenSince(again)) EXPECT_EQ(w.colour, 0xFF201080u);
}

TEST_F(TextureFontTest, TextDrawsOnTheRasteriser) {
    TextureFontFields fields = Repacked();
    // Twice the cell height, so each pixel of the sheet covers two by two on the display.
    fields.size = 24.0f;
    tTextureFont* font = Load(fields);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(BeginPixelFrame(Context(), dynamic_cast<gcContext*>(scene_test::ConsoleContext()), 0xFF202838u), nullptr);
    // Pixels with y upwards: the text's top edge on row 140, from column 180.
    tMatrixStack* stack = Context()->GetMatrixStack(M3D_MATRIX_WORLD);
    OrvanicMathLibrary::Matrix place = OrvanicMathLibrary::identity;
    // Text has y upwards and the display has its rows downwards. The matrix takes (x, y) to column
    // 180 + x and row 140 - y, so the first line covers rows 140 to 164.
    place.m[5] = -1.0f;
    place.m[12] = 180.0f, place.m[13] = 140.0f, place.m[14] = 5.0f;
    stack->Load(place);
    font->DisplayText("HELLO, WORLD!\nZENTRIVERSE 0123");
    font->SetColour(0xFFFFC040u);
    // DisplayText has popped its own matrix, so this starts from the placing above. The move is
    // made in text units before the flip: column 180 + 140 = 320, row 140 + 80 = 220.
    stack->Translate(140.0f, -80.0f, 0.0f);
    font->DisplayTextCentred("CENTRED: 42", tFont::CENTRE_LINES);
    EndPixelFrame(Context());
    golden::Image image;
    ASSERT_TRUE(golden::ReadDisplayCopy(160, 120, 320, 240, &image));
    EXPECT_TRUE(golden::MatchesGolden("texture_font_text", image));
}

struct Outcome {
    const char* scene;
    bool stored;
    bool warned;
    int glyphs;  // of the stored font
};

TEST_F(TextureFontTest, FaultyChunksAreRefusedOrMendedWithAWarning) {
    // A chunk is either refused, with a warning and no font, or mended and stored. The number of
    // glyphs tells how much of a mended list was kept.
    const Outcome outcomes[] = {
        {"font_texture.m3d", true, false, 59},
        {"font_repacked.m3d", true, false, 59},
        {"font_long_list.m3d", true, true, 10},
        {"font_unsorted.m3d", true, true, 59},
        {"font_zero_cell_height.m3d", true, false, 59},
        {"font_zero_cells.m3d", false, true, 0},
        {"font_wide_glyph.m3d", false, true, 0},
        {"font_no_sheet.m3d", false, true, 0},
        {"font_no_glyphs.m3d", false, true, 0},
        {"font_huge_count.m3d", false, true, 0},
        {"font_list_past_end.m3d", true, true, 59},
    };
    std::map<std::string, SceneChunk> scenes;
    for (NamedScene& s : FontScenes()) scenes[s.name] = s.root;
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.scene);
        // Looking up an unknown name in the map would add an empty scene, and a mistyped name
        // would then pass as a refusal.
        ASSERT_EQ(scenes.count(o.scene), 1u);
        const std::string name = std::string(o.scene) == "font_texture.m3d" ? "font" : "repacked";
        tFile* file = InMemory(WriteScene(scenes[o.scene]));
        Context()->GetLoadManager()->Load(file);
        tTextureFont* font = Find<tTextureFont>(name.c_str());
        EXPECT_EQ(font != nullptr, o.stored);
        EXPECT_EQ(!TakeWarnings().empty(), o.warned);
        if (font) {
            EXPECT_EQ(font->GetGlyphs()->GetNumGlyphs(), o.glyphs);
            // Sorted or not in the file, every code is found.
            for (uint16_t c = 32; c < 32 + o.glyphs; ++c) EXPECT_NE(font->GetGlyphs()->FindGlyph(c), nullptr) << c;
            // Text in 16-bit characters, ended by 0, with 10 as the line break. In the font that
            // kept 10 glyphs none of these letters exists, so the missing letter is drawn for
            // them.
            const unsigned short text[] = {'A', 'Z', 10, 'Q', 0};
            font->DisplayText(text);
        }
        // Most of these scenes store their font under the same name, so each has to be gone before
        // the next is looked up.
        Inventory()->RemoveSectionElements("scene");
    }
}

TEST_F(TextureFontTest, ImageFontsKeepTheirSheetAndGlyphTable) {
    std::map<std::string, SceneChunk> scenes;
    for (NamedScene& s : FontScenes()) scenes[s.name] = s.root;
    LoadScene(scenes["font_image.m3d"]);
    auto* font = Find<tImageFont>("imagefont");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TakeWarnings().empty());
    ASSERT_NE(font->GetImage(), nullptr);
    EXPECT_EQ(font->GetImage()->GetWidth(), 128);
    EXPECT_EQ(font->GetGlyphs()->cellHeight, 12);
    EXPECT_EQ(font->GetGlyphs()->GetNumGlyphs(), 59);
    // The missing letter starts as the first glyph of the table, here the space.
    EXPECT_EQ(font->GetMissingLetter()->code, 32);
    EXPECT_EQ(font->GetColour(), 0x00FFFFFFu);
    const tImageGlyph* b = &font->GetGlyphs()->FindGlyph('B')->image;
    EXPECT_EQ(b->values[0], 9);  // the width, as the tool wrote it
    Inventory()->RemoveSectionElements("scene");

    tFile* file = InMemory(WriteScene(scenes["font_image_long_list.m3d"]));
    Context()->GetLoadManager()->Load(file);
    // The pointer is looked up again, because the font it named was removed with its section.
    font = Find<tImageFont>("imagefont");
    ASSERT_NE(font, nullptr);
    // The list in the file claims more than it holds; the glyphs that are there are kept and the
    // font is stored with a warning.
    EXPECT_EQ(font->GetGlyphs()->GetNumGlyphs(), 3);
    EXPECT_FALSE(TakeWarnings().empty());
    Inventory()->RemoveSectionElements("scene");

    file = InMemory(WriteScene(scenes["font_image_no_sheet.m3d"]));
    Context()->GetLoadManager()->Load(file);
    // Without a sheet there is nothing to draw from, so the font is refused. The section was
    // emptied before this load, so a font left from the scene before cannot be found here.
    EXPECT_EQ(Find<tImageFont>("imagefont"), nullptr);
    EXPECT_FALSE(TakeWarnings().empty());
}

}  // namespace
