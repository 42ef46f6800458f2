// The simple shader's pass as the processor receives it, the TEV and channel records, by-code
// parameters with identity numbers and the shader-change protocol, and the device math.
#include <cstring>
#include <string>
#include <vector>

#include "SimpleShader.h"
#include "console_test.h"
#include "gcTEVState.h"
#include "gcTexture.h"
#include "mddiFont.h"
#include "mddiMath.h"

namespace {

namespace P = gcShaderParameter;

// Draws with the "simple" shader, the debug font and the device math, and checks what reaches a
// host model of the GX processor. A shader test sets parameters, calls Pass to draw one point,
// then reads the register state through M() or counts the calls logged since the mark that Pass
// returned. Changes to a parameter show up in that state after the next Pass, not before. Warnings
// are diverted into a list shared by the whole process, which SetUp empties and TearDown
// disconnects. The font tests read the logged vertex writes instead of the registers.
class ShaderTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The list is a function-local static and outlives a test, so entries left by an earlier
        // one would upset the counts taken here.
        warnings().clear();
        savedWarning = tDebug::debugHandlers[tDebug::DEBUG_WARNING][0];
        // The lambda captures nothing, so it can reach the list only because warnings() is static.
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][0] = [](const char* text) {
            warnings().push_back(text);
        };
        shader = static_cast<SimpleShader*>(device->NewShader(context, "simple", nullptr));
        ASSERT_NE(shader, nullptr);
        // This reference belongs to the fixture and is given back in TearDown.
        shader->AddRef();
    }
    void TearDown() override {
        shader->Release();
        if (texture) texture->Release();
        // Restored before the base class tears down, so warnings raised from there on go to the
        // previous handler again.
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][0] = savedWarning;
        ConsoleTest::TearDown();
    }
    // One pass of the shader as a draw applies it; returns the log mark before it.
    int Pass() {
        const int mark = hostGxControlMark();
        // One point is enough to make the shader apply its state. If neither the shader nor its
        // number has changed since the last draw, the pass is not sent again.
        gcPrimStream* s = context->BeginPrims(shader, PRIM_POINTS, MDDI_VERTEX_COLOUR, 1);
        const mddiVector p{0, 0, 5};
        s->Vertex(&p, 0xFFFFFFFFu);
        context->EndPrims(s);
        return mark;
    }
    // Call it at most once in a test: the fixture keeps one pointer, and TearDown releases just
    // that texture. The reference taken here makes the count 1 before a shader holds the texture.
    gcTexture* Texture() {
        texture = static_cast<gcTexture*>(device->NewTexture(context));
        texture->AddRef();
        EXPECT_TRUE(texture->Create(8, 8, 32, 8, 0, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
        texture->Unlock(0);
        return texture;
    }
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> w;
        return w;
    }

    SimpleShader* shader = nullptr;
    gcTexture* texture = nullptr;
    tDebug::Handler savedWarning = nullptr;
};

// A TEV stage computes d + (1 - c) x a + c x b. Zeros with RASC in d therefore pass the raster
// colour, TEXC in b with RASC in c multiplies texture by raster, and RASC in a with CPREV in d
// adds raster to the previous stage. The operation, scale, clamp and output register are fixed
// here, so this suits plain adding stages that write TEVPREV.
void ExpectCombiner(const HostGxTevCombiner& k, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    EXPECT_EQ(k.in[0], a);
    EXPECT_EQ(k.in[1], b);
    EXPECT_EQ(k.in[2], c);
    EXPECT_EQ(k.in[3], d);
    EXPECT_EQ(k.op, HOST_GX_TEV_ADD);
    EXPECT_EQ(k.scale, HOST_GX_CS_SCALE_1);
    EXPECT_TRUE(k.clamp);
    EXPECT_EQ(k.out, HOST_GX_TEVPREV);
}

