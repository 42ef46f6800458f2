// Particle systems in the older chunk layout (0x2100): the fields they carry, their equivalence
// with the same system in the current layout, and broken files, loaded by the default loaders into
// the render context's inventory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene_test_support.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "m3dTempAlloc.h"
#include "particle_scenes.h"
#include "tCamera.h"
#include "tColourChannel.h"
#include "tEmitter.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"
#include "tParticleSystem.h"
#include "tParticle_control.h"
#include "tView.h"

namespace {

using namespace zvtools;

// Temporary blocks taken and not given back, through the engine's temporary-allocation hooks.
int g_TempOutstanding = 0;
void* CountedMalloc(unsigned long size) {
    // Goes up here and down in CountedFree, so 0 after a load means that the loader gave back as
    // many blocks as it took. A size of 0 becomes 1 because malloc(0) may return null.
    ++g_TempOutstanding;
    return std::malloc(size ? size : 1);
}
void CountedFree(void* block) {
    --g_TempOutstanding;
    std::free(block);
}

class OlderParticleSystemTest : public scene_test::SceneTest {
protected:
    void SetUp() override {
        m3d::SetAnimationLoaderMakers();
        SceneTest::SetUp();
        // The particle settings are global to the program, so they are put into a known state
        // before each test and reset again afterwards. Otherwise one test's settings or random
        // numbers could alter the next.
        tParticleControlReset();
        tParticleSystem::dynamicParticleAllocation = false;
        tParticleArray::maxGlobalNumParticles = 0;
        view = new tView();
        view->AddRef();
        view->SetCamera(new tVectorCamera());
        // The count is zeroed before the hooks go in, and both come after the base set-up, so only
        // blocks taken by the test itself are counted.
        g_TempOutstanding = 0;
        m3d::SetTempAlloc(CountedMalloc, CountedFree);
    }
    void TearDown() override {
        m3d::SetTempAlloc(nullptr, nullptr);
        // Gives back the references taken in Instance before the base fixture is torn down.
        for (tParticleSystemInstance* i : held) i->Release();
        view->Release();
        tParticleControlReset();
        SceneTest::TearDown();
    }

    // Loads the chunk; the template of that name (null when none was stored).
    tParticleSystem* Load(const SceneChunk& chunk, const std::string& name, ByteOrder order = ByteOrder::Big) {
        SceneChunk root;
        root.Add(chunk);
        LoadScene(root, order);
        return Find<tParticleSystem>(name.c_str());
    }
    // Each load under a name of its own, as the store keeps the first.
    tParticleSystem* Load(ParticleSystemV13Fields f, ByteOrder order = ByteOrder::Big) {
        // A second load of "points" becomes "points1" if the first was "points0". Without the
        // number, Find would return the template of the earlier load.
        f.name += std::to_string(loads++);
        return Load(ParticleSystemV13Chunk(f), f.name, order);
    }
    tParticleSystemInstance* Instance(tParticleSystem* system) {
        auto* instance = new tParticleSystemInstance(system, nullptr);
        // The list holds this reference until TearDown, so tests can use the returned pointer
        // without releasing it.
        instance->AddRef();
        held.push_back(instance);
        return instance;
    }
    static void Step(tParticleSystemInstance* s) {
        // Advancing by the system's own frame period moves it one frame, whatever its frame rate.
        s->Advance(s->framePeriod);
        s->Update(&OrvanicMathLibrary::identity);
    }
    // The display inside the view's rendering.
    void Display(tParticleSystemInstance* s) {
        Context()->BeginFrame();
        view->BeginRender();
        // Forgets what was recorded up to BeginRender, so that the lines read later start with the
        // system's own drawing.
        Device()->Forget();
        s->Display();
        view->EndRender();
        Context()->EndFrame(false);
    }

    static ParticleSystemV13Fields System(std::vector<EmitterV13Fields> emitters) {
        ParticleSystemV13Fields f;
        f.emitters = std::move(emitters);
        return f;
    }

