// Optic effects: fading against the view's camera, the edge fade, corona cells and orientations,
// lens flares along the line through the view centre, the frame clock, the device switches kept
// around the drawing, the four chunks through the default loaders, and pictures of a corona and a
// lens flare from the host rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene_test_support.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "image_writer.h"
#include "m3dAnimationLoaders.h"
#include "optic_scenes.h"
#include "shader_scenes.h"
#include "tCamera.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tOpticEffect.h"
#include "tShader.h"
#include "tView.h"

namespace {

using namespace zvtools;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

struct SentVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class OpticTest : public scene_test::SceneTest {
protected:
    void SetUp() override {
        m3d::SetAnimationLoaderMakers();
        SceneTest::SetUp();
        view = new tView();
        view->AddRef();
        camera = new tVectorCamera();
        view->SetCamera(camera);
    }
    void TearDown() override {
        for (tEntity* e : held) e->Release();
        view->Release();
        SceneTest::TearDown();
    }

    tShader* DefaultShader() { return Find<tShader>("m3d_default"); }

    // One display inside the view's rendering, at the identity; the recorder and the processor's
    // log hold only what the effect asked.
    void Display(tOpticEffect& effect, bool fog = false) {
        Context()->BeginFrame();
        view->BeginRender();
        Device()->EnableFog(fog);
        Device()->SetZWrite(true);
        Device()->EnableZBuffer(true);
        Device()->Forget();
        first = hostGxControlCallCount();
        effect.Display();
        last = hostGxControlCallCount();
        calls = Device()->calls;
        view->EndRender();
        Context()->EndFrame(false);
    }
    // The intensities of successive displays, one frame of time apart.
    std::vector<float> Fade(tOpticEffect& effect, int displays) {
        std::vector<float> seen;
        for (int i = 0; i < displays; ++i) {
            effect.Advance(effect.msPerFrame);
            Display(effect);
            seen.push_back(effect.intensity);
        }
        return seen;
    }
    int Primitives() const { return static_cast<int>(Device()->Lines({"BeginPrims"}).size()); }

    // The vertices sent since `first`: position, colour and one texture coordinate set each.
    std::vector<SentVertex> Sent() const {
        std::vector<HostGxCall> words;
        for (int i = first; i < last; ++i) {
            const HostGxCall call = hostGxControlCall(i);
            if (call.op == HOST_GX_OP_WRITE_F32 || call.op == HOST_GX_OP_WRITE_U32) words.push_back(call);
        }
        std::vector<SentVertex> vertices;
        // The processor takes colours as RGBA: turned back into 0xAARRGGBB.
        for (size_t i = 0; i + 6 <= words.size(); i += 6) {
            const uint32_t rgba = words[i + 3].arg[0].u;
            vertices.push_back({words[i].arg[0].f, words[i + 1].arg[0].f, words[i + 2].arg[0].f, (rgba >> 8) | (rgba << 24),
                                words[i + 4].arg[0].f, words[i + 5].arg[0].f});
        }
        return vertices;
    }

    // A point of camera space z at view point (vx, vy) of the default camera (scales 1).
    static Vector AtView(float vx, float vy, float z) { return Vector(2.0f * vx * z, 2.0f * vy * z, z); }

    tCorona* Corona(const Vector& at) {
        auto* corona = new tCorona();
        held.push_back(corona);
        corona->AddRef();
        corona->SetShader(DefaultShader());
        corona->position = at;
        return corona;
    }

