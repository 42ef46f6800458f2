// The host rasteriser's texturing: TEV stages over both colour channels, texture sampling with
// its wrap modes, filters and level choice, palettes, and texgens through a texture matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "gx_control.h"

namespace {

constexpr uint32_t kW = 640, kH = 528;

// An RGBA8 level in the processor's tiles from 0xAARRGGBB texels, row by row.
void TileRgba8(const std::vector<uint32_t>& texels, uint32_t w, uint32_t h, uint8_t* out) {
    const uint32_t tilesWide = (w + 3) / 4;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = texels[y * w + x];
            uint8_t* t = out + ((y / 4) * tilesWide + x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2;
            t[0] = static_cast<uint8_t>(c >> 24), t[1] = static_cast<uint8_t>(c >> 16);
            t[32] = static_cast<uint8_t>(c >> 8), t[33] = static_cast<uint8_t>(c);
        }
}

struct V {
    float x, y, s, t;
    uint32_t c0 = 0xFFFFFFFF, c1 = 0xFFFFFFFF;  // red in the high byte, as the port takes them
};

class TevTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostGxControlReset();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        hostGxLoadPosMtxImm(identity, HOST_GX_PNMTX0);
        hostGxSetCurrentMtx(HOST_GX_PNMTX0);
        const float p[4][4] = {{2.0f / kW, 0, 0, -1}, {0, -2.0f / kH, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
        hostGxSetProjection(p, HOST_GX_ORTHOGRAPHIC);
        hostGxSetViewport(0, 0, kW, kH, 0, 1);
        hostGxSetScissor(0, 0, kW, kH);
        hostGxSetColorUpdate(true);
        hostGxSetAlphaUpdate(true);
        hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_OR, HOST_GX_ALWAYS, 0);
        hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
        for (uint32_t c : {HOST_GX_COLOR0A0, HOST_GX_COLOR1A1})
            hostGxSetChanCtrl(c, false, HOST_GX_SRC_REG, HOST_GX_SRC_VTX, 0, HOST_GX_DF_NONE,
                              HOST_GX_AF_NONE);
        hostGxClearVtxDesc();
        hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XY, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR1, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR1, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
        hostGxSetVtxDesc(HOST_GX_VA_TEX0, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
        hostGxSetNumTexGens(1);
        hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0, HOST_GX_IDENTITY, false,
                              HOST_GX_PTIDENTITY);
    }
    void TearDown() override { hostGxControlReset(); }

    static void Stage(uint32_t stage, uint32_t channel, const uint32_t colour[4], const uint32_t alpha[4]) {
        hostGxSetTevOrder(stage, HOST_GX_TEXCOORD0, HOST_GX_TEXMAP0, channel);
        hostGxSetTevColorIn(stage, colour[0], colour[1], colour[2], colour[3]);
        hostGxSetTevColorOp(stage, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                            HOST_GX_TEVPREV);
        hostGxSetTevAlphaIn(stage, alpha[0], alpha[1], alpha[2], alpha[3]);
        hostGxSetTevAlphaOp(stage, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                            HOST_GX_TEVPREV);
    }
    // Texture unit 0 over `texels` (w x h, RGBA8, level 0 then smaller levels if given).
    void Texture(const std::vector<std::vector<uint32_t>>& levels, uint32_t w, uint32_t h, uint32_t wrap,
                 uint32_t min, uint32_t mag) {
        memory.assign(
            hostGxGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), HOST_GX_TF_RGBA8,
                                   levels.size() > 1, static_cast<uint8_t>(levels.size())) +
                32,
            0);
        uint8_t* base = memory.data() + (32 - reinterpret_cast<uintptr_t>(memory.data()) % 32) % 32;
        uint8_t* at = base;
        for (size_t k = 0; k < levels.size(); ++k) {
            const uint32_t lw = std::max(1u, w >> k), lh = std::max(1u, h >> k);
            TileRgba8(levels[k], lw, lh, at);
            at += hostGxGetTexBufferSize(static_cast<uint16_t>(lw), static_cast<uint16_t>(lh),
                                         HOST_GX_TF_RGBA8, false, 1);
        }
        HostGxTexObj t;
        hostGxInitTexObj(&t, base, static_cast<uint16_t>(w), static_cast<uint16_t>(h), HOST_GX_TF_RGBA8, wrap,
                         wrap, false);
        hostGxInitTexObjLOD(&t, min, mag, 0.0f, static_cast<float>(levels.size() - 1), 0.0f, false, false,
                            HOST_GX_ANISO_1);
        hostGxLoadTexObj(&t, HOST_GX_TEXMAP0);
    }
    static void Quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                     uint32_t c0 = 0xFFFFFFFF, uint32_t c1 = 0xFFFFFFFF) {
        const V v[6] = {{x0, y0, s0, t0, c0, c1}, {x1, y0, s1, t0, c0, c1}, {x1, y1, s1, t1, c0, c1},
                        {x0, y0, s0, t0, c0, c1}, {x1, y1, s1, t1, c0, c1}, {x0, y1, s0, t1, c0, c1}};
        hostGxBegin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, 6);
        for (const V& p : v) {
            hostGxWriteF32(p.x), hostGxWriteF32(p.y);
            hostGxWriteU32(p.c0), hostGxWriteU32(p.c1);
            hostGxWriteF32(p.s), hostGxWriteF32(p.t);
        }
    }
    // 0xRRGGBBAA of a pixel.
    static uint32_t Pixel(uint32_t x, uint32_t y) {
        uint8_t p[4];
        EXPECT_TRUE(hostGxControlReadEfb(x, y, 1, 1, p));
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }

    std::vector<uint8_t> memory;
};