TEST_F(ShaderTest, ANewShaderPassesTheVertexColour) {
    EXPECT_STREQ(shader->GetType(), "simple");
    EXPECT_EQ(shader->GetPasses(), 1);
    // A new shader starts dirty so that its first draw sends the state; the pass clears the flag.
    EXPECT_TRUE(shader->IsDirty());
    Pass();
    EXPECT_FALSE(shader->IsDirty());
    const HostGxState& m = M();
    EXPECT_EQ(m.numChans, 1u);
    EXPECT_EQ(m.numTevStages, 1u);
    EXPECT_EQ(m.numTexGens, 0u);
    EXPECT_EQ(m.tev[0].texCoord, HOST_GX_TEXCOORD_NULL);
    EXPECT_EQ(m.tev[0].texMap, HOST_GX_TEXMAP_NULL);
    EXPECT_EQ(m.tev[0].channel, HOST_GX_COLOR0A0);
    ExpectCombiner(m.tev[0].color, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC);
    ExpectCombiner(m.tev[0].alpha, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA);
    EXPECT_EQ(m.tev[0].kColorSel, HOST_GX_TEV_KCSEL_K0);
    EXPECT_EQ(m.tev[0].kAlphaSel, HOST_GX_TEV_KASEL_K0_A);
    // With lighting off and the material taken from the vertex, the channel hands the vertex
    // colour to the stage unaltered.
    EXPECT_FALSE(m.channel[HOST_GX_COLOR0].enable);
    EXPECT_EQ(m.channel[HOST_GX_COLOR0].matSource, HOST_GX_SRC_VTX);
    EXPECT_EQ(m.channel[HOST_GX_ALPHA0].matSource, HOST_GX_SRC_VTX);
    EXPECT_EQ(m.alphaComp0, HOST_GX_ALWAYS);
    EXPECT_EQ(m.alphaComp1, HOST_GX_ALWAYS);
    // An alpha test that passes everything lets depth be compared before texturing. Once the test
    // can reject pixels, depth has to wait, or a rejected pixel would already have written its
    // depth.
    EXPECT_TRUE(m.zCompBeforeTexture);
    EXPECT_EQ(m.blendType, HOST_GX_BM_NONE);
    EXPECT_EQ(m.blendSource, HOST_GX_BL_ONE);
    EXPECT_EQ(m.blendDestination, HOST_GX_BL_ZERO);
}

TEST_F(ShaderTest, LightingAndTheSpecularChannel) {
    // Lights 0, 1 and 3 are on and 2 is off: 1 + 2 + 8 = 0x0B. The specular copies sit four places
    // higher, which gives 0xB0.
    for (int i = 0; i < 4; ++i) context->EnableLight(i, i != 2);
    EXPECT_TRUE(shader->SetInt(P::LIT, 1));
    Pass();
    EXPECT_EQ(M().numChans, 1u);  // specular 0xFF000000 is black
    EXPECT_EQ(M().numTevStages, 1u);
    EXPECT_TRUE(M().channel[HOST_GX_COLOR0].enable);
    EXPECT_EQ(M().channel[HOST_GX_COLOR0].lights, 0x0Bu);
    EXPECT_EQ(M().channel[HOST_GX_COLOR0].attenuation, HOST_GX_AF_SPOT);
    // A lit channel takes its material from the register, where the unlit one took it from the
    // vertex.
    EXPECT_EQ(M().channel[HOST_GX_COLOR0].matSource, HOST_GX_SRC_REG);
    EXPECT_FALSE(M().channel[HOST_GX_ALPHA0].enable);  // the alpha channels never light
    EXPECT_FALSE(shader->IsSpecularOn());

    // The smallest colour that is not black, with alpha 0. Together with 0xFF000000 above it shows
    // that red, green and blue switch the specular channel on, and alpha does not.
    EXPECT_TRUE(shader->SetColour(P::SPEC, 0x00000001u));
    EXPECT_TRUE(shader->SetColour(P::DIFF, 0x80FFFFFFu));
    Pass();
    EXPECT_TRUE(shader->IsSpecularOn());
    const HostGxState& m = M();
    EXPECT_EQ(m.numChans, 2u);
    EXPECT_EQ(m.numTevStages, 2u);
    EXPECT_TRUE(m.channel[HOST_GX_COLOR1].enable);
    EXPECT_EQ(m.channel[HOST_GX_COLOR1].lights, 0xB0u);  // hardware lights 4 to 7
    EXPECT_EQ(m.channel[HOST_GX_COLOR1].attenuation, HOST_GX_AF_SPEC);
    EXPECT_EQ(m.ambColor[1].r, 0);
    EXPECT_EQ(m.matColor[0].a, 0x80);  // (255, 255, 255, diffuse alpha)
    EXPECT_EQ(m.matColor[0].r, 255);
    EXPECT_EQ(m.tev[1].channel, HOST_GX_COLOR1A1);
    EXPECT_EQ(m.tev[1].texCoord, HOST_GX_TEXCOORD_NULL);
    // The second stage adds the specular raster colour to the first stage's result and passes that
    // stage's alpha on unchanged.
    ExpectCombiner(m.tev[1].color, HOST_GX_CC_RASC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV);
    ExpectCombiner(m.tev[1].alpha, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV);
    EXPECT_FALSE(m.channel[HOST_GX_ALPHA1].enable);
    // The context's lights went in premultiplied: diffuse copies in 0-3, specular ones in 4-7.
    EXPECT_EQ(m.lightsLoaded & 0xBBu, 0xBBu);
}

