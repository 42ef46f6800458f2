// Each of the eight shaders draws the lit, textured test sphere through the console context and
// the host rasteriser, held against its golden picture (tests/golden/shader_*.png); the draws
// the shaders leave undefined show flat shading only; a colour copy of a frame reads back as
// the frame.
#include <cmath>
#include <cstring>
#include <vector>

#include "ShadowShader.h"
#include "console_test.h"
#include "gcExtBufferCopy.h"
#include "gcTwoTextureShaders.h"
#include "golden_png.h"
#include "shader_object.h"

namespace {

namespace P = gcShaderParameter;
namespace O = shader_object;

class ShaderGoldenTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        const mddiRect whole{0, 0, display->GetWidth(), display->GetHeight()};
        context->SetScissor(&whole);
        sphere = O::SphereBuffer(device, context, 40, 25);
        sphere->AddRef();
    }
    void TearDown() override {
        for (mddiShader* s : shaders) s->Release();
        for (gcTexture* t : textures) t->Release();
        sphere->Release();
        ConsoleTest::TearDown();
    }
    mddiBaseShader* Shader(const char* type) {
        auto* s = static_cast<mddiBaseShader*>(device->NewShader(context, type, nullptr));
        s->AddRef();
        shaders.push_back(s);
        return s;
    }
    gcTexture* Keep(gcTexture* t) {
        t->AddRef();
        textures.push_back(t);
        return t;
    }
    // A material shader lit by the scene's lights with the base texture, its textures repeating.
    mddiBaseShader* Material(const char* type) {
        mddiBaseShader* s = Shader(type);
        s->SetTexture(P::TEX, base ? base : (base = Keep(O::Base(device, context))));
        s->SetInt(P::LIT, 1);
        s->SetInt(P::UVMD, 0);
        return s;
    }
    // A frame on the background: a perspective camera on the middle 320 x 240 of the display and
    // the scene's lights.
    void Begin(mddiColour background = 0xFF182838u) {
        context->SetClearColour(background);
        display->SwapBuffers(true);
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH);
        context->SetProjectionMode(PROJECTION_PERSPECTIVE);
        context->SetCamera(1.0f, 100.0f, 1.0f, 4.0f / 3.0f);
        context->SetViewWindow(0.25f, 0.25f, 0.75f, 0.75f);
        context->IdentityMatrix(MATRIX_MODELVIEW);
        O::Lights(context);
    }
    // The sphere at (x, y, 3.2) in the eye's space, `scale` times its size, turned by `turn`
    // radians about the vertical.
    void Place(float x, float y, float scale = 1.0f, float turn = 0.6f) {
        mddiMatrix m;
        m.Identity();
        const float c = std::cos(turn) * scale, s = std::sin(turn) * scale;
        m.m[0] = c, m.m[2] = -s, m.m[8] = s, m.m[10] = c, m.m[5] = scale;
        m.m[12] = x, m.m[13] = y, m.m[14] = 3.2f;
        context->LoadMatrix(MATRIX_MODELVIEW, &m);
    }
    void Draw(mddiShader* s) { context->DrawPrimBuffer(s, sphere); }
    void Show() {
        context->EndFrame();
        display->SwapBuffers(true);
    }
    static golden::Image Picture() {
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(160, 120, golden::kMaxWidth, golden::kMaxHeight, &image));
        return image;
    }
    // The shaded part of the embedded buffer, before the frame is shown.
    static std::vector<uint8_t> Efb() {
        std::vector<uint8_t> rgba(320 * 240 * 4);
        EXPECT_TRUE(hostGxControlReadEfb(160, 120, 320, 240, rgba.data()));
        return rgba;
    }

    gcPrimBuffer* sphere = nullptr;
    gcTexture* base = nullptr;
    std::vector<mddiShader*> shaders;
    std::vector<gcTexture*> textures;
};

TEST_F(ShaderGoldenTest, Simple) {
    mddiBaseShader* s = Material("simple");
    s->SetColour(P::SPEC, 0xFF909090u);
    s->SetFloat(P::SHIN, 12.0f);
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);

    // A colour copy of the frame so far, sampled back, is its top-left rectangle.
    auto* copy = static_cast<mddiExtBufferCopy*>(context->GetExtension(MDDI_EXT_BUFFER_COPY));
    ASSERT_NE(copy, nullptr);
    auto* back = static_cast<gcTexture*>(copy->CreateBackTexture(256, 256, 32, false));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(copy->CopyBackBuf(back, false));
    std::vector<uint8_t> frame(256 * 256 * 4);
    ASSERT_TRUE(hostGxControlReadEfb(0, 0, 256, 256, frame.data()));
    int differ = 0, sphereTexels = 0;
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            uint8_t texel[4];
            ASSERT_TRUE(hostGxControlReadTexel(&back->GetTexObj(), nullptr, 0, x, y, texel));
            differ += std::memcmp(texel, &frame[(y * 256 + x) * 4], 4) != 0;
            sphereTexels += texel[0] != 0x18;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(sphereTexels, 1000);  // the rectangle reaches into the sphere
    back->Release();
    copy->Release();

    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_simple", Picture()));
}

TEST_F(ShaderGoldenTest, LightMap) {
    mddiBaseShader* s = Material("lightmap");
    s->SetTexture(P::LMAP, Keep(O::LightMap(device, context)));
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_lightmap", Picture()));
}

