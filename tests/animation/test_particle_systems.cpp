// Running particle systems: emitter instances (births, ages, colours, motion, drawing), system
// instances (frame clock, ranges, preload, depth sort, display states) and the particle-system
// chunk, loaded by the default loaders into the render context's inventory.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene_test_support.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "particle_scenes.h"
#include "tCamera.h"
#include "tEffect.h"
#include "tEmitter.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"
#include "tMatrixStack.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tParticleSystem.h"
#include "tParticleSystemLoader.h"
#include "tParticle_control.h"
#include "tView.h"

namespace {

using namespace zvtools;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

// Fixture for systems built from field structs. Load turns the fields into a chunk, runs it
// through the loaders, finds the template by name and makes an instance that stays in held until
// TearDown. Step then moves the instance on by whole frames, Counts records the live particles
// after each step, and Display draws inside the view so that a test can read the recorded device
// calls. The particle settings are static and shared by all tests in the process, so they are put
// back both before and after a test.
class ParticleSystemTest : public scene_test::SceneTest {
protected:
    void SetUp() override {
        // Registered before the base set-up runs, so that anything made there from the default
        // loaders already has the animation ones.
        m3d::SetAnimationLoaderMakers();
        SceneTest::SetUp();
        // Restarts the shared random draw, so births do not depend on which tests ran earlier.
        tParticleControlReset();
        tParticleSystem::dynamicParticleAllocation = false;
        tParticleArray::maxGlobalNumParticles = 0;
        view = new tView();
        view->AddRef();
        camera = new tVectorCamera();
        view->SetCamera(camera);
    }
    void TearDown() override {
        // The instances go first, while the view and the base fixture's context still exist.
        for (tParticleSystemInstance* i : held) i->Release();
        view->Release();
        tParticleSystem::dynamicParticleAllocation = false;
        tParticleControlReset();
        SceneTest::TearDown();
    }

    // The system loaded from its fields, and a fresh instance of it held by the test.
    // Each load under a name of its own ("system" + a number), as the store keeps the first.
    tParticleSystemInstance* Load(ParticleSystemFields fields, SceneChunk root = SceneChunk()) {
        fields.name += std::to_string(loads++);
        // Added after whatever the caller put in root, so a force the system refers to by name
        // comes before it in the scene.
        root.Add(ParticleSystemChunk(fields));
        LoadScene(root);
        tParticleSystem* system = Find<tParticleSystem>(fields.name.c_str());
        // A function that returns a value cannot use ASSERT, so a failed load is reported here and
        // handed on as null for the caller to check.
        EXPECT_NE(system, nullptr);
        if (!system) return nullptr;
        auto* instance = new tParticleSystemInstance(system, nullptr);
        instance->AddRef();
        // The list also keeps load order: held[n] is the instance of the test's load number n,
        // which the malformed-files test relies on.
        held.push_back(instance);
        return instance;
    }
    // One update of `frames` frames under the identity.
    static void Step(tParticleSystemInstance* s, float frames = 1.0f) {
        // Advance takes milliseconds and only gathers them; Update spends them. At 30 frames a
        // second the period is 33.3 ms, so Step(s, 3) advances 100 ms and runs one update of three
        // frames, not three updates.
        s->Advance(frames * s->framePeriod);
        s->Update(&OrvanicMathLibrary::identity);
    }
    // Reads emitter 0 only. The instance is not reset first, so the counts go on from wherever
    // earlier steps left it.
    static std::vector<int> Counts(tParticleSystemInstance* s, int updates) {
        std::vector<int> out;
        for (int i = 0; i < updates; ++i) {
            Step(s);
            out.push_back(s->GetEmitterInstance(0)->GetNumLive());
        }
        return out;
    }
    // The display inside the view's rendering; the recorder keeps what it asked of the device.
    void Display(tParticleSystemInstance* s, bool fog = false) {
        Context()->BeginFrame();
        view->BeginRender();
        Device()->EnableFog(fog);
        // Forgets the calls recorded so far, the EnableFog above among them, so that the first fog
        // call a test finds is the display's own.
        Device()->Forget();
        s->Display();
        calls = Device()->calls;
        view->EndRender();
        Context()->EndFrame(false);
    }

    // Rate is in births per frame and life in frames, both constant. They go into the first blend
    // state only; a test that adds states copies or fills them itself.
    static EmitterFields Emitter(float rate, float life, float maxParticles = 100.0f, uint32_t type = 0,
                                 uint16_t mode = 0) {
        EmitterFields e = PointEmitter("points", type, mode);
        e.point.blendStates[0].emissionRate = Key(rate);
        e.point.blendStates[0].life = Key(life);
        e.point.blendStates[0].maxParticles = Key(maxParticles);
        return e;
    }
    static ParticleSystemFields System(std::vector<EmitterFields> emitters) {
        ParticleSystemFields f;
        f.emitters = std::move(emitters);
        return f;
    }

