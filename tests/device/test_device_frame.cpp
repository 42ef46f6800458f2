// The console context's hardware half: a frame call for call, timing, clears, projections,
// matrices and scissor; lights, cull, colour writes, depth, alpha test and fog.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gx_log_lines.h"

namespace {

using Lines = std::vector<std::string>;

class FrameTest : public ConsoleTest {
protected:
    // The last call of an operation since `from`.
    static HostGxCall Last(HostGxOp op, int from = 0) {
        HostGxCall found{};
        for (int i = hostGxControlFind(op, from); i >= 0; i = hostGxControlFind(op, i + 1))
            found = hostGxControlCall(i);
        return found;
    }
};

std::string Num(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(f));
    return b;
}

// A 3 x 4 matrix load as the log prints it.
std::string Load(const char* op, const float (&m)[12]) {
    std::string s = std::string(op) + "(";
    for (float f : m) s += Num(f) + ", ";
    return s + "0)";
}

}  // namespace

TEST_F(FrameTest, AFrameGoesToTheProcessorCallForCall) {
    // A model-view with a z column to see negated: the upload is the transpose with its third
    // row negated, sent once per change.
    mddiMatrix m;
    m.Identity();
    m.m[2] = 0.25f, m.m[6] = 0.5f, m.m[10] = 2.0f, m.m[12] = 4.0f, m.m[13] = 5.0f, m.m[14] = 6.0f;
    context->SetClearColour(0xFF336699u);
    int mark = hostGxControlMark();
    context->LoadMatrix(MATRIX_MODELVIEW, &m);
    const float flipped[12] = {1, 0, 0, 4, 0, 1, 0, 5, -0.25f, -0.5f, -2, -6};
    const Lines upload = {Load("hostGxLoadPosMtxImm", flipped), Load("hostGxLoadNrmMtxImm", flipped),
                          "hostGxSetCurrentMtx(0)"};
    EXPECT_EQ(GxLogLines(mark), upload);
    mark = hostGxControlMark();
    context->PushMatrix(MATRIX_MODELVIEW);
    context->PopMatrix(MATRIX_MODELVIEW);
    EXPECT_EQ(GxLogLines(mark), upload);  // the push sends nothing, the pop reloads

    TestShader shader(context);
    const mddiVector corners[6] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
    mark = hostGxControlMark();
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    gcPrimStream* stream = context->BeginPrims(&shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 6);
    ASSERT_NE(stream, nullptr);
    for (const mddiVector& v : corners) stream->Vertex(&v, 0xFF204060u);
    context->EndPrims(stream);
    context->EndFrame();
    display->SwapBuffers(false);

    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, -0.0f, -0.0f, -1, -0.0f};
    const Lines shaderPass = {"hostGxSetChanCtrl(4, false, 0, 1, 0x0, 0, 2)",
                              "hostGxSetBlendMode(0, 1, 0, 3)"};
    const Lines colourStream = {"hostGxClearVtxDesc()",    "hostGxSetVtxAttrFmt(0, 9, 1, 4, 0)",
                                "hostGxSetVtxDesc(9, 1)",  "hostGxSetVtxAttrFmt(0, 11, 1, 5, 0)",
                                "hostGxSetVtxDesc(11, 1)", "hostGxBegin(0x90, 0, 6)"};
    Lines want = {"hostGxClearVtxDesc()",  // BeginFrame
                  // Clear: no colour or alpha writes, depth always written, no clipping, pixel projection,
                  // identity model-view.
                  "hostGxSetColorUpdate(false)", "hostGxSetAlphaUpdate(false)",
                  "hostGxSetZMode(true, 3, true)", "hostGxSetZMode(true, 7, true)", "hostGxSetClipMode(1)",
                  "hostGxSetProjection", "hostGxSetViewport(0, 0, 640, 480, 0, 1)",
                  Load("hostGxLoadPosMtxImm", identity), Load("hostGxLoadNrmMtxImm", identity),
                  "hostGxSetCurrentMtx(0)"};
    // The clear shader's pass: a "simple" shader with diffuse 0, unlit and untextured: one
    // channel from the vertex colour, one stage passing it, no texgens, no alpha test, no blend.
    const Lines clearPass = {"hostGxSetNumChans(1)",
                             "hostGxSetNumTevStages(1)",
                             "hostGxSetTevSwapMode(0, 0, 0)",
                             "hostGxSetNumTexGens(0)",
                             "hostGxSetAlphaCompare(7, 0, 1, 7, 0)",
                             "hostGxSetZCompLoc(true)",
                             "hostGxSetBlendMode(0, 1, 0, 3)",
                             "hostGxSetChanAmbColor(0, #0F0F0FFF)",
                             "hostGxSetChanMatColor(0, #00000000)",
                             "hostGxSetChanCtrl(0, false, 1, 1, 0x0, 0, 2)",
                             "hostGxSetChanAmbColor(1, #00000000)",
                             "hostGxSetChanMatColor(1, #00000000)",
                             "hostGxSetChanCtrl(1, false, 1, 1, 0x0, 0, 2)",
                             "hostGxSetChanAmbColor(2, #0F0F0FFF)",
                             "hostGxSetChanMatColor(2, #00000000)",
                             "hostGxSetChanCtrl(2, false, 1, 1, 0x0, 0, 2)",
                             "hostGxSetTevOrder(0, 255, 255, 4)",
                             "hostGxSetTevColorOp(0, 0, 0, 0, true, 0)",
                             "hostGxSetTevColorIn(0, 15, 15, 15, 10)",
                             "hostGxSetTevAlphaOp(0, 0, 0, 0, true, 0)",
                             "hostGxSetTevAlphaIn(0, 7, 7, 7, 5)",
                             "hostGxSetTevKColorSel(0, 12)",
                             "hostGxSetTevKAlphaSel(0, 28)",
                             "hostGxSetTevSwapMode(0, 0, 0)"};
    want.insert(want.end(), clearPass.begin(), clearPass.end());
    want.insert(want.end(), colourStream.begin(), colourStream.end());
    // The display's corners at far - 0.1, in the clear colour without its alpha.
    for (const auto& c : {std::pair{0, 480}, {0, 0}, {640, 0}, {0, 480}, {640, 0}, {640, 480}}) {
        want.push_back("hostGxWriteF32(" + std::to_string(c.first) + ")");
        want.push_back("hostGxWriteF32(" + std::to_string(c.second) + ")");
        want.push_back("hostGxWriteF32(999.9)");
        want.push_back("hostGxWriteU32(0x33669900)");
    }
    // Everything put back: the model-view, depth writes, the projection, the comparison,
    // clipping, colour and alpha writes.
    want.insert(want.end(), upload.begin(), upload.end());
    for (const char* line :
         {"hostGxSetZMode(true, 7, true)", "hostGxSetProjection", "hostGxSetViewport(0, 0, 640, 480, 0, 1)",
          "hostGxSetZMode(true, 3, true)", "hostGxSetClipMode(0)", "hostGxSetColorUpdate(true)",
          "hostGxSetAlphaUpdate(true)"})
        want.push_back(line);
    // The primitive: the new shader's pass, the stream, six vertices with red, green, blue,
    // alpha colour bytes; nothing more at EndPrims or EndFrame.
    want.insert(want.end(), shaderPass.begin(), shaderPass.end());
    want.insert(want.end(), colourStream.begin(), colourStream.end());
    for (const mddiVector& v : corners) {
        for (float f : {v.x, v.y, v.z}) want.push_back("hostGxWriteF32(" + Num(f) + ")");
        want.push_back("hostGxWriteU32(0x204060FF)");
    }
    // The swap.
    for (const char* line :
         {"hostGxDrawDone()", "hostViWaitForRetrace()", "hostGxSetDispCopySrc(0, 0, 640, 480)",
          "hostGxSetDispCopyDst(640, 480)", "hostGxCopyDisp(@, true)"})
        want.push_back(line);

    Lines got = GxLogLines(mark);
    for (std::string& line : got)
        if (line.rfind("hostGxSetProjection(", 0) == 0) line = "hostGxSetProjection";
    EXPECT_EQ(got, want) << hostGxControlLogText(mark, -1);
    EXPECT_STREQ(context->GetClearShader()->GetType(), "simple");
    EXPECT_EQ(shader.calls, (Lines{"PreRender", "SetPass(0)", "PostRender"}));
    EXPECT_EQ(mddiBaseShader::currentUID, 0xFFFFFFFFu);
    EXPECT_EQ(mddiBaseShader::lastShader, nullptr);
    EXPECT_EQ(M().primitives, 2);
    EXPECT_EQ(M().incompletePrimitives, 0);
}

