// The host rasteriser: coverage and the fill rule, depth, cull, alpha compare, blending, clipping,
// scissor, lines and points, lighting and fog, indexed display lists, and the display copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "gx_control.h"

namespace {

constexpr uint32_t kW = 640, kH = 528;

struct V {
    float x, y, z;
    uint32_t rgba = 0xFFFFFFFF;  // red in the high byte, as the port takes it
};

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostGxControlReset();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        PixelSpace();
    }
    void TearDown() override { hostGxControlReset(); }

    // Positions in pixels (origin top left) with depth z in 0..1 straight into the 24-bit range;
    // identity model-view; the whole buffer in view; depth test less-or-equal with writes;
    // colour from the vertex; every pixel passes the alpha test; no blending.
    void PixelSpace() {
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        hostGxLoadPosMtxImm(identity, HOST_GX_PNMTX0);
        hostGxLoadNrmMtxImm(identity, HOST_GX_PNMTX0);
        hostGxSetCurrentMtx(HOST_GX_PNMTX0);
        const float p[4][4] = {{2.0f / kW, 0, 0, -1}, {0, -2.0f / kH, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
        hostGxSetProjection(p, HOST_GX_ORTHOGRAPHIC);
        hostGxSetViewport(0, 0, kW, kH, 0, 1);
        hostGxSetScissor(0, 0, kW, kH);
        hostGxSetClipMode(HOST_GX_CLIP_ENABLE);
        hostGxSetCullMode(HOST_GX_CULL_NONE);
        hostGxSetZMode(true, HOST_GX_LEQUAL, true);
        hostGxSetColorUpdate(true);
        hostGxSetAlphaUpdate(true);
        hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_AND, HOST_GX_ALWAYS, 0);
        hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
        hostGxSetChanCtrl(HOST_GX_COLOR0A0, false, HOST_GX_SRC_REG, HOST_GX_SRC_VTX, 0, HOST_GX_DF_NONE,
                          HOST_GX_AF_NONE);
        Describe();
    }
    // Position as three floats and colour 0 as four bytes, both direct.
    static void Describe() {
        hostGxClearVtxDesc();
        hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
    }
    static void Put(const V& v) {
        hostGxWriteF32(v.x);
        hostGxWriteF32(v.y);
        hostGxWriteF32(v.z);
        hostGxWriteU32(v.rgba);
    }
    static void Draw(uint32_t primitive, const std::vector<V>& vs) {
        hostGxBegin(primitive, HOST_GX_VTXFMT0, static_cast<uint16_t>(vs.size()));
        for (const V& v : vs) Put(v);
    }
    // Adds each coverage into the red byte: a pixel covered n times reads n.
    static void CountCoverage() {
        hostGxSetZMode(false, HOST_GX_ALWAYS, false);
        hostGxSetBlendMode(HOST_GX_BM_BLEND, HOST_GX_BL_ONE, HOST_GX_BL_ONE, HOST_GX_LO_COPY);
    }

    static uint32_t Pixel(uint32_t x, uint32_t y) {
        uint8_t p[4];
        EXPECT_TRUE(hostGxControlReadEfb(x, y, 1, 1, p));
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
    static std::vector<uint8_t> Efb() {
        std::vector<uint8_t> rgba(size_t{kW} * kH * 4);
        EXPECT_TRUE(hostGxControlReadEfb(0, 0, kW, kH, rgba.data()));
        return rgba;
    }
    static std::vector<uint8_t> Red() {
        std::vector<uint8_t> rgba(size_t{kW} * kH * 4), red(size_t{kW} * kH);
        EXPECT_TRUE(hostGxControlReadEfb(0, 0, kW, kH, rgba.data()));
        for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4];
        return red;
    }
    const HostGxState& M() { return *hostGxControlState(); }
};

// ---- Coverage ----