    tView* view = nullptr;
    // The test adds no reference of its own to the camera, so the pointer may be used only as long
    // as the view keeps it.
    tVectorCamera* camera = nullptr;
    std::vector<tParticleSystemInstance*> held;
    int loads = 0;
    std::vector<std::string> calls;
};

// Births from the rate, the accumulator and the live limit, frame by frame, as counted by hand:
// the accumulator gives whole particles only once it is above 1 and drops the remainder.
TEST_F(ParticleSystemTest, BirthsFollowTheRateTheAccumulatorAndTheLiveLimit) {
    // Traced for 0.6: the first update leaves 0.6 and gives nothing, the second reaches 1.2, gives
    // one birth and starts again from 0, not 0.2. For 0.5 the second update reaches exactly 1.0,
    // which is not above 1, so the birth waits for the third. In the last case a particle is
    // removed once its age is greater than its life, so a life of 3 is counted in four updates,
    // and 2 births each give a steady 8.
    struct Case {
        const char* what;
        float rate, life, maxParticles;
        // Live particles after each of the six updates.
        std::vector<int> counts;
    } cases[] = {
        {"0.6 per frame: a birth every second update", 0.6f, 100, 100, {0, 1, 1, 2, 2, 3}},
        {"1.5 per frame: one per update, not three every two", 1.5f, 100, 100, {1, 2, 3, 4, 5, 6}},
        {"0.5 per frame: an accumulator of exactly 1.0 waits", 0.5f, 100, 100, {0, 0, 1, 1, 1, 2}},
        {"limit 2: births stop", 1.5f, 100, 2, {1, 2, 2, 2, 2, 2}},
        {"2 per frame living 3 frames: deaths once past their life", 2.0f, 3, 100, {2, 4, 6, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        // A fresh instance for each case, so the accumulator starts at 0 and no earlier particles
        // count towards the limit.
        tParticleSystemInstance* s = Load(System({Emitter(c.rate, c.life, c.maxParticles)}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Counts(s, 6), c.counts) << c.what;
        auto* e = static_cast<tPointEmitterInstance*>(s->GetEmitterInstance(0));
        // While the limit holds, the update's count is not put by.
        if (c.maxParticles == 2) {
            // The limit is reached at the second update. Had the four updates after it been saved
            // up at 1.5 each, 6 would be waiting here, to burst out as soon as a particle died.
            EXPECT_EQ(e->emitAccumulator, 0.0f);
        }
    }
}

// The life table has 50 entries spread over a particle's life: age 5 of 10 reads entry 25, and
// ages past the life stay at entry 49. A life of 0 gives no usable ratio and reads entry 49 as
// well, at age 0 as at age 3.
TEST_F(ParticleSystemTest, LifeTableEntriesAndANegativeLife) {
    tParticle p;
    struct {
        float age, life;
        int entry;
    } cases[] = {{0, 10, 0}, {9.8f, 10, 49}, {20, 10, 49}, {5, 10, 25}, {0, 0, 49}, {3, 0, 49}};
    for (const auto& c : cases) {
        p.age = c.age, p.life = c.life;
        EXPECT_EQ(tEmitterInstance::LifeIndex(&p), c.entry) << c.age << " of " << c.life;
    }
    // The four-at-a-time form gives every particle's entry, also for ages and lives of no number,
    // infinite, negative or signed zero, and for a tail of fewer than four.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 13 values paired with each other give 169 particles: 42 groups of four and a tail of one.
    // Changing the number of values can remove that tail, which the check on the remainder below
    // would report.
    const float values[] = {0, -0.0f, 1, 9.8f, 10, 49.5f, 50, -3, 1e30f, 1e-30f, inf, -inf, nan};
    std::vector<tParticle> grid;
    for (float age : values)
        for (float life : values) {
            grid.emplace_back();
            grid.back().age = age, grid.back().life = life;
        }
    // The pointers are taken only once the grid is complete, because emplace_back may move its
    // elements and leave earlier pointers dangling.
    std::vector<tParticle*> list;
    for (tParticle& g : grid) list.push_back(&g);
    // One entry more than there are particles, filled with -1. It must still be -1 afterwards,
    // which shows that the tail is not written as if it were a full group of four.
    std::vector<int> entries(list.size() + 1, -1);
    // False is right here, since the grid holds ages beyond their lives, such as 10 of 1.
    EXPECT_FALSE(tEmitterInstance::LifeIndices(list.data(), static_cast<int>(list.size()), entries.data()));
    ASSERT_EQ(list.size() % 4, 1u);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(entries[i], tEmitterInstance::LifeIndex(list[i])) << list[i]->age << " of " << list[i]->life;
    EXPECT_EQ(entries.back(), -1);
    // It also tells whether every particle is alive (age at most life): one past its life, in a
    // group of four or in the tail, is seen.
    std::vector<tParticle> six(6);
    std::vector<tParticle*> sixList;
    for (tParticle& p : six) p.age = 3, p.life = 3, sixList.push_back(&p);
    EXPECT_TRUE(tEmitterInstance::LifeIndices(sixList.data(), 6, entries.data()));
    for (size_t past : {2u, 5u}) {
        six[past].age = 3.5f;
        EXPECT_FALSE(tEmitterInstance::LifeIndices(sixList.data(), 6, entries.data())) << past;
        // Put back, so that the next round has a single particle past its life.
        six[past].age = 3;
    }
    // A sampled life below 0 becomes 0: the particle lives one update and reads the last entry.
    tParticleSystemInstance* s = Load(System({Emitter(2.0f, -5.0f)}));
    ASSERT_NE(s, nullptr);
    // With a life of 0 the two particles of the previous update die as two new ones are born, so
    // the count neither grows nor drops.
    EXPECT_EQ(Counts(s, 3), (std::vector<int>{2, 2, 2}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s->GetEmitterInstance(0)->GetParticles()->GetActive()[i]->life, 0.0f);
}

// The ratio is spread over the gaps between states: ratio times (states - 1) gives the index in
// its whole part and the fraction in the rest. Three states at 0.25 give 0.5, so index 0 and
// fraction 0.5; at 0.5 they give 1.0, exactly the second state. Ratios outside 0 to 1 are held at
// the nearest end, so two states at 1.5 give index 1 with fraction 0 and never point past the last
// state.
TEST_F(ParticleSystemTest, BlendRatiosAndBiases) {
    struct {
        int states;
        float ratio;
        int index;
        float fraction;
    } cases[] = {{3, 0.5f, 1, 0.0f}, {2, 0.5f, 0, 0.5f}, {2, 1.5f, 1, 0.0f}, {2, -1.0f, 0, 0.0f}, {3, 0.25f, 0, 0.5f}};
    for (const auto& c : cases) {
        EmitterFields e = Emitter(1, 10);
        // The added states are left as default-made fields, because only their number matters to
        // the index and the fraction.
        e.point.blendStates.resize(static_cast<size_t>(c.states));
        tParticleSystemInstance* s = Load(System({e}));
        ASSERT_NE(s, nullptr);
        tEmitterInstance* i = s->GetEmitterInstance(0);
        i->SetBlendRatio(c.ratio);
        EXPECT_EQ(i->GetBlendIndex(), c.index) << c.states << " states at " << c.ratio;
        EXPECT_FLOAT_EQ(i->GetBlendFraction(), c.fraction) << c.states << " states at " << c.ratio;
    }
    // Two states of rates 1 and 3 blended half way: 2 per frame.
    EmitterFields e = Emitter(1, 10);
    // A copy of the first state, so the two differ in emission rate alone: 1 + 0.5 * (3 - 1) = 2.
    e.point.blendStates.push_back(e.point.blendStates[0]);
    e.point.blendStates[1].emissionRate = Key(3.0f);
    tParticleSystemInstance* s = Load(System({e}));
    auto* point = static_cast<tPointEmitterInstance*>(s->GetEmitterInstance(0));
    point->SetBlendRatio(0.5f);
    Step(s);
    EXPECT_FLOAT_EQ(point->emitCount, 2.0f);

    // A negative life bias does not take effect and 1 is read back, while the speed bias may be
    // negative. A point emitter reports 0 for size; the sprite emitter below does have a size
    // bias, and it goes no higher than 1.
    point->SetBias(M3D_BIAS_LIFE, -1.0f);
    EXPECT_EQ(point->GetBias(M3D_BIAS_LIFE), 1.0f);
    point->SetBias(M3D_BIAS_SPEED, -1.0f);
    EXPECT_EQ(point->GetBias(M3D_BIAS_SPEED), -1.0f);
    EXPECT_EQ(point->GetBias(M3D_BIAS_SIZE), 0.0f);
    // The bias reaches the emitter's speed at the next update, not when it is set, so a step is
    // needed before looking.
    Step(s);
    EXPECT_FLOAT_EQ(point->speed, -0.1f);
    tParticleSystemInstance* sprites = Load(System({SpriteEmitter("sprites")}));
    tEmitterInstance* sprite = sprites->GetEmitterInstance(0);
    sprite->SetBias(M3D_BIAS_SIZE, 2.0f);
    EXPECT_EQ(sprite->GetBias(M3D_BIAS_SIZE), 1.0f);
    sprite->SetBias(M3D_BIAS_SIZE, -2.0f);
    EXPECT_EQ(sprite->GetBias(M3D_BIAS_SIZE), 1.0f);
}

// The offset is added to red, green and blue, each held at 255: 0xFA + 10 would be 260 and becomes
// 0xFF, 0x0A becomes 0x14 and 0x00 becomes 0x0A. Alpha takes no offset and is scaled by opacity.
TEST_F(ParticleSystemTest, ColoursSaturateAndTheOverrideKeepsItsColour) {
    tParticleSystemInstance* s = Load(System({Emitter(1, 10)}));
    auto* e = static_cast<tPointEmitterInstance*>(s->GetEmitterInstance(0));
    tPointParticle p;
    p.baseColour = 0xFFFA0A00u;
    p.colourOffset = 10;
    p.opacity = 1.0f;
    e->CalcParticle(&p, 0, 1.0f);
    EXPECT_EQ(static_cast<uint32_t>(p.colour), 0xFFFF140Au);
    p.opacity = 0.5f;
    e->SetColourOverride(true, 0x80102030u);
    // A colour unlike both the base and the override. After the call its red, green and blue are
    // unchanged, so under an override neither the base colour nor the override colour is written
    // over them; alpha alone is worked out anew, 255 * 0.5 cut to 0x7F.
    p.colour = 0xFF405060u;
    e->CalcParticle(&p, 0, 1.0f);
    EXPECT_EQ(static_cast<uint32_t>(p.colour), 0x7F405060u);
    bool on = false;
    EXPECT_EQ(static_cast<uint32_t>(e->GetColourOverride(on)), 0x80102030u);
    EXPECT_TRUE(on);
}

// The texture frame is the age divided by framesPerTexFrame, wrapped at numTexFrames. Age 5 gives
// 5 / 2 = 2, and age 8 gives 4, which wraps to 0.
TEST_F(ParticleSystemTest, SpritesStepThroughTheirTextureFrames) {
    EmitterFields e = SpriteEmitter("sprites");
    e.sprites.framesPerTexFrame = 2;
    e.sprites.numTexFrames = 4;
    tParticleSystemInstance* s = Load(System({e}));
    tEmitterInstance* i = s->GetEmitterInstance(0);
    tSpriteParticle p;
    std::vector<int> frames;
    for (int age = 0; age <= 8; ++age) {
        p.age = static_cast<float>(age);
        i->CalcParticle(&p, 0, 1.0f);
        frames.push_back(p.texFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 0}));
    p.age = 3e9f;  // far past any integer frame count
    i->CalcParticle(&p, 0, 1.0f);
    // Only the range is checked. Floats near 3e9 are 256 apart, so which frame comes out has no
    // meaning, but an index outside 0 to 3 would name a texture frame that does not exist.
    EXPECT_GE(p.texFrame, 0);
    EXPECT_LT(p.texFrame, 4);
}

// An emitter moving 1 unit along x per frame with still particles: mode 1 particles keep their
// place relative to it, mode 0 particles stay where they were born.
TEST_F(ParticleSystemTest, ModeOneParticlesFollowAMovingEmitter) {
    for (uint16_t mode : {0, 1}) {
        // A limit of 1 with a rate of 1.5 gives one birth in the first step and none later, so
        // entry 0 of the active list is the same particle throughout.
        EmitterFields e = Emitter(1.5f, 100, 1, 0, mode);
        e.point.blendStates[0].speed = Key(0.0f);
        e.point.path = {{0, {0, 0, 0}}, {100, {100, 0, 0}}};
        tParticleSystemInstance* s = Load(System({e}));
        auto* i = s->GetEmitterInstance(0);
        Step(s);
        // The emitter's position in the update that made the particle, which is where a particle
        // of mode 0 must still be five steps later.
        const float born = i->position.x;
        for (int k = 0; k < 5; ++k) Step(s);
        // Without this, an emitter that failed to move would let both modes pass, since both
        // expected places would be the same.
        ASSERT_GT(i->position.x, born + 1.0f);
        const tParticle* p = i->GetParticles()->GetActive()[0];
        Matrix m;
        i->GetEmitterMatrix(&m);
        Vector world = p->position;
        // Mode 1 positions are stored relative to the emitter and need its matrix to reach world
        // space; mode 0 positions are in world space already.
        if (mode == 1) m.Transform(p->position, &world);
        EXPECT_NEAR(world.x, mode == 1 ? i->position.x : born, 1e-4f) << "mode " << mode;
    }
}

TEST_F(ParticleSystemTest, PreloadRunsOnceInTheInstancesLife) {
    ParticleSystemFields f = System({Emitter(2.0f, 100)});
    f.preloadFrames = 10;
    tParticleSystemInstance* s = Load(f);
    // No time has been advanced, so all ten frames and the twenty particles come from the preload
    // alone.
    s->Update(&OrvanicMathLibrary::identity);
    EXPECT_EQ(s->GetFrame(), 10.0f);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetFrame(), 10.0f);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetNumLive(), 20);  // 10 steps of 2
    s->Reset();
    // One ordinary frame on top of the preloaded state: 10 + 1 and 20 + 2. Ten further preload
    // steps added here would give frame 21 and 42 particles.
    Step(s);
    EXPECT_EQ(s->GetFrame(), 11.0f);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetNumLive(), 22);
}

TEST_F(ParticleSystemTest, TheFrameClockRangesAndTheEnd) {
    ParticleSystemFields f = System({Emitter(1, 5)});
    tParticleSystemInstance* s = Load(f);
    s->Advance(100.0f);
    EXPECT_NEAR(s->GetPendingFrames(), 3.0f, 0.01f);
    // A hidden instance gathers no time, so the second 100 ms is dropped and does not wait for the
    // instance to be shown again.
    s->SetVisibility(false);
    s->Advance(100.0f);
    EXPECT_NEAR(s->GetPendingFrames(), 3.0f, 0.01f);
    s->SetVisibility(true);

    // A range of -1 to -1 stands for the whole run, here 0 to 100. Cyclic instances wrap by the
    // length of the range: 60 in 20 to 50 goes back 30, to 30. Others are held at the nearest end,
    // so 10 becomes 20. The range 0 to 0 has no length to wrap by and must still give frame 0.
    struct {
        bool cyclic;
        float start, end, set, expected;
    } cases[] = {{true, -1, -1, 102, 2}, {false, -1, -1, 102, 100}, {false, 20, 50, 10, 20},
                 {true, 20, 50, 60, 30}, {false, 20, 50, 35, 35},    {true, 0, 0, 5, 0}, {false, -1, -1, -4, 0}};
    for (const auto& c : cases) {
        s->cyclic = c.cyclic;
        s->SetFrameRange(c.start, c.end);
        // Comes after the flag and the range, because the frame is fitted to whatever is in force
        // at this call.
        s->SetFrame(c.set);
        EXPECT_FLOAT_EQ(s->GetFrame(), c.expected) << c.set << " in " << c.start << "-" << c.end;
    }
    // Updating by 3 from 99 wraps a cyclic instance.
    s->SetFrameRange(-1, -1);
    s->cyclic = true;
    s->SetFrame(99);
    Step(s, 3.0f);
    EXPECT_NEAR(s->GetFrame(), 2.0f, 1e-3f);
    EXPECT_FALSE(s->LastFrameReached());
    // A non-cyclic instance at its end is done only once its particles have died.
    s->cyclic = false;
    s->SetFrame(100);
    // Particles from the step above must still be alive, or the check below would say nothing
    // about waiting for them.
    EXPECT_GT(s->GetEmitterInstance(0)->GetNumLive(), 0);
    EXPECT_FALSE(s->LastFrameReached());
    s->ResetParticles();
    EXPECT_TRUE(s->LastFrameReached());
    // The range resets the emitters' animation.
    Step(s);
    // The step before this has moved the emitter off frame 0, so reading 0 afterwards shows that
    // the range did the reset.
    s->SetFrameRange(0, 50);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetFrame(), 0.0f);
}

