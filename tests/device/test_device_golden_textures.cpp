// Textured frames drawn through the console context with the device's simple shader and the host
// rasteriser, held against golden pictures (tests/golden/): lit, alpha-tested and blended
// textured quads, the wrap modes, and debug text.
#include <cmath>
#include <cstring>

#include "SimpleShader.h"
#include "console_test.h"
#include "gcTexture.h"
#include "golden_png.h"

namespace {

namespace P = gcShaderParameter;

class TextureGoldenTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        const mddiRect whole{0, 0, display->GetWidth(), display->GetHeight()};
        context->SetScissor(&whole);
    }
    void TearDown() override {
        for (mddiShader* s : shaders) s->Release();
        for (gcTexture* t : textures) t->Release();
        ConsoleTest::TearDown();
    }
    SimpleShader* Shader() {
        auto* s = static_cast<SimpleShader*>(device->NewShader(context, "simple", nullptr));
        s->AddRef();
        shaders.push_back(s);
        return s;
    }
    // A 32 x 32 RGBA8 texture: a red-green gradient with blue rings, opaque inside a circle of
    // radius 15 and clear outside it.
    gcTexture* Rings() {
        gcTexture* t = New(32, 32, 32, 8, TEXTURE_RGB);
        mddiLockInfo* lock = t->Lock(0, nullptr);
        for (int r = 0; r < 32; ++r)
            for (int x = 0; x < 32; ++x) {
                const int y = 31 - r;  // the lock runs bottom row first
                const float dx = x - 15.5f, dy = y - 15.5f, d = std::sqrt(dx * dx + dy * dy);
                const uint32_t alpha = d < 15.0f ? 0xFFu : 0x00u;
                const uint32_t blue = static_cast<int>(d) % 6 < 3 ? 0xFFu : 0x20u;
                const uint32_t argb = alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | blue;
                std::memcpy(lock->bits + r * lock->pitch + x * 4, &argb, 4);
            }
        t->Unlock(0);
        return t;
    }
    // A 16 x 16 C8 texture of diagonal stripes over an eight-colour palette, half of it
    // translucent.
    gcTexture* Stripes() {
        gcTexture* t = New(16, 16, 8, 0, TEXTURE_PALETTIZED);
        mddiLockInfo* lock = t->Lock(0, nullptr);
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x)
                lock->bits[r * lock->pitch + x] = static_cast<uint8_t>(((x + 15 - r) / 2) % 8);
        t->Unlock(0);
        const mddiColour palette[8] = {0xFFFF0000u, 0x80FFFF00u, 0xFF00FF00u, 0x8000FFFFu,
                                       0xFF0000FFu, 0x80FF00FFu, 0xFFFFFFFFu, 0x40000000u};
        t->SetPalette(8, palette);
        return t;
    }
    // A 4 x 4 RGBA8 checker of four colours, for the wrap modes.
    gcTexture* Checker() {
        gcTexture* t = New(4, 4, 32, 8, TEXTURE_RGB);
        mddiLockInfo* lock = t->Lock(0, nullptr);
        const uint32_t colours[4] = {0xFFE04030u, 0xFF30C050u, 0xFF3050E0u, 0xFFF0E0A0u};
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 4; ++x) {
                const int y = 3 - r;
                std::memcpy(lock->bits + r * lock->pitch + x * 4, &colours[(x / 2) + 2 * (y / 2)], 4);
            }
        t->Unlock(0);
        return t;
    }
    gcTexture* New(int w, int h, int depth, int alpha, mddiTextureType type) {
        auto* t = static_cast<gcTexture*>(device->NewTexture(context));
        t->AddRef();
        textures.push_back(t);
        EXPECT_TRUE(t->Create(w, h, depth, alpha, 0, type, TEXTURE_USAGE_DEFAULT));
        return t;
    }
    // A quad of two triangles from (x0, y0) to (x1, y1) at depth z with coordinates (s0, t0) to
    // (s1, t1), lit (normals towards the camera) or in the vertex colour.
    void Quad(SimpleShader* s, float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1,
              float t1, bool lit, mddiColour colour = 0xFFFFFFFFu) {
        const unsigned int format = 1u | (lit ? MDDI_VERTEX_NORMAL : MDDI_VERTEX_COLOUR);
        gcPrimStream* p = context->BeginPrims(s, PRIM_TRIANGLES, format, 6);
        const float c[6][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1},
                               {x0, y0, s0, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
        const mddiVector normal{0, 0, -1};
        for (const auto& v : c) {
            const mddiVector pos{v[0], v[1], z};
            const mddiVector2 uv{v[2], v[3]};
            if (lit)
                p->Vertex(&pos, &normal, &uv);
            else
                p->Vertex(&pos, colour, &uv);
        }
        context->EndPrims(p);
    }
    void Begin(mddiColour background) {
        context->SetClearColour(background);
        display->SwapBuffers(true);
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH);
    }
    void Show() {
        context->EndFrame();
        display->SwapBuffers(true);
    }
    static golden::Image Picture() {
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(160, 120, golden::kMaxWidth, golden::kMaxHeight, &image));
        return image;
    }

    std::vector<mddiShader*> shaders;
    std::vector<gcTexture*> textures;
};