TEST_F(ShaderTest, TheAmbientRegisterAndTheAlphaReference) {
    context->SetAmbientLight(0xFF808080u);
    context->SetAlphaRef(0.5f);
    EXPECT_TRUE(shader->SetInt(P::ATST, 1));
    Pass();
    const HostGxState& m = M();
    // 255 x 128 / 256 = 127.5, floored; alpha 255 + 254 clamps to 255.
    EXPECT_EQ(m.ambColor[0].r, 127);
    EXPECT_EQ(m.ambColor[0].g, 127);
    EXPECT_EQ(m.ambColor[0].b, 127);
    EXPECT_EQ(m.ambColor[0].a, 255);
    EXPECT_EQ(m.alphaComp0, HOST_GX_GREATER);
    // 255 x 0.5 = 127.5 arrives as 127, so with GREATER a pixel of alpha 127 fails and one of 128
    // passes.
    EXPECT_EQ(m.alphaRef0, 127);
    // OR with NEVER leaves the first comparison to decide alone.
    EXPECT_EQ(m.alphaOp, HOST_GX_AOP_OR);
    EXPECT_EQ(m.alphaComp1, HOST_GX_NEVER);
    EXPECT_FALSE(m.zCompBeforeTexture);
    // Emissive adds to it.
    EXPECT_TRUE(shader->SetColour(P::EMIS, 0xFF102030u));
    EXPECT_TRUE(shader->SetInt(P::BLMD, 2));
    Pass();
    // The ambient light's 127 stays in the sum: red is 127 + 16 = 143 and blue 127 + 48 = 175.
    EXPECT_EQ(M().ambColor[0].r, 127 + 0x10);
    EXPECT_EQ(M().ambColor[0].b, 127 + 0x30);
    EXPECT_EQ(M().blendType, HOST_GX_BM_BLEND);
    EXPECT_EQ(M().blendSource, HOST_GX_BL_ONE);
    EXPECT_EQ(M().blendDestination, HOST_GX_BL_ONE);
}

TEST_F(ShaderTest, ATextureAndItsWrapMode) {
    gcTexture* t = Texture();
    EXPECT_TRUE(shader->SetTexture(P::TEX, t));
    // One reference is the fixture's, the other the shader's.
    EXPECT_EQ(t->GetRefCount(), 2);
    Pass();
    const HostGxState& m = M();
    EXPECT_EQ(m.numTexGens, 1u);
    EXPECT_EQ(m.texGen[0].type, HOST_GX_TG_MTX2x4);
    EXPECT_EQ(m.texGen[0].source, HOST_GX_TG_TEXCOORD0);
    EXPECT_EQ(m.texGen[0].matrix, HOST_GX_IDENTITY);
    EXPECT_EQ(m.tev[0].texCoord, HOST_GX_TEXCOORD0);
    EXPECT_EQ(m.tev[0].texMap, HOST_GX_TEXMAP0);
    ExpectCombiner(m.tev[0].color, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_RASC, HOST_GX_CC_ZERO);
    ExpectCombiner(m.tev[0].alpha, HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_RASA, HOST_GX_CA_ZERO);
    EXPECT_EQ(m.texMap[0].image, t->GetLevel(0));
    EXPECT_EQ(m.texMap[0].wrapS, HOST_GX_CLAMP);  // UV mode 1 by default

    // The same texture again changes nothing, not even the dirty flag; by code it still gives
    // a new identity number.
    shader->SetTexture(t);
    EXPECT_FALSE(shader->IsDirty());
    const uint32_t uid = shader->GetUID();
    EXPECT_TRUE(shader->SetTexture(P::TEX, t));
    EXPECT_FALSE(shader->IsDirty());
    // The number changes although the flag stays clear, because setting by code counts as a change
    // whatever the value.
    EXPECT_NE(shader->GetUID(), uid);

    EXPECT_TRUE(shader->SetInt(P::UVMD, 2));
    // The wrap mode is kept in the texture, and the shader writes it there while applying its
    // pass.
    EXPECT_EQ(t->GetWrapMode(), HOST_GX_CLAMP);  // not before the pass
    Pass();
    EXPECT_EQ(t->GetWrapMode(), HOST_GX_MIRROR);
    EXPECT_EQ(M().texMap[0].wrapS, HOST_GX_MIRROR);

    EXPECT_TRUE(shader->SetTexture(P::TEX, nullptr));
    // Setting null drops the shader's reference and leaves the fixture's.
    EXPECT_EQ(t->GetRefCount(), 1);
    Pass();
    EXPECT_EQ(M().numTexGens, 0u);
}