// What reaches the device for points, lines and sprites: one primitive each of the right type,
// vertex format and count, sent in camera space under the identity, inside depth and fog states
// that are put back afterwards.
TEST_F(ParticleSystemTest, DisplaySendsEachEmittersParticlesInOnePrimitive) {
    // At 1.5 a frame each of the first two emitters has one birth per step, three particles after
    // three steps. A point sends one vertex and a line two, hence the counts 3 and 6. For sprites
    // the count is left open, because it depends on the helper's own rate.
    tParticleSystemInstance* s = Load(System({Emitter(1.5f, 100, 100, 0), Emitter(1.5f, 100, 100, 1),
                                             SpriteEmitter("sprites")}));
    for (int i = 0; i < 3; ++i) Step(s);
    Display(s, true);
    const std::vector<std::string> prims = Device()->Lines({"BeginPrims"});
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0], "BeginPrims(shader,4,00000020,3)");
    EXPECT_EQ(prims[1], "BeginPrims(shader,2,00000020,6)");
    EXPECT_EQ(prims[2].rfind("BeginPrims(shader,0,00000021,", 0), 0u) << prims[2];
    const std::vector<std::string> states = Device()->Lines({"EnableFog", "SetZWrite", "EnableZBuffer"});
    // The states are put back in the reverse of the order they were set. Fog was on before the
    // display, so it ends with EnableFog(1); the depth test stays on throughout and only depth
    // writes are turned off.
    EXPECT_EQ(states, (std::vector<std::string>{"EnableFog(0)", "SetZWrite(0)", "EnableZBuffer(1)", "EnableZBuffer(1)",
                                                "SetZWrite(1)", "EnableFog(1)"}));
    // Once for each emitter: the vertices are already in camera space, and a matrix left on the
    // stack would transform them a second time.
    EXPECT_EQ(Device()->Lines({"IdentityMatrix"}).size(), 3u);
    // Without an update between, each display runs one itself.
    const int before = s->GetEmitterInstance(0)->GetNumLive();
    // Both frames are spent in a single update, whose accumulator reaches 3.0 and gives three
    // births; two updates of one frame would give one each. The second display has no time pending
    // and must add nothing.
    s->Advance(2 * s->framePeriod);
    Display(s);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetNumLive(), before + 3);  // 2 frames at 1.5 a frame
    Display(s);
    EXPECT_EQ(s->GetEmitterInstance(0)->GetNumLive(), before + 3);
}