TEST_F(RasterTest, NeighbouringTrianglesCoverEveryPixelOnce) {
    CountCoverage();
    constexpr uint32_t one = 0x01000000;  // red 1
    // A square split along its diagonal: the diagonal and the sides run through pixel centres.
    Draw(HOST_GX_TRIANGLES, {{2.5f, 2.5f, 0, one}, {12.5f, 2.5f, 0, one}, {12.5f, 12.5f, 0, one},
                             {2.5f, 2.5f, 0, one}, {12.5f, 12.5f, 0, one}, {2.5f, 12.5f, 0, one}});
    // A fan of six triangles about an off-grid point, with edges at fractional positions.
    const float cx = 100.3125f, cy = 80.6875f;
    const float rim[7][2] = {{130.5f, 80.5f}, {115.25f, 110.5f}, {85.0625f, 110.5f}, {70.5f, 80.6875f},
                             {85.5f, 50.5f},  {115.5f, 50.1875f}, {130.5f, 80.5f}};
    for (int i = 0; i < 6; ++i)
        Draw(HOST_GX_TRIANGLES, {{cx, cy, 0, one}, {rim[i][0], rim[i][1], 0, one}, {rim[i + 1][0], rim[i + 1][1], 0, one}});
    // A strip of ten triangles whose shared edges alternate in direction.
    std::vector<V> strip;
    for (int i = 0; i < 12; ++i) strip.push_back({200.5f + 7.25f * (i / 2), i % 2 ? 230.5f : 200.25f, 0, one});
    Draw(HOST_GX_TRIANGLESTRIP, strip);

    const std::vector<uint8_t> red = Red();
    int square = 0, fan = 0, ribbon = 0, twice = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint8_t n = red[y * kW + x];
            if (n > 1) ++twice;
            if (n == 0) continue;
            if (x < 50) ++square;
            else if (x < 150) ++fan;
            else ++ribbon;
        }
    EXPECT_EQ(twice, 0);
    // The square's pixels are exactly those whose centres lie inside [2.5, 12.5): 10 x 10.
    EXPECT_EQ(square, 100);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(red[y * kW + x], (x >= 2 && x <= 11 && y >= 2 && y <= 11) ? 1 : 0) << x << "," << y;
    // The fan and the strip leave no hole: no pixel inside them is uncovered.
    auto holes = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y <= y1; ++y) {
            uint32_t first = kW, last = 0;
            for (uint32_t x = x0; x <= x1; ++x)
                if (red[y * kW + x]) first = std::min(first, x), last = std::max(last, x);
            for (uint32_t x = first; x <= last && first < kW; ++x) n += red[y * kW + x] == 0;
        }
        return n;
    };
    EXPECT_EQ(holes(60, 140, 40, 120), 0);
    EXPECT_EQ(holes(190, 260, 195, 235), 0);
    EXPECT_GT(fan, 1800);
    EXPECT_GT(ribbon, 1000);
    EXPECT_EQ(M().fragments, square + fan + ribbon);
}

TEST_F(RasterTest, CullCodesByWinding) {
    // Clockwise on the screen faces the viewer.
    const std::vector<V> front = {{10, 10, 0}, {30, 10, 0}, {10, 30, 0}};
    const std::vector<V> back = {{50, 10, 0}, {50, 30, 0}, {70, 10, 0}};
    const struct {
        uint32_t cull;
        bool front, back;
    } cases[] = {{HOST_GX_CULL_NONE, true, true}, {HOST_GX_CULL_FRONT, false, true}, {HOST_GX_CULL_BACK, true, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));  // cleared
        hostGxSetCullMode(c.cull);
        Draw(HOST_GX_TRIANGLES, front);
        Draw(HOST_GX_TRIANGLES, back);
        EXPECT_EQ(Pixel(15, 15) == 0xFFFFFFFF, c.front) << c.cull;
        EXPECT_EQ(Pixel(55, 15) == 0xFFFFFFFF, c.back) << c.cull;
    }
    EXPECT_EQ(M().culledTriangles, 2);
}