    tView* view = nullptr;
    std::vector<tParticleSystemInstance*> held;
    int loads = 0;
};

// The fields of the older chunks, as the loaded template and its emitters hold them, from files of
// either byte order.
TEST_F(OlderParticleSystemTest, TheChunksFieldsBecomeTheTemplateAndItsEmitters) {
    // A case edits the fields of a plain system with one point emitter before it is written and
    // loaded, then looks at the resulting template.
    struct Case {
        const char* what;
        std::function<void(ParticleSystemV13Fields&)> change;
        std::function<void(tParticleSystem*)> check;
    };
    // The cast holds only in cases that set particleType to 2, which makes the first emitter a
    // sprite emitter.
    auto sprites = [](tParticleSystem* s) { return static_cast<tSpriteEmitter*>(s->GetEmitter(0)); };
    const Case cases[] = {
        {"numFrames 0 takes lifeFrames", [](auto& f) { f.numFrames = 0, f.lifeFrames = 60; },
         [](tParticleSystem* s) { EXPECT_EQ(s->numFrames, 60.0f); }},
        {"framesPerTexFrame 2.9 and 4 frames",
         [](auto& f) { f.emitters[0].particleType = 2, f.emitters[0].framesPerTexFrame = 2.9f, f.emitters[0].numTexFrames = 4; },
         [&](tParticleSystem* s) {
             // The fraction is cut off, not rounded: 2.9 becomes 2.
             EXPECT_EQ(sprites(s)->framesPerTexFrame, 2);
             EXPECT_EQ(sprites(s)->GetNumTexFrames(), 4);
         }},
        {"framesPerTexFrame 0.5 and 0 frames",
         [](auto& f) { f.emitters[0].particleType = 2, f.emitters[0].framesPerTexFrame = 0.5f, f.emitters[0].numTexFrames = 0; },
         [&](tParticleSystem* s) {
             // 0.5 is cut to 0 and then raised to 1, and a count of 0 texture frames is raised to
             // 1 as well, so neither value can be 0 afterwards.
             EXPECT_EQ(sprites(s)->framesPerTexFrame, 1);
             EXPECT_EQ(sprites(s)->GetNumTexFrames(), 1);
         }},
        {"the emission chunk's name", [](auto& f) { f.emitters[0].name = "outer", f.emitters[0].emissionName = "inner"; },
         [](tParticleSystem* s) { EXPECT_EQ(s->GetEmitter(0)->GetUID(), tEntity::MakeUID("inner")); }},
        {"maxParticles peaking at 12.9", [](auto& f) { f.emitters[0].maxParticles = FloatKeys{{0, 3.0f}, {10, 12.9f}, {20, 1.0f}}; },
         [](tParticleSystem* s) { EXPECT_EQ(s->GetEmitter(0)->maxParticles, 12); }},
        {"a sphere's sub-chunks are skipped",
         [](auto& f) {
             GeneratorFields& g = f.emitters[0].generators[0];
             g.kind = kSphereGeneratorChunk, g.radius = 1.5f, g.radiusChannel = FloatKeys{{0, 4.0f}, {30, 9.0f}};
         },
         [](tParticleSystem* s) {
             auto* sphere = dynamic_cast<tSphereGenerator*>(static_cast<tPointEmitter*>(s->GetEmitter(0))->GetGenerator());
             ASSERT_NE(sphere, nullptr);
             // If the channel were read, these frames would give radii of 4, 6.5 and 9 instead of
             // the fixed 1.5.
             for (float frame : {0.0f, 15.0f, 30.0f}) {
                 sphere->SetFrame(frame);
                 EXPECT_EQ(sphere->radius, 1.5f) << frame;
             }
         }},
        {"a plane's axes",
         [](auto& f) {
             GeneratorFields& g = f.emitters[0].generators[0];
             g.kind = kPlaneGeneratorChunk, g.uAxis = {3, 0, 0}, g.vAxis = {0, 0, 2};
         },
         [](tParticleSystem* s) {
             auto* plane = dynamic_cast<tPlaneGenerator*>(static_cast<tPointEmitter*>(s->GetEmitter(0))->GetGenerator());
             ASSERT_NE(plane, nullptr);
             plane->SetFrame(20);
             // The axes keep their lengths 3 and 2; they are not normalised, and SetFrame does not
             // change them.
             EXPECT_EQ(plane->uAxis.x, 3.0f);
             EXPECT_EQ(plane->vAxis.z, 2.0f);
         }},
        {"the identity, one state with drag 0, no forces or collisions", [](auto&) {},
         [](tParticleSystem* s) {
             // In a 4 by 4 matrix stored as 16 numbers the diagonal is at 0, 5, 10 and 15, the
             // multiples of 5.
             for (int i = 0; i < 16; ++i) EXPECT_EQ(s->transform.m[i], i % 5 == 0 ? 1.0f : 0.0f);
             tEmitter* e = s->GetEmitter(0);
             EXPECT_EQ(e->GetNumForces(), 0);
             EXPECT_EQ(e->GetNumCollisions(), 0);
             ASSERT_EQ(e->GetNumBlendStates(), 1);
             auto* state = static_cast<tPointEmitterBlendData*>(e->GetBlendState(0));
             // The older layout's missing drag still gets a channel, with the value 0, so it is
             // not a null pointer.
             ASSERT_NE(state->drag, nullptr);
             EXPECT_EQ(state->drag->GetValueOnFrame(7), 0.0f);
             EXPECT_NE(static_cast<tPointEmitter*>(e)->GetShader(), nullptr);
         }},
        {"a colour over life leaves the emitter white",
         [](auto& f) {
             f.emitters[0].colour = 0xFF00FF00u;
             f.emitters[0].colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFF0000FFu}, {30, 0xFFFF0000u}};
         },
         [](tParticleSystem* s) {
             auto* e = static_cast<tPointEmitter*>(s->GetEmitter(0));
             mddiColour c(0);
             ASSERT_NE(e->GetColourChannel(), nullptr);
             e->GetColourChannel()->GetValue(10, &c);
             // The green set for the emitter is replaced by white once there is a colour over
             // life, which alone then colours the particles; its first key is the first entry of
             // the table.
             EXPECT_EQ(static_cast<uint32_t>(c), 0xFFFFFFFFu);
             EXPECT_EQ(static_cast<uint32_t>(e->colourLife[0]), 0xFF0000FFu);
         }},
    };
    for (const Case& c : cases)
        for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
            SCOPED_TRACE(c.what);
            // Fresh fields for each load, so one case's change cannot reach the next.
            ParticleSystemV13Fields f = System({EmitterV13("points", 0, 0)});
            c.change(f);
            tParticleSystem* system = Load(f, order);
            ASSERT_NE(system, nullptr);
            ASSERT_EQ(system->GetNumEmitters(), 1);
            c.check(system);
        }
    EXPECT_EQ(g_TempOutstanding, 0);
}