// The nearer emitter is listed first, so the expected order differs from the order of declaration
// and cannot come about without sorting.
TEST_F(ParticleSystemTest, EmittersAreDrawnFarthestFirst) {
    EmitterFields near = Emitter(1.5f, 100), far = Emitter(1.5f, 100);
    near.point.position = {0, 0, 5};
    far.point.position = {0, 0, 9};
    ParticleSystemFields f = System({near, far});
    f.sortEmitters = 1;
    tParticleSystemInstance* s = Load(f);
    Step(s);
    Context()->BeginFrame();
    view->BeginRender();
    // This step is made between BeginRender and EndRender, where the view's camera is in force,
    // because the order depends on the distance from it.
    Step(s);
    view->EndRender();
    Context()->EndFrame(false);
    // The argument is the place in the drawing order and the result is the emitter's index:
    // emitter 1, at z 9, is drawn first.
    EXPECT_EQ(s->GetDrawOrder(0), 1);
    EXPECT_EQ(s->GetDrawOrder(1), 0);
}

TEST_F(ParticleSystemTest, ControllersAndClones) {
    ParticleSystemFields f = System({Emitter(1, 10)});
    // The translation sits in elements 12 to 14, so element 12 is the x of 5 checked below.
    f.transform = Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    tParticleSystemInstance* loaded = Load(f);
    ASSERT_NE(loaded, nullptr);
    tParticleSystem* system = loaded->GetSystem();
    EXPECT_EQ(system->transform.m[12], 5.0f);
    // The 0 is the number Load appended, this being the test's first load. Template and instance
    // are stored under the same name and told apart by type.
    EXPECT_NE(Find<tParticleSystemInstance>("system0"), nullptr);  // stored beside the template
    tEffectController* controller = system->CreateParticleSystemInstance(nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetUID(), system->GetUID());
    controller->Advance(100.0f, true);
    auto* running = dynamic_cast<tParticleSystemInstance*>(controller->GetEffect());
    ASSERT_NE(running, nullptr);
    EXPECT_NEAR(running->GetPendingFrames(), 3.0f, 0.01f);
    // The test took no reference to the controller and deletes it directly. The effect was reached
    // through it, so running must not be used after this.
    delete controller;
    tParticleSystem* clone = system->CloneParticleSystem("copy");
    clone->AddRef();
    EXPECT_EQ(clone->GetUID(), tEntity::MakeUID("copy"));
    // The clone takes over the emitters and the frame period but not the transform: its
    // translation is 0 where the original has 5.
    EXPECT_EQ(clone->transform.m[12], 0.0f);
    EXPECT_EQ(clone->GetNumEmitters(), 1);
    EXPECT_EQ(clone->framePeriod, system->framePeriod);
    clone->Release();
}