    tView* view = nullptr;
    tVectorCamera* camera = nullptr;
    int first = 0, last = 0;
    std::vector<std::string> calls;
    std::vector<tEntity*> held;
};

void ExpectAt(const Vector& v, const std::vector<float>& want) {
    EXPECT_EQ(v.x, want[0]);
    EXPECT_EQ(v.y, want[1]);
    EXPECT_EQ(v.z, want[2]);
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

TEST_F(OpticTest, IntensityFadesByTheRateForEveryFrameSinceTheLastDraw) {
    tCorona* corona = Corona({0, 0, 5});
    ExpectNear(Fade(*corona, 6), {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f});
    corona->SetVisibility(true);
    ExpectNear(Fade(*corona, 2), {0.8f, 0.6f});
    // Three frames between two draws count three times.
    corona->Advance(3 * corona->msPerFrame);
    Display(*corona);
    EXPECT_NEAR(corona->intensity, 0.0f, 1e-6f);

    // Without a rate the intensity jumps.
    tCorona* jumping = Corona({0, 0, 5});
    jumping->fadeRate = 0.0f;
    ExpectNear(Fade(*jumping, 1), {1.0f});
    jumping->SetVisibility(true);
    ExpectNear(Fade(*jumping, 1), {0.0f});

    // Out of the camera's view it fades out as well.
    tCorona* aside = Corona({0, 0, 5});
    aside->intensity = 1.0f;
    aside->position = {20, 0, 5};
    ExpectNear(Fade(*aside, 2), {0.8f, 0.6f});
}

TEST_F(OpticTest, BehindTheNearPlaneNothingChangesAndTheGapAppliesLater) {
    tCorona* corona = Corona({0, 0, 5});
    ExpectNear(Fade(*corona, 2), {0.2f, 0.4f});
    corona->position = {0, 0, 0.5f};  // the near plane is at 1
    ExpectNear(Fade(*corona, 2), {0.4f, 0.4f});
    EXPECT_EQ(Primitives(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(corona->framesSinceLastDraw, 2.0f, 1e-5f);
    corona->position = {0, 0, 5};
    ExpectNear(Fade(*corona, 1), {1.0f});  // 0.4 + 3 x 0.2
    EXPECT_EQ(corona->framesSinceLastDraw, 0.0f);
}

TEST_F(OpticTest, TheEdgeFadeDimsNearTheEdgeAndDrawsNothingBeyondIt) {
    struct Case {
        float vx, vy;
        bool drawn;
        uint32_t colour;  // of the vertices, for white at intensity 1
    };
    const Case cases[] = {
        {0.0f, 0.0f, true, 0xFFFFFFFFu},   // at the centre s is 0: no fade
        {0.3f, 0.3f, true, 0xFF474747u},   // s = 0.18: x 0.28, 255 x 0.28 = 71
        {0.4f, 0.4f, false, 0},            // s = 0.32 is beyond 0.25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        tCorona* corona = Corona(AtView(c.vx, c.vy, 5));
        corona->fadeRate = 0.0f;
        corona->edgeFade = 0.25f;
        corona->Advance(corona->msPerFrame);
        Display(*corona);
        EXPECT_EQ(corona->intensity, 1.0f);
        ASSERT_EQ(Primitives(), c.drawn ? 1 : 0);
        if (!c.drawn) {
            // Nothing was drawn, so the frames since the last draw still count.
            EXPECT_NEAR(corona->framesSinceLastDraw, 1.0f, 1e-6f);
            continue;
        }
        for (const SentVertex& v : Sent()) EXPECT_EQ(v.colour, c.colour);
    }
}

TEST_F(OpticTest, ACoronaDrawsTheCellOfItsFrameAtItsPlaceInCameraSpace) {
    tCorona* corona = Corona({1, 2, 4});
    corona->numCells = 4, corona->framesPerCell = 2;
    corona->halfWidth = 0.5f, corona->halfHeight = 0.25f;
    corona->SetColour(0x80FF8040u);
    corona->fadeRate = 0.5f;
    corona->SetFrame(5.7f - 1.0f);
    corona->Advance(corona->msPerFrame);
    Display(*corona);
    EXPECT_NEAR(corona->GetFrame(), 5.7f, 1e-5f);
    EXPECT_EQ(Device()->Lines({"BeginPrims"}), std::vector<std::string>{"BeginPrims(shader,1,00000021,4)"});
    EXPECT_EQ(Device()->lastShader, DefaultShader()->GetShader());
    const std::vector<SentVertex> v = Sent();
    ASSERT_EQ(v.size(), 4u);
    // Cell (5 / 2) mod 4 = 2; colour x 0.5 truncated, alpha kept.
    const float expected[4][5] = {{0.5f, 2.25f, 0.5f, 1}, {1.5f, 2.25f, 0.75f, 1}, {0.5f, 1.75f, 0.5f, 0}, {1.5f, 1.75f, 0.75f, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-5f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-5f);
        EXPECT_NEAR(v[i].z, 4.0f, 1e-5f);
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
        EXPECT_EQ(v[i].colour, 0x807F4020u);
    }
    // Camera space: the stack was loaded with the identity for the quad, and put back.
    EXPECT_EQ(Device()->Lines({"PushMatrix"}).size(), Device()->Lines({"PopMatrix"}).size());

    // Without world size the half sizes scale with the depth.
    corona->worldSize = false;
    Display(*corona);
    const std::vector<SentVertex> scaled = Sent();
    ASSERT_EQ(scaled.size(), 4u);
    EXPECT_NEAR(scaled[0].x, 1.0f - 2.0f, 1e-5f);
    EXPECT_NEAR(scaled[0].y, 2.0f + 1.0f, 1e-5f);
}

TEST_F(OpticTest, TurnedCoronasAreCentredOnTheObjectOrigin) {
    camera->SetPosition({2, 0, -4});
    for (int32_t mode : {1, 2, 3, 7}) {
        SCOPED_TRACE(mode);
        tCorona* corona = Corona({0, 0, 3});
        corona->orientation = mode;
        corona->fadeRate = 0.0f;
        corona->worldSize = false;
        Display(*corona);
        const std::vector<SentVertex> v = Sent();
        ASSERT_EQ(v.size(), 4u);
        // Depth 7 scales the unit half sizes.
        EXPECT_NEAR(v[0].x, -7.0f, 1e-4f);
        EXPECT_NEAR(v[0].y, 7.0f, 1e-4f);
        EXPECT_EQ(v[0].z, 0.0f);
        // The turn multiplied into the stack: a rotation about the mode's axis, none for others.
        const std::vector<std::string> multiplied = Device()->Lines({"MultMatrix"});
        ASSERT_EQ(multiplied.size(), 1u);
        const float* m = Device()->lastMultiplied.m;
        for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(m[k])) << k;
        if (mode == 7) {
            for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], OrvanicMathLibrary::identity.m[k]) << k;
        }
    }
    // A heading of no length in the turning plane leaves the quad unturned rather than NaN.
    camera->SetPosition({0, 0, 0});
    tCorona* corona = Corona({0, 0, 3});
    corona->orientation = 2;
    corona->fadeRate = 0.0f;
    Display(*corona);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(Device()->lastMultiplied.m[k])) << k;
}

