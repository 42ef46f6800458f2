// Glyph tables, the binary search over them, the repacker's page sizes and row layout with its
// refusals, and centred text placed through the matrix stack.
#include <string>
#include <vector>

#include "engine/scene_test_support.h"
#include "tBitmapFontRepacker.h"
#include "tFont.h"
#include "tImage.h"
#include "tMatrixStack.h"

namespace {

using scene_test::SceneTest;

// The array comes back with one reference that belongs to the caller, so a test that takes one has
// to Release it. Codes are passed in ascending order because lookup is a binary search; an empty
// vector gives a count of 0.
tTextureGlyphArray* Glyphs(const std::vector<uint16_t>& codes) {
    auto* glyphs = new tTextureGlyphArray();
    glyphs->AddRef();
    glyphs->InitGlyphs(codes.data(), static_cast<int>(codes.size()));
    return glyphs;
}

TEST(GlyphArray, FindsCodesBySearchAndMissesThoseOutsideOrBetween) {
    tTextureGlyphArray* glyphs = Glyphs({32, 65, 66, 90});
    for (uint16_t code : {32, 65, 66, 90}) {
        tTextureGlyph* found = glyphs->FindTextureGlyph(code);
        ASSERT_NE(found, nullptr) << code;
        EXPECT_EQ(found->code, code);
    }
    // 31 lies below the first code and 91 above the last, 64 and 67 fall in the gaps beside 65 and
    // 66, and 0 is the smallest code a uint16_t can hold.
    for (uint16_t code : {31, 91, 64, 67, 0})
        EXPECT_EQ(glyphs->FindGlyph(code), nullptr) << code;
    // Longer tables, odd and even, find every code they hold.
    for (int n : {1, 2, 7, 96}) {
        std::vector<uint16_t> codes;
        // The codes run 10, 13, 16 and so on, up to 295 for 96 entries. The step of 3 leaves gaps,
        // so 11 is a miss between two entries, or past the end when the table holds just 10.
        for (int i = 0; i < n; ++i) codes.push_back(static_cast<uint16_t>(10 + 3 * i));
        tTextureGlyphArray* table = Glyphs(codes);
        // Subtracting the address of entry 0 turns the found pointer into an index, and GetCode
        // then has to give the same code back. This ties the search result to its place in the
        // table, not merely to a matching value.
        for (uint16_t c : codes) EXPECT_EQ(table->GetCode(int(table->FindGlyph(c) - table->GetGlyph(0))), c);
        EXPECT_EQ(table->FindGlyph(11), nullptr);
        table->Release();
    }
    tTextureGlyphArray* empty = Glyphs({});
    EXPECT_EQ(empty->FindGlyph(32), nullptr);
    empty->Release();
    glyphs->Release();
}

TEST(GlyphArray, RecordsAreSetAndReadOnlyInsideTheCount) {
    tTextureGlyphArray* glyphs = Glyphs({65, 66});
    tTextureGlyph* b = glyphs->GetTextureGlyph(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 0);
    EXPECT_EQ(b->advance, 0.0f);
    tGlyph glyph{};
    // The fourth value, 5.5, is what GetGlyphWidth returns below, and the last, 2, is the page.
    // Code 67 also keeps the table ascending once it replaces 66.
    glyph.texture = {67, 3, 4, 5.5f, 6.0f, 0.5f, 0.25f, 2};
    EXPECT_TRUE(glyphs->SetGlyph(1, glyph));
    // Index 2 equals the count and -1 lies below it; both must be refused without a write. Reads
    // past the end answer quietly instead: a width of 0 or a null record.
    EXPECT_FALSE(glyphs->SetGlyph(2, glyph));
    EXPECT_FALSE(glyphs->SetGlyph(-1, glyph));
    EXPECT_EQ(glyphs->GetGlyphWidth(1), 5.5f);
    EXPECT_EQ(glyphs->GetTextureGlyph(1)->page, 2);
    EXPECT_EQ(glyphs->GetGlyphWidth(2), 0.0f);
    EXPECT_EQ(glyphs->GetGlyph(2), nullptr);
    // Dropping the count to 0 puts even entry 0 out of range, so the getter has to go by the
    // current count and not by what was once stored.
    glyphs->SetNumGlyphs(0);
    EXPECT_EQ(glyphs->GetNumGlyphs(), 0);
    EXPECT_EQ(glyphs->GetGlyph(0), nullptr);
    glyphs->Release();

    auto* images = new tImageGlyphArray();
    images->AddRef();
    images->SetNumGlyphs(1);
    // The same tGlyph now carries an image record. The image array takes that member, so its code
    // is 70 and values[3] is the last of the four, 6.
    glyph.image = {70, 1, 2, {3, 4, 5, 6}};
    EXPECT_TRUE(images->SetGlyph(0, glyph));
    EXPECT_EQ(images->GetImageGlyph(0)->values[3], 6);
    EXPECT_EQ(images->FindGlyph(70), images->GetGlyph(0));
    images->Release();
}

// Records where each glyph was asked to go, and marks its cell in the page with the glyph's number.
class RecordingRetriever final : public tBitmapGlyphRetriever {
public:
    // The widths repeat over the glyphs, so {4, -1} for four glyphs becomes 4, -1, 4, -1 and {14}
    // gives all the same width. The list must not be empty, since its size is the divisor of the
    // remainder.
    RecordingRetriever(int n, const std::vector<int>& widths, int height) : tBitmapGlyphRetriever(Make(n)) {
        glyphs->Release();  // the array's own reference goes; the retriever keeps one
        std::vector<int> all(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) all[size_t(i)] = widths[size_t(i) % widths.size()];
        SetWidths(all.data(), height);
    }
    // The call is recorded before anything is drawn, so a request outside the page still shows up
    // in `calls`. Painting needs the whole cell inside the page. The mark is index + 1, because
    // Page clears to 0 and glyph 0 would otherwise look like background.
    bool GetGlyph(int index, tImage* page, int x, int y) override {
        calls.push_back({index, x, y});
        if (page->GetWidth() >= x + GetWidth(index) && page->GetHeight() >= y + glyphHeight)
            for (int r = 0; r < glyphHeight; ++r)
                for (int c = 0; c < GetWidth(index); ++c) page->SetColour(x + c, y + r, uint32_t(index + 1));
        return glyphs->GetGlyph(index) != nullptr;
    }
    struct Call {
        int index, x, y;
        // Lets a test compare whole vectors of calls, which checks the order of the requests as
        // well as their places.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

private:
    // Static because it runs to supply the base class's argument, before this object's own members
    // exist. The codes ascend from 32, and the array leaves here holding one reference.
    static tGlyphArray* Make(int n) {
        auto* glyphs = new tTextureGlyphArray();
        glyphs->AddRef();
        std::vector<uint16_t> codes;
        for (int i = 0; i < n; ++i) codes.push_back(static_cast<uint16_t>(32 + i));
        glyphs->InitGlyphs(codes.data(), n);
        return glyphs;
    }
};

// One row of the size table: what is asked for, then the page expected. A wanted side of 0 leaves
// that side for CalcSize to choose.
struct SizeCase {
    int glyphs, wantedWidth, wantedHeight;
    bool powerOfTwo;
    int width, height;
};

// A page is its cells plus one more spacing at the far edge. For 95 glyphs that gives 15 * 14 + 2
// = 212 wide and 8 * 16 + 2 = 130 high, which rounds up to 256 x 256 when powers of two are asked
// for.
TEST(Repacker, PageSizesGrowAGridStretchToOneSideOrHalveAStrip) {
    // Spacing 2, glyphs 12 wide and 14 high: cells of 14 x 16.
    const SizeCase cases[] = {
        {95, 256, 256, false, 212, 130},  // 8 rows of 15 columns
        {95, 256, 256, true, 256, 256},
        {20, 256, 256, false, 100, 66},  // 4 rows of 7 columns
        {20, 256, 256, true, 128, 128},
        {400, 256, 256, true, 256, 256},  // more than a page holds: the wanted size
        {400, 300, 200, true, 256, 128},  // rounded down
        {20, 0, 0, false, 141, 50},       // 282 x 18 halved once; once more would be 70 x 82
        {20, 0, 0, true, 256, 64},
        {20, 0, 100, true, 128, 64},  // 64 high holds 3 rows: 20 / 3 + 1 = 7 columns, 100 wide
        {20, 100, 0, true, 64, 128},  // 64 wide holds 4 columns: 6 rows, 98 high
    };
    for (const SizeCase& c : cases) {
        RecordingRetriever retriever(c.glyphs, {12}, 14);
        tBitmapFontRepacker packer(&retriever, 2);
        // Starting at -1 shows that CalcSize really writes both results.
        int w = -1, h = -1;
        EXPECT_TRUE(packer.CalcSize(w, h, c.wantedWidth, c.wantedHeight, c.powerOfTwo));
        EXPECT_EQ(w, c.width) << c.glyphs << " glyphs in " << c.wantedWidth << " x " << c.wantedHeight;
        EXPECT_EQ(h, c.height) << c.glyphs << " glyphs in " << c.wantedWidth << " x " << c.wantedHeight;
    }
}

// The negative width matters on its own: -1 plus the spacing of 2 still makes a cell of one pixel,
// so a check of the cell size alone would let it through. The zero cases use spacing 0 for the
// opposite reason, as any spacing would lift the cell to a pixel.
TEST(Repacker, CellsBelowAPixelNegativeWidthsAndPagesHoldingNoCellAreRefused) {
    struct Refused {
        const char* what;
        std::vector<int> widths;
        int height, spacing, wanted;
    };
    const Refused cases[] = {
        {"zero cell width", {0}, 8, 0, 256},
        {"zero cell height", {4}, 0, 0, 256},
        {"negative height", {4}, -5, 2, 256},
        {"negative width", {4, -1}, 8, 2, 256},
        {"wider than the page", {2000}, 8, 2, 1024},
        {"higher than the page", {8}, 3000, 2, 1024},
    };
    for (const Refused& c : cases) {
        RecordingRetriever retriever(4, c.widths, c.height);
        tBitmapFontRepacker packer(&retriever, c.spacing);
        int w = -1, h = -1;
        EXPECT_FALSE(packer.CalcSize(w, h, c.wanted, c.wanted, true)) << c.what;
        // A refusal sets both sides to 0 instead of leaving the -1, so a caller that ignores the
        // result gets an empty page size and not a stale one.
        EXPECT_EQ(w, 0) << c.what;
        EXPECT_EQ(h, 0) << c.what;
        // Without a wanted size nothing divides by a cell below a pixel either.
        if (c.wanted == 256) {
            // Just the first four cases come here. The last two are refused for not fitting a
            // wanted 1024, and that limit is gone when no size is asked for.
            EXPECT_FALSE(packer.CalcSize(w, h, 0, 0, true)) << c.what;
        }
    }
}

// Returns a page the caller must Release. Clearing to 0 matters because the tests tell glyph marks
// from background by value.
tImage32* Page(int width, int height) {
    auto* page = new (tImage::ALLOC_TEMP) tImage32();
    page->AddRef();
    page->SetSize(width, height);
    page->Clear(0);
    return page;
}

// Glyph 0 covers x 2 to 12, so the next place is 14. There glyph 1 would end at 34, past the 32
// columns, while glyph 2 ends at 20 and goes in. Rows are 8 + 2 high, which puts glyph 1 at (2,
// 12).
TEST(Repacker, AGlyphThatDoesNotFitIsSkippedForANarrowerOneAndStartsTheNextRow) {
    RecordingRetriever retriever(3, {10, 20, 6}, 8);
    tBitmapFontRepacker packer(&retriever, 2);
    tImage32* page = Page(32, 64);
    EXPECT_EQ(packer.PackLetters(page, 0, 2, true), 3);
    EXPECT_EQ(retriever.calls, (std::vector<RecordingRetriever::Call>{{0, 2, 2}, {2, 14, 2}, {1, 2, 12}}));
    EXPECT_TRUE(packer.FinishedPacking());
    // Two rows of 10 end at 22: the page shrinks to 32 rows, keeping the top ones.
    EXPECT_EQ(page->GetHeight(), 32);
    // The marks are index + 1: glyph 1 left a 2 and glyph 2 a 3. Both must survive the shrink.
    EXPECT_EQ(page->GetColour(2, 12), 2u);
    EXPECT_EQ(page->GetColour(14, 2), 3u);
    tTextureGlyph* skipped = static_cast<tTextureGlyphArray*>(retriever.GetGlyphArray())->GetTextureGlyph(1);
    EXPECT_EQ(skipped->x, 2);
    EXPECT_EQ(skipped->y, 12);
    page->Release();
}

TEST(Repacker, PagesFollowEachOtherAndOnlyTheLastShrinks) {
    // 40 glyphs of 14 x 14 (cells of 16 x 16) on pages of at most 64 x 64: three rows of three a page.
    RecordingRetriever retriever(40, {14}, 14);
    tBitmapFontRepacker packer(&retriever, 2);
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> placed;
    // The bound of 10 pages turns a packer that never finishes into a failed test instead of an
    // endless loop.
    for (int page = 0; page < 10 && !packer.FinishedPacking(); ++page) {
        int w = 0, h = 0;
        // The size is worked out again for each page, since it depends on the glyphs still to be
        // placed.
        ASSERT_TRUE(packer.CalcSize(w, h, 64, 64, true));
        tImage32* image = Page(w, h);
        placed.push_back(packer.PackLetters(image, page, 4, true));
        // Read after packing, because PackLetters may have shrunk the page.
        sizes.push_back({image->GetWidth(), image->GetHeight()});
        image->Release();
    }
    EXPECT_TRUE(packer.FinishedPacking());
    EXPECT_EQ(placed, (std::vector<int>{9, 9, 9, 9, 4}));
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}));
    // The last page is sized for its 4 glyphs (two rows, 50 x 34, rounded up) and keeps 64 rows.
    auto* glyphs = static_cast<tTextureGlyphArray*>(retriever.GetGlyphArray());
    EXPECT_EQ(glyphs->GetTextureGlyph(39)->page, 4);
    EXPECT_EQ(glyphs->GetTextureGlyph(0)->x, 4);
    EXPECT_EQ(glyphs->GetTextureGlyph(9)->x, 2);  // later pages start at the spacing
    EXPECT_EQ(glyphs->GetTextureGlyph(9)->page, 1);
}