// ---- The chunk ----

GeneratorFields PlaneGenerator() {
    GeneratorFields g;
    g.kind = kPlaneGeneratorChunk;
    // The plane's size lies in the length of its axes, 3 along x and 2 along z. The chunk test
    // below checks that setting a frame leaves them as they are.
    g.uAxis = {3, 0, 0};
    g.vAxis = {0, 0, 2};
    return g;
}

TEST_F(ParticleSystemTest, TheChunksFieldsBecomeTheTemplatesAndItsEmitters) {
    ParticleSystemFields f = System({Emitter(1, 10)});
    f.numFrames = 60, f.lifeFrames = 20;
    EmitterFields& e = f.emitters[0];
    // The header and the base inside it get different names to show which one counts: the
    // emitter's UID is made from the base's.
    e.point.name = "header";
    e.point.base->name = "base";
    e.point.colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFF0000FFu}, {20, 0xFFFF0000u}};
    e.point.blendStates.push_back(e.point.blendStates[0]);
    // The pool must hold the most that any state can ask for at any key. The highest value is 40.7
    // in the first state, against 25 in the second, and it is cut to 40.
    e.point.blendStates[0].maxParticles = FloatKeys{{0, 10.0f}, {10, 40.7f}};
    e.point.blendStates[1].maxParticles = Key(25.0f);
    e.point.generators = {PlaneGenerator()};
    EmitterFields sprite = SpriteEmitter("sprites");
    // Both zeros must load as 1, because the texture frame is found by dividing by one and
    // wrapping at the other.
    sprite.sprites.framesPerTexFrame = 0;
    sprite.sprites.numTexFrames = 0;
    f.emitters.push_back(sprite);
    tParticleSystem* system = Load(f)->GetSystem();
    EXPECT_FLOAT_EQ(system->framePeriod, 1000.0f / 30.0f);
    EXPECT_EQ(system->numFrames, 60.0f);
    EXPECT_EQ(system->lifeFrames, 20.0f);
    ASSERT_EQ(system->GetNumEmitters(), 2);
    auto* point = static_cast<tPointEmitter*>(system->GetEmitter(0));
    EXPECT_EQ(point->GetUID(), tEntity::MakeUID("base"));
    EXPECT_EQ(point->maxParticles, 40);
    EXPECT_EQ(point->GetColourChannel(), nullptr);  // the colour is the life table's
    EXPECT_EQ(static_cast<uint32_t>(point->colourLife[0]), 0xFF0000FFu);
    // Entry 49 is close to the end of the change from blue to red, where red is about 250 of 255,
    // so the check asks for more than 240 and not for the exact value.
    EXPECT_GT((static_cast<uint32_t>(point->colourLife[49]) >> 16) & 0xFFu, 0xF0u);
    auto* state = static_cast<tPointEmitterBlendData*>(point->GetBlendState(0));
    ASSERT_NE(state->drag, nullptr);
    EXPECT_EQ(state->drag->GetValueOnFrame(5), 0.0f);
    auto* plane = dynamic_cast<tPlaneGenerator*>(point->GetGenerator());
    ASSERT_NE(plane, nullptr);
    // A frame far from 0, since setting the frame is the moment when an axis could be given a new
    // length.
    plane->SetFrame(40);
    EXPECT_EQ(plane->uAxis.x, 3.0f);
    EXPECT_EQ(plane->vAxis.z, 2.0f);
    EXPECT_NE(point->GetShader(), nullptr);
    auto* sprites = static_cast<tSpriteEmitter*>(system->GetEmitter(1));
    EXPECT_EQ(sprites->framesPerTexFrame, 1);
    EXPECT_EQ(sprites->GetNumTexFrames(), 1);
    EXPECT_EQ(sprites->GetNumBlendStates(), 1);

    // No emitters declared: no sub-chunk is read, the transform included.
    ParticleSystemFields none;
    none.name = "none";
    none.declaredEmitters = 0;
    none.emitters = {Emitter(1, 10)};
    none.transform = Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    tParticleSystem* empty = Load(none)->GetSystem();
    EXPECT_EQ(empty->GetNumEmitters(), 0);
    EXPECT_EQ(empty->transform.m[12], 0.0f);
}