TEST_F(RasterTest, DepthCompareCodes) {
    const struct {
        uint32_t code;
        bool less, equal, greater;  // drawn when the new depth is below, at or above the stored one
    } cases[] = {
        {HOST_GX_NEVER, false, false, false},  {HOST_GX_LESS, true, false, false},
        {HOST_GX_EQUAL, false, true, false},   {HOST_GX_LEQUAL, true, true, false},
        {HOST_GX_GREATER, false, false, true}, {HOST_GX_NEQUAL, true, false, true},
        {HOST_GX_GEQUAL, false, true, true},   {HOST_GX_ALWAYS, true, true, true},
    };
    for (const auto& c : cases) {
        for (float z : {0.25f, 0.5f, 0.75f}) {
            ASSERT_TRUE(hostGxControlSetRasterizer(true));
            hostGxSetZMode(true, HOST_GX_ALWAYS, true);
            Draw(HOST_GX_TRIANGLES, {{0, 0, 0.5f, 0x0000FFFF}, {40, 0, 0.5f, 0x0000FFFF}, {0, 40, 0.5f, 0x0000FFFF}});
            const uint32_t stored = hostGxControlEfbDepth(5, 5);
            hostGxSetZMode(true, c.code, true);
            Draw(HOST_GX_TRIANGLES, {{0, 0, z, 0xFF0000FF}, {40, 0, z, 0xFF0000FF}, {0, 40, z, 0xFF0000FF}});
            const bool drawn = Pixel(5, 5) == 0xFF0000FF;
            const bool want = z < 0.5f ? c.less : (z == 0.5f ? c.equal : c.greater);
            EXPECT_EQ(drawn, want) << "code " << c.code << " z " << z;
            EXPECT_EQ(hostGxControlEfbDepth(5, 5), drawn ? static_cast<uint32_t>(z * 16777215.0 + 0.5) : stored);
        }
    }
    EXPECT_EQ(hostGxControlEfbDepth(5, 5), 12582911u);  // 0.75 of the 24-bit range
    // Depths reach every part of the range, the far end included.
    for (float z : {0.0f, 0.001f, 0.95f, 0.9999f, 1.0f}) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        hostGxSetZMode(true, HOST_GX_ALWAYS, true);
        Draw(HOST_GX_TRIANGLES, {{0, 0, z}, {40, 0, z}, {0, 40, z}});
        EXPECT_NEAR(hostGxControlEfbDepth(5, 5), z * 16777215.0, 1.0) << z;
    }
    // Depth writes off: compared but not written; depth off: neither.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    hostGxSetZMode(true, HOST_GX_LEQUAL, false);
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0.5f}, {40, 0, 0.5f}, {0, 40, 0.5f}});
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(hostGxControlEfbDepth(5, 5), 0xFFFFFFu);
    hostGxSetZMode(false, HOST_GX_NEVER, true);
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0.5f, 0x00FF00FF}, {40, 0, 0.5f, 0x00FF00FF}, {0, 40, 0.5f, 0x00FF00FF}});
    EXPECT_EQ(Pixel(5, 5), 0x00FF00FFu);
    EXPECT_EQ(hostGxControlEfbDepth(5, 5), 0xFFFFFFu);
}

TEST_F(RasterTest, AlphaCompareAndWhereDepthIsWritten) {
    const struct {
        uint32_t comp0;
        uint8_t ref0;
        uint32_t op, comp1;
        uint8_t ref1;
        uint8_t alpha;
        bool passes;
    } cases[] = {
        {HOST_GX_GREATER, 127, HOST_GX_AOP_OR, HOST_GX_NEVER, 0, 128, true},  // the context's form
        {HOST_GX_GREATER, 127, HOST_GX_AOP_OR, HOST_GX_NEVER, 0, 127, false},
        {HOST_GX_GREATER, 0, HOST_GX_AOP_OR, HOST_GX_NEVER, 0, 1, true},
        {HOST_GX_GREATER, 0, HOST_GX_AOP_OR, HOST_GX_NEVER, 0, 0, false},
        {HOST_GX_GREATER, 255, HOST_GX_AOP_OR, HOST_GX_NEVER, 0, 255, false},
        {HOST_GX_GEQUAL, 64, HOST_GX_AOP_AND, HOST_GX_LESS, 192, 100, true},
        {HOST_GX_GEQUAL, 64, HOST_GX_AOP_AND, HOST_GX_LESS, 192, 200, false},
        {HOST_GX_LESS, 64, HOST_GX_AOP_OR, HOST_GX_GREATER, 192, 200, true},
        {HOST_GX_EQUAL, 9, HOST_GX_AOP_AND, HOST_GX_ALWAYS, 0, 9, true},
        {HOST_GX_NEQUAL, 9, HOST_GX_AOP_AND, HOST_GX_ALWAYS, 0, 9, false},
        {HOST_GX_LEQUAL, 9, HOST_GX_AOP_AND, HOST_GX_ALWAYS, 0, 9, true},
    };
    for (const auto& c : cases) {
        for (bool early : {true, false}) {
            ASSERT_TRUE(hostGxControlSetRasterizer(true));
            hostGxSetZCompLoc(early);
            hostGxSetAlphaCompare(c.comp0, c.ref0, c.op, c.comp1, c.ref1);
            const uint32_t rgba = 0x40404000u | c.alpha;
            Draw(HOST_GX_TRIANGLES, {{0, 0, 0.5f, rgba}, {40, 0, 0.5f, rgba}, {0, 40, 0.5f, rgba}});
            EXPECT_EQ(Pixel(5, 5) == rgba, c.passes) << int{c.alpha} << " against " << int{c.ref0};
            // Compared before texturing, the depth is written whatever the alpha test says.
            const bool written = c.passes || early;
            EXPECT_EQ(hostGxControlEfbDepth(5, 5) != 0xFFFFFFu, written) << int{c.alpha} << " early " << early;
        }
    }
}

