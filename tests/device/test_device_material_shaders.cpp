// The two-texture shaders' passes as the processor receives them, the shadow and error shaders,
// and the buffer-copy extension's textures and copies.
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ShadowShader.h"
#include "console_test.h"
#include "gcExtBufferCopy.h"
#include "gcTwoTextureShaders.h"
#include "shader_object.h"

namespace {

namespace P = gcShaderParameter;

// A texture of another device: the shaders and copies take console textures only.
class ForeignTexture final : public mddiTexture {
public:
    bool Create(int, int, int, int, int, mddiTextureType, mddiTextureUsageHint) override { return true; }
    mddiPixelFormat GetPixelFormat() override { return PIXEL_ARGB8888; }
    int GetWidth() override { return 8; }
    int GetHeight() override { return 8; }
    int GetDepth() override { return 24; }
    int GetAlphaDepth() override { return 8; }
    int GetNumMipMaps() override { return 0; }
    int GetNumPaletteEntries() override { return 0; }
    void SetPalette(int, const mddiColour*) override {}
    int GetPalette(mddiColour*) override { return 0; }
    mddiLockInfo* Lock(int, mddiRect*) override { return nullptr; }
    void Unlock(int) override {}
    void Prefetch() override {}
    void Discard() override {}
    void SetPriority(int) override {}
    int GetPriority() override { return 0; }
};

class MaterialShaderTest : public ConsoleTest {
protected:
    void TearDown() override {
        for (mddiShader* s : shaders) s->Release();
        for (gcTexture* t : textures) t->Release();
        ConsoleTest::TearDown();
    }
    mddiBaseShader* Shader(const char* type) {
        auto* s = static_cast<mddiBaseShader*>(device->NewShader(context, type, nullptr));
        EXPECT_STREQ(s->GetType(), type);
        s->AddRef();
        shaders.push_back(s);
        return s;
    }
    gcTexture* Keep(gcTexture* t) {
        t->AddRef();
        textures.push_back(t);
        return t;
    }
    // An 8 x 8 opaque grey texture.
    gcTexture* Plain() {
        return Keep(shader_object::Texture(device, context, 8, 8, 32, 8, TEXTURE_RGB,
                                           [](int, int) { return 0xFF808080u; }));
    }
    // One draw of a point with the shader, applying its pass as every draw does.
    void Pass(mddiShader* shader) {
        gcPrimStream* s = context->BeginPrims(shader, PRIM_POINTS, MDDI_VERTEX_COLOUR, 1);
        const mddiVector p{0, 0, 5};
        s->Vertex(&p, 0xFFFFFFFFu);
        context->EndPrims(s);
    }