const uint32_t kPassColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC};
const uint32_t kPassAlpha[4] = {HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA};
const uint32_t kModulateColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_RASC, HOST_GX_CC_ZERO};
const uint32_t kModulateAlpha[4] = {HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_RASA, HOST_GX_CA_ZERO};
const uint32_t kAddColour[4] = {HOST_GX_CC_RASC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV};
const uint32_t kKeepAlpha[4] = {HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV};

TEST_F(TevTest, StagesCombineTheChannelsAndTheTexture) {
    Texture({{0xFF8040C0u}}, 1, 1, HOST_GX_CLAMP, HOST_GX_NEAR, HOST_GX_NEAR);
    // Without stages the rasterised colour of channel 0 passes.
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0x20406080u);
    EXPECT_EQ(Pixel(4, 4), 0x20406080u);
    // Texture times rasterised colour: white keeps the texture exactly, grey halves it.
    hostGxSetNumTevStages(1);
    Stage(0, HOST_GX_COLOR0A0, kModulateColour, kModulateAlpha);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(4, 4), 0x8040C0FFu);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0x80808080u);
    EXPECT_EQ(Pixel(4, 4), 0x40206080u);
    // A second stage adds channel 1 (from its register here) and keeps the alpha.
    hostGxSetNumTevStages(2);
    Stage(1, HOST_GX_COLOR1A1, kAddColour, kKeepAlpha);
    hostGxSetChanMatColor(HOST_GX_COLOR1A1, HostGxColor{0x10, 0x20, 0xF0, 0x00});
    hostGxSetChanCtrl(HOST_GX_COLOR1A1, false, HOST_GX_SRC_REG, HOST_GX_SRC_REG, 0, HOST_GX_DF_NONE,
                      HOST_GX_AF_NONE);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(4, 4), 0x9060FFFFu);  // blue clamps at 255
    // The last of four stages passing the rasterised colour gives it unchanged, whatever the
    // stages before it left.
    hostGxSetNumTevStages(4);
    Stage(2, HOST_GX_COLOR1A1, kAddColour, kKeepAlpha);
    Stage(3, HOST_GX_COLOR0A0, kPassColour, kPassAlpha);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0x12345678u);
    EXPECT_EQ(Pixel(4, 4), 0x12345678u);
    // A stage without a channel sees black.
    hostGxSetNumTevStages(1);
    Stage(0, HOST_GX_COLOR_NULL, kPassColour, kPassAlpha);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0x12345678u);
    EXPECT_EQ(Pixel(4, 4), 0x00000000u);
}