TEST_F(FrameTest, TheShaderIsAppliedOncePerChangeAndPerFrame) {
    TestShader one(context), two(context, 2);
    auto draw = [&](TestShader& s) {
        const mddiVector v(0, 0, 0);
        gcPrimStream* stream = context->BeginPrims(&s, PRIM_POINTS, MDDI_VERTEX_COLOUR, 1);
        stream->Vertex(&v, 0xFFFFFFFFu);
        context->EndPrims(stream);
    };
    context->BeginFrame();
    draw(one);
    draw(one);  // the same shader with one pass: nothing again
    draw(two);
    draw(two);  // two passes: pass 0 again
    EXPECT_TRUE(one.SetInt(0, 0) == false);
    draw(one);
    context->EndFrame();
    context->BeginFrame();
    draw(one);  // a new frame applies it again
    context->EndFrame();
    EXPECT_EQ(one.calls, (Lines{"PreRender", "SetPass(0)", "PostRender", "PreRender", "SetPass(0)",
                                "PostRender", "PreRender", "SetPass(0)", "PostRender"}));
    EXPECT_EQ(two.calls, (Lines{"PreRender", "SetPass(0)", "SetPass(0)", "PostRender"}));
    // A null shader changes nothing.
    EXPECT_NE(context->BeginPrims(nullptr, PRIM_POINTS, 0, 0), nullptr);
    EXPECT_EQ(context->BeginPrims(&one, static_cast<mddiPrimType>(5), 0, 1), nullptr);
}