// An instance takes each live particle through recolouring, forces, motion and collisions in
// turn. With more than eight forces listed it runs the steps one after another over the whole
// pool instead: both ways give the same particles, bit for bit, frame by frame (points and
// sprites in motion mode 2 under three kinds of force, a killing and a bouncing plane).
TEST_F(ParticleSystemTest, ParticleByParticleStepsMatchWholePasses) {
    auto constant = [](float v) {
        auto* c = new tParticleFloatChannel(1, false);
        c->SetValueOnFrame(0, 0, v);
        return c;
    };
    for (bool sprites : {false, true}) {
        EmitterFields e = sprites ? SpriteEmitter("sprites") : PointEmitter("points", 0, 2);
        // A sprite emitter's fields contain a complete set of point fields, so one reference lets
        // the settings below serve both kinds.
        PointEmitterFields& point = sprites ? e.sprites.point : e.point;
        // Set here for both kinds, because the SpriteEmitter helper takes no mode.
        point.base->motionMode = 2;
        // The spreads and variances make the particles differ from one another, so a step that
        // used one particle's values for another would show in the comparison.
        point.generators[0].thetaSpread = Key(0.9f);
        point.generators[0].phiSpread = Key(0.9f);
        point.colour = 0xFFC08040u;
        point.colourVariance = Key(90.0f);
        point.opacityVariance = Key(0.3f);
        point.opacityLife = FloatKeys{{0, 1.0f}, {30, 0.2f}};
        point.speedLife = FloatKeys{{0, 1.0f}, {30, 2.0f}};
        point.weightLife = FloatKeys{{0, 0.5f}, {30, 1.5f}};
        PointBlendFields blend;
        blend.emissionRate = Key(7.0f);
        blend.life = Key(25.0f), blend.lifeVariance = Key(8.0f);
        blend.speed = Key(0.08f), blend.speedVariance = Key(0.03f);
        blend.weightVariance = Key(0.3f), blend.gravity = Key(-0.003f), blend.drag = Key(0.02f);
        if (sprites) {
            // The whole point part is replaced first; spin and size belong to the sprite state
            // itself and are set beside it.
            e.sprites.blendStates[0].point = blend;
            e.sprites.blendStates[0].spin = Key(0.1f), e.sprites.blendStates[0].spinVariance = Key(0.05f);
            e.sprites.blendStates[0].sizeVariance = Key(0.05f);
            e.sprites.numTexFrames = 3, e.sprites.framesPerTexFrame = 2;
        } else {
            point.blendStates[0] = blend;
        }
        tParticleSystemInstance* first = Load(System({e}));
        ASSERT_NE(first, nullptr);
        tEmitter* emitter = first->GetSystem()->GetEmitter(0);
        auto* pull = new tParticlePointForce();
        pull->SetDistanceFallOffType(M3D_FALLOFF_LINEAR);
        pull->SetRangeChannel(constant(3.0f)), pull->SetStrengthChannel(constant(0.004f));
        pull->localMatrix.FillTranslate({0.5f, 1.0f, 0.0f});
        auto* everywhere = new tParticlePointForce();
        everywhere->SetRangeChannel(constant(-1.0f)), everywhere->SetStrengthChannel(constant(0.001f));
        auto* plane = new tParticlePlaneForce();
        plane->infinite = false;
        plane->SetRangeChannel(constant(1.5f)), plane->SetStrengthChannel(constant(0.002f));
        plane->SetHalfWidthChannel(constant(1.0f)), plane->SetHalfDepthChannel(constant(1.0f));
        plane->localMatrix.FillTranslate({0.0f, 0.3f, 0.0f});
        auto* floor = new tParticlePlaneCollision();
        floor->response = tParticleCollision::RESPONSE_BOUNCE, floor->bounce = 0.6f, floor->slide = 0.8f;
        floor->localMatrix.FillTranslate({0.0f, -0.4f, 0.0f});
        // The trap keeps the default response, which kills, while the floor is told to bounce. It
        // is small, so some particles pass by it and go on to the floor.
        auto* trap = new tParticlePlaneCollision();
        trap->infinite = false, trap->halfWidth = 0.3f, trap->halfDepth = 0.3f;
        trap->localMatrix.FillTranslate({0.2f, 0.5f, 0.0f});
        emitter->SetNumForces(3);
        emitter->SetNumCollisions(2);
        tParticleForce* forces[3] = {pull, everywhere, plane};
        for (int i = 0; i < 3; ++i) {
            // Called once the local matrix is filled, so that the placement it works with is the
            // one set above.
            forces[i]->Update(&OrvanicMathLibrary::identity);
            emitter->SetForce(i, forces[i]);
        }
        floor->Update(&OrvanicMathLibrary::identity), trap->Update(&OrvanicMathLibrary::identity);
        emitter->SetCollision(0, trap), emitter->SetCollision(1, floor);

        // Every live particle's values, frame by frame.
        auto run = [&](tParticleSystemInstance* s) {
            // Both runs must start from the same random draw; otherwise their births would differ
            // and the comparison would fail whatever the steps did.
            tParticleControlReset();
            std::vector<std::vector<uint32_t>> frames;
            for (int f = 0; f < 60; ++f) {
                Step(s);
                std::vector<uint32_t> values;
                // Values are compared by their bits, which tells 0 from -0 and lets a NaN equal
                // the same NaN; comparing floats would do neither.
                auto put = [&](float v) { values.push_back(std::bit_cast<uint32_t>(v)); };
                tParticleArray* pool = s->GetEmitterInstance(0)->GetParticles();
                for (int i = 0; i < pool->GetNumActive(); ++i) {
                    // tSpriteParticle is a kind of tPointParticle, so this cast holds for both
                    // emitters; the sprite's own values are added further down.
                    const auto* p = static_cast<const tPointParticle*>(pool->GetActive()[i]);
                    for (float v : {p->age, p->life, p->weight, p->baseWeight, p->size, p->baseSize, p->opacity}) put(v);
                    for (const Vector& v : {p->velocity, p->velocityBeforeForces, p->birthVelocity, p->position,
                                            p->previousPosition, p->rotation})
                        put(v.x), put(v.y), put(v.z);
                    values.push_back(static_cast<uint32_t>(p->colour));
                    if (sprites) {
                        const auto* q = static_cast<const tSpriteParticle*>(p);
                        values.push_back(static_cast<uint32_t>(q->texFrame)), put(q->spin);
                    }
                }
                // Kept frame by frame, so a failure names the first frame that differs. A particle
                // that dies in one run only changes the length of its frame's list and is noticed
                // too.
                frames.push_back(values);
            }
            return frames;
        };
        // Must finish before the number of forces changes, because both instances read the same
        // emitter.
        const auto together = run(first);
        emitter->SetNumForces(9);  // six null entries: no force more, but the pool-wide steps
        // A new instance of the same template, since the first has already run 60 frames and its
        // pool is full of particles.
        auto* second = new tParticleSystemInstance(first->GetSystem(), nullptr);
        second->AddRef();
        held.push_back(second);
        const auto passes = run(second);
        ASSERT_EQ(together.size(), passes.size());
        for (size_t f = 0; f < together.size(); ++f)
            ASSERT_EQ(together[f], passes[f]) << (sprites ? "sprites" : "points") << " frame " << f;
        // The size counts values, 26 for a point and 28 for a sprite, so more than 100 means at
        // least four particles. Two runs without survivors would agree without proving anything.
        EXPECT_GT(together.back().size(), 100u) << "particles alive at the end";
    }
}