TEST_F(OpticTest, FlaresLieAlongTheLineFromTheLightThroughTheViewCentre) {
    auto* flare = new tLensFlare(3);
    held.push_back(flare);
    flare->AddRef();
    flare->position = {1, 0.5f, 4};
    flare->fadeRate = 0.0f;
    const float distances[3] = {0.0f, 1.0f, 2.0f};
    for (unsigned i = 0; i < 3; ++i) {
        flare->SetShader(i, DefaultShader());
        flare->SetDistance(i, distances[i]);
        flare->SetWidth(i, 0.5f);
        flare->SetHeight(i, 0.25f);
        flare->SetColour(i, 0xFF102030u * (i + 1));
    }
    Display(*flare);
    EXPECT_EQ(Device()->Lines({"BeginPrims"}), std::vector<std::string>{"BeginPrims(shader,0,00000021,18)"});
    const std::vector<SentVertex> v = Sent();
    ASSERT_EQ(v.size(), 18u);
    // Centres on the light, at the view centre and mirrored through it; half sizes x the depth.
    const float centres[3][2] = {{1, 0.5f}, {0, 0}, {-1, -0.5f}};
    const float w = 0.25f * 4, h = 0.125f * 4;
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const float x = centres[f][0], y = centres[f][1];
        // A, C, B and A, D, C.
        const float corners[6][4] = {{x + w, y + h, 1, 1}, {x - w, y - h, 0, 0}, {x - w, y + h, 0, 1},
                                     {x + w, y + h, 1, 1}, {x + w, y - h, 1, 0}, {x - w, y - h, 0, 0}};
        for (int k = 0; k < 6; ++k) {
            const SentVertex& s = v[static_cast<size_t>(6 * f + k)];
            EXPECT_NEAR(s.x, corners[k][0], 1e-5f) << k;
            EXPECT_NEAR(s.y, corners[k][1], 1e-5f) << k;
            EXPECT_EQ(s.z, 4.0f);
            EXPECT_EQ(s.u, corners[k][2]);
            EXPECT_EQ(s.v, corners[k][3]);
            EXPECT_EQ(s.colour, 0xFF102030u * static_cast<uint32_t>(f + 1));
        }
    }

    // A lens flare without flares draws nothing.
    tLensFlare none(0);
    none.fadeRate = 0.0f;
    none.position = {0, 0, 4};
    Display(none);
    EXPECT_EQ(Primitives(), 0);
    EXPECT_EQ(none.intensity, 1.0f);
}