TEST_F(TevTest, StagesSubtractCompareBiasScaleAndCarryUnclampedValues) {
    hostGxSetTevColor(HOST_GX_TEVREG0, HostGxColor{200, 100, 50, 220});
    hostGxSetTevColor(HOST_GX_TEVREG1, HostGxColor{60, 80, 255, 30});
    // One side of a stage: inputs a, b, c, d, the operation, bias (1 adds half, 2 takes it
    // away), scale (code 3 halves) and clamp; colour and alpha alike, written to `out`.
    struct Side {
        uint32_t colour[4], alpha[4], op, bias, scale;
        bool clamp;
        uint32_t out;
    };
    const uint32_t z = HOST_GX_CC_ZERO, za = HOST_GX_CA_ZERO;
    const struct {
        Side stage[2];
        int stages;
        uint32_t pixel;
    } cases[] = {
        // C0 - C1 (the alpha side A0 - A1 as d - a with c = 0), held at 0 where negative.
        {{{{z, HOST_GX_CC_C1, HOST_GX_CC_ONE, HOST_GX_CC_C0},
           {HOST_GX_CA_A1, za, za, HOST_GX_CA_A0},
           HOST_GX_TEV_SUB, 0, HOST_GX_CS_SCALE_1, true, HOST_GX_TEVPREV}},
         1, 0x8C1400BEu},
        // d + (a > b ? c : 0) per component: C0 against C1, one where greater. The alpha side
        // takes A0 > A1 with c = A0.
        {{{{HOST_GX_CC_C0, HOST_GX_CC_C1, HOST_GX_CC_ONE, z},
           {HOST_GX_CA_A0, HOST_GX_CA_A1, HOST_GX_CA_A0, za},
           HOST_GX_TEV_COMP_A8_GT, 0, HOST_GX_CS_SCALE_1, true, HOST_GX_TEVPREV}},
         1, 0xFFFF00DCu},
        // (C1 - half) x 2: negative lanes held at 0.
        {{{{z, z, z, HOST_GX_CC_C1}, {za, za, za, HOST_GX_CA_A1}, HOST_GX_TEV_ADD, 2, HOST_GX_CS_SCALE_2, true,
           HOST_GX_TEVPREV}},
         1, 0x0000FE00u},
        // (C1 - C0) / 2 unclamped (-70, -10, 102, -95) into register 2; the next stage reads it
        // held to 0..255 as a and as it is as d: d + ((256 - 129) a + 129 x 255) / 256, and
        // for alpha -95 + (221 x 220) / 256.
        {{{{z, HOST_GX_CC_C0, HOST_GX_CC_ONE, HOST_GX_CC_C1},
           {HOST_GX_CA_A0, za, za, HOST_GX_CA_A1},
           HOST_GX_TEV_SUB, 0, 3, false, HOST_GX_TEVREG2},
          {{HOST_GX_CC_C2, HOST_GX_CC_ONE, HOST_GX_CC_HALF, HOST_GX_CC_C2},
           {za, HOST_GX_CA_A0, HOST_GX_CA_A0, HOST_GX_CA_A2},
           HOST_GX_TEV_ADD, 0, HOST_GX_CS_SCALE_1, true, HOST_GX_TEVPREV}},
         2, 0x3A76FF5Eu},
    };
    for (const auto& c : cases) {
        hostGxSetNumTevStages(static_cast<uint8_t>(c.stages));
        for (int i = 0; i < c.stages; ++i) {
            const Side& k = c.stage[i];
            const uint32_t stage = static_cast<uint32_t>(i);
            hostGxSetTevOrder(stage, HOST_GX_TEXCOORD_NULL, HOST_GX_TEXMAP_NULL, HOST_GX_COLOR_NULL);
            hostGxSetTevColorIn(stage, k.colour[0], k.colour[1], k.colour[2], k.colour[3]);
            hostGxSetTevAlphaIn(stage, k.alpha[0], k.alpha[1], k.alpha[2], k.alpha[3]);
            hostGxSetTevColorOp(stage, k.op, k.bias, k.scale, k.clamp, k.out);
            hostGxSetTevAlphaOp(stage, k.op, k.bias, k.scale, k.clamp, k.out);
        }
        Quad(0, 0, 8, 8, 0, 0, 1, 1);
        EXPECT_EQ(Pixel(4, 4), c.pixel) << std::hex << c.pixel;
    }
}