TEST_F(FrameTest, FrameTimeComesFromTheTimeBase) {
    hostOsControlSetTicksPerRead(0);
    context->BeginFrame();
    context->EndFrame();
    hostOsControlAdvanceTime(HOST_OS_TIMER_CLOCK / 1000 * 1667 / 100);  // 16.67 ms
    context->BeginFrame();
    EXPECT_FLOAT_EQ(context->GetFloatStat(STAT_FRAME_TIME), 16.67f);
    EXPECT_EQ(context->GetIntStat(STAT_FRAME), 2);
    context->EndFrame();
    hostOsControlSetTicksPerRead(1);
}

TEST_F(FrameTest, ProjectionsAndTheViewport) {
    // The default camera: near 1, far 1000, field of view the number 90 taken as radians.
    context->SetProjectionMode(PROJECTION_PERSPECTIVE);
    const float c = 1.0f / std::tan(45.0f);
    EXPECT_EQ(M().projectionType, uint32_t{HOST_GX_PERSPECTIVE});
    EXPECT_FLOAT_EQ(M().projection[0][0], c);
    EXPECT_FLOAT_EQ(M().projection[1][1], 1.333f * c);
    EXPECT_FLOAT_EQ(M().projection[2][2], 1.0f / (1.0f - 1000.0f));
    EXPECT_FLOAT_EQ(M().projection[2][3], 1000.0f / (1.0f - 1000.0f));
    EXPECT_EQ(M().projection[3][2], -1.0f);
    EXPECT_EQ(M().projection[3][3], 0.0f);

    // Unit orthographic: x from -0.5 to 0.5, y from -0.5 / aspect to 0.5 / aspect.
    context->SetCamera(2.0f, 10.0f, 1.0f, 2.0f);
    context->SetProjectionMode(PROJECTION_ORTHOGRAPHIC);
    EXPECT_EQ(M().projectionType, uint32_t{HOST_GX_ORTHOGRAPHIC});
    EXPECT_FLOAT_EQ(M().projection[0][0], 2.0f);
    EXPECT_FLOAT_EQ(M().projection[1][1], 4.0f);
    EXPECT_FLOAT_EQ(M().projection[2][2], -1.0f / 8.0f);
    EXPECT_FLOAT_EQ(M().projection[2][3], -10.0f / 8.0f);

    // View window as fractions of the display.
    context->SetViewWindow(0.25f, 0.5f, 0.75f, 1.0f);
    const float* v = M().viewport;
    EXPECT_EQ(v[0], 160.0f);
    EXPECT_EQ(v[1], 240.0f);
    EXPECT_EQ(v[2], 320.0f);
    EXPECT_EQ(v[3], 240.0f);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[5], 1.0f);

    // An unknown mode loads no projection, but the viewport still.
    const int mark = hostGxControlMark();
    context->SetProjectionMode(static_cast<mddiProjectionMode>(7));
    EXPECT_EQ(GxLogNames(mark), (Lines{"hostGxSetViewport"}));

    context->SetClearDepth(1.0f);
    EXPECT_EQ(M().copyClearZ, 16777215u);
    context->SetClearDepth(0.5f);
    EXPECT_EQ(M().copyClearZ, 8388607u);
}