TEST_F(OpticTest, TheDeviceSwitchesAreTheEffectsWhileItDrawsAndPutBackAfter) {
    for (bool fogWas : {false, true}) {
        tCorona* corona = Corona({0, 0, 5});
        corona->fog = true;
        corona->depthTest = true;
        Display(*corona, fogWas);
        const std::vector<std::string> lines = Device()->Lines({"EnableFog", "SetZWrite", "EnableZBuffer", "BeginPrims"});
        const std::string fog = fogWas ? "1" : "0";
        EXPECT_EQ(lines, (std::vector<std::string>{"EnableFog(" + fog + ")", "SetZWrite(0)", "EnableZBuffer(1)",
                                                   "BeginPrims(shader,1,00000021,4)", "EnableZBuffer(1)", "SetZWrite(1)",
                                                   "EnableFog(" + fog + ")"}));
    }
}

TEST_F(OpticTest, TheFrameClockRangesAndReset) {
    tCorona corona;
    corona.msPerFrame = 10.0f;
    corona.intensity = 0.7f;
    corona.SetFrameRange(10.0f, 20.0f);
    EXPECT_EQ(corona.intensity, 0.0f);
    corona.Advance(55.0f);
    EXPECT_EQ(corona.GetFrame(), 5.5f);
    corona.Reset();
    EXPECT_EQ(corona.GetFrame(), 10.0f);
    corona.Advance(100.0f);
    EXPECT_FALSE(corona.fadeOut);  // 20 is not above the end
    corona.Advance(1.0f);
    EXPECT_TRUE(corona.fadeOut);
    EXPECT_EQ(corona.framesSinceLastDraw, 10.1f);
    corona.SetFrame(3.0f);
    EXPECT_EQ(corona.GetFrame(), 3.0f);
    EXPECT_TRUE(corona.fadeOut);
    corona.SetFrame(0.0f);
    EXPECT_EQ(corona.GetFrame(), 10.0f);
    EXPECT_FALSE(corona.fadeOut);
    EXPECT_EQ(corona.framesSinceLastDraw, 0.0f);
    EXPECT_TRUE(corona.LastFrameReached());
    // A range end of 0 or below never fades the effect out.
    corona.SetFrameRange(-1.0f, 0.0f);
    EXPECT_EQ(corona.GetFrame(), 10.0f);  // reset under the range before
    corona.Reset();
    EXPECT_EQ(corona.GetFrame(), 0.0f);
    corona.Advance(1e6f);
    EXPECT_FALSE(corona.fadeOut);

    // Driven by an effect controller.
    auto* effect = new tCorona();
    tEffectController controller;
    controller.AddRef();
    controller.SetEffect(effect);
    effect->msPerFrame = 10.0f;
    controller.Advance(25.0f, true);
    EXPECT_EQ(controller.GetFrame(), 2.5f);
    controller.SetEffect(nullptr);
}

// ---- Chunks ----