TEST_F(RasterTest, BlendRowsOfTheDeviceTable) {
    const uint32_t src = 0x40C0FF80u;
    auto mul = [](int a, int b) { return (a * b + 127) / 255; };
    const int d[4] = {0x80, 0x40, 0x20, 0x70}, s[4] = {0x40, 0xC0, 0xFF, 0x80};
    const struct {
        const char* row;
        uint32_t type, source, destination;
        int expect[4];
    } rows[] = {
        {"none", HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, {s[0], s[1], s[2], s[3]}},
        {"alpha", HOST_GX_BM_BLEND, HOST_GX_BL_SRCALPHA, HOST_GX_BL_INVSRCALPHA,
         {(s[0] * 0x80 + d[0] * 0x7F + 127) / 255, (s[1] * 0x80 + d[1] * 0x7F + 127) / 255,
          (s[2] * 0x80 + d[2] * 0x7F + 127) / 255, (s[3] * 0x80 + d[3] * 0x7F + 127) / 255}},
        {"additive", HOST_GX_BM_BLEND, HOST_GX_BL_ONE, HOST_GX_BL_ONE, {0xC0, 0xFF, 0xFF, 0xF0}},
        {"subtractive", HOST_GX_BM_SUBTRACT, HOST_GX_BL_ONE, HOST_GX_BL_ONE, {0x40, 0, 0, 0}},
        {"modulate", HOST_GX_BM_BLEND, HOST_GX_BL_ZERO, HOST_GX_BL_SRCCLR,
         {mul(d[0], s[0]), mul(d[1], s[1]), mul(d[2], s[2]), mul(d[3], s[3])}},
        {"modulate twice", HOST_GX_BM_BLEND, HOST_GX_BL_DSTCLR, HOST_GX_BL_SRCCLR,
         {std::min(255, (2 * s[0] * d[0] + 127) / 255), std::min(255, (2 * s[1] * d[1] + 127) / 255),
          std::min(255, (2 * s[2] * d[2] + 127) / 255), std::min(255, (2 * s[3] * d[3] + 127) / 255)}},
        {"add scaled by alpha", HOST_GX_BM_BLEND, HOST_GX_BL_ONE, HOST_GX_BL_SRCALPHA,
         {std::min(255, s[0] + mul(d[0], 0x80)), std::min(255, s[1] + mul(d[1], 0x80)),
          std::min(255, s[2] + mul(d[2], 0x80)), std::min(255, s[3] + mul(d[3], 0x80))}},
    };
    const uint32_t under = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | uint32_t(d[3]);
    for (const auto& r : rows) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        hostGxSetZMode(false, HOST_GX_ALWAYS, false);
        hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
        Draw(HOST_GX_TRIANGLES, {{0, 0, 0, under}, {40, 0, 0, under}, {0, 40, 0, under}});
        hostGxSetBlendMode(r.type, r.source, r.destination, HOST_GX_LO_COPY);
        Draw(HOST_GX_TRIANGLES, {{0, 0, 0, src}, {40, 0, 0, src}, {0, 40, 0, src}});
        const uint32_t want = uint32_t(r.expect[0]) << 24 | uint32_t(r.expect[1]) << 16 |
                              uint32_t(r.expect[2]) << 8 | uint32_t(r.expect[3]);
        EXPECT_EQ(Pixel(5, 5), want) << r.row;
    }
    // The write masks keep what they exclude.
    hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
    hostGxSetColorUpdate(false);
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0, 0x11223344}, {40, 0, 0, 0x11223344}, {0, 40, 0, 0x11223344}});
    hostGxSetColorUpdate(true);
    hostGxSetAlphaUpdate(false);
    const uint32_t before = Pixel(5, 5);
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0, 0x55667788}, {40, 0, 0, 0x55667788}, {0, 40, 0, 0x55667788}});
    EXPECT_EQ(Pixel(5, 5), 0x55667700u | (before & 0xFF) ) << std::hex << before;
    EXPECT_EQ(before & 0xFF, 0x44u);
}