TEST(Repacker, TheLastPageShrinksToItsUsedRows) {
    RecordingRetriever retriever(5, {14}, 14);
    tBitmapFontRepacker packer(&retriever, 2);
    tImage32* image = Page(64, 128);
    EXPECT_EQ(packer.PackLetters(image, 0, 2, true), 5);
    EXPECT_EQ(image->GetHeight(), 64);  // two rows end at 34
    image->Release();
    // A fresh retriever and packer are needed, as the first packer has already placed its glyphs.
    // Without rounding the height stays at 2 + 2 * 16 = 34.
    RecordingRetriever exact(5, {14}, 14);
    tBitmapFontRepacker unrounded(&exact, 2);
    image = Page(64, 128);
    unrounded.PackLetters(image, 0, 2, false);
    EXPECT_EQ(image->GetHeight(), 34);
    image->Release();
}

// With a spacing of 2 on either side, the 60 wide glyph needs all 64 columns, and the packer
// counts that as no fit.
TEST(Repacker, AGlyphWiderThanAnEmptyPagePlacesNothingSoPackingIsRefused) {
    RecordingRetriever retriever(3, {8, 60, 8}, 8);
    tBitmapFontRepacker packer(&retriever, 2);
    int pages = 0, stuck = 0;
    for (int page = 0; page < 32 && !packer.FinishedPacking(); ++page, ++pages) {
        tImage32* image = Page(64, 64);
        const int placed = packer.PackLetters(image, page, 2, true);
        image->Release();
        // A caller has to stop on a page that took nothing, since further pages of this size would
        // go the same way. The break also skips the increment of `pages`, which therefore counts
        // the one page that took glyphs.
        if (placed == 0) {
            ++stuck;
            break;
        }
    }
    EXPECT_FALSE(packer.FinishedPacking());
    EXPECT_EQ(stuck, 1);
    EXPECT_EQ(pages, 1);  // the first page took the two narrow glyphs, the second none
    EXPECT_TRUE(packer.IsPacked(0));
    EXPECT_FALSE(packer.IsPacked(1));
}