TEST_F(OpticTest, CoronaChunksOfBothGenerations) {
    tShader* glow = new tShader();
    glow->SetName("glow");
    Inventory()->Store(glow);

    CoronaFields f;
    f.name = "new", f.shader = "glow", f.colour = 0x80402010u;
    f.framesPerCell = 3, f.cells = 5, f.width = 3.0f, f.height = 1.0f, f.visibilityRadius = 0.5f;
    f.fadeTime = 4.0f, f.edgeRadius = 0.5f, f.worldSize = 0, f.frameRate = 25.0f, f.orientation = 2;
    f.position = Point3{1, 2, 3};
    CoronaFields kept = f;
    kept.name = "kept", kept.framesPerCell = 0, kept.cells = 0xFFFFFFFFu, kept.fadeTime = 0.0f;
    kept.frameRate = 0.0f, kept.shader = "nothing", kept.worldSize = 7, kept.position.reset();
    CoronaFields older = f;
    older.name = "older", older.fadeTime = 0.25f, older.shader = "nothing";
    SceneChunk root;
    root.Add(CoronaChunk(f)).Add(CoronaChunk(kept)).Add(CoronaChunkV13(older));
    LoadScene(root);
    EXPECT_TRUE(TakeWarnings().empty());

    tCorona* c = Find<tCorona>("new");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetShader(), glow);
    EXPECT_EQ(static_cast<uint32_t>(c->colour), 0x80402010u);
    EXPECT_EQ(c->framesPerCell, 3);
    EXPECT_EQ(c->numCells, 5);
    EXPECT_EQ(c->halfWidth, 1.5f);
    EXPECT_EQ(c->halfHeight, 0.5f);
    EXPECT_EQ(c->visibilityRadius, 0.5f);
    EXPECT_EQ(c->fadeRate, 0.25f);
    EXPECT_EQ(c->edgeFade, 0.25f);
    EXPECT_FALSE(c->worldSize);
    EXPECT_EQ(c->msPerFrame, 40.0f);
    EXPECT_EQ(c->orientation, 2);
    ExpectAt(c->position, {1, 2, 3});

    // Counts not above 0 and a frame rate of 0 keep the defaults; a fade time of 0 gives no rate;
    // the missing shader falls back.
    tCorona* k = Find<tCorona>("kept");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->framesPerCell, 1);
    EXPECT_EQ(k->numCells, 1);
    EXPECT_EQ(k->fadeRate, 0.0f);
    EXPECT_EQ(k->msPerFrame, 33.3f);
    EXPECT_TRUE(k->worldSize);
    EXPECT_EQ(k->GetShader(), DefaultShader());
    ExpectAt(k->position, {0, 0, 0});

    // The older chunk: the position inline, its fade rate as it is; the rest kept.
    tCorona* o = Find<tCorona>("older");
    ASSERT_NE(o, nullptr);
    ExpectAt(o->position, {1, 2, 3});
    EXPECT_EQ(o->fadeRate, 0.25f);
    EXPECT_EQ(o->edgeFade, 0.25f);
    EXPECT_EQ(o->GetShader(), DefaultShader());
    EXPECT_EQ(o->halfWidth, 1.5f);
    EXPECT_EQ(o->framesPerCell, 1);
    EXPECT_EQ(o->msPerFrame, 33.3f);
    EXPECT_EQ(o->orientation, 0);

    // The fallback shader is what it draws with.
    o->position = {0, 0, 5};
    Display(*o);
    EXPECT_EQ(Device()->lastShader, DefaultShader()->GetShader());
}