TEST_F(RasterTest, ScissorCutsCoverage) {
    CountCoverage();
    hostGxSetScissor(100, 50, 30, 20);
    constexpr uint32_t one = 0x01000000;
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0, one}, {640, 0, 0, one}, {0, 528, 0, one},
                             {640, 0, 0, one}, {640, 528, 0, one}, {0, 528, 0, one}});
    const std::vector<uint8_t> red = Red();
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const bool in = x >= 100 && x < 130 && y >= 50 && y < 70;
            (in ? inside : outside) += red[y * kW + x];
        }
    EXPECT_EQ(inside, 600);
    EXPECT_EQ(outside, 0);
    // A scissor reaching past the buffer stops at its edge.
    hostGxSetScissor(600, 500, 0xFFFFFFF0u, 100);
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0, one}, {640, 0, 0, one}, {0, 528, 0, one},
                             {640, 0, 0, one}, {640, 528, 0, one}, {0, 528, 0, one}});
    EXPECT_EQ(M().fragments, 600 + 40 * 28);
}

// ---- Clipping ----

class PerspectiveTest : public RasterTest {
protected:
    // The device's perspective form: near 1, far 100, 90 degrees across, square pixels.
    void SetUp() override {
        RasterTest::SetUp();
        const float n = 1, f = 100, c = 1, aspect = 640.0f / 528.0f;
        const float p[4][4] = {{c, 0, 0, 0}, {0, aspect * c, 0, 0}, {0, 0, n / (n - f), f * n / (n - f)}, {0, 0, -1, 0}};
        hostGxSetProjection(p, HOST_GX_PERSPECTIVE);
        CountCoverage();
    }
    static std::vector<uint8_t> Covered() {
        std::vector<uint8_t> red = Red();
        EXPECT_TRUE(hostGxControlSetRasterizer(true));
        return red;
    }
};

TEST_F(PerspectiveTest, ATriangleCrossingTheNearPlaneIsCutThere) {
    constexpr uint32_t one = 0x01000000;
    // A floor below the eye (which looks down -z) from behind it (z = 1) to 4 in front.
    Draw(HOST_GX_TRIANGLES, {{-2, -1, 1, one}, {2, -1, 1, one}, {0, -1, -4, one}});
    const std::vector<uint8_t> cut = Covered();
    // The same floor cut by hand at the near plane z = -1, two fifths along its long edges.
    Draw(HOST_GX_TRIANGLES, {{-1.2f, -1, -1, one}, {1.2f, -1, -1, one}, {0, -1, -4, one}});
    const std::vector<uint8_t> reference = Covered();
    int count = 0, differ = 0, above = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            count += cut[y * kW + x];
            differ += cut[y * kW + x] != reference[y * kW + x];
            if (cut[y * kW + x] && y < kH / 2) ++above;
        }
    EXPECT_GT(count, 20000);
    EXPECT_LE(differ, 8);  // the cut edge lands within rounding of the hand-made one
    EXPECT_EQ(above, 0);   // nothing of the part behind the eye folds over the horizon

    // A wall between the eye and the near plane is not drawn; with clipping off (as the clear
    // draws) it is, its depth held at 0.
    hostGxSetZMode(true, HOST_GX_ALWAYS, true);
    hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
    const std::vector<V> wall = {{-0.5f, -0.5f, -0.8f, one}, {0.5f, -0.5f, -0.8f, one}, {0, 0.5f, -0.8f, one}};
    Draw(HOST_GX_TRIANGLES, wall);
    EXPECT_EQ(Pixel(320, 264), 0u);
    hostGxSetClipMode(HOST_GX_CLIP_DISABLE);
    Draw(HOST_GX_TRIANGLES, wall);
    EXPECT_EQ(Pixel(320, 264), one);
    EXPECT_EQ(hostGxControlEfbDepth(320, 264), 0u);
    // Beyond the far plane nothing is drawn while clipping is on.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    hostGxSetClipMode(HOST_GX_CLIP_ENABLE);
    Draw(HOST_GX_TRIANGLES, {{-500, -100, -200, one}, {500, -100, -200, one}, {0, 400, -200, one}});
    EXPECT_EQ(Pixel(320, 264), 0u);
    EXPECT_EQ(hostGxControlEfbDepth(320, 264), 0xFFFFFFu);
}