// A lit RGBA8 quad, an alpha-tested RGBA8 quad and a C8 quad blended over both and the
// background, in perspective.
TEST_F(TextureGoldenTest, LitAlphaTestedAndBlendedTexturedQuads) {
    Begin(0xFF283848u);
    context->SetProjectionMode(PROJECTION_PERSPECTIVE);
    context->SetCamera(1.0f, 100.0f, 1.0f, 4.0f / 3.0f);
    context->SetViewWindow(0.0f, 0.0f, 1.0f, 1.0f);
    mddiMatrix view;
    view.Identity();
    view.m[14] = 5.5f;
    context->LoadMatrix(MATRIX_MODELVIEW, &view);
    context->SetAmbientLight(0xFF202020u);
    const mddiVector lamp(-1.2f, 0.9f, -0.6f);
    context->EnableLight(0, true);
    context->SetLightType(0, LIGHT_POINT);
    context->SetLightColour(0, 0xFFFFF0D0u);
    context->SetLightPosition(0, &lamp);
    gcTexture* rings = Rings();
    gcTexture* stripes = Stripes();

    SimpleShader* lit = Shader();
    lit->SetTexture(P::TEX, rings);
    lit->SetInt(P::LIT, 1);
    lit->SetColour(P::DIFF, 0xFFFFFFFFu);
    Quad(lit, -1.15f, 0.85f, -0.1f, 0.05f, 0.0f, 0, 0, 1, 1, true);

    SimpleShader* cut = Shader();
    cut->SetTexture(P::TEX, rings);
    cut->SetInt(P::ATST, 1);
    context->SetAlphaRef(0.5f);
    Quad(cut, 0.1f, 0.85f, 1.15f, 0.05f, 0.0f, 0, 0, 1, 1, false, 0xFFFFFFFFu);

    SimpleShader* blend = Shader();
    blend->SetTexture(P::TEX, stripes);
    blend->SetInt(P::BLMD, BLEND_ALPHA);
    blend->SetInt(P::UVMD, 0);
    Quad(blend, -0.6f, 0.25f, 0.6f, -0.85f, -0.1f, 0, 0, 2, 2, false, 0xFFFFFFFFu);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("textured_quads", Picture()));
}

// The same 4 x 4 checker with coordinates -1 to 2 on three quads: clamped, repeated, mirrored.
TEST_F(TextureGoldenTest, WrapModesOverCoordinatesMinusOneToTwo) {
    Begin(0xFF202020u);
    context->SetProjectionMode(PROJECTION_PIXELS);
    context->IdentityMatrix(MATRIX_MODELVIEW);
    gcTexture* checker = Checker();
    const int modes[3] = {1, 0, 2};  // clamp, repeat, mirror
    for (int i = 0; i < 3; ++i) {
        SimpleShader* s = Shader();
        s->SetTexture(P::TEX, checker);
        s->SetInt(P::UVMD, modes[i]);
        const float left = 170.0f + 102.0f * static_cast<float>(i);
        // Each shader's first pass sets the shared texture's wrap before loading it.
        Quad(s, left, 150.0f, left + 96.0f, 246.0f, 5.0f, -1, -1, 2, 2, false);
    }
    Show();
    EXPECT_TRUE(golden::MatchesGolden("texture_wrap", Picture()));
}

TEST_F(TextureGoldenTest, DebugTextIsReadable) {
    Begin(0xFF102030u);
    context->DrawString("Zentriverse debug text", 170, 130, 0xFFFFFFFFu);
    context->DrawString("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 170, 160, 0xFFFFD040u);
    context->DrawString("abcdefghijklmnopqrstuvwxyz", 170, 190, 0xFF80FF80u);
    context->DrawString("0123456789 !?.,;:()[]+-*/=", 170, 220, 0xFF80C0FFu);
    context->DrawString("tab\tand\nnew line", 170, 250, 0xFFFF8080u);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("debug_text", Picture()));
}

}  // namespace