TEST_F(FrameTest, PixelProjectionOnPalCoversAll528Rows) {
    Close();
    Open(640, 528, DISPLAY_PAL);
    context->SetProjectionMode(PROJECTION_PIXELS);
    // Pixel (0, 0) maps to the top left, (640, 528) to the bottom right.
    const float(*p)[4] = M().projection;
    auto ndc = [&](float x, float y, int row) { return p[row][0] * x + p[row][1] * y + p[row][3]; };
    EXPECT_FLOAT_EQ(ndc(0, 0, 0), -1.0f);
    EXPECT_FLOAT_EQ(ndc(0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(ndc(640, 528, 0), 1.0f);
    EXPECT_FLOAT_EQ(ndc(640, 528, 1), -1.0f);
    EXPECT_EQ(M().viewport[3], 528.0f);

    // The clear's quad takes the display's size (the bottom 48 rows are cleared too), depth only.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    const mddiRect whole{0, 0, 640, 528};
    context->SetScissor(&whole);
    context->SetProjectionMode(PROJECTION_PERSPECTIVE);
    const int mark = hostGxControlMark();
    context->Clear(MDDI_CLEAR_DEPTH);
    const std::vector<std::string> lines = GxLogLines(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hostGxWriteF32(528)"), lines.end());
    // Depth far - 0.1 of 1000 in pixel projection: just short of the far end.
    const uint32_t cleared = static_cast<uint32_t>((1.0 - 0.1 / 999.0) * 16777215.0 + 0.5);
    for (uint32_t y : {0u, 479u, 480u, 527u}) {
        EXPECT_NEAR(hostGxControlEfbDepth(320, y), cleared, 2.0) << y;
        uint8_t rgba[4];
        ASSERT_TRUE(hostGxControlReadEfb(320, y, 1, 1, rgba));
        EXPECT_EQ(rgba[0] | rgba[1] | rgba[2] | rgba[3], 0) << y;  // no colour written
    }
    // Without the depth bit the quad writes no depth either.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    context->Clear(1);
    EXPECT_EQ(hostGxControlEfbDepth(320, 100), 0xFFFFFFu);
    EXPECT_EQ(Last(HOST_GX_OP_SET_Z_MODE, mark).arg[2].u, 1u);  // z write restored
    EXPECT_GT(M().fragments, 0);
    // A mask of 0 draws nothing.
    hostGxControlMark();
    context->Clear(0);
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);
}

TEST_F(FrameTest, TextureMatricesScissorAndNormalScale) {
    mddiMatrix t;
    t.Identity();
    t.m[12] = 0.5f, t.m[2] = 3.0f;
    const int mark = hostGxControlMark();
    context->LoadMatrix(MATRIX_TEXTURE2, &t);
    const float plain[12] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 3, 0, 1, 0};
    std::string texture = Load("hostGxLoadTexMtxImm", plain);
    texture.replace(texture.size() - 2, 2, "2, 0)");  // texture matrix 2, 3 x 4
    EXPECT_EQ(GxLogLines(mark), (Lines{texture}));
    context->LoadMatrix(static_cast<mddiMatrixType>(9), &t);
    EXPECT_EQ(hostGxControlCallsSinceMark(), 1);

    const mddiRect r{10, 20, 110, 70};
    context->SetScissor(&r);
    EXPECT_EQ(GxLogLines(hostGxControlCallCount() - 1), (Lines{"hostGxSetScissor(10, 20, 100, 50)"}));
    context->SetScissor(nullptr);
    EXPECT_EQ(GxLogLines(hostGxControlCallCount() - 1), (Lines{"hostGxSetScissor(0, 0, 640, 480)"}));
    mddiRect kept{};
    context->GetScissor(&kept);
    EXPECT_EQ(kept.right, 110);

    mddiMatrix mv;
    mv.Identity();
    mv.m[0] = 2.0f, mv.m[12] = 9.0f;
    context->LoadMatrix(MATRIX_MODELVIEW, &mv);
    context->ScaleNormal(1.0f / 48.0f);
    const HostGxCall n = Last(HOST_GX_OP_LOAD_NRM_MTX_IMM);
    EXPECT_FLOAT_EQ(n.arg[0].f, 2.0f / 48.0f);
    EXPECT_FLOAT_EQ(n.arg[10].f, -1.0f / 48.0f);
    EXPECT_EQ(n.arg[3].f, 9.0f);  // the translation column is not scaled
    EXPECT_EQ(M().posMtx[0][0][0], 2.0f);
}

// ---- Cull, colour writes, depth, alpha, fog ----

TEST_F(FrameTest, RasterStateTables) {
    struct Case {
        const char* what;
        std::function<void()> call;
        Lines sent;
    };
    const Case cases[] = {
        {"cull none", [&] { context->SetCullMode(CULL_NONE); }, {"hostGxSetCullMode(0)"}},
        {"cull back", [&] { context->SetCullMode(CULL_BACK); }, {"hostGxSetCullMode(2)"}},
        {"cull front", [&] { context->SetCullMode(CULL_FRONT); }, {"hostGxSetCullMode(1)"}},
        {"z compare", [&] { context->SetZCompare(COMPARE_LESS_EQUAL); }, {"hostGxSetZMode(true, 3, true)"}},
        {"z off", [&] { context->EnableZBuffer(false); }, {"hostGxSetZMode(false, 3, true)"}},
        {"z write", [&] { context->SetZWrite(false); }, {"hostGxSetZMode(false, 3, false)"}},
        {"z greater",
         [&] { context->SetZCompare(COMPARE_GREATER_EQUAL); },
         {"hostGxSetZMode(false, 6, false)"}},
        {"z not equal",
         [&] { context->SetZCompare(COMPARE_NOT_EQUAL); },
         {"hostGxSetZMode(false, 5, false)"}},
        {"alpha 0", [&] { context->SetAlphaRef(0.0f); }, {"hostGxSetAlphaCompare(4, 0, 1, 0, 0)"}},
        {"alpha 1", [&] { context->SetAlphaRef(1.0f); }, {"hostGxSetAlphaCompare(4, 255, 1, 0, 0)"}},
        {"alpha 0.5", [&] { context->SetAlphaRef(0.5f); }, {"hostGxSetAlphaCompare(4, 127, 1, 0, 0)"}},
        {"blue only",
         [&] { context->SetColourWrite(false, false, true, false); },
         {"hostGxSetColorUpdate(true)", "hostGxSetAlphaUpdate(false)"}},
        {"alpha only",
         [&] { context->SetColourWrite(false, false, false, true); },
         {"hostGxSetColorUpdate(false)", "hostGxSetAlphaUpdate(true)"}},
        {"fog while off",
         [&] { context->SetFog(0xFF102030u, 10.0f, 50.0f); },
         {"hostGxSetFog(0, 10, 50, 10, 50, #102030FF)"}},
        {"fog on",
         [&] { context->EnableFog(true); },
         {"hostGxSetFog(2, 10, 50, 1, 1000, #102030FF)", "hostGxSetFogRangeAdj(false, 0)"}},
        {"fog set while on",
         [&] { context->SetFog(0x80FFFFFFu, 1.0f, 2.0f); },
         {"hostGxSetFog(2, 1, 2, 1, 1000, #FFFFFF80)"}},
        {"fog off",
         [&] { context->EnableFog(false); },
         {"hostGxSetFog(0, 1, 2, 1, 1000, #FFFFFF80)", "hostGxSetFogRangeAdj(false, 0)"}},
        {"z bias", [&] { context->SetZBias(5.0f); }, {}},
        {"stencil",
         [&] {
             context->EnableStencilBuffer(true), context->SetStencilRef(3), context->SetFillMode(FILL_SOLID);
         },
         {}},
        {"z range", [&] { context->SetZRange(0.25f, 0.5f); }, {}},
    };
    for (const Case& c : cases) {
        const int mark = hostGxControlMark();
        c.call();
        EXPECT_EQ(GxLogLines(mark), c.sent) << c.what;
    }
    EXPECT_EQ(context->GetZBias(), 0.0f);  // not even stored
    EXPECT_TRUE(context->IsStencilBufferEnabled());
    EXPECT_EQ(context->GetStencilRef(), 3);
    float n = 0, f = 0;
    context->GetZRange(&n, &f);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(context->GetCullMode(), CULL_FRONT);
    EXPECT_EQ(context->GetZCompare(), COMPARE_NOT_EQUAL);
}

// ---- Lights ----

TEST_F(FrameTest, LightsBecomeHardwareLightPairsInViewSpace) {
    // A model-view moving by (0, 0, 10): with the z column negated, a light at the origin lands at
    // z = -10 in the hardware's view space.
    mddiMatrix mv;
    mv.Identity();
    mv.m[14] = 10.0f;
    context->LoadMatrix(MATRIX_MODELVIEW, &mv);

    int mark = hostGxControlMark();
    const mddiVector down(0.0f, 0.0f, 2.0f);
    context->SetLightDirection(0, &down);  // not enabled: nothing
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);
    context->EnableLight(0, true);  // enabling sets nothing up
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);

    context->SetLightType(0, LIGHT_DIRECTIONAL);
    const HostGxLightObj& d0 = context->GetLightObject(0);
    const HostGxLightObj& s0 = context->GetLightObject(4);
    EXPECT_EQ(d0.position[2], -(-2.0f * 1000000.0f + 10.0f));  // -(direction) x 10^6, then V
    EXPECT_EQ(d0.direction[2], -1.0f);                         // normalised, z negated
    EXPECT_EQ(s0.specularDirection[2], -1.0f);
    EXPECT_EQ(d0.angular[0], 1.0f);
    EXPECT_EQ(d0.distance[0], 1.0f);  // the light's own attenuation
    EXPECT_EQ(s0.angular[2], 1.0f);   // shininess 10: (0, 0, 1) over (5, 0, -4)
    EXPECT_EQ(s0.distance[0], 5.0f);
    EXPECT_EQ(s0.distance[2], -4.0f);
    EXPECT_EQ(M().lightsLoaded, 0u);  // prepared, not loaded

    const mddiVector at(3.0f, 0.0f, 4.0f);
    context->SetLightPosition(1, &at);
    context->EnableLight(1, true);
    context->SetLightType(1, LIGHT_POINT);
    const HostGxLightObj& d1 = context->GetLightObject(1);
    EXPECT_EQ(d1.position[0], 3.0f);
    EXPECT_EQ(d1.position[2], -14.0f);
    EXPECT_EQ(d1.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(context->GetLightObject(5).specularDirection[0], -0.6f);
    EXPECT_FLOAT_EQ(context->GetLightObject(5).specularDirection[2], 0.8f);

    // A spot with cone values (0.9, 0.05): a1 = 1 / 0.06, a0 = -0.95 / 0.06.
    context->EnableLight(2, true);
    context->SetLightType(2, LIGHT_SPOT);
    context->SetLightCone(2, 0.9f, 0.05f, 7.0f);
    const HostGxLightObj& d2 = context->GetLightObject(2);
    EXPECT_FLOAT_EQ(d2.angular[1], 1.0f / 0.06f);
    EXPECT_FLOAT_EQ(d2.angular[0], -0.95f / 0.06f);
    EXPECT_EQ(d2.angular[2], 0.0f);

    // A type the console does not know: position, direction, half-angle and angular
    // attenuation start at 0 (the position then moves with the model-view like any other).
    context->EnableLight(3, true);
    context->SetLightType(3, static_cast<mddiLightType>(5));
    const HostGxLightObj& d3 = context->GetLightObject(3);
    EXPECT_EQ(d3.position[0], 0.0f);
    EXPECT_EQ(d3.position[1], 0.0f);
    EXPECT_EQ(d3.position[2], -10.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d3.direction[k], 0.0f);
        EXPECT_EQ(d3.angular[k], 0.0f);
        EXPECT_EQ(context->GetLightObject(7).specularDirection[k], 0.0f);
    }

    // A white light and a material diffuse of 128 with alpha 255: 127, alpha 254; the specular
    // light gets the shininess; both are loaded under their light bits.
    context->EnableLight(1, false);
    context->EnableLight(2, false);
    context->EnableLight(3, false);
    mark = hostGxControlMark();
    context->PreMultiplyLights(0xFF808080u, 0xFF404040u, 30.0f);
    EXPECT_EQ(GxLogNames(mark), (Lines{"hostGxInitLightColor", "hostGxInitLightColor", "hostGxInitLightAttn",
                                       "hostGxLoadLightObjImm", "hostGxLoadLightObjImm"}));
    EXPECT_EQ(M().light[0].color.r, 127);
    EXPECT_EQ(M().light[0].color.a, 254);
    EXPECT_EQ(M().light[4].color.g, 63);
    EXPECT_EQ(M().light[4].distance[0], 15.0f);
    EXPECT_EQ(M().light[4].distance[2], -14.0f);
    EXPECT_EQ(M().lightsLoaded, uint32_t{HOST_GX_LIGHT0 | HOST_GX_LIGHT4});

    // A pop of the lighting block runs the set-up again for each light's setters.
    context->PushState(STATE_LIGHTING);
    context->EnableLight(0, false);
    mark = hostGxControlMark();
    context->PopState(STATE_LIGHTING);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_INIT_LIGHT_POS, mark), 7);  // light 0's seven setters
}