// ---- Lines and points ----

TEST_F(RasterTest, LinesStepPixelByPixelAndPointsTakeOne) {
    // Along x from pixel 10 to 19 (the last pixel belongs to the next line), colour ramping.
    Draw(HOST_GX_LINES, {{10.5f, 20.5f, 0, 0x000000FF}, {20.5f, 20.5f, 0, 0xFF0000FF}});
    for (uint32_t x = 9; x <= 21; ++x) {
        const uint32_t p = Pixel(x, 20);
        EXPECT_EQ(p != 0, x >= 10 && x <= 19) << x;
        if (x >= 10 && x <= 19) {
            EXPECT_NEAR(static_cast<double>(p >> 24), (x - 10) * 25.5, 1.0) << x;
        }
    }
    // A steep strip of two lines: one pixel a row.
    Draw(HOST_GX_LINESTRIP, {{40.5f, 40.5f, 0}, {43.5f, 50.5f, 0}, {43.5f, 60.5f, 0}});
    int lit = 0;
    for (uint32_t y = 38; y < 64; ++y)
        for (uint32_t x = 38; x < 48; ++x) lit += Pixel(x, y) != 0;
    EXPECT_EQ(lit, 20);
    EXPECT_NE(Pixel(40, 40), 0u);
    EXPECT_NE(Pixel(43, 59), 0u);
    EXPECT_EQ(Pixel(43, 60), 0u);
    Draw(HOST_GX_POINTS, {{100.9f, 100.1f, 0, 0x00FF00FF}, {639.5f, 527.5f, 0}, {700, 10, 0}});
    EXPECT_EQ(Pixel(100, 100), 0x00FF00FFu);
    EXPECT_EQ(Pixel(639, 527), 0xFFFFFFFFu);
    EXPECT_EQ(M().fragments, 10 + 20 + 2);
}

// ---- Lighting and fog ----