TEST_F(ParticleSystemTest, ForceListsFindForcesByName) {
    SceneChunk root;
    PointForceFields force;
    force.name = force.force->name = "push";
    root.Add(PointForceChunk(force));
    // Motion mode 2, the mode in which the tests here give emitters forces.
    EmitterFields e = Emitter(1, 10, 100, 0, 2);
    // A name that is not found keeps its place as a null entry, so later forces do not move up,
    // and a name listed twice gives the same force object twice.
    e.point.base->forces = {"push", "missing", "push"};
    tParticleSystem* system = Load(System({e}), root)->GetSystem();
    tEmitter* emitter = system->GetEmitter(0);
    ASSERT_EQ(emitter->GetNumForces(), 3);
    EXPECT_NE(emitter->GetForce(0), nullptr);
    EXPECT_EQ(emitter->GetForce(1), nullptr);
    EXPECT_EQ(emitter->GetForce(0), emitter->GetForce(2));
}

// Files the instances could not run as written: each loads with a warning, and what is loaded
// runs and draws.
TEST_F(ParticleSystemTest, MalformedSystemsLoadDefaultedAndRun) {
    // One damaged file: the number of emitters expected to survive, and a piece of text that one
    // of the load warnings must contain, or null where no warning is checked.
    struct Case {
        const char* what;
        ParticleSystemFields fields;
        int emitters;
        const char* warning;
    };
    // Starts from a valid system and applies one change, so the warning can be traced to that
    // change.
    auto with = [&](auto change) {
        ParticleSystemFields f = System({Emitter(1.5f, 10)});
        change(f);
        return f;
    };
    // Cases expecting 0 emitters lack something an emitter cannot do without, and it is dropped: a
    // blend state, a generator or a known particle type. The others keep one emitter, with the
    // missing or excessive value replaced.
    const Case cases[] = {
        {"no blend state", with([](auto& f) { f.emitters[0].point.blendStates.clear(); }), 0, "without a blend state"},
        {"no generator", with([](auto& f) { f.emitters[0].point.generators.clear(); }), 0, "without a generator"},
        {"type 4", with([](auto& f) { f.emitters[0].point.base->particleType = 4; }), 0, "particle type"},
        {"no colour", with([](auto& f) { f.emitters[0].point.colour.reset(); }), 1, "colour"},
        {"no placement", with([](auto& f) { f.emitters[0].point.translation = false; }), 1, "translation"},
        {"no angle spreads", with([](auto& f) { f.emitters[0].point.generators[0].thetaSpread.reset(); }), 1, "spread"},
        {"state channels missing", with([](auto& f) { f.emitters[0].point.blendStates[0].life.reset(); }), 1, "defaults"},
        {"more emitters than declared", with([](auto& f) { f.declaredEmitters = 1, f.emitters.push_back(f.emitters[0]); }), 1, "declared"},
        {"fewer emitters than declared", with([](auto& f) { f.declaredEmitters = 3; }), 1, "declared"},
        {"more states than declared", with([](auto& f) { f.emitters[0].point.declaredBlendStates = 0; }), 0, "declared count"},
        {"frame rate 0", with([](auto& f) { f.frameRate = 0; }), 1, "30"},
        {"huge pool", with([](auto& f) { f.emitters[0].point.blendStates[0].maxParticles = Key(1e30f); }), 1, "limit"},
        {"huge force list", with([](auto& f) { f.emitters[0].point.base->forceCount = 0x7FFFFFFF; }), 1, "limit"},
        {"huge preload", with([](auto& f) { f.preloadFrames = 0x7FFFFFFF; }), 1, nullptr},
    };
    for (const Case& c : cases) {
        // Empties the list, so a warning left by the previous case cannot satisfy this one.
        TakeWarnings();
        tParticleSystemInstance* s = Load(c.fields);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->GetNumEmitters(), c.emitters) << c.what;
        // Taken before the first step, so only warnings given while loading are searched.
        const std::vector<std::string> warnings = TakeWarnings();
        if (c.warning) {
            bool found = false;
            for (const std::string& w : warnings) found = found || w.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found) << c.what << ": " << (warnings.empty() ? "no warning" : warnings[0]);
        }
        // Here the check is that the loop ends without a crash. For the huge preload it also shows
        // that the work is bounded, since two thousand million steps would keep the test from
        // finishing.
        for (int i = 0; i < 5; ++i) {
            Step(s);
            Display(s);
        }
    }
    // Index 10 is the case with frame rate 0, counted from 0 in the table above, whose period must
    // fall back to that of 30 frames a second. A case added before it moves this index.
    EXPECT_FLOAT_EQ(held[10]->GetSystem()->framePeriod, 1000.0f / 30.0f);
}

