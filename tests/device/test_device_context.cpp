// The base render context: defaults, state blocks and their stacks, matrices, lights,
// statistics and the overlay, debug text.
#include <string>
#include <vector>

#include "mddiBaseShader.h"
#include "device_test_support.h"
#include "mddiMath.h"

namespace {

using Calls = std::vector<std::string>;

// The calls a render block re-applies, with the defaults.
const Calls kRenderSync = {"SetCullMode(1)", "SetColourWrite(1111)", "EnableZBuffer(1)", "SetZCompare(3)",
                           "SetZWrite(1)",   "SetFillMode(0)",       "SetAlphaRef(0.5)"};

// Each test gets its own display and a context that logs its setter and hardware calls as text in
// `calls`. A test clears the log with Forget, acts, then compares the strings, so it checks the
// order and the arguments of the calls as well as the values the getters return.
class ContextTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        display = NewDisplay();
        ASSERT_NE(display, nullptr);
        context = new RecordingConsoleContext(device, display);
        // The calls made while the context was built are dropped here, so a test starts with an
        // empty log. The SyncState(0) and first PushState checks rely on this, as they expect no
        // calls without a Forget of their own.
        context->Forget();
    }
    void TearDown() override {
        // The context owns the display by now, so a separate release of `display` here would be
        // one too many.
        context->Release();  // and the display with it
        DeviceTest::TearDown();
    }

    static mddiMatrix Translation(float x, float y, float z) {
        mddiMatrix m;
        m.Identity();
        // The matrices act on row vectors, so the offset sits in the fourth row, elements 12 to 14
        // of the flat array.
        m.m[12] = x, m.m[13] = y, m.m[14] = z;
        return m;
    }
    static bool IsIdentity(const mddiMatrix* m) {
        // In a flat 4 x 4 array the diagonal is at 0, 5, 10 and 15, the multiples of 5. The
        // comparison is exact, so a matrix that is only close to the identity fails.
        for (int i = 0; i < 16; ++i)
            if (m->m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
        return true;
    }
    // Finds the first entry equal to the whole string, arguments included, or -1 if there is none.
    // A call logged several times reports its earliest place, so the order checks below look up
    // strings that open a block or a light.
    int Index(const std::string& call) const {
        for (size_t i = 0; i < context->calls.size(); ++i)
            if (context->calls[i] == call) return static_cast<int>(i);
        return -1;
    }

    gcDisplay* display = nullptr;
    RecordingConsoleContext* context = nullptr;
};

}  // namespace