TEST_F(ShaderTest, ValuesOutsideTheirTablesAreIgnored) {
    gcTexture* t = Texture();
    shader->SetTexture(t);
    EXPECT_TRUE(shader->SetInt(P::UVMD, 0));
    EXPECT_TRUE(shader->SetInt(P::BLMD, 1));
    EXPECT_TRUE(shader->SetInt(P::ACMP, 3));
    // Applying the valid values first clears the dirty flag, so a refused value that set it would
    // be noticed below.
    Pass();
    // Each parameter is tried once above its range and once below zero. There are eight compare
    // functions, 0 to 7, so 8 is the first value outside.
    const struct {
        unsigned int code;
        int value;
    } cases[] = {{P::UVMD, 3}, {P::UVMD, -1}, {P::BLMD, 7}, {P::BLMD, -1}, {P::ACMP, 8}, {P::ACMP, -5}};
    for (const auto& c : cases) {
        warnings().clear();
        // True means that the code is known, not that the value was taken; the refusal shows in
        // the warning and the unchanged getters.
        EXPECT_TRUE(shader->SetInt(c.code, c.value));
        EXPECT_FALSE(shader->IsDirty());
        EXPECT_EQ(warnings().size(), 1u) << c.value;
    }
    EXPECT_EQ(shader->GetUVMode(), 0);
    EXPECT_EQ(shader->GetBlendMode(), 1);
    EXPECT_EQ(shader->GetAlphaCompare(), 3);
    // "FIMD" and "SHMD" are taken and change nothing the processor sees.
    EXPECT_TRUE(shader->SetInt(P::FIMD, 0));
    EXPECT_TRUE(shader->SetInt(P::SHMD, 0));
    // This must be a copy: a reference would follow the live state, and the comparisons below
    // would compare it with itself.
    const HostGxState before = M();
    Pass();
    EXPECT_EQ(std::memcmp(&before.tev, &M().tev, sizeof before.tev), 0);
    EXPECT_EQ(std::memcmp(&before.channel, &M().channel, sizeof before.channel), 0);
    EXPECT_EQ(M().texMap[0].wrapS, HOST_GX_REPEAT);
    EXPECT_EQ(M().blendSource, HOST_GX_BL_SRCALPHA);
}

TEST_F(ShaderTest, AKnownCodeMakesTheNextDrawApplyThePassAgain) {
    Pass();
    int mark = Pass();
    // The stage count is set once per applied pass, so counting that call tells whether a draw
    // applied the pass or skipped it.
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_NUM_TEV_STAGES, mark), 0);  // one pass, applied
    const uint32_t uid = shader->GetUID();
    EXPECT_FALSE(shader->SetInt(mddiParameterId("NONE"), 1));
    // DIFF is known as a colour, but codes are looked up by the type of the value, so the vector
    // call fails and leaves the number alone.
    EXPECT_FALSE(shader->SetVector(P::DIFF, mddiVector{1, 2, 3}));  // no vector table
    EXPECT_EQ(shader->GetUID(), uid);
    mark = Pass();
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_NUM_TEV_STAGES, mark), 0);
    // Lighting is already off, so the value stays the same; the new number alone makes the next
    // draw apply the pass.
    EXPECT_TRUE(shader->SetInt(P::LIT, 0));
    EXPECT_NE(shader->GetUID(), uid);
    mark = Pass();
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_NUM_TEV_STAGES, mark), 1);
    EXPECT_EQ(mddiBaseShader::currentUID, shader->GetUID());
}