// Without spin channels a sprite turns at 0: in rotation modes 0 and 1 its particles keep their
// start angle (mode 0: the initial angle).
TEST_F(OlderParticleSystemTest, SpritesWithoutSpinKeepTheirStartAngle) {
    for (uint32_t mode : {0u, 1u}) {
        EmitterV13Fields e = EmitterV13("sprites", 2, 0);
        e.rotationMode = mode;
        e.initialAngle = 0.7f;
        e.emissionRate = Key(2.0f);
        e.spin.reset(), e.spinVariance.reset();
        // A life of 100 frames is far longer than the 12 steps, so no particle dies and the entry
        // at index i can be compared from one frame to the next.
        e.life = Key(100.0f);
        tParticleSystemInstance* s = Instance(Load(System({e})));
        std::vector<float> angles;
        for (int frame = 0; frame < 12; ++frame) {
            Step(s);
            tParticleArray* pool = s->GetEmitterInstance(0)->GetParticles();
            // Without live particles the loops below would check nothing and pass.
            ASSERT_GT(pool->GetNumActive(), 0);
            // The oldest particles live on: each keeps its angle from frame to frame.
            std::vector<float> now;
            for (int i = 0; i < pool->GetNumActive(); ++i) {
                const auto* p = static_cast<const tSpriteParticle*>(pool->GetActive()[i]);
                EXPECT_EQ(p->spin, 0.0f);
                // Mode 1 is checked just for a steady angle, not for a particular one.
                if (mode == 0) {
                    EXPECT_EQ(p->rotation.z, 0.7f);
                }
                now.push_back(p->rotation.z);
            }
            // Stops at the previous frame's count, as particles born in this step have no earlier
            // angle.
            for (size_t i = 0; i < angles.size() && i < now.size(); ++i) EXPECT_EQ(now[i], angles[i]) << mode;
            angles = now;
        }
    }
}