TEST_F(RasterTest, ChannelsLightByMaterialAmbientAndLights) {
    // A white light straight in front of the surface (which faces +z), a blue one at an angle
    // whose cosine is 0.6, a red one.
    HostGxLightObj light{};
    hostGxInitLightColor(&light, HostGxColor{255, 255, 255, 255});
    hostGxInitLightPos(&light, 0, 0, 1e6f);
    hostGxInitLightDir(&light, 0, 0, -1);
    hostGxInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    hostGxLoadLightObjImm(&light, HOST_GX_LIGHT0);
    hostGxInitLightColor(&light, HostGxColor{0, 0, 255, 255});
    hostGxInitLightPos(&light, 0, 0.8f * 1e6f, 0.6f * 1e6f);
    hostGxLoadLightObjImm(&light, HOST_GX_LIGHT1);
    hostGxInitLightColor(&light, HostGxColor{255, 0, 0, 255});
    hostGxLoadLightObjImm(&light, HOST_GX_LIGHT2);
    hostGxSetChanAmbColor(HOST_GX_COLOR0A0, HostGxColor{32, 32, 32, 255});
    hostGxSetChanMatColor(HOST_GX_COLOR0A0, HostGxColor{255, 255, 255, 255});
    // Normals as three floats, direct, after the position.
    hostGxClearVtxDesc();
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
    hostGxSetVtxDesc(HOST_GX_VA_NRM, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(0, HOST_GX_VA_NRM, HOST_GX_NRM_XYZ, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
    auto tri = [](float nz, uint32_t rgba) {
        hostGxBegin(HOST_GX_TRIANGLES, 0, 3);
        const float xy[3][2] = {{0, 0}, {40, 0}, {0, 40}};
        for (const auto& q : xy) {
            hostGxWriteF32(q[0]), hostGxWriteF32(q[1]), hostGxWriteF32(0);
            hostGxWriteF32(0), hostGxWriteF32(0), hostGxWriteF32(nz);
            hostGxWriteU32(rgba);
        }
    };
    const struct {
        uint32_t lights, diffuse, attenuation, matSource;
        float nz;
        uint32_t vertex, expect;
    } cases[] = {
        // Ambient 32 + white 255 x 1 + blue 255 x 0.6, clamped, times a white material.
        {0x3, HOST_GX_DF_CLAMP, HOST_GX_AF_NONE, HOST_GX_SRC_REG, 1, 0, 0xFFFFFFFF},
        {0x1, HOST_GX_DF_CLAMP, HOST_GX_AF_NONE, HOST_GX_SRC_VTX, 1, 0x808080FF, 0x808080FF},
        {0x2, HOST_GX_DF_CLAMP, HOST_GX_AF_NONE, HOST_GX_SRC_REG, 1, 0, 0x2020B9FF},  // 32 + 153
        {0x2, HOST_GX_DF_CLAMP, HOST_GX_AF_NONE, HOST_GX_SRC_VTX, 1, 0x804020FF, 0x100817FF},
        // Facing away: the ambient only (clamped diffuse), through the spot function with the
        // light straight on.
        {0x3, HOST_GX_DF_CLAMP, HOST_GX_AF_NONE, HOST_GX_SRC_REG, -1, 0, 0x202020FF},
        {0x1, HOST_GX_DF_CLAMP, HOST_GX_AF_SPOT, HOST_GX_SRC_REG, 1, 0, 0xFFFFFFFF},
        {0x4, HOST_GX_DF_NONE, HOST_GX_AF_NONE, HOST_GX_SRC_REG, -1, 0, 0xFF2020FF},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        hostGxSetChanCtrl(HOST_GX_COLOR0A0, true, HOST_GX_SRC_REG, c.matSource, c.lights, c.diffuse, c.attenuation);
        tri(c.nz, c.vertex);
        EXPECT_EQ(Pixel(5, 5), c.expect) << std::hex << c.lights << " " << c.vertex;
    }
    // Unlit, the material alone.
    hostGxSetChanCtrl(HOST_GX_COLOR0A0, false, HOST_GX_SRC_REG, HOST_GX_SRC_REG, 0x3, HOST_GX_DF_CLAMP,
                      HOST_GX_AF_NONE);
    hostGxSetChanMatColor(HOST_GX_COLOR0, HostGxColor{1, 2, 3, 99});
    tri(1, 0);
    EXPECT_EQ(Pixel(5, 5), 0x010203FFu);
}

TEST_F(RasterTest, LinearFogByEyeDistance) {
    // Eye distance is -z of the eye position: put the triangle 30 in front of the eye.
    const float shift[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -30}};
    hostGxLoadPosMtxImm(shift, HOST_GX_PNMTX0);
    const float p[4][4] = {{2.0f / kW, 0, 0, -1}, {0, -2.0f / kH, 0, 1}, {0, 0, 0, -0.5f}, {0, 0, 0, 1}};
    hostGxSetProjection(p, HOST_GX_ORTHOGRAPHIC);
    const struct {
        uint32_t type;
        float start, end;
        uint32_t expect;
    } cases[] = {
        {HOST_GX_FOG_LIN, 10, 50, 0x8080FFFF},  // half way: half blue, half white
        {HOST_GX_FOG_LIN, 40, 50, 0x0000FFFF},  // not yet
        {HOST_GX_FOG_LIN, 0, 20, 0xFFFFFFFF},   // all fog
        {HOST_GX_FOG_NONE, 0, 20, 0x0000FFFF},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        hostGxSetFog(c.type, c.start, c.end, 1, 100, HostGxColor{255, 255, 255, 255});
        Draw(HOST_GX_TRIANGLES, {{0, 0, 0, 0x0000FFFF}, {40, 0, 0, 0x0000FFFF}, {0, 40, 0, 0x0000FFFF}});
        EXPECT_EQ(Pixel(5, 5), c.expect) << c.start;
    }
}

// ---- Display lists ----

TEST_F(RasterTest, IndexedDisplayListsDrawLikeThePort) {
    // Positions as 16-bit integers with four fraction bits, colours as bytes, both by index; the
    // same triangle by 8-bit and by 16-bit indices, then by the port.
    alignas(32) static uint8_t positions[4 * 6];
    const int16_t xy[4][3] = {{0, 0, 0}, {16 * 40, 0, 0}, {16 * 10, 16 * 30, 0}, {16 * 300, 16 * 300, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) WriteBE16(positions + i * 6 + k * 2, static_cast<uint16_t>(xy[i][k]));
    alignas(32) static uint8_t colours[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
    hostGxSetVtxAttrFmt(0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_S16, 4);
    hostGxSetArray(HOST_GX_VA_POS, positions, 6);
    hostGxSetArray(HOST_GX_VA_CLR0, colours, 4);
    std::vector<uint8_t> frames[3];
    for (uint32_t kind : {HOST_GX_INDEX8, HOST_GX_INDEX16}) {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        hostGxClearVtxDesc();
        hostGxSetVtxDesc(HOST_GX_VA_POS, kind);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, kind);
        alignas(32) uint8_t list[32] = {HOST_GX_NOP, HOST_GX_TRIANGLES};
        WriteBE16(list + 2, 3);
        uint8_t* at = list + 4;
        for (uint8_t i = 0; i < 3; ++i)
            for (int a = 0; a < 2; ++a) {
                if (kind == HOST_GX_INDEX16) *at++ = 0;
                *at++ = i;
            }
        hostGxCallDisplayList(list, sizeof list);
        frames[kind - HOST_GX_INDEX8] = Efb();
    }
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    Describe();
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0, 0xFF0000FF}, {40, 0, 0, 0x00FF00FF}, {10, 30, 0, 0x0000FFFF}});
    frames[2] = Efb();
    EXPECT_TRUE(frames[0] == frames[2]);
    EXPECT_TRUE(frames[1] == frames[2]);
    EXPECT_EQ(M().badDisplayLists, 0);
    int covered = 0;
    for (size_t i = 0; i < frames[2].size(); i += 4) covered += frames[2][i + 3] != 0;
    EXPECT_GT(covered, 500);
}