TEST_F(ContextTest, DefaultsAfterConstruction) {
    RecordingConsoleContext& c = *context;
    EXPECT_EQ(c.GetZCompare(), COMPARE_LESS_EQUAL);
    EXPECT_EQ(c.GetCullMode(), CULL_BACK);
    EXPECT_EQ(c.GetAlphaRef(), 0.5f);
    mddiRect scissor{};
    c.GetScissor(&scissor);
    EXPECT_EQ(scissor.left, 0);
    EXPECT_EQ(scissor.top, 0);
    EXPECT_EQ(scissor.right, 320);
    EXPECT_EQ(scissor.bottom, 200);
    EXPECT_EQ(uint32_t{c.GetClearColour()}, 0xFF000000u);
    EXPECT_EQ(uint32_t{c.GetAmbientLight()}, 0xFF101010u);
    EXPECT_FALSE(c.IsFogEnabled());
    EXPECT_EQ(c.GetStencilWriteMask(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetStencilMask(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetStencilCompare(), COMPARE_ALWAYS);
    EXPECT_FALSE(c.IsStencilBufferEnabled());
    EXPECT_TRUE(c.IsZBufferEnabled());
    EXPECT_TRUE(c.GetZWrite());
    EXPECT_EQ(c.GetClearDepth(), 1.0f);
    EXPECT_EQ(c.GetProjectionMode(), PROJECTION_PERSPECTIVE);
    // `v` is reused by the getters that follow, so each group of checks must come before the next
    // getter overwrites it.
    float v[4];
    c.GetCamera(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 1000.0f);
    EXPECT_EQ(v[2], 90.0f);
    EXPECT_EQ(v[3], 1.333f);
    c.GetViewWindow(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 1.0f);
    mddiColour fog;
    c.GetFog(&fog, &v[0], &v[1]);
    EXPECT_EQ(uint32_t{fog}, 0xFFFFFFFFu);
    EXPECT_EQ(v[1], 1000.0f);
    // The loop takes its bound from the context, so a table of no lights would pass it unchecked.
    // The check for exactly 4 lights after the loop closes that gap.
    for (int i = 0; i < c.GetMaxLights(); ++i) {
        EXPECT_FALSE(c.IsLightEnabled(i));
        EXPECT_EQ(uint32_t{c.GetLightColour(i)}, 0xFFFFFFFFu);
        EXPECT_EQ(c.GetLightRange(i), 1000000.0f);
        mddiVector p;
        c.GetLightPosition(i, &p);
        EXPECT_EQ(p.z, 1.0f);
        float k[3];
        c.GetLightAttenuation(i, &k[0], &k[1], &k[2]);
        EXPECT_EQ(k[0], 1.0f);
    }
    EXPECT_EQ(c.GetMaxLights(), 4);
    EXPECT_EQ(c.GetMaxTextureDimension(), 1024);
    for (int t = 0; t < MDDI_MATRIX_TYPE_COUNT; ++t) {
        EXPECT_TRUE(IsIdentity(c.GetMatrix(static_cast<mddiMatrixType>(t)))) << t;
        EXPECT_EQ(c.GetMatrixLevel(static_cast<mddiMatrixType>(t)), 0);
    }
    EXPECT_EQ(c.GetStateLevel(STATE_LIGHTING), 0);
}

TEST_F(ContextTest, SyncStateAppliesTheBlocksInViewRenderLightingFogStencilOrder) {
    // An empty mask selects no block, so nothing may reach the log.
    context->SyncState(0);
    EXPECT_TRUE(context->calls.empty());

    context->SyncState(STATE_RENDER);
    EXPECT_EQ(context->calls, kRenderSync);

    context->Forget();
    context->SyncState(STATE_ALL);
    const Calls& calls = context->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetClearColour(FF000000)");
    // The view block makes 12 calls: nine setters, with a projection set-up after each of the
    // three that shape the projection (mode, view window, camera). A setter added to this block
    // moves each index checked below.
    const Calls view(calls.begin(), calls.begin() + 12);
    EXPECT_EQ(view,
              (Calls{"SetClearColour(FF000000)", "SetClearDepth(1)", "SetClearStencil(0)",
                     "SetProjectionMode(0)", "SetupHardwareProjection()", "SetViewWindow(0,0,1,1)",
                     "SetupHardwareProjection()", "SetCamera(1,1000,90,1.333)", "SetupHardwareProjection()",
                     "SetZBias(0)", "SetZRange(0,1)", "SetScissor(0,0,320,200)"}));
    const int render = Index("SetCullMode(1)");
    const int lighting = Index("SetAmbientLight(FF101010)");
    const int fog = Index("EnableFog(0)");
    const int stencil = Index("EnableStencilBuffer(0)");
    // The render block starts right after the 12 view calls, at index 12. Its seven calls fill 12
    // to 18, which puts the ambient light at 19.
    EXPECT_EQ(render, 12);
    EXPECT_EQ(lighting, render + 7);
    EXPECT_LT(lighting, fog);
    EXPECT_LT(fog, stencil);
    // Each light: enabled flag first, then the setters that set the hardware light up.
    const Calls light0(calls.begin() + lighting + 1, calls.begin() + lighting + 15);
    // The slice holds 14 calls and stops at SetLightCone; the set-up that follows the cone is the
    // light's fifteenth call and is left out here.
    EXPECT_EQ(light0,
              (Calls{"EnableLight(0,0)", "SetLightType(0,0)", "SetupHardwareLight(0)",
                     "SetLightColour(0,FFFFFFFF)", "SetupHardwareLight(0)", "SetLightDirection(0,0 0 1)",
                     "SetupHardwareLight(0)", "SetLightPosition(0,0 0 1)", "SetupHardwareLight(0)",
                     "SetLightRange(0,1e+06)", "SetupHardwareLight(0)", "SetLightAttenuation(0,1,0,0)",
                     "SetupHardwareLight(0)", "SetLightCone(0,0,0,0)"}));
    // A light takes 15 calls: the enable, then seven setters with a hardware set-up after each, 1
    // + 7 x 2. Light 3 therefore starts at 19 + 1 + 45 = 65.
    EXPECT_EQ(Index("EnableLight(3,0)"), lighting + 1 + 3 * 15);
    // The slice runs to the end of the log, so it also proves that nothing is applied after the
    // stencil block.
    EXPECT_EQ(Calls(calls.begin() + fog, calls.end()),
              (Calls{"EnableFog(0)", "SetFog(FFFFFFFF,0,1000)", "EnableStencilBuffer(0)",
                     "SetStencilCompare(1)", "SetStencilRef(0)", "SetStencilMask(FFFFFFFF)",
                     "SetStencilWriteMask(FFFFFFFF)", "SetStencilOp(0,0,0)"}));
}

TEST_F(ContextTest, PushSavesSilentlyAndPopReappliesTheRestoredBlock) {
    context->PushState(STATE_ALL);
    EXPECT_TRUE(context->calls.empty());  // the state in force does not change
    EXPECT_EQ(context->GetStateLevel(STATE_FOG), 1);
    context->PopState(STATE_ALL);

    // Render: the z setters run again with the saved values.
    context->PushState(STATE_RENDER);
    // Only the z write flag changes, yet the pop is expected to send all seven calls of the render
    // block: a pop re-applies the block as a whole and does not look for differences.
    context->SetZWrite(false);
    context->Forget();
    context->PopState(STATE_RENDER);
    EXPECT_TRUE(context->GetZWrite());
    EXPECT_EQ(context->calls, kRenderSync);

    // Stencil: each mask restored from its own field.
    context->PushState(STATE_STENCIL);
    // The two masks get different values, so a restore that mixed up their fields would show. The
    // second push saves them, and its pop must send 0x0F and 0xF0 again although neither has
    // changed in between; the outer pop then brings back the default of all ones.
    context->SetStencilMask(0x0F);
    context->SetStencilWriteMask(0xF0);
    context->PushState(STATE_STENCIL);
    context->Forget();
    context->PopState(STATE_STENCIL);
    EXPECT_EQ(context->GetStencilMask(), 0x0Fu);
    EXPECT_EQ(context->GetStencilWriteMask(), 0xF0u);
    EXPECT_GE(Index("SetStencilMask(0000000F)"), 0);
    EXPECT_GE(Index("SetStencilWriteMask(000000F0)"), 0);
    context->PopState(STATE_STENCIL);
    EXPECT_EQ(context->GetStencilMask(), 0xFFFFFFFFu);

    // View: the old camera goes through the projection set-up again.
    context->PushState(STATE_VIEW);
    context->SetCamera(2.0f, 500.0f, 1.0f, 1.0f);
    context->Forget();
    context->PopState(STATE_VIEW);
    const int camera = Index("SetCamera(1,1000,90,1.333)");
    // This must stop the test on failure: with an index of -1 the next line would read entry 0 and
    // compare an unrelated call.
    ASSERT_GE(camera, 0);
    EXPECT_EQ(context->calls[static_cast<size_t>(camera) + 1], "SetupHardwareProjection()");
    float nearPlane = 0;
    // GetCamera accepts null for the values the caller does not want.
    context->GetCamera(&nearPlane, nullptr, nullptr, nullptr);
    EXPECT_EQ(nearPlane, 1.0f);
}

TEST_F(ContextTest, AFourthPushAndAPopAtTheBaseAreRefused) {
    for (mddiStateMask kind : {STATE_RENDER, STATE_VIEW, STATE_LIGHTING, STATE_FOG, STATE_STENCIL}) {
        SCOPED_TRACE(kind);
        // The error list carries over from one kind to the next, so it is cleared to let each pass
        // count exactly two errors: one for the full stack and one for the pop at the base.
        errors().clear();
        // Three pushes above the base level give four blocks in all, which fills the stack; the
        // next push has to be refused.
        for (int i = 1; i <= 3; ++i) {
            context->PushState(kind);
            ASSERT_EQ(context->GetStateLevel(kind), i);
        }
        // One value is set in each of the five blocks, so whichever kind is under test has a top
        // that differs from its saved levels. For the other four kinds the change lands on the
        // base level and stays there for the later passes, which set the same values again.
        context->SetAlphaRef(0.25f);
        context->SetClearDepth(0.5f);
        context->SetAmbientLight(0xFF202020u);
        context->EnableFog(true);
        context->SetStencilRef(7);
        context->Forget();
        context->PushState(kind);
        EXPECT_EQ(context->GetStateLevel(kind), 3);
        EXPECT_EQ(errors().size(), 1u);
        EXPECT_NE(errors().back().find("full"), std::string::npos) << errors().back();
        // The top is still the block that was in force.
        EXPECT_EQ(context->GetAlphaRef(), 0.25f);
        EXPECT_EQ(context->GetClearDepth(), 0.5f);
        EXPECT_EQ(uint32_t{context->GetAmbientLight()}, 0xFF202020u);
        EXPECT_TRUE(context->IsFogEnabled());
        EXPECT_EQ(context->GetStencilRef(), 7);
        EXPECT_TRUE(context->calls.empty());
        // Three pops undo the three accepted pushes. Had the refused push been counted, the level
        // would be 1 here and the next pop would succeed instead of reporting an error.
        for (int i = 0; i < 3; ++i) context->PopState(kind);
        EXPECT_EQ(context->GetStateLevel(kind), 0);
        context->Forget();
        context->PopState(kind);
        EXPECT_EQ(context->GetStateLevel(kind), 0);
        EXPECT_TRUE(context->calls.empty());  // nothing re-applied
        ASSERT_EQ(errors().size(), 2u);
        EXPECT_NE(errors().back().find("base level"), std::string::npos) << errors().back();
    }

    // Matrices: 31 pushes fit the model-view stack, the 32nd is refused.
    errors().clear();
    const mddiMatrix t = Translation(3, 4, 5);
    // With the base level, 31 pushes make a stack of 32 matrices.
    for (int i = 0; i < 31; ++i) context->PushMatrix(MATRIX_MODELVIEW);
    EXPECT_EQ(context->GetMatrixLevel(MATRIX_MODELVIEW), 31);
    EXPECT_TRUE(errors().empty());
    // The translation is loaded into the top level only. The refused push must leave it in place,
    // so element 13 still reads 4, and after 31 pops the base must still be the identity.
    context->LoadMatrix(MATRIX_MODELVIEW, &t);
    context->PushMatrix(MATRIX_MODELVIEW);
    EXPECT_EQ(context->GetMatrixLevel(MATRIX_MODELVIEW), 31);
    EXPECT_EQ(context->GetMatrix(MATRIX_MODELVIEW)->m[13], 4.0f);
    EXPECT_EQ(errors().size(), 1u);
    for (int i = 0; i < 31; ++i) context->PopMatrix(MATRIX_MODELVIEW);
    EXPECT_TRUE(IsIdentity(context->GetMatrix(MATRIX_MODELVIEW)));
    context->Forget();
    context->PopMatrix(MATRIX_MODELVIEW);
    EXPECT_EQ(context->GetMatrixLevel(MATRIX_MODELVIEW), 0);
    EXPECT_TRUE(context->calls.empty());  // no hardware load
    EXPECT_EQ(errors().size(), 2u);
    // A texture matrix stack of two levels.
    context->PushMatrix(MATRIX_TEXTURE0);
    context->PushMatrix(MATRIX_TEXTURE0);
    EXPECT_EQ(context->GetMatrixLevel(MATRIX_TEXTURE0), 1);
    EXPECT_EQ(errors().size(), 3u);
}

TEST_F(ContextTest, MatricesComposeWithTheNewMatrixActingFirst) {
    const mddiMatrix t = Translation(1, 0, 0);
    context->MultMatrix(MATRIX_MODELVIEW, &t);
    // The pointer is kept across the next MultMatrix. The level does not change, so it goes on
    // showing the current top and reads the product below.
    const mddiMatrix* top = context->GetMatrix(MATRIX_MODELVIEW);
    EXPECT_EQ(top->m[12], 1.0f);
    EXPECT_EQ(top->m[13], 0.0f);
    EXPECT_EQ(top->m[14], 0.0f);
    // A quarter turn about z: R x T, the rotation applied before the translation.
    mddiMatrix r;
    r.Identity();
    // With row vectors this turn takes x to y and y to -x: the point (1, 0, 0) becomes (0, 1, 0).
    r.m[0] = 0, r.m[1] = 1, r.m[4] = -1, r.m[5] = 0;
    context->MultMatrix(MATRIX_MODELVIEW, &r);
    mddiMatrix expected;
    mddiMultMatrix(&r, &t, &expected);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(top->m[i], expected.m[i]) << i;
    // The point tells the two orders apart. Rotated first it goes to (0, 1, 0) and then moves to
    // (1, 1, 0); translated first it would go to (2, 0, 0) and end at (0, 2, 0).
    mddiVector p(1, 0, 0);
    p.Transform(*top);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);

    // Three different factors, so that a swapped axis shows up on the diagonal.
    context->ScaleMatrix(MATRIX_TEXTURE1, 2, 3, 4);
    const mddiMatrix* s = context->GetMatrix(MATRIX_TEXTURE1);
    EXPECT_EQ(s->m[0], 2.0f);
    EXPECT_EQ(s->m[5], 3.0f);
    EXPECT_EQ(s->m[10], 4.0f);
    EXPECT_EQ(s->m[15], 1.0f);

    // Every change of a top but a push loads the hardware matrix.
    context->Forget();
    // A push only copies the top, so the matrix in force is unchanged and no load is needed. The
    // three loads expected below belong to the identity, the load and the pop.
    context->PushMatrix(MATRIX_TEXTURE3);
    context->IdentityMatrix(MATRIX_TEXTURE3);
    context->LoadMatrix(MATRIX_TEXTURE3, &t);
    context->PopMatrix(MATRIX_TEXTURE3);
    EXPECT_EQ(context->calls,
              (Calls{"LoadHardwareMatrix(4)", "LoadHardwareMatrix(4)", "LoadHardwareMatrix(4)"}));
    // A type outside the five is ignored.
    context->Forget();
    // The types run from 0, the model-view matrix, to 4, the last texture matrix, so 5 is the
    // first value outside. Setters must ignore it and GetMatrix returns null, which a caller has
    // to check.
    const auto bad = static_cast<mddiMatrixType>(5);
    context->IdentityMatrix(bad);
    context->PushMatrix(bad);
    context->MultMatrix(bad, &t);
    EXPECT_EQ(context->GetMatrix(bad), nullptr);
    EXPECT_TRUE(context->calls.empty());
}

TEST_F(ContextTest, LightsOutsideTheTableAreIgnored) {
    // The table holds lights 0 to 3. The values try the first index past the end, one further on
    // and one below zero.
    for (int light : {4, 5, -1}) {
        SCOPED_TRACE(light);
        context->SetLightColour(light, 0xFF123456u);
        context->EnableLight(light, true);
        context->SetLightRange(light, 5.0f);
        EXPECT_EQ(uint32_t{context->GetLightColour(light)}, 0u);
        EXPECT_FALSE(context->IsLightEnabled(light));
        EXPECT_EQ(context->GetLightType(light), LIGHT_DIRECTIONAL);
        EXPECT_EQ(context->GetLightRange(light), 0.0f);
        // The outputs start at 9, so a sum of zero shows that the getters write them even for a
        // light that does not exist and do not leave the caller's values standing.
        mddiVector v(9, 9, 9);
        context->GetLightDirection(light, &v);
        EXPECT_EQ(v.x + v.y + v.z, 0.0f);
        float a = 9, b = 9, c = 9;
        context->GetLightCone(light, &a, &b, &c);
        EXPECT_EQ(a + b + c, 0.0f);
    }
    EXPECT_EQ(context->Count("SetupHardwareLight"), 0);
    // The real lights must keep their default colour, which rules out an index that was clamped or
    // wrapped into the table.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(uint32_t{context->GetLightColour(i)}, 0xFFFFFFFFu);

    context->Forget();
    context->EnableLight(2, true);  // no hardware set-up
    context->SetLightType(2, LIGHT_SPOT);
    context->SetLightCone(2, 0.9f, 0.05f, 0);
    // The type and the cone each set the hardware light up once, while the enable adds nothing,
    // hence two.
    EXPECT_EQ(context->Count("SetupHardwareLight(2)"), 2);
    EXPECT_EQ(context->GetLightType(2), LIGHT_SPOT);
    EXPECT_TRUE(context->IsLightEnabled(2));
}

TEST_F(ContextTest, StatisticsAndTheOverlay) {
    context->BeginFrame();
    EXPECT_TRUE(context->IsInFrame());
    EXPECT_EQ(context->GetIntStat(STAT_FRAME), 1);
    context->EndFrame();
    EXPECT_FALSE(context->IsInFrame());
    EXPECT_TRUE(context->calls.empty());  // no overlay

    // A frame of 16.67 ms on the virtual time base: BeginTiming's own read moved it by one tick.
    hostOsControlAdvanceTime(675135 - 1);
    context->BeginFrame();
    EXPECT_EQ(context->GetIntStat(STAT_FRAME), 2);
    EXPECT_NEAR(context->GetFloatStat(STAT_FRAME_TIME), 16.67f, 1e-4f);
    // The integer reading cuts the fraction off, so 16.67 gives 16 and not 17. The overlay text
    // shows the rate rounded instead: 1000 / 16.67 is about 59.99 and appears as 60.
    EXPECT_EQ(context->GetIntStat(STAT_FRAME_TIME), 16);
    context->EnableStatsOverlay(true);
    EXPECT_TRUE(context->IsStatsOverlayEnabled());
    context->Forget();
    context->EndFrame();
    // The overlay draws its text twice: first dark at (10, 25), then light at (9, 24), one pixel
    // up and to the left. The order matters, as the dark copy is the shadow and must lie under the
    // light one.
    ASSERT_EQ(context->Count("DrawString"), 2);
    EXPECT_EQ(context->calls.front(), "DrawString(16.67ms (60fps),10,25,FF141414)");
    EXPECT_GE(Index("DrawString(16.67ms (60fps),9,24,FF969696)"), 0);

    for (int stat : {-1, 24, 100}) {
        EXPECT_EQ(context->GetIntStat(static_cast<mddiStatType>(stat)), 0);
        EXPECT_EQ(context->GetFloatStat(static_cast<mddiStatType>(stat)), 0.0f);
    }
    context->ResetStats();
    EXPECT_EQ(context->GetIntStat(STAT_FRAME), 2);  // kept
    // With the counters reset, the divisors of the derived values are zero. The result must then
    // be 0, not an infinity or a NaN.
    context->ComputeFrameStats();
    EXPECT_EQ(context->GetFloatStat(STAT_DERIVED_A), 0.0f);  // no divisor yet
    EXPECT_EQ(context->GetFloatStat(STAT_DERIVED_B), 0.0f);
}

TEST_F(ContextTest, DrawStringLeavesProjectionScissorAndModelViewAsTheyWere) {
    // Projection, scissor and model-view all get values other than their defaults, so text drawing
    // that put back the defaults instead of the saved state would fail.
    context->SetProjectionMode(PROJECTION_ORTHOGRAPHIC);
    const mddiRect scissor{5, 6, 70, 80};
    context->SetScissor(&scissor);
    const mddiMatrix t = Translation(7, 8, 9);
    context->LoadMatrix(MATRIX_MODELVIEW, &t);
    context->Forget();
    context->DrawString("text", 3, 4, 0xFFFFFFFFu);
    // The scissor and the projection mode are sent twice, first with the values for the text and
    // then with the caller's. The restore has to reach the hardware as well as the getters, or the
    // next draw would still use the text's set-up.
    EXPECT_EQ(context->calls,
              (Calls{"DrawString(text,3,4,FFFFFFFF)", "SetScissor(0,0,640,480)", "SetProjectionMode(2)",
                     "SetupHardwareProjection()", "LoadHardwareMatrix(0)", "LoadHardwareMatrix(0)",
                     "SetScissor(5,6,70,80)", "SetProjectionMode(1)", "SetupHardwareProjection()"}));
    EXPECT_FALSE(context->IsDrawingText());
    EXPECT_EQ(context->GetProjectionMode(), PROJECTION_ORTHOGRAPHIC);
    mddiRect now{};
    context->GetScissor(&now);
    EXPECT_EQ(now.left, 5);
    EXPECT_EQ(now.bottom, 80);
    EXPECT_EQ(context->GetMatrix(MATRIX_MODELVIEW)->m[12], 7.0f);
    EXPECT_EQ(context->GetMatrixLevel(MATRIX_MODELVIEW), 0);
}

TEST_F(ContextTest, NoRenderTargetAndTheConsoleDisplay) {
    context->DrawSync();
    EXPECT_FALSE(context->SetRenderTarget(nullptr));
    EXPECT_EQ(static_cast<gcContext*>(context)->GetDisplay(), display);
    // The clear shader is the device's "simple" shader; a clear writes its quad.
    ASSERT_NE(context->GetClearShader(), nullptr);
    EXPECT_STREQ(context->GetClearShader()->GetType(), "simple");
    // The mark notes the current end of the call log, so the count below covers only the float
    // writes made by Clear.
    const int mark = hostGxControlMark();
    context->Clear(MDDI_CLEAR_DEPTH);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 18);
}