// The same system in both layouts, each run from the same random start: the same live counts for
// 300 frames and the same primitives, formats, counts and vertex data on the way to the device.
TEST_F(OlderParticleSystemTest, PlaysExactlyLikeItsCurrentLayoutTwin) {
    ParticleSystemV13Fields f;
    f.name = "twin";
    // With numFrames 0 the length comes from lifeFrames, 90, so the 300 frames played cover more
    // than three cycles.
    f.numFrames = 0, f.lifeFrames = 90, f.cyclic = 1;
    EmitterV13Fields points = EmitterV13("points", 0, 0);
    points.emissionRate = FloatKeys{{0, 0.5f}, {60, 3.0f}};
    points.life = Key(40.0f), points.lifeVariance = Key(10.0f), points.speedVariance = Key(0.05f);
    // The fractions here and in framesPerTexFrame below make the conversion to whole numbers part
    // of the comparison.
    points.maxParticles = Key(60.5f);
    points.generators[0].thetaSpread = Key(0.6f), points.generators[0].phiSpread = Key(0.3f);
    points.colourVariance = Key(30.0f), points.opacityLife = FloatKeys{{0, 1.0f}, {90, 0.2f}};
    points.colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFFFF8000u}, {90, 0x80FFFFFFu}};
    points.speedLife = FloatKeys{{0, 1.0f}, {90, 0.5f}}, points.gravity = Key(-0.003f);
    EmitterV13Fields lines = EmitterV13("lines", 1, 2);
    lines.emissionName = "streaks";
    // Two generators for one emitter: the later one, the plane, is the one the loader keeps.
    lines.generators = {GeneratorFields{}, GeneratorFields{}};
    lines.generators[1].kind = kPlaneGeneratorChunk, lines.generators[1].uAxis = {2, 0, 0};
    lines.path = {{0, {0, 0, 0}}, {45, {1, 1, 0}}, {90, {0, 0, 0}}};
    lines.weightVariance = Key(0.3f), lines.emissionRate = Key(1.5f);
    EmitterV13Fields sprites = EmitterV13("sprites", 2, 1);
    sprites.rotationMode = 1, sprites.initialAngle = 0.3f, sprites.framesPerTexFrame = 3.7f, sprites.numTexFrames = 4;
    sprites.generators[0].kind = kSphereGeneratorChunk, sprites.generators[0].radius = 0.5f;
    sprites.spin = Key(0.05f), sprites.spinVariance = Key(0.02f), sprites.sizeVariance = Key(0.05f);
    sprites.sizeLife = FloatKeys{{0, 0.5f}, {90, 2.0f}}, sprites.spinLife = FloatKeys{{0, 1.0f}, {90, -1.0f}};
    sprites.position = {0.5f, 0.0f, 4.0f}, sprites.emissionRate = Key(2.0f);
    f.emitters = {points, lines, sprites};
    ParticleSystemFields twin = CurrentLayoutTwin(f);
    // Needs a name of its own, because the store keeps the first system of a name and the second
    // lookup would then return the older one.
    twin.name = "twin_current";

    tParticleSystem* older = Load(ParticleSystemV13Chunk(f), f.name);
    tParticleSystem* current = Load(ParticleSystemChunk(twin), twin.name);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(older->GetNumEmitters(), 3);
    ASSERT_EQ(current->GetNumEmitters(), 3);

    // The counts cover each emitter on each frame, 300 * 3 = 900 numbers; the primitives and
    // floats are taken only on the frames that are drawn.
    struct Run {
        std::vector<int> counts;
        std::vector<std::string> prims;
        std::vector<float> floats;
    };
    auto play = [&](tParticleSystem* system) {
        Run run;
        // Restarts the random numbers before each run. Without this the second run would go on
        // from where the first stopped, and the two would differ.
        tParticleControlReset();
        tParticleSystemInstance* s = Instance(system);
        for (int frame = 0; frame < 300; ++frame) {
            Step(s);
            for (int i = 0; i < s->GetNumEmitters(); ++i) run.counts.push_back(s->GetEmitterInstance(i)->GetNumLive());
            // Draws on frames 29, 59 and so on up to 299, ten pictures in a run.
            if (frame % 30 != 29) continue;
            // Empties the call log so that the floats gathered below belong to this one display.
            hostGxControlClearLog();
            Display(s);
            for (const std::string& line : Device()->Lines({"BeginPrims"})) run.prims.push_back(line);
            for (int i = 0; i < hostGxControlCallCount(); ++i) {
                const HostGxCall call = hostGxControlCall(i);
                if (call.op == HOST_GX_OP_WRITE_F32) run.floats.push_back(call.arg[0].f);
            }
        }
        return run;
    };
    const Run a = play(older), b = play(current);
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.prims, b.prims);
    ASSERT_EQ(a.floats.size(), b.floats.size());
    // Two empty runs would be equal as well, so this makes sure that something was really drawn.
    EXPECT_GT(a.floats.size(), 1000u);
    // Stops at the first difference instead of reporting thousands. The sizes were asserted equal
    // above, so the index is valid in both.
    for (size_t i = 0; i < a.floats.size(); ++i) ASSERT_NEAR(a.floats[i], b.floats[i], 1e-5f) << i;
    EXPECT_EQ(g_TempOutstanding, 0);
}