TEST_F(OpticTest, LensFlareChunksOfBothGenerations) {
    LensFlareFields f;
    f.name = "new", f.visibilityRadius = 2.0f, f.fadeTime = 2.0f, f.edgeRadius = 0.3f, f.frameRate = 50.0f;
    f.position = Point3{4, 5, 6};
    f.flares = {{"m3d_default", 0xFF0000FFu, 0.25f, 2.0f, 4.0f}, {"missing", 0xFF00FF00u, 1.5f, 1.0f, 1.0f},
                {"m3d_default", 0xFFFF0000u, 3.0f, 8.0f, 8.0f}};
    LensFlareFields fewer = f;
    fewer.name = "fewer", fewer.declaredFlares = 2, fewer.frameRate = 0.0f;
    LensFlareFields more = f;
    more.name = "more", more.declaredFlares = 5, more.flares.resize(1);
    LensFlareFields older = f;
    older.name = "older", older.fadeTime = 0.5f;
    SceneChunk root;
    root.Add(LensFlareChunk(f)).Add(LensFlareChunk(fewer)).Add(LensFlareChunk(more)).Add(LensFlareChunkV13(older));
    LoadScene(root);
    // Only the frame rate of 0 is warned of.
    const std::vector<std::string> warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("0x16001"), std::string::npos) << warnings[0];

    tLensFlare* n = Find<tLensFlare>("new");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->GetNumFlares(), 3u);
    EXPECT_EQ(n->visibilityRadius, 2.0f);
    EXPECT_EQ(n->fadeRate, 0.5f);
    EXPECT_NEAR(n->edgeFade, 0.09f, 1e-7f);
    EXPECT_EQ(n->msPerFrame, 20.0f);
    ExpectAt(n->position, {4, 5, 6});
    EXPECT_EQ(n->GetFlare(0).shader, DefaultShader());
    EXPECT_EQ(n->GetFlare(1).shader, DefaultShader());
    EXPECT_EQ(static_cast<uint32_t>(n->GetFlare(1).colour), 0xFF00FF00u);
    EXPECT_EQ(n->GetFlare(1).distance, 1.5f);
    EXPECT_EQ(n->GetFlare(0).halfWidth, 1.0f);
    EXPECT_EQ(n->GetFlare(0).halfHeight, 2.0f);
    EXPECT_EQ(n->GetFlare(2).halfWidth, 4.0f);

    // Flares past the count are skipped; a count past the flares leaves the rest as built.
    tLensFlare* few = Find<tLensFlare>("fewer");
    ASSERT_NE(few, nullptr);
    ASSERT_EQ(few->GetNumFlares(), 2u);
    EXPECT_EQ(few->GetFlare(1).distance, 1.5f);
    EXPECT_FLOAT_EQ(few->msPerFrame, 1000.0f / 30.0f);
    tLensFlare* m = Find<tLensFlare>("more");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetNumFlares(), 5u);
    EXPECT_EQ(m->GetFlare(4).shader, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(m->GetFlare(4).colour), 0xFFFFFFFFu);
    EXPECT_EQ(m->GetFlare(4).halfWidth, 0.5f);
    EXPECT_EQ(m->GetFlare(4).distance, 0.0f);

    // The older chunk: position inline, no position sub-chunk read, its rate as it is.
    tLensFlare* o = Find<tLensFlare>("older");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->GetNumFlares(), 3u);
    ExpectAt(o->position, {4, 5, 6});
    EXPECT_EQ(o->fadeRate, 0.5f);
    EXPECT_EQ(o->msPerFrame, 33.3f);
    EXPECT_EQ(o->GetFlare(2).distance, 3.0f);
}

TEST_F(OpticTest, ChunksCutShortOrWithTooManyFlaresAreRefusedWithAWarning) {
    SceneChunk cut(kCoronaChunk);
    cut.String("cut").U32(0).String("m3d_default").U32(0xFFFFFFFFu);
    SceneChunk cutOld(kCoronaChunkV13);
    cutOld.String("cutold").U32(0).F32(1.0f);
    SceneChunk cutFlare(kLensFlareChunkV13);
    cutFlare.String("cutflare").U32(0).U32(1).F32(0.0f);
    LensFlareFields huge;
    huge.name = "huge", huge.declaredFlares = tLensFlareLoader::MAX_FLARES + 1;
    LensFlareFields most;
    most.name = "most", most.declaredFlares = tLensFlareLoader::MAX_FLARES;
    const std::pair<const char*, SceneChunk> refused[] = {
        {"cut", cut}, {"cutold", cutOld}, {"cutflare", cutFlare}, {"huge", LensFlareChunk(huge)}};
    for (const auto& [name, chunk] : refused) {
        SCOPED_TRACE(name);
        SceneChunk root;
        root.Add(chunk);
        // A chunk cut short may also leave the file in error; either way nothing is stored.
        (void)Context()->GetLoadManager()->Load(InMemory(WriteScene(root)));
        EXPECT_EQ(TakeWarnings().size(), 1u);
        EXPECT_EQ(Find<tOpticEffect>(name), nullptr);
    }
    SceneChunk root;
    root.Add(LensFlareChunk(most));
    LoadScene(root);
    EXPECT_TRUE(TakeWarnings().empty());
    tLensFlare* kept = Find<tLensFlare>("most");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetNumFlares(), tLensFlareLoader::MAX_FLARES);
}

// ---- Pictures ----