// A fountain of points, a spray of lines and a plume of turning sprites, drawn by the host
// rasteriser at two moments of its run.
TEST_F(ParticleSystemTest, AFountainOfPointsLinesAndSpritesRenders) {
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    gcContext* console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
    ASSERT_NE(console, nullptr);
    // Sprites turn and their corners may face either way, so nothing is culled.
    console->SetCullMode(CULL_NONE);
    camera->SetPosition({0.0f, 1.0f, -6.0f});
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    view->clearColour = 0xFF101820u;

    const uint32_t colours[3] = {0xFFFFD040u, 0xFF40E0FFu, 0xFFFF6080u};
    ParticleSystemFields f;
    for (uint32_t type = 0; type < 3; ++type) {
        EmitterFields e = type == 2 ? SpriteEmitter("sprites") : PointEmitter(type ? "lines" : "points", type, 0);
        PointEmitterFields& point = type == 2 ? e.sprites.point : e.point;
        // Places the three kinds side by side at x -2, 0 and 2, so that their plumes can be told
        // apart in the picture.
        point.position = {2.0f * static_cast<float>(type) - 2.0f, 0.0f, 0.0f};
        point.colour = colours[type];
        point.generators[0].thetaSpread = Key(0.6f);
        point.generators[0].phiSpread = Key(0.6f);
        point.opacityLife = FloatKeys{{0, 1.0f}, {30, 0.3f}};
        PointBlendFields blend;
        blend.emissionRate = Key(2.0f);
        blend.life = Key(30.0f);
        blend.speed = Key(0.1f);
        blend.speedVariance = Key(0.03f);
        blend.gravity = Key(-0.004f);
        if (type == 2) {
            e.sprites.blendStates[0].point = blend;
            e.sprites.blendStates[0].size = Key(0.15f);
            e.sprites.blendStates[0].spin = Key(0.1f);
            e.sprites.sizeLife = FloatKeys{{0, 0.5f}, {30, 1.5f}};
        } else {
            e.point.blendStates[0] = blend;
        }
        f.emitters.push_back(e);
    }
    tParticleSystemInstance* s = Load(f);
    ASSERT_NE(s, nullptr);
    // The instance is not restarted between the two pictures. At frame 12 every birth is younger
    // than the life of 30 frames, while by frame 36 the earliest have died and the plumes have
    // their full length.
    for (int frames : {12, 36}) {
        while (s->GetFrame() < static_cast<float>(frames)) Step(s);
        console->SetClearColour(view->clearColour);
        // The copy to the display also clears the frame buffer with the clear colour set just
        // before, so this first swap is what gives the drawing a fresh background.
        Context()->SwapBuffers();
        Context()->BeginFrame();
        view->BeginRender();
        s->Display();
        view->EndRender();
        Context()->EndFrame(false);
        // This second swap carries the finished drawing to the display copy, which is what gets
        // read below; without it the cleared picture would be compared.
        Context()->SwapBuffers();
        golden::Image image;
        ASSERT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
        // Each moment has a reference image of its own, named by its frame. The pictures repeat
        // from run to run because SetUp restarts the random draw.
        EXPECT_TRUE(golden::MatchesGolden("particle_fountain_" + std::to_string(frames), image));
    }
}

}  // namespace