TEST_F(TevTest, WrapModesOverCoordinatesMinusOneToTwo) {
    // Four texels, 0 to 3 in red, over 12 pixels: coordinates -1 to 2 in steps of a quarter.
    Texture({{0xFF000000u, 0xFF010000u, 0xFF020000u, 0xFF030000u}}, 4, 1, HOST_GX_CLAMP, HOST_GX_NEAR,
            HOST_GX_NEAR);
    hostGxSetNumTevStages(1);
    const uint32_t texColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC};
    Stage(0, HOST_GX_COLOR_NULL, texColour, kPassAlpha);
    const struct {
        uint32_t wrap;
        int texel[12];
    } cases[] = {
        {HOST_GX_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
        {HOST_GX_REPEAT, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {HOST_GX_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        HostGxTexObj t = hostGxControlState()->texMap[0];
        t.wrapS = t.wrapT = c.wrap;
        hostGxLoadTexObj(&t, HOST_GX_TEXMAP0);
        Quad(0, 0, 12, 1, -1, 0.5f, 2, 0.5f);
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_EQ(Pixel(x, 0) >> 24, uint32_t(c.texel[x])) << c.wrap << " " << x;
    }
}

TEST_F(TevTest, BilinearWeighsTheFourTexelsAround) {
    Texture({{0xFF000000u, 0xFFFF0000u}}, 2, 1, HOST_GX_CLAMP, HOST_GX_LINEAR, HOST_GX_LINEAR);
    hostGxSetNumTevStages(1);
    const uint32_t texColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC};
    Stage(0, HOST_GX_COLOR_NULL, texColour, kPassAlpha);
    // Magnified 8 times: texel centres at pixels 3.5 and 11.5, halfway at 7.5.
    Quad(0, 0, 16, 1, 0, 0.5f, 1, 0.5f);
    EXPECT_EQ(Pixel(0, 0) >> 24, 0u);     // clamped before the first centre
    EXPECT_EQ(Pixel(7, 0) >> 24, 112u);   // 7 / 16 of the way
    EXPECT_EQ(Pixel(8, 0) >> 24, 143u);   // 9 / 16
    EXPECT_EQ(Pixel(15, 0) >> 24, 255u);  // clamped past the last
}

TEST_F(TevTest, TexturedDepthBeyondItsRangeIsHeldThenTested) {
    // A viewport whose depth range lies below 0..1, then above it: the depth is held at 0 and
    // at the largest depth, so both pass "less or equal" against the cleared buffer (a depth
    // left unheld would wrap or exceed it and fail).
    Texture({{0xFF8040C0u}}, 1, 1, HOST_GX_CLAMP, HOST_GX_NEAR, HOST_GX_NEAR);
    hostGxSetNumTevStages(1);
    Stage(0, HOST_GX_COLOR0A0, kModulateColour, kModulateAlpha);
    hostGxSetZMode(true, HOST_GX_LEQUAL, true);
    const struct {
        float nearZ, farZ;
        uint32_t depth;
    } cases[] = {{-1.0f, 0.0f, 0u}, {1.5f, 2.5f, 0xFFFFFFu}};
    for (const auto& c : cases) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));  // cleared colour and depth
        hostGxSetViewport(0, 0, kW, kH, c.nearZ, c.farZ);
        Quad(0, 0, 8, 8, 0, 0, 1, 1);
        EXPECT_EQ(Pixel(4, 4), 0x8040C0FFu) << c.nearZ;
        EXPECT_EQ(hostGxControlEfbDepth(4, 4), c.depth) << c.nearZ;
    }
}

TEST_F(TevTest, RepeatingTexturesSampleTheSameWholeRepetitionsAway) {
    // A 256 x 256 repeating texture of varied texels, and 40 quads of five pixels, each at its
    // own constant coordinate; a whole number of repetitions away (far enough, up to 2^31 in
    // 1/256 texels and past it, either way), every quad samples the same texels.
    std::vector<uint32_t> texels(256 * 256);
    uint32_t seed = 1;
    for (uint32_t& t : texels) t = seed = seed * 1664525u + 1013904223u;
    Texture({texels}, 256, 256, HOST_GX_REPEAT, HOST_GX_LINEAR, HOST_GX_LINEAR);
    hostGxSetNumTevStages(1);
    const uint32_t texColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC};
    const uint32_t texAlpha[4] = {HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_TEXA};
    Stage(0, HOST_GX_COLOR_NULL, texColour, texAlpha);
    const auto row = [](float away) {
        for (int i = 0; i < 40; ++i) {
            const float s = away + static_cast<float>(i * 5 + 3) / 256, t = -away + static_cast<float>(i * 7 + 1) / 256;
            Quad(static_cast<float>(5 * i), 0, static_cast<float>(5 * i + 5), 1, s, t, s, t);
        }
        std::vector<uint32_t> pixels;
        for (uint32_t x = 0; x < 200; ++x) pixels.push_back(Pixel(x, 0));
        return pixels;
    };
    const std::vector<uint32_t> near = row(0);
    EXPECT_NE(near[0], near[5]);
    for (const float away : {1024.0f, -1024.0f, 32768.0f, -32768.0f})
        EXPECT_EQ(row(away), near) << away;
}