TEST_F(ShaderGoldenTest, BumpMap) {
    mddiBaseShader* s = Material("bumpmap");
    s->SetTexture(P::BUMP, Keep(O::Height(device, context)));
    s->SetColour(P::SPEC, 0xFF606060u);
    s->SetFloat(P::SHIN, 8.0f);
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_bumpmap", Picture()));
}

TEST_F(ShaderGoldenTest, EnvironmentAndItsUnreadBlendColour) {
    mddiBaseShader* s = Material("environment");
    s->SetTexture(P::REFL, Keep(O::Environment(device, context)));
    // Texture matrix 1 maps the sphere's x and y onto the environment map.
    mddiMatrix m;
    m.Identity();
    m.m[0] = 0.5f, m.m[12] = 0.5f, m.m[5] = -0.5f, m.m[13] = 0.5f, m.m[10] = 0.0f, m.m[14] = 1.0f;
    context->LoadMatrix(MATRIX_TEXTURE1, &m);
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);
    const std::vector<uint8_t> first = Efb();
    // A new blend colour is a new identity number but changes no pixel.
    const uint32_t uid = s->GetUID();
    EXPECT_TRUE(s->SetColour(P::ENVB, 0xFFFF0000u));
    EXPECT_NE(s->GetUID(), uid);
    context->Clear(MDDI_CLEAR_DEPTH);
    Draw(s);
    EXPECT_EQ(M().tevColor[HOST_GX_TEVREG0].r, 0xFF);
    EXPECT_TRUE(Efb() == first);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_environment", Picture()));
}

TEST_F(ShaderGoldenTest, BoardReflection) {
    mddiBaseShader* s = Material("boardRefl");
    s->SetTexture(P::REFL, Keep(O::Reflection(device, context)));
    EXPECT_TRUE(s->SetVector(0, mddiVector(-4.0f, 3.0f, -1.0f)));
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_boardrefl", Picture()));
}

TEST_F(ShaderGoldenTest, Layered) {
    mddiBaseShader* s = Material("layered");
    s->SetTexture(P::TTEX, Keep(O::Top(device, context)));
    Begin();
    Place(0.0f, 0.0f);
    Draw(s);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_layered", Picture()));
}

TEST_F(ShaderGoldenTest, ShadowOverTheLitSphere) {
    mddiBaseShader* lit = Material("simple");
    mddiBaseShader* shadow = Shader("shadow");
    EXPECT_TRUE(shadow->SetTexture(P::SHTX, Keep(O::ShadowMask(device, context))));
    Begin();
    Place(0.0f, 0.0f);
    Draw(lit);
    Draw(shadow);  // the same depths: passes the less-or-equal test
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_shadow", Picture()));
}

TEST_F(ShaderGoldenTest, ErrorBesideTheLitSphere) {
    mddiBaseShader* lit = Material("simple");
    mddiBaseShader* error = Shader("error");
    Begin();
    Place(-0.75f, 0.0f, 0.6f);
    Draw(lit);
    Place(0.75f, 0.0f, 0.6f);
    Draw(error);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_error", Picture()));
}

// Draws the Parts leave open: no texture in a shader that expects two (and, for three of them, no
// specular stage). Each shows its lit diffuse colour only, after a bump-mapped sphere of four
// stages and three coordinates.
TEST_F(ShaderGoldenTest, UndefinedDrawsAreFlatShaded) {
    mddiBaseShader* bump = Material("bumpmap");
    bump->SetTexture(P::BUMP, Keep(O::Height(device, context)));
    bump->SetColour(P::SPEC, 0xFF606060u);
    const struct {
        const char* type;
        mddiColour diffuse;
        bool specular;
    } cases[] = {
        {"lightmap", 0xFFE04040u, false}, {"environment", 0xFF40E040u, false},
        {"layered", 0xFF4060F0u, false},  {"bumpmap", 0xFFE0E040u, false},
        {"boardRefl", 0xFFE040E0u, true},
    };
    Begin();
    Place(-0.9f, 0.6f, 0.4f);
    Draw(bump);
    for (size_t i = 0; i < std::size(cases); ++i) {
        mddiBaseShader* s = Shader(cases[i].type);
        s->SetInt(P::LIT, 1);
        s->SetColour(P::DIFF, cases[i].diffuse);
        if (cases[i].specular) {
            s->SetColour(P::SPEC, 0xFF404040u);
            s->SetFloat(P::SHIN, 16.0f);
        }
        const int k = static_cast<int>(i) + 1;
        Place(-0.9f + 0.9f * static_cast<float>(k % 3), 0.6f - 1.2f * static_cast<float>(k / 3), 0.4f);
        const int mark = hostGxControlMark();
        Draw(s);
        EXPECT_EQ(M().numTexGens, 0u) << cases[i].type;
        EXPECT_EQ(M().numTevStages, cases[i].specular ? 2u : 1u) << cases[i].type;
        EXPECT_EQ(M().tev[0].texCoord, HOST_GX_TEXCOORD_NULL) << cases[i].type;
        EXPECT_EQ(M().tev[0].color.in[3], HOST_GX_CC_RASC) << cases[i].type;
        EXPECT_EQ(M().tev[0].alpha.in[3], HOST_GX_CA_RASA) << cases[i].type;
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_LOAD_TEX_OBJ, mark), 0) << cases[i].type;
    }
    Show();
    EXPECT_TRUE(golden::MatchesGolden("shader_untextured", Picture()));
}

}  // namespace