// A font of fixed line widths that records where each line would be drawn.
class PlacedLines final : public tFont {
public:
    float GetLineHeight() override { return 10.0f; }
    // The widths differ so that each line needs a shift of its own: half of 40 moves A by 20, half
    // of 20 moves B by 10.
    float GetLineWidth(const unsigned short* text) override { return text[0] == 'A' ? 40.0f : 20.0f; }
    // The narrow overloads measure 0 and draw nothing. Text passed as char therefore has to reach
    // the wide ones, or its lines would be missing from the record.
    float GetLineWidth(const char*) override { return 0.0f; }
    float GetTextHeight(const unsigned short*) override { return 20.0f; }
    float GetTextHeight(const char*) override { return 0.0f; }
    float GetTextWidth(const unsigned short*) override { return 0.0f; }
    float GetTextWidth(const char*) override { return 0.0f; }
    void DisplayText(const char*) override {}
    void DisplayText(const unsigned short*) override {}
    // The place is read from the translation of the world stack's top matrix, m[12] and m[13], so
    // the move has to be on the stack when the line is drawn.
    void DisplayLine(const unsigned short* text) override {
        const auto* top = tPlatform::GetPlatform()->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD)->GetMatrix();
        lines.push_back(std::string(1, char(text[0])) + " at " + std::to_string(int(top->m[12])) + "," +
                        std::to_string(int(top->m[13])));
    }
    void DisplayLine(const char*) override {}
    void SetColour(mddiColour) override {}
    mddiColour GetColour() override { return 0u; }
    tShader* GetShader() override { return nullptr; }
    float GetLineSpacing() override { return 0.0f; }
    void SetLineSpacing(float) override {}
    std::vector<std::string> lines;
};

class CentredText : public SceneTest {};

// Bit 1 shifts a line left by half its width, and bit 2 raises the text by half its height, 20 / 2
// = 10. The second line sits 10 lower in all cases, the line height with no extra spacing.
TEST_F(CentredText, FlagsCentreEachLineAndTheWholeText) {
    const struct {
        int flags;
        std::vector<std::string> lines;
    } cases[] = {
        {3, {"A at -20,10", "B at -10,0"}},
        {1, {"A at -20,0", "B at -10,-10"}},
        {2, {"A at 0,10", "B at 0,0"}},
        {0, {"A at 0,0", "B at 0,-10"}},
    };
    for (const auto& c : cases) {
        // A new font per case keeps the lines of one case out of the next.
        PlacedLines font;
        font.DisplayTextCentred("A\nB", c.flags);
        EXPECT_EQ(font.lines, c.lines) << c.flags;
        // The stack is back where it was.
        EXPECT_EQ(Context()->GetMatrixStack(M3D_MATRIX_WORLD)->GetMatrix()->m[13], 0.0f);
    }
}

}  // namespace