// Every broken older system loads (its emitter defaulted with a warning, or dropped; repeated
// sub-chunks replace the earlier ones), frees every temporary block it took, and runs and draws.
TEST_F(OlderParticleSystemTest, BrokenSystemsLoadDefaultedOrDroppedAndRun) {
    const std::vector<BrokenParticleSystemV13> broken = BrokenParticleSystemsV13("broken");
    std::vector<tParticleSystem*> systems;
    for (const BrokenParticleSystemV13& b : broken) {
        SCOPED_TRACE(b.what);
        // Throws away warnings from before this load, so that the check below sees just its own.
        TakeWarnings();
        tParticleSystem* system = Load(ParticleSystemV13Chunk(b.fields), b.fields.name);
        ASSERT_NE(system, nullptr);
        systems.push_back(system);
        // Dropping the emitter leaves a system with no emitters, which must still be stored,
        // stepped and drawn.
        EXPECT_EQ(system->GetNumEmitters(), b.dropped ? 0 : 1);
        // Checked both ways: a case marked as silent fails if it warns.
        EXPECT_EQ(!TakeWarnings().empty(), b.warns);
        EXPECT_EQ(g_TempOutstanding, 0);
        tParticleSystemInstance* s = Instance(system);
        for (int i = 0; i < 5; ++i) {
            Step(s);
            Display(s);
        }
    }
    // Finds a case by its description. The systems were pushed in the order of the list, so one
    // index serves both. An unknown description gives null, which the callers assert against
    // before reading several values.
    auto state = [&](const char* what) -> const tPointEmitterBlendData* {
        for (size_t i = 0; i < broken.size(); ++i)
            if (broken[i].what == what) return static_cast<tPointEmitterBlendData*>(systems[i]->GetEmitter(0)->GetBlendState(0));
        return nullptr;
    };
    // A missing channel is a one-key channel of the instance's starting value.
    ASSERT_NE(state("no life 0x2110"), nullptr);
    // A single key holds for all frames, so frame 50 reads the starting life of 30.
    EXPECT_EQ(state("no life 0x2110")->life->GetValueOnFrame(50), 30.0f);
    EXPECT_EQ(state("no maxParticles 0x2119")->maxParticles->GetValueOnFrame(0), 100.0f);
    // Of a repeated sub-chunk the last one counts; the last generator is kept.
    const tPointEmitterBlendData* repeated = state("repeated channel, colour and generator sub-chunks");
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->life->GetValueOnFrame(0), 20.0f);
    EXPECT_EQ(static_cast<const tSpriteEmitterBlendData*>(repeated)->size->GetValueOnFrame(0), 0.3f);
    // Depends on the order of the list: the repeated sub-chunks must be its last case, and the
    // frame rate of 0 checked at the end must be the one before it.
    auto* emitter = static_cast<tSpriteEmitter*>(systems[broken.size() - 1]->GetEmitter(0));
    EXPECT_EQ(emitter->maxParticles, 5);
    EXPECT_EQ(emitter->GetOpacityChannel()->GetValueOnFrame(0), 0.5f);
    EXPECT_EQ(emitter->opacityLife[0], 0.5f);
    mddiColour c(0);
    emitter->GetColourChannel()->GetValue(0, &c);
    EXPECT_EQ(static_cast<uint32_t>(c), 0xFF00FF00u);
    EXPECT_NE(dynamic_cast<tPlaneGenerator*>(emitter->GetGenerator()), nullptr);
    // A rate of 0 would make the period a division by zero; it is read as 30 frames a second,
    // giving about 33.3 ms.
    EXPECT_FLOAT_EQ(systems[broken.size() - 2]->framePeriod, 1000.0f / 30.0f);  // frame rate 0
}

}  // namespace