    std::vector<mddiShader*> shaders;
    std::vector<gcTexture*> textures;
};

// A stage as text: "coordinate map channel | colour a b c d op | alpha a b c d op", "-" for none;
// the op is "+" or "-" (or ">" for the 8-bit alpha comparison), "x2" after it for scale 2 and "~"
// when the result is not clamped.
std::string StageText(const HostGxTevStage& t) {
    static const char* const cc[16] = {"prev", "aprev", "c0",  "a0",   "c1",  "a1",   "c2", "a2",
                                       "tex",  "texa",  "ras", "rasa", "one", "half", "k",  "0"};
    static const char* const ca[8] = {"prev", "a0", "a1", "a2", "tex", "ras", "k", "0"};
    auto index = [](uint32_t v, uint32_t none) { return v == none ? std::string("-") : std::to_string(v); };
    auto side = [](const HostGxTevCombiner& k, const char* const* names, uint32_t count) {
        std::string s;
        for (uint32_t in : k.in) s += std::string(in < count ? names[in] : "?") + " ";
        s += k.op == HOST_GX_TEV_SUB ? "-" : (k.op == HOST_GX_TEV_ADD ? "+" : ">");
        if (k.scale == HOST_GX_CS_SCALE_2) s += "x2";
        if (!k.clamp) s += "~";
        return s;
    };
    const std::string channel = t.channel == HOST_GX_COLOR0A0
                                    ? "c0"
                                    : (t.channel == HOST_GX_COLOR1A1 ? "c1" : index(t.channel, 0xFF));
    return "t" + index(t.texCoord, HOST_GX_TEXCOORD_NULL) + " m" + index(t.texMap, HOST_GX_TEXMAP_NULL) +
           " " + channel + " | " + side(t.color, cc, 16) + " | " + side(t.alpha, ca, 8);
}

// A texture-coordinate generator as text: "2x4 tex1", "3x4 pos mtx1", "bump0 coord1".
std::string GenText(const HostGxTexGen& g) {
    std::string type = g.type == HOST_GX_TG_MTX2x4 ? "2x4" : (g.type == HOST_GX_TG_MTX3x4 ? "3x4" : "");
    if (g.type >= HOST_GX_TG_BUMP0 && g.type <= HOST_GX_TG_BUMP7)
        type = "bump" + std::to_string(g.type - HOST_GX_TG_BUMP0);
    std::string source = g.source == HOST_GX_TG_POS ? "pos" : "?";
    if (g.source >= HOST_GX_TG_TEX0 && g.source < HOST_GX_TG_TEX0 + 8)
        source = "tex" + std::to_string(g.source - HOST_GX_TG_TEX0);
    if (g.source >= HOST_GX_TG_TEXCOORD0 && g.source < HOST_GX_TG_TEXCOORD0 + 8)
        source = "coord" + std::to_string(g.source - HOST_GX_TG_TEXCOORD0);
    return type + " " + source + (g.matrix == HOST_GX_IDENTITY ? "" : " mtx" + std::to_string(g.matrix));
}

// The combinations the table below names.
const std::string kTextured = "0 tex ras 0 + | 0 tex ras 0 +";
const std::string kModulate = "0 tex prev 0 + | 0 tex prev 0 +";
const std::string kUntextured = "0 0 0 ras + | 0 0 0 ras +";
const std::string kSpecular = "t- m- c1 | ras 0 0 prev + | ras 0 0 prev +";  // previous + rasterised alpha

// The five shaders' passes for the cases that tell them apart. Lit cases have the diffuse alpha
// 0x80, which four of the five do not put into the material colour.
TEST_F(MaterialShaderTest, PassesOfTheTwoTextureShaders) {
    const mddiVector lamp{-4.0f, 3.0f, -1.0f};
    const struct {
        const char* type;
        unsigned int second;  // the second texture's code, 0 for none
        bool base, lit, specular;
        std::vector<int> modes;  // "TBLM" set before each pass, the last pass checked
        uint32_t chans;
        uint8_t materialAlpha;  // of channel 0 when lit
        std::vector<std::string> gens, stages;
    } cases[] = {
        // clang-format off
        // Base and lightmap, unlit: base x vertex colour, then x lightmap from the second UV set.
        {"lightmap", P::LMAP, true, false, false, {}, 1, 0,
         {"2x4 tex0", "2x4 tex1"}, {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | " + kModulate}},
        // Only the lightmap: lightmap x vertex colour, on coordinate 0 from the second UV set.
        {"lightmap", P::LMAP, false, false, false, {}, 1, 0, {"2x4 tex1"}, {"t0 m1 c0 | " + kTextured}},
        // Both textures, lit with specular: base, bump (unclamped), shifted bump, specular.
        {"bumpmap", P::BUMP, true, true, true, {}, 2, 255,
         {"2x4 tex0", "2x4 tex0", "bump0 coord1"},
         {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | tex 0 0 prev +~ | 0 0 0 0 +~",
          "t2 m1 - | tex 0 0 prev - | 0 0 0 0 +~", kSpecular}},
        // The bump map alone: the generator count covers coordinate 2, which the second stage reads.
        {"bumpmap", P::BUMP, false, false, false, {}, 1, 0,
         {"2x4 tex0", "2x4 tex0", "bump0 coord1"},
         {"t1 m1 c0 | tex 0 0 prev +~ | 0 0 0 0 +~", "t2 m1 - | tex 0 0 prev - | 0 0 0 0 +~"}},
        // Both textures, lit with specular: previous + environment by position through texture
        // matrix 1; the material keeps the diffuse alpha, the specular stage the simple shader's
        // alpha.
        {"environment", P::REFL, true, true, true, {}, 2, 0x80,
         {"2x4 tex0", "3x4 pos mtx1"},
         {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | tex 0 0 prev + | 0 0 0 prev +",
          "t- m- c1 | ras 0 0 prev + | 0 0 0 prev +"}},
        {"environment", P::REFL, false, false, false, {}, 1, 0, {"3x4 pos mtx1"}, {"t0 m1 c0 | " + kTextured}},
        // Lit with a specular colour: three stages, the last on channel 1.
        {"boardRefl", P::REFL, true, true, true, {}, 2, 255,
         {"2x4 tex0", "bump7 coord0"},
         {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | tex 0 0 prev + | 0 0 0 0 +~", kSpecular}},
        // The reflection alone: its stage passes the rasterised colour.
        {"boardRefl", P::REFL, false, false, false, {}, 1, 0, {"2x4 tex0"}, {"t1 m1 c0 | " + kUntextured}},
        // The layered modes with both textures.
        {"layered", P::TTEX, true, false, false, {2}, 1, 0,
         {"2x4 tex0", "2x4 tex1"}, {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | tex 0 0 prev + | tex 0 0 prev +"}},
        {"layered", P::TTEX, true, false, false, {5}, 1, 0,
         {"2x4 tex0", "2x4 tex1"}, {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | 0 tex prev 0 +x2 | 0 tex prev 0 +x2"}},
        {"layered", P::TTEX, true, true, false, {1, 3, 4, 6, 9}, 1, 255,
         {"2x4 tex0", "2x4 tex1"}, {"t0 m0 c0 | " + kTextured, "t1 m1 c0 | " + kModulate}},
        // Mode 0 drops the top texture; mode 4 afterwards does not bring it back.
        {"layered", P::TTEX, true, false, false, {0, 4}, 1, 0, {"2x4 tex0"}, {"t0 m0 c0 | " + kTextured}},
        {"layered", P::TTEX, false, false, false, {0}, 1, 0, {"2x4 tex1"}, {"t0 m1 c0 | " + kTextured}},
        // clang-format on
    };
    context->EnableLight(0, true);
    for (const auto& c : cases) {
        const std::string name = std::string(c.type) + (c.base ? " with base" : " without base");
        mddiBaseShader* s = Shader(c.type);
        gcTexture* second = Plain();
        if (c.base) {
            EXPECT_TRUE(s->SetTexture(P::TEX, Plain()));
        }
        EXPECT_TRUE(s->SetTexture(c.second, second));
        EXPECT_EQ(second->GetRefCount(), 2) << name;
        EXPECT_TRUE(s->SetInt(P::LIT, c.lit));
        EXPECT_TRUE(s->SetColour(P::DIFF, 0x80FFFFFFu));
        if (c.specular) {
            EXPECT_TRUE(s->SetColour(P::SPEC, 0xFF404040u));
        }
        if (std::strcmp(c.type, "boardRefl") == 0) {
            EXPECT_TRUE(s->SetVector(0, lamp));
        }
        if (c.modes.empty()) Pass(s);
        for (int mode : c.modes) {
            EXPECT_TRUE(s->SetInt(P::TBLM, mode));
            Pass(s);
        }

        const HostGxState& m = M();
        EXPECT_EQ(m.numChans, c.chans) << name;
        std::vector<std::string> gens, stages;
        for (uint32_t i = 0; i < m.numTexGens; ++i) gens.push_back(GenText(m.texGen[i]));
        for (uint32_t i = 0; i < m.numTevStages; ++i) stages.push_back(StageText(m.tev[i]));
        EXPECT_EQ(gens, c.gens) << name;
        EXPECT_EQ(stages, c.stages) << name;
        if (c.lit) {
            EXPECT_EQ(m.matColor[0].a, c.materialAlpha) << name;
        }
        if (c.specular) {
            EXPECT_EQ(m.tev[m.numTevStages - 1].kColorSel, HOST_GX_TEV_KCSEL_K1) << name;
            EXPECT_EQ(m.channel[HOST_GX_COLOR1].lights, 0x10u) << name;
        }
        // The second texture is in map 1 unless the layered shader dropped it.
        const bool dropped = !c.modes.empty() && c.modes.front() == 0 && c.base;
        EXPECT_EQ(second->GetRefCount(), dropped ? 1 : 2) << name;
        if (!dropped) {
            EXPECT_EQ(m.texMap[1].image, second->GetLevel(0)) << name;
        }
    }
}

TEST_F(MaterialShaderTest, BumpMapScalesTheNormalsWhileItsObjectDraws) {
    mddiBaseShader* bump = Shader("bumpmap");
    mddiBaseShader* simple = Shader("simple");
    context->IdentityMatrix(MATRIX_MODELVIEW);
    Pass(bump);
    EXPECT_FLOAT_EQ(std::fabs(M().nrmMtx[0][0][0]), gcBumpMapShader::NORMAL_SCALE);
    Pass(bump);  // the same shader again: nothing changes
    EXPECT_FLOAT_EQ(std::fabs(M().nrmMtx[0][0][0]), gcBumpMapShader::NORMAL_SCALE);
    Pass(simple);
    EXPECT_FLOAT_EQ(std::fabs(M().nrmMtx[0][0][0]), 1.0f);
    Pass(bump);
    context->EndFrame();  // ends the shader as well
    EXPECT_FLOAT_EQ(std::fabs(M().nrmMtx[0][0][0]), 1.0f);
}

TEST_F(MaterialShaderTest, BlendColoursAndTheReflectionLight) {
    mddiBaseShader* env = Shader("environment");
    Pass(env);
    const HostGxColor grey = M().tevColor[HOST_GX_TEVREG0];
    EXPECT_EQ(grey.r, 128);
    EXPECT_EQ(grey.a, 0);
    // The blend colour by code: a new identity number, the dirty flag left alone.
    const uint32_t uid = env->GetUID();
    EXPECT_TRUE(env->SetColour(P::ENVB, 0x11223344u));
    EXPECT_NE(env->GetUID(), uid);
    EXPECT_FALSE(static_cast<gcMaterialShader*>(env)->IsDirty());
    Pass(env);
    EXPECT_EQ(M().tevColor[HOST_GX_TEVREG0].r, 0x22);
    EXPECT_EQ(M().tevColor[HOST_GX_TEVREG0].b, 0x44);
    EXPECT_EQ(M().tevColor[HOST_GX_TEVREG0].a, 0x11);

    auto* refl = static_cast<gcBoardReflShader*>(Shader("boardRefl"));
    Pass(refl);
    // Any code sets the light's position; the identity number stays, so the next pass that is
    // applied loads it.
    const uint32_t reflUid = refl->GetUID();
    EXPECT_TRUE(refl->SetVector(P::DIFF, mddiVector{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(refl->GetUID(), reflUid);
    Pass(refl);
    EXPECT_NE(M().light[7].position[0], 1.0f);
    Pass(env);
    Pass(refl);
    const HostGxLightObj& l = M().light[7];
    EXPECT_EQ(l.position[0], 1.0f);
    EXPECT_EQ(l.position[2], 3.0f);
    EXPECT_EQ(l.direction[2], 1.0f);
    EXPECT_EQ(l.color.r, 255);
    EXPECT_EQ(l.distance[0], 1.0f);
    EXPECT_NE(M().lightsLoaded & 0x80u, 0u);
}

TEST_F(MaterialShaderTest, SecondTexturesAreHeldByReference) {
    auto* layered = static_cast<gcLayeredShader*>(Shader("layered"));
    gcTexture* top = Plain();
    ForeignTexture foreign;
    layered->SetTopTex(top);
    EXPECT_TRUE(layered->IsDirty());
    Pass(layered);
    layered->SetTopTex(top);  // the texture held: nothing changes
    EXPECT_FALSE(layered->IsDirty());
    EXPECT_EQ(top->GetRefCount(), 2);
    layered->SetTopTex(&foreign);  // not a console texture: kept out
    EXPECT_EQ(layered->GetSecondTexture(), top);
    EXPECT_TRUE(layered->SetInt(P::UVMD, 2));
    Pass(layered);
    EXPECT_EQ(top->GetWrapMode(), HOST_GX_MIRROR);
    layered->SetTopTex(nullptr);
    EXPECT_EQ(top->GetRefCount(), 1);
    // The destructor gives both textures back.
    auto* light = static_cast<gcLightMapShader*>(device->NewShader(context, "lightmap", nullptr));
    light->SetTexture(top);
    light->SetLightMap(top);
    EXPECT_EQ(top->GetRefCount(), 3);
    light->Release();
    EXPECT_EQ(top->GetRefCount(), 1);
}

// ---- Shadow and error shaders ----

class ShadowShaderTest : public MaterialShaderTest {
protected:
    void SetUp() override {
        MaterialShaderTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        const mddiRect whole{0, 0, display->GetWidth(), display->GetHeight()};
        context->SetScissor(&whole);
        // The display copy clears the embedded buffer to the clear colour.
        context->SetClearColour(0xFFFFFFFFu);
        display->SwapBuffers(true);
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH);
        context->SetProjectionMode(PROJECTION_PIXELS);
        context->IdentityMatrix(MATRIX_MODELVIEW);
    }
    // A 64 x 32 pixel quad at (100, 100) with coordinates 0 to 1.
    void Quad(mddiShader* s) {
        gcPrimStream* p = context->BeginPrims(s, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1u, 6);
        const float c[6][4] = {{100, 100, 0, 0}, {164, 100, 1, 0}, {164, 132, 1, 1},
                               {100, 100, 0, 0}, {164, 132, 1, 1}, {100, 132, 0, 1}};
        for (const auto& v : c) {
            const mddiVector pos{v[0], v[1], 5.0f};
            const mddiVector2 uv{v[2], v[3]};
            p->Vertex(&pos, 0xFF00FF00u, &uv);
        }
        context->EndPrims(p);
    }
    // The embedded buffer's pixel (x, y) as red, green, blue, alpha.
    static std::vector<uint8_t> Pixel(uint32_t x, uint32_t y) {
        std::vector<uint8_t> rgba(4);
        EXPECT_TRUE(hostGxControlReadEfb(x, y, 1, 1, rgba.data()));
        return rgba;
    }
    // A texture clear in its left half and opaque in its right half.
    gcTexture* Halves() {
        return Keep(shader_object::Texture(device, context, 32, 32, 32, 8, TEXTURE_RGB,
                                           [](int x, int) { return x < 16 ? 0x00FFFFFFu : 0xFFFFFFFFu; }));
    }
};

using Rgba = std::vector<uint8_t>;

TEST_F(ShadowShaderTest, ShadowFallsWhereTheTextureHasAlpha) {
    auto* shadow = static_cast<ShadowShader*>(Shader("shadow"));
    EXPECT_EQ(shadow->GetShadowColour(), 0x7F000000u);
    EXPECT_TRUE(shadow->SetTexture(P::SHTX, Halves()));
    Quad(shadow);
    const HostGxState& m = M();
    EXPECT_EQ(StageText(m.tev[0]), "t0 m0 - | 0 0 0 c0 + | tex 0 a0 0 >");
    EXPECT_EQ(m.blendType, HOST_GX_BM_BLEND);
    EXPECT_EQ(m.blendSource, HOST_GX_BL_SRCALPHA);
    // White under black at 127 of 255: 255 x 128 / 255.
    EXPECT_EQ(Pixel(110, 110), (Rgba{255, 255, 255, 255}));
    const Rgba dark = Pixel(150, 110);
    EXPECT_EQ(dark[0], dark[1]);
    EXPECT_NEAR(dark[0], 128, 1);
    EXPECT_EQ(Pixel(90, 110), (Rgba{255, 255, 255, 255}));  // outside the quad

    // Opaque blue.
    EXPECT_TRUE(shadow->SetColour(P::SHCL, 0xFF0000FFu));
    Quad(shadow);
    EXPECT_EQ(Pixel(150, 120), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(110, 120), (Rgba{255, 255, 255, 255}));
    // The shader has no other parameters.
    EXPECT_FALSE(shadow->SetTexture(P::TEX, Halves()));
    EXPECT_FALSE(shadow->SetInt(P::LIT, 1));
    EXPECT_FALSE(shadow->SetFloat(P::SHIN, 1.0f));
    EXPECT_FALSE(shadow->SetVector(P::SHCL, mddiVector{}));
    EXPECT_FALSE(shadow->SetColour(P::DIFF, 0));
}

TEST_F(ShadowShaderTest, WithoutAConsoleTextureThePassDrawsNothing) {
    auto* shadow = static_cast<ShadowShader*>(Shader("shadow"));
    ForeignTexture foreign;
    gcTexture* held = Halves();
    shadow->SetShadowTexture(held);
    EXPECT_EQ(held->GetRefCount(), 2);
    EXPECT_TRUE(shadow->SetTexture(P::SHTX, &foreign));
    EXPECT_EQ(shadow->GetShadowTexture(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1);
    const int mark = hostGxControlMark();
    Quad(shadow);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_LOAD_TEX_OBJ, mark), 0);
    EXPECT_EQ(Pixel(150, 110), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(110, 110), (Rgba{255, 255, 255, 255}));
}

TEST_F(ShadowShaderTest, ErrorShaderPaintsItsColourAndTakesNoParameters) {
    mddiBaseShader* error = Shader("error");
    const unsigned int codes[] = {
        P::TEX, P::LIT, P::SHIN, P::DIFF, P::SHTX, P::SHCL, mddiParameterId("NONE")};
    const uint32_t uid = error->GetUID();
    for (unsigned int code : codes) {
        EXPECT_FALSE(error->SetTexture(code, nullptr));
        EXPECT_FALSE(error->SetInt(code, 1));
        EXPECT_FALSE(error->SetFloat(code, 1.0f));
        EXPECT_FALSE(error->SetColour(code, 0));
        EXPECT_FALSE(error->SetVector(code, mddiVector{}));
        EXPECT_FALSE(error->SetMatrix(code, mddiMatrix{}));
    }
    EXPECT_EQ(error->GetUID(), uid);
    // After an untextured simple draw (no blending) the colour is drawn as it is.
    Quad(Shader("simple"));
    Quad(error);
    EXPECT_EQ(StageText(M().tev[0]), "t- m- c0 | 0 0 0 prev + | 0 0 0 0 +");
    EXPECT_EQ(Pixel(120, 110), (Rgba{255, 128, 255, 0}));
}

// ---- Buffer copies ----

class BufferCopyTest : public MaterialShaderTest {
protected:
    void SetUp() override {
        MaterialShaderTest::SetUp();
        copy = static_cast<mddiExtBufferCopy*>(context->GetExtension(MDDI_EXT_BUFFER_COPY));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(context->VerifyExtension(MDDI_EXT_BUFFER_COPY));
    }
    void TearDown() override {
        copy->Release();
        MaterialShaderTest::TearDown();
    }
    gcTexture* Made(mddiTexture* t) {
        EXPECT_NE(t, nullptr);
        return t ? Keep(static_cast<gcTexture*>(t)) : nullptr;
    }
    mddiExtBufferCopy* copy = nullptr;
};

TEST_F(BufferCopyTest, TexturesMadeForCopies) {
    const struct {
        int kind;  // 0 depth, 1 colour without alpha, 2 with alpha, 3 alpha
        int width, height, depth;
        mddiPixelFormat format;
        int alphaDepth;
    } cases[] = {
        {0, 256, 256, 24, PIXEL_DEPTH24, 0},
        {0, 64, 64, 16, PIXEL_DEPTH16, 0},
        {0, 64, 64, 8, PIXEL_DEPTH8, 0},
        // With alpha: 8 bits at depth 32, 1 below (a 24-bit texture is stored in 32 bits).
        {2, 128, 128, 32, PIXEL_ARGB8888, 8},
        {2, 128, 128, 24, PIXEL_ARGB8888, 1},
        {1, 64, 64, 32, PIXEL_ARGB8888, 0},
        {3, 64, 64, 8, PIXEL_LUMINANCE, 8},
    };
    for (const auto& c : cases) {
        mddiTexture* made = c.kind == 0   ? copy->CreateZTexture(c.width, c.height, c.depth)
                            : c.kind == 3 ? copy->CreateAlphaTexture(c.width, c.height, c.depth)
                                          : copy->CreateBackTexture(c.width, c.height, c.depth, c.kind == 2);
        gcTexture* t = Made(made);
        if (!t) continue;
        EXPECT_EQ(t->GetPixelFormat(), c.format) << c.kind << " " << c.depth;
        EXPECT_EQ(t->GetAlphaDepth(), c.alphaDepth) << c.kind << " " << c.depth;
        EXPECT_FALSE(t->GetSwizzleEnable());
        EXPECT_EQ(t->GetTexObj().image, t->GetLevel(0));  // the hardware object is built
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
    }
    // Not a power of two: clamped.
    gcTexture* odd = Made(copy->CreateBackTexture(100, 100, 32, false));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetWrapMode(), HOST_GX_CLAMP);
    EXPECT_EQ(odd->GetTexObj().wrapS, HOST_GX_CLAMP);
    // Textures the device cannot make give null.
    EXPECT_EQ(copy->CreateZTexture(2048, 64, 24), nullptr);
    // 16-bit colour (pixel formats 1 and 2) has no hardware format on the console.
    EXPECT_EQ(copy->CreateBackTexture(128, 128, 16, true), nullptr);
    EXPECT_EQ(copy->CreateBackTexture(64, 64, 16, false), nullptr);
}

TEST_F(BufferCopyTest, CopyFormatsAndRefusals) {
    gcTexture* z24 = Made(copy->CreateZTexture(256, 256, 24));
    gcTexture* z16 = Made(copy->CreateZTexture(64, 64, 16));
    gcTexture* z8 = Made(copy->CreateZTexture(64, 64, 8));
    gcTexture* back = Made(copy->CreateBackTexture(128, 128, 32, true));
    gcTexture* alpha = Made(copy->CreateAlphaTexture(64, 64, 8));
    gcTexture* alpha4 = Made(copy->CreateAlphaTexture(64, 64, 4));
    gcTexture* empty = Keep(static_cast<gcTexture*>(device->NewTexture(context)));
    EXPECT_FALSE(empty->Create(3000, 8, 32, 8, 0, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    ForeignTexture foreign;

    // The copy: 'z' depth, 'b' colour, 'a' alpha with its bits and alpha bits.
    const struct {
        const char* what;
        char copy;
        int bits, alphaBits;
        mddiTexture* texture;
        bool ok;
        uint32_t format;  // the copy's destination format when ok
    } cases[] = {
        {"z24", 'z', 0, 0, z24, true, HOST_GX_TF_Z24X8},
        {"z16", 'z', 0, 0, z16, true, HOST_GX_TF_Z16},
        {"z8", 'z', 0, 0, z8, true, HOST_GX_TF_Z8},
        {"z of depth 32", 'z', 0, 0, back, false, 0},  // no depth format
        {"back", 'b', 0, 0, back, true, HOST_GX_TF_RGBA8},
        {"alpha 8 4", 'a', 8, 4, alpha, true, HOST_GX_TF_IA4},
        {"alpha 8 8", 'a', 8, 8, alpha, true, HOST_GX_TF_A8},
        {"alpha 8 1", 'a', 8, 1, alpha, true, HOST_GX_TF_A8},
        {"alpha 4 8", 'a', 4, 8, alpha, false, 0},
        {"alpha 9 8", 'a', 9, 8, alpha, false, 0},
        {"alpha 8 0", 'a', 8, 0, alpha, false, 0},
        {"alpha 4 4 of 4-bit", 'a', 4, 4, alpha4, false, 0},  // an A8 copy does not fit
        {"z of empty", 'z', 0, 0, empty, false, 0},
        {"back of empty", 'b', 0, 0, empty, false, 0},
        {"alpha of empty", 'a', 8, 8, empty, false, 0},
        {"z of foreign", 'z', 0, 0, &foreign, false, 0},
        {"back of foreign", 'b', 0, 0, &foreign, false, 0},
        {"alpha of foreign", 'a', 8, 8, &foreign, false, 0},
        {"back of null", 'b', 0, 0, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        const int mark = hostGxControlMark();
        const bool ok = c.copy == 'z'   ? copy->CopyZBuf(c.texture, false)
                        : c.copy == 'b' ? copy->CopyBackBuf(c.texture, false)
                                        : copy->CopyAlphaBuf(c.texture, false, c.bits, c.alphaBits);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(gcTexture::LocksInUse(), 0) << c.what;
        if (!c.ok) {
            EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_COPY_TEX, mark), 0) << c.what;
            continue;
        }
        auto* t = static_cast<gcTexture*>(c.texture);
        const char* sequence =
            "hostGxSetTexCopySrc\nhostGxSetTexCopyDst\nhostGxCopyTex\nhostGxPixModeSync\nhostGxInvalidateTexA"
            "ll\n";
        EXPECT_NE(OpNames(mark).find(sequence), std::string::npos) << c.what << "\n" << OpNames(mark);
        const HostGxState& m = M();
        EXPECT_EQ(m.texCopyFormat, c.format) << c.what;
        EXPECT_EQ(m.texCopySrc[2], t->GetWidth()) << c.what;
        EXPECT_EQ(m.texCopyDst[1], t->GetHeight()) << c.what;
        EXPECT_EQ(m.lastTexCopy, t->GetLevel(0)) << c.what;
    }
}

// What the copies write, read back through the sampler: a frame of known colours, alpha and
// depth; a texture larger than the embedded buffer keeps its texels beyond it.
TEST_F(BufferCopyTest, CopiesReadBackAsTheFrame) {
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    context->SetProjectionMode(PROJECTION_PIXELS);
    context->IdentityMatrix(MATRIX_MODELVIEW);
    const mddiRect whole{0, 0, 640, 480};
    context->SetScissor(&whole);
    context->SetClearColour(0x40102030u);
    display->SwapBuffers(true);
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    // A quad of a vertex colour with alpha at depth 5, covering (8, 8) to (40, 24).
    mddiBaseShader* flat = Shader("simple");
    gcPrimStream* p = context->BeginPrims(flat, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 6);
    const float c[6][2] = {{8, 8}, {40, 8}, {40, 24}, {8, 8}, {40, 24}, {8, 24}};
    for (const auto& v : c) {
        const mddiVector pos{v[0], v[1], 5.0f};
        p->Vertex(&pos, 0xC0F08020u);
    }
    context->EndPrims(p);
    std::vector<uint8_t> frame(64 * 32 * 4);
    ASSERT_TRUE(hostGxControlReadEfb(0, 0, 64, 32, frame.data()));
    const uint32_t inside = hostGxControlEfbDepth(20, 12), outside = hostGxControlEfbDepth(50, 28);
    ASSERT_NE(inside, outside);

    auto texel = [](gcTexture* t, uint32_t x, uint32_t y) {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(hostGxControlReadTexel(&t->GetTexObj(), nullptr, 0, x, y, rgba));
        return Rgba(rgba, rgba + 4);
    };
    auto efb = [&](uint32_t x, uint32_t y) {
        return Rgba(&frame[(y * 64 + x) * 4], &frame[(y * 64 + x) * 4] + 4);
    };

    // Colour with alpha: the frame as it is.
    gcTexture* back = Made(copy->CreateBackTexture(64, 32, 32, true));
    ASSERT_TRUE(copy->CopyBackBuf(back, false));
    for (uint32_t y = 0; y < 32; y += 3)
        for (uint32_t x = 0; x < 64; x += 5) EXPECT_EQ(texel(back, x, y), efb(x, y)) << x << "," << y;

    // Alpha: A8 and IA4, read as intensity.
    gcTexture* alpha = Made(copy->CreateAlphaTexture(64, 32, 8));
    ASSERT_TRUE(copy->CopyAlphaBuf(alpha, false, 8, 8));
    EXPECT_EQ(texel(alpha, 20, 12)[0], 0xC0);
    EXPECT_EQ(texel(alpha, 50, 28)[0], 0x40);

    // Depth: Z24X8 read as colour gives the 24 bits in red, green and blue.
    gcTexture* z = Made(copy->CreateZTexture(64, 32, 24));
    ASSERT_TRUE(copy->CopyZBuf(z, false));
    for (auto [x, y, d] : {std::tuple{20u, 12u, inside}, std::tuple{50u, 28u, outside}}) {
        const Rgba t = texel(z, x, y);
        EXPECT_EQ(uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2], d) << x;
    }

    // With clear: the copied rectangle takes the copy-clear colour.
    gcTexture* cleared = Made(copy->CreateBackTexture(32, 16, 32, true));
    ASSERT_TRUE(copy->CopyBackBuf(cleared, true));
    EXPECT_EQ(texel(cleared, 20, 12), efb(20, 12));
    uint8_t after[4];
    ASSERT_TRUE(hostGxControlReadEfb(20, 12, 1, 1, after));
    EXPECT_EQ(Rgba(after, after + 4), (Rgba{0x10, 0x20, 0x30, 0x40}));
    ASSERT_TRUE(hostGxControlReadEfb(36, 12, 1, 1, after));  // beyond the rectangle
    EXPECT_EQ(Rgba(after, after + 4), efb(36, 12));

    // A texture larger than the buffer: only what exists is copied; nothing is written past it.
    gcTexture* large = Made(copy->CreateBackTexture(1024, 1024, 32, true));
    std::memset(large->GetLevel(0), 0x5A, large->GetLevelBytes(0));
    ASSERT_TRUE(copy->CopyBackBuf(large, false));
    EXPECT_EQ(texel(large, 36, 12), efb(36, 12));
    EXPECT_EQ(texel(large, 700, 12), (Rgba{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(texel(large, 12, 600), (Rgba{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(texel(large, 1023, 1023), (Rgba{0x5A, 0x5A, 0x5A, 0x5A}));
    context->EndFrame();
}

}  // namespace