// ---- The display copy ----

TEST_F(RasterTest, DisplayCopyWritesYuvKeepsRgbAndClears) {
    // The top row of a 4 x 4 corner white, the rest black.
    Draw(HOST_GX_TRIANGLES, {{0, 0, 0.5f}, {4, 0, 0.5f}, {0, 1, 0.5f}, {4, 0, 0.5f}, {4, 1, 0.5f}, {0, 1, 0.5f}});
    hostGxSetCopyClear(HostGxColor{0, 0, 255, 7}, 0x123456);
    hostGxSetDispCopySrc(0, 0, 4, 4);
    hostGxSetDispCopyDst(4, 2);
    std::vector<uint8_t> xfb(4 * 2 * 2 + 4, 0xEE);  // guard bytes after the destination
    hostGxCopyDisp(xfb.data(), true);
    // Y U Y V by pairs: white is 235 / 128, black 16 / 128.
    EXPECT_EQ(std::vector<uint8_t>(xfb.begin(), xfb.begin() + 8), (std::vector<uint8_t>{235, 128, 235, 128, 235, 128, 235, 128}));
    EXPECT_EQ(std::vector<uint8_t>(xfb.begin() + 8, xfb.begin() + 16), (std::vector<uint8_t>{16, 128, 16, 128, 16, 128, 16, 128}));
    EXPECT_EQ(xfb[16], 0xEE);  // the destination's two rows only
    EXPECT_EQ(xfb[19], 0xEE);
    uint32_t w = 0, h = 0;
    hostGxControlDisplayCopySize(&w, &h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 4u);
    uint8_t rgb[3 * 4];
    ASSERT_TRUE(hostGxControlReadDisplayCopy(2, 0, 2, 2, rgb));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 12), (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(hostGxControlReadDisplayCopy(3, 0, 2, 1, rgb));
    // The copied rectangle is cleared to the copy-clear values; the rest is left.
    EXPECT_EQ(Pixel(1, 1), 0x0000FF07u);
    EXPECT_EQ(hostGxControlEfbDepth(1, 1), 0x123456u);
    EXPECT_EQ(Pixel(8, 0), 0u);
    // Off, the copy leaves the destination alone.
    ASSERT_TRUE(hostGxControlSetRasterizer(false));
    std::fill(xfb.begin(), xfb.end(), 0xEE);
    hostGxCopyDisp(xfb.data(), true);
    EXPECT_EQ(xfb[0], 0xEE);
    EXPECT_FALSE(hostGxControlReadEfb(0, 0, 1, 1, rgb));
}

}  // namespace
