// Fonts on the console device: repacking a 1,024 x 512 sheet of 256 glyphs into pages (the page
// sizes, the glyph copies and the page textures) beside one memcpy of the sheet's pixels per page
// made; and 1,000 characters of text drawn through the immediate stream with the host graphics
// processor's call log on, beside 1,000 bare six-vertex quads through the same stream.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font_scenes.h"
#include "gcPrimStream.h"
#include "gx_control.h"
#include "mddiRenderContext.h"
#include "tContext.h"
#include "tImage.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tTexture.h"
#include "tTextureFont.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Both benchmarks call this, but the static initialiser creates the platform and context once per
// process. Failure aborts, since nothing after it can run without a context.
void Console() {
    static const bool made = [] {
        tPlatform* platform = tPlatform::Create();
        tContextInitData init;
        return platform && platform->CreateContext(&init);
    }();
    if (!made) std::abort();
}

// The glyphs of a sheet as a texture-glyph table.
tTextureGlyphArray* Glyphs(const zvtools::GlyphSheet& sheet, float cellHeight) {
    // The reference taken here belongs to the caller, which has to release the table.
    auto* glyphs = new tTextureGlyphArray();
    glyphs->AddRef();
    glyphs->SetNumGlyphs(static_cast<int>(sheet.glyphs.size()));
    glyphs->cellHeight = cellHeight;
    for (size_t i = 0; i < sheet.glyphs.size(); ++i) {
        const zvtools::GlyphSpec& g = sheet.glyphs[i];
        *glyphs->GetTextureGlyph(static_cast<int>(i)) = {g.code,    g.x,           g.y,           g.width,
                                                         g.advance, g.leftBearing, g.rightBearing, 0};
    }
    return glyphs;
}

// Receives the pages RepackGlyphs produces, turns each into a texture and keeps one reference to
// it in made. Those references end in Drop, or pass to another owner if made is cleared without
// it.
struct Textures final : tTextureFontLoader::PageSink {
    void TakePage(int, tImage* page) override {
        tTexture* texture = converter.ImageToTexture(page, false);
        if (!texture) std::abort();
        texture->AddRef();
        made.push_back(texture);
    }
    void Drop() {
        for (tTexture* t : made) t->Release();
        made.clear();
    }
    tImageConverter converter;
    std::vector<tTexture*> made;
};

void BM_RepackSheet(benchmark::State& state) {
    Console();
    std::vector<uint16_t> codes;
    for (int c = 0; c < 256; ++c) codes.push_back(static_cast<uint16_t>(c));
    const zvtools::GlyphSheet drawn = zvtools::DrawGlyphSheet(1024, 512, codes, {20, 28, 24, 16}, 28);
    auto* sheet = new (tImage::ALLOC_TEMP) tImage32();
    sheet->AddRef();
    sheet->SetImage(1024, 512, drawn.picture.pixels.data());
    std::vector<uint32_t> copy(drawn.picture.pixels.size());
    Textures textures;
    double ours = 0, copies = 0;
    size_t pages = 0;
    for (auto _ : state) {
        // The table is rebuilt before the clock starts, so each pass begins from the glyph
        // positions of the drawn sheet. The sheet itself is reused.
        tTextureGlyphArray* glyphs = Glyphs(drawn, 28.0f);
        auto t0 = Clock::now();
        if (!tTextureFontLoader::RepackGlyphs("bench", sheet, glyphs, 2, 1024, textures)) std::abort();
        auto t1 = Clock::now();
        // One whole-sheet copy per page made: 1024 x 512 pixels of 4 bytes is 2 MiB, so two pages
        // would be set against 4 MiB of copying.
        for (size_t p = 0; p < textures.made.size(); ++p)
            std::memcpy(copy.data(), sheet->GetPixels(), copy.size() * sizeof(uint32_t));
        // Makes the copied bytes count as used, so the compiler cannot drop the copies whose
        // results are never read.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        copies += Seconds(t1, t2);
        pages = textures.made.size();
        state.SetIterationTime(Seconds(t0, t1));
        // Runs after the clock has stopped. It also empties made, so the next pass counts only its
        // own pages.
        textures.Drop();
        glyphs->Release();
    }
    sheet->Release();
    const double n = static_cast<double>(state.iterations());
    state.counters["repack_us"] = ours / n * 1e6;
    state.counters["copies_us"] = copies / n * 1e6;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["repack_over_copies"] = ours / copies;
}