TEST_F(ShaderTest, TevAndChannelRecordsAndTheBlendTable) {
    const gcTEVCombiner colour{{HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC},
                               HOST_GX_TEV_ADD,
                               HOST_GX_CS_SCALE_1,
                               true};
    const gcTEVCombiner alpha{{HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA},
                              HOST_GX_TEV_ADD,
                              HOST_GX_CS_SCALE_1,
                              true};
    const gcTEVCombiner* pair[2] = {&colour, &alpha};
    const gcTEVState stage{pair,
                           HOST_GX_TEXCOORD_NULL,
                           HOST_GX_TEXMAP_NULL,
                           HOST_GX_COLOR0A0,
                           HOST_GX_TEV_KCSEL_K1,
                           HOST_GX_TEV_KASEL_K1_A};
    int mark = hostGxControlMark();
    // A stage other than 0 shows that the index given is the one used.
    stage.SetTEV(3);
    EXPECT_EQ(OpNames(mark),
              "hostGxSetTevOrder\nhostGxSetTevColorOp\nhostGxSetTevColorIn\nhostGxSetTevAlphaOp\n"
              "hostGxSetTevAlphaIn\nhostGxSetTevKColorSel\nhostGxSetTevKAlphaSel\nhostGxSetTevSwapMode\n");
    ExpectCombiner(M().tev[3].color, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC);
    EXPECT_EQ(M().tev[3].color.bias, HOST_GX_TB_ZERO);
    EXPECT_EQ(M().tev[3].kColorSel, HOST_GX_TEV_KCSEL_K1);
    EXPECT_EQ(M().tev[3].rasSwap, HOST_GX_TEV_SWAP0);

    // The record asks for all eight lights and spot attenuation while lighting is off, so the zero
    // mask and the NONE values below come from the flag alone. The two colours are sent either
    // way.
    gcRasterizerState channel{false, {1, 2, 3, 4},    {5, 6, 7, 8},   HOST_GX_AF_SPOT,
                              0xFF,  HOST_GX_SRC_REG, HOST_GX_SRC_VTX};
    channel.SetRasterizer(HOST_GX_COLOR1);
    EXPECT_FALSE(M().channel[HOST_GX_COLOR1].enable);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].lights, 0u);  // unlit sends no light bits
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].diffuse, HOST_GX_DF_NONE);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].attenuation, HOST_GX_AF_NONE);
    EXPECT_EQ(M().ambColor[1].r, 1);
    EXPECT_EQ(M().matColor[1].b, 7);
    channel.lighting = true;
    channel.SetRasterizer(HOST_GX_COLOR1);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].lights, 0xFFu);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].diffuse, HOST_GX_DF_CLAMP);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].attenuation, HOST_GX_AF_SPOT);

    const uint32_t alphaRow[4] = {HOST_GX_BM_BLEND, 4, 5, 3}, subtract[4] = {HOST_GX_BM_SUBTRACT, 1, 1, 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(gcBlendModeTable[BLEND_ALPHA][k], alphaRow[k]);
        EXPECT_EQ(gcBlendModeTable[BLEND_SUBTRACT][k], subtract[k]);
    }
}