TEST_F(TevTest, TheLevelIsChosenOncePerTriangle) {
    // Three levels of one colour each: red 10, 20, 30.
    const std::vector<uint32_t> l0(16, 0xFF0A0000u), l1(4, 0xFF140000u), l2(1, 0xFF1E0000u);
    hostGxSetNumTevStages(1);
    const uint32_t texColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC};
    Stage(0, HOST_GX_COLOR_NULL, texColour, kPassAlpha);
    const struct {
        uint32_t min;
        float side;  // pixels the 4 x 4 texture covers
        uint32_t red;
    } cases[] = {
        {HOST_GX_LINEAR, 1, 10},                // no mipmapping: level 0 only
        {HOST_GX_LIN_MIP_NEAR, 8, 10},          // magnified
        {HOST_GX_LIN_MIP_NEAR, 4, 10},          // one texel a pixel
        {HOST_GX_LIN_MIP_NEAR, 2, 20},          // two texels a pixel: level 1
        {HOST_GX_LIN_MIP_NEAR, 1, 30},          // level 2
        {HOST_GX_LIN_MIP_NEAR, 0.5f, 30},       // past the last level
        {HOST_GX_LIN_MIP_LIN, 2.8284271f, 15},  // level 0.5: halfway between levels 0 and 1
    };
    for (const auto& c : cases) {
        Texture({l0, l1, l2}, 4, 4, HOST_GX_CLAMP, c.min, HOST_GX_LINEAR);
        const float lo = 100.5f - c.side / 2, hi = 100.5f + c.side / 2;  // about pixel (100, 100)
        Quad(lo, lo, hi, hi, 0, 0, 1, 1);
        EXPECT_EQ(Pixel(100, 100) >> 24, c.red) << c.min << " " << c.side;
    }
}

TEST_F(TevTest, PalettesAndTexgensThroughATextureMatrix) {
    // A C8 texture of 8 x 4 texels whose index is x + 8 y, over a palette of RGB5A3 entries.
    alignas(32) uint8_t texels[32];
    for (int i = 0; i < 32; ++i) texels[i] = static_cast<uint8_t>(i);
    alignas(32) uint8_t table[64];
    for (int i = 0; i < 32; ++i) WriteBE16(table + i * 2, static_cast<uint16_t>(0x8000 | i << 10));  // red i
    HostGxTlutObj tlut;
    hostGxInitTlutObj(&tlut, table, HOST_GX_TL_RGB5A3, 32);
    hostGxLoadTlut(&tlut, 3);
    HostGxTexObj t;
    hostGxInitTexObjCI(&t, texels, 8, 4, HOST_GX_TF_C8, HOST_GX_CLAMP, HOST_GX_CLAMP, false, 3);
    hostGxInitTexObjLOD(&t, HOST_GX_NEAR, HOST_GX_NEAR, 0, 0, 0, false, false, HOST_GX_ANISO_1);
    hostGxLoadTexObj(&t, HOST_GX_TEXMAP0);
    hostGxSetNumTevStages(1);
    const uint32_t texColour[4] = {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC};
    Stage(0, HOST_GX_COLOR_NULL, texColour, kPassAlpha);
    Quad(0, 0, 8, 4, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(5, 2), uint32_t{(21u << 3 | 21u >> 2)} << 24);
    // Texture matrix 1 halves s and moves t by a quarter; vertex set 1 feeds the texgen.
    const float m[3][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0.25f}, {0, 0, 1, 0}};
    hostGxLoadTexMtxImm(m, HOST_GX_TEXMTX1, HOST_GX_MTX2x4);
    hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0, HOST_GX_TEXMTX1, false,
                          HOST_GX_PTIDENTITY);
    Quad(0, 0, 8, 4, 0, 0, 1, 1);
    // Pixel (5, 2): s = 0.6875 -> 0.34375 (texel 2), t = 0.625 -> 0.875 (row 3): index 26.
    EXPECT_EQ(Pixel(5, 2), uint32_t{(26u << 3 | 26u >> 2)} << 24);
}

}  // namespace