void BM_DisplayText(benchmark::State& state) {
    Console();
    const zvtools::GlyphSheet drawn = zvtools::DrawGlyphSheet(300, 200, zvtools::CodeRange(32, 90), {7, 9, 5}, 12);
    auto* sheet = new (tImage::ALLOC_TEMP) tImage32();
    sheet->AddRef();
    sheet->SetImage(300, 200, drawn.picture.pixels.data());
    tTextureGlyphArray* glyphs = Glyphs(drawn, 12.0f);
    Textures textures;
    if (!tTextureFontLoader::RepackGlyphs("bench", sheet, glyphs, 2, 1024, textures)) std::abort();
    // The trailing parentheses zero the array, leaving the slots past the last page null.
    auto* pages = new tTexture*[tTextureFont::MAX_PAGES]();
    for (size_t i = 0; i < textures.made.size(); ++i) pages[i] = textures.made[i];
    auto* shader = new tShader();
    auto* font = new tTextureFont();
    font->AddRef();
    // The array goes to the font together with the number of slots in use. Clearing made
    // afterwards, rather than calling Drop, leaves the references from TakePage in place for the
    // font.
    font->Setup(tTextureFont::UNITS_PIXELS, 640, 480, 12, glyphs, pages, static_cast<int>(textures.made.size()), shader);
    textures.made.clear();  // the font holds the pages now
    std::vector<unsigned short> text;
    // Codes run from 33 to 90. As 7 and 58 share no factor, 58 characters in a row visit every
    // code once: 33, 40, 47 and so on, wrapping from 89 to 38. Neighbouring characters therefore
    // differ, and code 32 never occurs.
    for (int i = 0; i < 1000; ++i) text.push_back(static_cast<unsigned short>(33 + (i * 7) % 58));
    // DisplayText is given no length, so the zero marks the end of the text.
    text.push_back(0);
    mddiRenderContext* device = tPlatform::GetPlatform()->GetRenderDevice();
    // Two triangles sharing the diagonal from (0, -12) to (8, 0) make one quad 8 wide and 12 high.
    // All 1,000 bare quads are drawn at this same place.
    const mddiVector corners[6] = {{0, -12, 0}, {0, 0, 0}, {8, 0, 0}, {0, -12, 0}, {8, 0, 0}, {8, -12, 0}};
    const mddiVector2 uvs[6] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    // Logging stays on for both timed stretches, so its cost falls on the text and on the bare
    // quads alike.
    hostGxControlSetLogging(true);
    double ours = 0, bare = 0;
    for (auto _ : state) {
        hostGxControlClearLog();
        auto t0 = Clock::now();
        font->DisplayText(text.data());
        auto t1 = Clock::now();
        // Cleared again between the two stretches, outside both timings, so the bare quads start
        // with an empty log just as the text did.
        hostGxControlClearLog();
        auto t2 = Clock::now();
        // The baseline opens one stream for all 6,000 vertices, so the cost of beginning and
        // ending it is spread over the 1,000 quads.
        gcPrimStream* stream = device->BeginPrims(shader->GetShader(), PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1u, 0);
        for (int q = 0; q < 1000; ++q)
            for (int k = 0; k < 6; ++k) stream->Vertex(&corners[k], 0xFFFFFFFFu, &uvs[k]);
        device->EndPrims(stream);
        auto t3 = Clock::now();
        ours += Seconds(t0, t1);
        bare += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t0, t1));
    }
    hostGxControlSetLogging(false);
    hostGxControlClearLog();
    const double n = static_cast<double>(state.iterations());
    state.counters["text_us"] = ours / n * 1e6;
    state.counters["bare_quads_us"] = bare / n * 1e6;
    // This ratio sets 2,001 quads against 1,000, so it comes out near 2 even at equal cost per
    // quad. The next counter evens that out: a ratio of 4 here is about 2 per quad.
    state.counters["text_over_bare"] = ours / bare;
    // The text is 2,001 quads: one a glyph and the gap pass's blanks before, between and after them.
    state.counters["text_quad_over_bare_quad"] = (ours / 2001.0) / (bare / 1000.0);
    font->Release();
    glyphs->Release();
    sheet->Release();
}

}  // namespace

BENCHMARK(BM_RepackSheet)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayText)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