TEST(DeviceMath, TransformsAndNormalize) {
    // A zero vector has no direction and must come back as zero. Dividing by its length would give
    // NaN, which fails these comparisons.
    mddiVector v{0, 0, 0};
    mddiNormalize(&v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // The length is 5, so the result is 3 / 5 and 4 / 5.
    v = mddiVector{3, 0, 4};
    mddiNormalize(&v);
    EXPECT_NEAR(v.x, 0.6f, 1e-6f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 0.8f, 1e-6f);

    mddiMatrix move;
    move.Identity();
    // Element 12 holds the x translation, as vectors are rows. The point's x becomes 1 + 10 = 11,
    // while the rotation-only transform leaves it at 1.
    move.m[12] = 10.0f;
    const mddiVector p{1, 2, 3};
    mddiVector out;
    mddiTransform(&p, &move, &out);
    EXPECT_EQ(out.x, 11.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    mddiTransformRot(&p, &move, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
}

}  // namespace

namespace {

TEST(DebugFont, TheTablesHoldTheHersheyGlyphs) {
    const int8_t(*s)[2] = mddiFont::StrokeTable;
    auto glyph = [&](char c) {
        // The table starts at the space, character 32. An entry holds the index of the glyph's
        // first pair and its number of pairs.
        const int16_t* g = mddiFont::GlyphTable[c - 32];
        return std::vector<std::pair<int, int>>(
            reinterpret_cast<const std::pair<int8_t, int8_t>*>(s + g[0]),
            reinterpret_cast<const std::pair<int8_t, int8_t>*>(s + g[0] + g[1]));
    };
    using G = std::vector<std::pair<int, int>>;
    // The first pair gives the left and right extents, so a space has nothing else. In the glyphs
    // below, {-50, 0} lifts the pen between strokes.
    EXPECT_EQ(glyph(' '), (G{{-8, 8}}));
    EXPECT_EQ(glyph('!'), (G{{-5, 5}, {0, -12}, {0, 2}, {-50, 0}, {0, 7}, {-1, 8}, {0, 9}, {1, 8}, {0, 7}}));
    EXPECT_EQ(glyph('A'),
              (G{{-9, 9}, {0, -12}, {-8, 9}, {-50, 0}, {0, -12}, {8, 9}, {-50, 0}, {-5, 2}, {5, 2}}));
    int total = 0;
    for (const auto& g : mddiFont::GlyphTable) {
        // Each glyph must start where the one before it ended, so the table has neither gaps nor
        // overlaps and ends at POINTS.
        EXPECT_EQ(g[0], total);
        total += g[1];
    }
    EXPECT_EQ(total, mddiFont::POINTS);
}

class DebugTextTest : public ConsoleTest {};

// The x of every vertex the font writes.
std::vector<float> VertexXs(int mark) {
    std::vector<float> xs;
    int n = 0;
    for (int i = mark; i < hostGxControlCallCount(); ++i) {
        const HostGxCall c = hostGxControlCall(i);
        if (c.op == HOST_GX_OP_BEGIN) n = 0;
        // The count goes up only on float writes, so colours between positions don't disturb it.
        // Floats 0, 3, 6 and so on after a BEGIN are the x values, as long as a vertex writes
        // three floats.
        if (c.op == HOST_GX_OP_WRITE_F32 && n++ % 3 == 0) xs.push_back(c.arg[0].f);
    }
    return xs;
}

TEST_F(DebugTextTest, PrintPlacesGlyphsAndTabs) {
    mddiFont font(device, context);
    ASSERT_NE(font.GetShader(), nullptr);
    EXPECT_STREQ(font.GetShader()->GetType(), "simple");
    int mark = hostGxControlMark();
    font.Print("A", 0, 0, 0.5f, 0xFFFFFFFFu);
    std::vector<float> xs = VertexXs(mark);
    // Three strokes of two ends (an open-ended stream pads its batch with the last one): the
    // apex at the centre, 5 pixels right of 0.
    ASSERT_EQ(xs.size(), static_cast<size_t>(gcPrimStream::BATCH));
    EXPECT_EQ(xs[6], xs[5]);
    EXPECT_EQ(xs[0], 5.0f);  // from (0, -12)
    // At scale 0.5 the glyph's -8 lies 4 pixels left of the centre: 5 - 4 = 1.
    EXPECT_EQ(xs[1], 1.0f);  // to (-8, 9)
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_BEGIN, mark), 1);
    EXPECT_EQ(hostGxControlCall(hostGxControlFind(HOST_GX_OP_BEGIN, mark)).arg[0].u, HOST_GX_LINES);

    mark = hostGxControlMark();
    // A stays left of 10, the tab moves B to 40, and the newline brings the exclamation mark back
    // to the left edge. The \x01 has no entry in the glyph table, since 1 - 32 is negative.
    font.Print("A\tB\x01\n!", 0, 0, 0.5f, 0xFFFFFFFFu);
    xs = VertexXs(mark);
    int b = 0;
    for (float x : xs) {
        EXPECT_TRUE(x < 10.0f || x >= 40.0f) << x;  // B starts at 40
        b += x >= 40.0f;
    }
    // Without this the loop would also pass if B were never drawn.
    EXPECT_GT(b, 0);
}

TEST_F(DebugTextTest, DrawStringUsesTheFontAtTheNearPlane) {
    context->SetCamera(2.0f, 100.0f, 1.0f, 1.0f);
    const int mark = hostGxControlMark();
    context->DrawString("i", 10, 20, 0xFF00FF00u);
    int writes = 0;
    for (int i = mark; i < hostGxControlCallCount(); ++i) {
        const HostGxCall c = hostGxControlCall(i);
        if (c.op == HOST_GX_OP_WRITE_U32) {
            // The colour goes in as ARGB and is written as RGBA, so the alpha byte FF moves from
            // the top to the bottom.
            EXPECT_EQ(c.arg[0].u, 0x00FF00FFu);
        }
        if (c.op == HOST_GX_OP_WRITE_F32 && writes++ % 3 == 2) {
            // The third float of a vertex is its depth, placed just beyond the near distance of 2
            // so that the text is not clipped.
            EXPECT_EQ(c.arg[0].f, 2.0001f);
        }
    }
    EXPECT_GT(writes, 0);
}

}  // namespace