// A soft round glow, falling off from the centre to black (and transparent) at the rim.
std::string GlowPng(int side) {
    PngSpec spec;
    spec.width = spec.height = side;
    spec.colourType = 6;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = r >= 1.0f ? 0.0f : 1.0f - r;
            const uint32_t level = static_cast<uint32_t>(a * 255.0f);
            spec.pixels.push_back(level << 24 | level << 16 | level << 8 | level);
        }
    return WritePng(spec);
}

class OpticPictureTest : public OpticTest {
protected:
    void SetUp() override {
        OpticTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
        ASSERT_NE(console, nullptr);
        console->SetCullMode(CULL_NONE);
        view->clearColour = 0xFF080810u;

        TextureFields texture;
        texture.name = "glow";
        texture.images = {TextureImage{"glow", 1, GlowPng(32), "", -1}};
        // Added light on the dark frame: the glow texture times the vertex colour, blended by adding.
        SceneChunk root;
        root.Add(TextureChunk(texture));
        root.Add(ShaderChunk("glow", "simple", {ShaderTexture("TEX", "glow"), ShaderInt("BLMD", 2)}));
        CoronaFields corona;
        corona.name = "sun", corona.shader = "glow", corona.colour = 0xFFFFE0A0u;
        corona.width = corona.height = 3.0f, corona.fadeTime = 4.0f, corona.visibilityRadius = 0.5f;
        corona.position = Point3{-1.5f, 1.0f, 6.0f};
        root.Add(CoronaChunk(corona));
        LensFlareFields flare;
        flare.name = "flare", flare.fadeTime = 4.0f, flare.visibilityRadius = 0.5f;
        flare.position = corona.position;
        flare.flares = {{"glow", 0xFF4060FFu, 0.5f, 0.25f, 0.25f},
                        {"glow", 0xFF30FF80u, 1.3f, 0.1f, 0.1f},
                        {"glow", 0xFFFF5030u, 1.9f, 0.35f, 0.35f}};
        root.Add(LensFlareChunk(flare));
        LoadScene(root);
        ASSERT_TRUE(TakeWarnings().empty());
        sun = Find<tCorona>("sun");
        flares = Find<tLensFlare>("flare");
        ASSERT_NE(sun, nullptr);
        ASSERT_NE(flares, nullptr);
    }

    gcContext* console = nullptr;
    tCorona* sun = nullptr;
    tLensFlare* flares = nullptr;
};

// The corona and the three flares at full intensity over a dark frame.
TEST_F(OpticPictureTest, ACoronaAndItsLensFlareRender) {
    sun->fadeRate = flares->fadeRate = 0.0f;
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    console->SetClearColour(view->clearColour);
    Context()->SwapBuffers();
    Context()->BeginFrame();
    view->BeginRender();
    sun->Display();
    flares->Display();
    view->EndRender();
    Context()->EndFrame(false);
    Context()->SwapBuffers();
    golden::Image image;
    ASSERT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
    EXPECT_TRUE(golden::MatchesGolden("optic_flare", image));
}

// Four successive displays one frame apart, each in a quarter of the picture: a fade time of four
// frames gives 1/4, 1/2, 3/4 and full intensity.
TEST_F(OpticPictureTest, TheGlowFadesInFrameByFrame) {
    console->SetClearColour(view->clearColour);
    Context()->SwapBuffers();
    Context()->BeginFrame();
    const float quarters[4][2] = {{0.0f, 0.0f}, {0.25f, 0.0f}, {0.0f, 0.25f}, {0.25f, 0.25f}};
    std::vector<float> seen;
    for (const auto& q : quarters) {
        view->viewport = {q[0], q[1], q[0] + 0.25f, q[1] + 0.25f};
        sun->Advance(sun->msPerFrame);
        flares->Advance(flares->msPerFrame);
        view->BeginRender();
        sun->Display();
        flares->Display();
        view->EndRender();
        seen.push_back(sun->intensity);
    }
    Context()->EndFrame(false);
    Context()->SwapBuffers();
    ExpectNear(seen, {0.25f, 0.5f, 0.75f, 1.0f});
    golden::Image image;
    ASSERT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
    EXPECT_TRUE(golden::MatchesGolden("optic_fade_in", image));
}

}  // namespace
