// Multi-controllers, camera and light animations: their timing and blending rules, their chunks
// and the frame-controller types that build their controllers.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animation_classes.h"
#include "chunk_fixture.h"
#include "scenegraph_fixture.h"
#include "tCamera.h"
#include "tCameraAnimation.h"
#include "tChannelLoader.h"
#include "tFrameControllerLoader.h"
#include "tLight.h"
#include "tLightAnimation.h"
#include "tMultiController.h"
#include "tView.h"

namespace {

using namespace chunk_test;
using sg_test::SceneGraphTest;
typedef OrvanicMathLibrary::Vector Vector;

// A track that logs its calls.
struct LogTrack final : tFrameController {
    // The test's own reference. Tracks here are local variables, so their count must not fall to
    // zero when a controller gives its reference back.
    explicit LogTrack(std::vector<std::string>* log) : log(log) { AddRef(); }
    void Advance(float ms, bool update) override {
        // The time is logged as received, so the log shows how much of a step a controller passed
        // on and not only that it called.
        log->push_back("Advance(" + Num(ms) + (update ? ",true)" : ",false)"));
    }
    void SetRelativeSpeed(float) override {}
    float GetRelativeSpeed() const override { return 1.0f; }
    void SetFrame(float f) override { log->push_back("SetFrame(" + Num(f) + ")"); }
    float GetFrame() const override { return 0.0f; }
    void SetFrameRange(float s, float e) override { log->push_back("Range(" + Num(s) + "," + Num(e) + ")"); }
    tFrameController* Clone() override { return nullptr; }
    void Update() override {}
    static std::string Num(float v) {
        char text[32];
        // %g drops trailing zeros, so 10.0f is logged as "10" and the expected strings can use
        // whole numbers.
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    std::vector<std::string>* log;
};

using Log = std::vector<std::string>;

// The window counts in frames and the clock in milliseconds. At 30 frames per second, frames 30 to
// 60 are 1000 to 2000 ms of a sequence 3000 ms long.
TEST(MultiController, TrackWindowIsEnteredAdvancedAndLeft) {
    Log log;
    LogTrack track(&log);
    tMultiController multi(1, 90.0f);
    multi.frameRate = 30.0f;
    multi.SetTrack(0, &track);
    *multi.GetWindow(0) = {30.0f, 60.0f, 0.0f};
    multi.Advance(990.0f, true);
    EXPECT_TRUE(log.empty());
    multi.Advance(20.0f, true);  // 990 -> 1010
    // The step crosses the window's start at 1000 ms. The track is first set to its own frame 0,
    // then gets only the 10 ms that lie inside the window, not the whole 20.
    EXPECT_EQ(log, (Log{"SetFrame(0)", "Advance(10,true)"}));
    log.clear();
    multi.Advance(980.0f, true);  // -> 1990
    multi.Advance(20.0f, true);   // -> 2010: the part up to 2000
    // The track was entered before, so there is no second SetFrame. The step from 1010 to 1990
    // arrives whole, and of the next 20 ms only the 10 up to the window's end.
    EXPECT_EQ(log, (Log{"Advance(980,true)", "Advance(10,true)"}));
    log.clear();
    multi.Advance(20.0f, true);
    EXPECT_TRUE(log.empty());
    multi.SetTrack(0, nullptr);
    // SetTrack takes a reference and storing null gives it back, which leaves the one LogTrack
    // took for itself.
    EXPECT_EQ(track.GetRefCount(), 1);
}

// Slot 1 never gets a track, so the steps below also run over an empty slot.
TEST(MultiController, CyclicWrapsAndRestartsTracksFromZeroNonCyclicStops) {
    Log log;
    LogTrack track(&log);
    tMultiController multi(2, 90.0f);
    multi.frameRate = 30.0f;
    multi.SetTrack(0, &track);
    *multi.GetWindow(0) = {0.0f, 90.0f, 0.0f};
    multi.Advance(2990.0f, true);
    // Entering the window at 0 has logged calls already. They are dropped so that the next check
    // sees the wrap alone.
    log.clear();
    multi.Advance(20.0f, true);
    EXPECT_FLOAT_EQ(multi.clock, 10.0f);
    // 2990 + 20 = 3010 wraps to 10. The track starts again at frame 0 and gets the 10 ms after the
    // wrap; the 10 ms before it are not passed on.
    EXPECT_EQ(log, (Log{"SetFrame(0)", "Advance(10,true)"}));

    // A step of many lengths wraps in one go; a length of 0 restarts at 0.
    multi.Advance(3000.0f * 1e6f, true);
    // Only the range is checked. Near 3e9 ms neighbouring floats are 256 apart, so the 10 ms
    // already on the clock vanish in rounding and an exact remainder would mean little.
    EXPECT_GE(multi.clock, 0.0f);
    EXPECT_LE(multi.clock, 3000.0f);
    tMultiController empty(0, 0.0f);
    empty.Advance(50.0f, true);
    EXPECT_EQ(empty.clock, 0.0f);
    // A frame rate so small that a frame is an infinite time: the clock starts again at 0.
    tMultiController tiny(0, 60.0f);
    // 1000 / 2.2e-38 is about 4.5e40 ms for a single frame, beyond the largest float of about
    // 3.4e38.
    tiny.frameRate = 2.2e-38f;
    tiny.cyclic = 1;
    // SetFrame turns the frame into clock time, so five of these frames already give an infinite
    // clock before Advance has to wrap it.
    tiny.SetFrame(5.0f);
    tiny.Advance(10.0f, true);
    EXPECT_TRUE(std::isfinite(tiny.GetFrame()));

    // Until now multi wrapped by the constructor's default. Without wrapping, the clock stays at
    // the full length of 3000 ms, and GetFrame gives the end frame 90 itself, not 89 or 0.
    multi.cyclic = 0;
    multi.Advance(5000.0f, true);
    EXPECT_FLOAT_EQ(multi.clock, 3000.0f);
    EXPECT_FLOAT_EQ(multi.GetFrame(), 90.0f);
    multi.SetTrack(0, nullptr);
}

TEST(MultiController, PendingTimeAddsAgainWithoutUpdate) {
    tMultiController multi(0, 90.0f);
    multi.frameRate = 30.0f;
    multi.SetRelativeSpeed(2.0f);
    // The relative speed applies before the time is stored: 10 ms at speed 2 is 20. Without an
    // update that sum stays in pendingTime, and the next Advance puts the whole new sum of 40 on
    // the clock.
    multi.Advance(10.0f, false);
    multi.Advance(10.0f, false);
    EXPECT_FLOAT_EQ(multi.clock, 60.0f);  // 20, then 20 + 40
    // Update ends the gathering. It clears pendingTime, so a later Advance starts from its own
    // step only.
    multi.Update();
    EXPECT_EQ(multi.pendingTime, 0.0f);
}

// A rate so small that the sequence's length overflows to infinity cannot wrap an infinite
// clock: the clock starts again at 0 and the frame stays finite.
TEST(MultiController, AnInfiniteClockStartsAgainAtZero) {
    tMultiController multi(0, 60.0f);
    multi.frameRate = 1e-37f;
    // An infinite speed turns 10 ms into an infinite step, while 60 frames at this rate take 6e41
    // ms, also infinite as a float. Infinity less infinity is not a number, and a clock holding
    // that could not recover by adding time.
    multi.SetRelativeSpeed(std::numeric_limits<float>::infinity());
    multi.Advance(10.0f, true);
    EXPECT_EQ(multi.clock, 0.0f);
    EXPECT_TRUE(std::isfinite(multi.GetFrame()));
}

TEST_F(SceneGraphTest, MultiControllerSetFrameWarnsOnceAndReachesTracks) {
    Log log;
    LogTrack first(&log), second(&log);
    tMultiController multi(2, 90.0f);
    multi.frameRate = 30.0f;
    multi.SetTrack(0, &first);
    multi.SetTrack(1, &second);
    *multi.GetWindow(0) = {0.0f, 30.0f, 0.0f};
    *multi.GetWindow(1) = {30.0f, 60.0f, 0.0f};
    // Discards whatever was reported during the setup, so the checks below see only the output of
    // SetFrame.
    capture.Take();
    multi.SetFrame(0.0f);
    // Frame 0 is the quiet case: one call for two tracks, and no warning. The window of the second
    // track starts only at frame 30.
    EXPECT_EQ(log, (Log{"SetFrame(0)"}));
    EXPECT_EQ(capture.Take(), "");
    log.clear();
    multi.SetFrame(12.0f);
    // Frame 12 reaches both tracks unchanged, even the second one, whose window of 30 to 60 does
    // not hold it. It is not converted to a frame within the window.
    EXPECT_EQ(log, (Log{"SetFrame(12)", "SetFrame(12)"}));
    EXPECT_NE(capture.Take().find("WARNING : tMultiController::SetFrame was called"), std::string::npos);
    // 12 frames / 30 per second = 0.4 s, so the clock moves to 400 ms together with the tracks.
    EXPECT_FLOAT_EQ(multi.clock, 400.0f);
    multi.SetFrame(12.0f);
    // The same call again is silent: the warning is not repeated for each SetFrame.
    EXPECT_EQ(capture.Take(), "");
    log.clear();
    multi.SetFrameRange(1.0f, 2.0f);
    EXPECT_EQ(log, (Log{"Range(1,2)", "Range(1,2)"}));

    // Out of range: nothing, and no reference taken.
    EXPECT_EQ(multi.GetTrack(2), nullptr);
    multi.SetTrack(2, &first);
    // One reference is the track's own and one belongs to slot 0. Two slots mean indices 0 and 1,
    // so the call with index 2 must not have added a third.
    EXPECT_EQ(first.GetRefCount(), 2);
    EXPECT_EQ(multi.Clone(), nullptr);
    multi.SetTrack(0, nullptr);
    multi.SetTrack(1, nullptr);
}

SceneChunk& Record(SceneChunk& c, const std::string& name, float start, float end) {
    // The fixed 7 becomes the window's extra value. It differs from the start and end values used
    // here, so a loader that mixed up the fields would be noticed.
    return TrackRecord(c, name, start, end, 7.0f);
}

SceneChunk MultiChunk(const std::string& name, float frames, float rate, uint32_t tracks) {
    return MultiControllerChunk(name, frames, rate, tracks);
}

TEST_F(SceneGraphTest, MultiControllerChunkFillsTracksInFileOrder) {
    std::vector<tEntity*> tracks;
    // Track records refer to controllers by name, so these must be in the inventory before the
    // chunks are loaded.
    for (int i = 0; i < 6; ++i) {
        auto* c = new anim_test::SimpleController();
        c->SetName(("t" + std::to_string(i)).c_str());
        Keep(c);
    }
    // Three slots for six records: t0 to t2 fill them, and t3, t4 and the separate t5 find no slot
    // left.
    SceneChunk multi = MultiChunk("seq", 90.0f, 30.0f, 3);
    SceneChunk list(0x48A1);
    list.U32(5);
    // Windows start at 0, 10, 20 and so on, so a record's place in the file can be read back from
    // its slot.
    for (int i = 0; i < 5; ++i) Record(list, "t" + std::to_string(i), 10.0f * i, 10.0f * i + 5);
    multi.Add(list);
    SceneChunk single(0x48A2);
    Record(single, "t5", 0, 1);
    multi.Add(single);
    // A list claiming more records than it holds, and a rate of 0.
    SceneChunk bad = MultiChunk("bad", 30.0f, 0.0f, 2);
    SceneChunk lying(0x48A1);
    // The count claims over four billion records and one follows. Reading has to stop at the end
    // of the chunk, not at the count.
    lying.U32(0xFFFFFFFFu);
    Record(lying, "missing", 1, 2);
    bad.Add(lying);
    SceneChunk root;
    root.Add(multi);
    root.Add(bad);
    for (ByteOrder order : kOrders) {
        Load(root, order);
        auto* loaded = Find<tMultiController>("seq");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->numTracks, 3u);
        EXPECT_EQ(loaded->frameRate, 30.0f);
        EXPECT_EQ(loaded->numFrames, 90.0f);
        for (unsigned int i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded->GetTrack(i), Find<tFrameController>(("t" + std::to_string(i)).c_str()));
            EXPECT_EQ(loaded->GetWindow(i)->start, 10.0f * i);
            EXPECT_EQ(loaded->GetWindow(i)->extra, 7.0f);
        }
        auto* other = Find<tMultiController>("bad");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->frameRate, 30.0f);  // the common default for a rate of 0
        // No controller is called "missing", so the slot stays empty, yet the record's window is
        // kept: its end is still 2.
        EXPECT_EQ(other->GetTrack(0), nullptr);
        EXPECT_EQ(other->GetWindow(0)->end, 2.0f);
        Inventory()->RemoveSectionElements("graphs");
        for (int i = 0; i < 6; ++i) {
            // Emptying the section removed the tracks as well, so the next byte order needs new
            // ones under the same names.
            auto* c = new anim_test::SimpleController();
            c->SetName(("t" + std::to_string(i)).c_str());
            Keep(c);
        }
    }
}

// ---- Camera animations ----

SceneChunk CameraChunk(const std::string& name, std::vector<std::pair<uint32_t, SceneChunk>> channels) {
    channels.emplace_back(0x4999, SceneChunk(0x4999));  // skipped
    return CameraAnimationChunk(name, std::move(channels));
}

// Keys at frames 0 and 20. With Ramp(0, 20) x equals the frame number, so a camera's position
// shows directly which frame was sampled.
SceneChunk Ramp(float x0, float x1) { return Vector3DOF({{0, {x0, 0, 0}}, {20, {x1, 0, 0}}}); }

// Builds camera animations from chunks through the loader.
tCameraAnimation* LoadCamera(const SceneChunk& chunk) {
    tCameraAnimation* result = nullptr;
    WalkScene({chunk}, ByteOrder::Big, [&](tChunkFile& f) {
        tCameraAnimationLoader loader;
        result = static_cast<tCameraAnimation*>(loader.LoadObject(&f, nullptr));
    });
    // The reference is taken for the caller, who must release it. The result stays null if the
    // loader built nothing, which is why the tests assert it before use.
    if (result) result->AddRef();
    return result;
}

TEST(CameraAnimation, ChunkChannelsAndRoundingWhenPlayedAlone) {
    tCameraAnimation* animation =
        LoadCamera(CameraChunk("cam", {{0x4902, Ramp(0, 20)},
                                       {0x4903, Floats(0x4804, {0, 0, 1})},
                                       {0x4905, Floats(0x4804, {1.0f, 0, 0})},
                                       {0x4904, SceneChunk(0x4216)}}));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetNumFrames(), 30);
    EXPECT_EQ(animation->GetCyclic(), 1);
    EXPECT_NE(animation->GetChannel(tCameraAnimation::POSITION), nullptr);
    EXPECT_EQ(animation->GetChannel(tCameraAnimation::UP), nullptr);  // not a vector channel
    tVectorCamera* camera = new tVectorCamera();
    camera->AddRef();
    camera->SetUpVector(Vector(0, 1, 0));
    tCameraAnimationController controller;
    controller.SetCamera(camera);
    // An animation playing alone is sampled at whole frames. 12.4 gives x = 12 and 12.5 gives 13,
    // where sampling between the keys would give 12.4 and 12.5.
    controller.SetAnimation(animation, 12.4f);
    controller.Update();
    Vector p;
    camera->GetPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    controller.SetFrame(12.5f);
    controller.Update();
    camera->GetPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 13.0f);
    float fov = 0, aspect = 0;
    camera->GetFOV(&fov, &aspect);
    // The field of view is a single number stored in a vector channel, and its x component is the
    // one used.
    EXPECT_FLOAT_EQ(fov, 1.0f);

    // Clone drives the same camera, without animation.
    tFrameController* copy = controller.Clone();
    auto* typed = dynamic_cast<tCameraAnimationController*>(copy);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetCamera(), camera);
    EXPECT_EQ(typed->GetAnimation(), nullptr);
    EXPECT_EQ(typed->GetUID(), controller.GetUID());
    // Nothing has taken a reference to the clone, so it is deleted directly. That must also give
    // back its hold on the camera, or the count checked below would be above 1.
    delete copy;
    EXPECT_TRUE(controller.ValidateAnimation(animation));
    // An animation of another class is refused, so a controller can rely on the type of what it
    // accepts.
    anim_test::Animation other(1, 0);
    EXPECT_FALSE(controller.ValidateAnimation(&other));
    controller.SetCamera(nullptr);
    EXPECT_EQ(camera->GetRefCount(), 1);
    camera->Release();
    animation->Release();
}

TEST(CameraAnimation, MissingChannelsLeaveTheCameraAndBlendsAreWeightedSums) {
    tCameraAnimation* near = LoadCamera(CameraChunk("a", {{0x4902, Floats(0x4804, {0, 0, 0})}}));
    tCameraAnimation* far = LoadCamera(CameraChunk("b", {{0x4902, Floats(0x4804, {8, 0, 0})}}));
    ASSERT_TRUE(near && far);
    tVectorCamera* camera = new tVectorCamera();
    camera->AddRef();
    // Values chosen to be recognised later: if a missing channel were written as zero, 0.7 and 1.5
    // would be gone.
    camera->SetFOV(0.7f, 1.5f);
    camera->SetDirection(Vector(0, 0, 1));
    camera->SetUpVector(Vector(0, 1, 0));
    tCameraAnimationController controller;
    controller.SetCamera(camera);
    controller.SetAnimation(near);
    controller.Update();  // alone: no field-of-view channel
    float fov = 0, aspect = 0;
    camera->GetFOV(&fov, &aspect);
    EXPECT_FLOAT_EQ(fov, 0.7f);

    controller.SetAnimation(far, 0.0f, 100.0f);
    // 50 of the 100 blend frames at 30 per second, about 1667 ms. Passing false leaves the camera
    // alone until the weight below has been fixed.
    controller.Advance(1000.0f / 30.0f * 100.0f * 0.5f, false);  // half of the blend: smooth step 0.5
    ASSERT_EQ(controller.GetNumActive(), 2);
    // Slot 1 at weight 0.25 exactly.
    const_cast<tBlendFrameController::PlayInfo&>(controller.GetSlot(1)).weight = 0.25f;
    // Update must use the slot's weight as it stands. If it worked the weight out again from the
    // blend time, the 0.25 just written would be lost.
    controller.Update();
    Vector p, d, u;
    camera->GetPosition(&p);
    // The first animation holds x at 0 and adds nothing whatever its weight, so the result comes
    // from slot 1 alone: 0.25 x 8 = 2.
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    // No direction, up or field-of-view channel in either: the camera keeps them (the blend would
    // otherwise write zero vectors and a field of view of 0) and its matrices stay finite.
    camera->GetFOV(&fov, &aspect);
    EXPECT_FLOAT_EQ(fov, 0.7f);
    EXPECT_FLOAT_EQ(aspect, 1.5f);
    camera->GetDirection(&d);
    camera->GetUpVector(&u);
    EXPECT_EQ(d.z, 1.0f);
    EXPECT_EQ(u.y, 1.0f);
    const auto* m = camera->GetWorldToCameraMatrix();
    for (float v : m->m) EXPECT_TRUE(std::isfinite(v));
    controller.SetCamera(nullptr);
    camera->Release();
    near->Release();
    far->Release();
}

TEST(CameraAnimation, ValuesThatWouldBreakTheMatricesAreNotApplied) {
    tCameraAnimation* animation =
        LoadCamera(CameraChunk("bad", {{0x4902, Floats(0x4804, {NAN, 0, 0})},
                                       {0x4903, Floats(0x4804, {0, 0, 0})},
                                       {0x4905, Floats(0x4804, {0, 0, 0})}}));
    // The values do not stop the load. They are held back later, when the controller applies them
    // to the camera.
    ASSERT_NE(animation, nullptr);
    tVectorCamera* camera = new tVectorCamera();
    camera->AddRef();
    // Sound starting vectors, so a matrix entry that is not finite could come only from the
    // animation.
    camera->SetDirection(Vector(0, 0, 1));
    camera->SetUpVector(Vector(0, 1, 0));
    tCameraAnimationController controller;
    controller.SetCamera(camera);
    controller.SetAnimation(animation);
    controller.Update();
    const auto* m = camera->GetWorldToCameraMatrix();
    for (float v : m->m) EXPECT_TRUE(std::isfinite(v));
    float fov = 0;
    camera->GetFOV(&fov, nullptr);
    EXPECT_GT(fov, 0.0f);
    controller.SetCamera(nullptr);
    camera->Release();
    animation->Release();
}

// ---- Light animations ----

SceneChunk LightChunk(const std::string& name, std::vector<std::pair<uint32_t, SceneChunk>> channels) {
    return LightAnimationChunk(name, std::move(channels));
}

tLightAnimation* LoadLight(const SceneChunk& chunk) {
    tLightAnimation* result = nullptr;
    // Little-endian here, while cameras are loaded big-endian, so the two helpers together read
    // both byte orders.
    WalkScene({chunk}, ByteOrder::Little, [&](tChunkFile& f) {
        tLightAnimationLoader loader;
        result = static_cast<tLightAnimation*>(loader.LoadObject(&f, nullptr));
    });
    if (result) result->AddRef();
    return result;
}

TEST(LightAnimation, ChannelsOfAPointLightAndTheEnableThreshold) {
    // One value on the threshold and one just above it: exactly 0.5 means off, 0.51 means on.
    for (float enable : {0.5f, 0.51f}) {
        tLightAnimation* animation = LoadLight(LightChunk("flash", {{0x4982, Colours({{0, 0xFF102030u}})},
                                                                   {0x4983, Floats(0x4804, {1, 2, 3})},
                                                                   {0x4984, Floats(0x4804, {9, 9, 9})},
                                                                   {0x4985, Floats(0x4804, {enable, 0, 0})}}));
        ASSERT_NE(animation, nullptr);
        EXPECT_NE(animation->GetColourChannel(), nullptr);
        tPointLight* light = new tPointLight();
        light->AddRef();
        // The light starts in the opposite state to the expected one, so both runs fail if Update
        // leaves the switch alone.
        light->Enable(enable <= 0.5f);
        tLightAnimationController controller;
        EXPECT_EQ(controller.GetKind(), tLightAnimationController::KIND_UNSET);
        controller.SetLight(light);
        EXPECT_EQ(controller.GetKind(), tLightAnimationController::KIND_POINT);
        controller.SetAnimation(animation);
        controller.Update();
        EXPECT_EQ(light->IsEnabled(), enable > 0.5f);
        EXPECT_EQ(light->GetColour(), 0xFF102030u);
        // The position comes from the channel holding (1, 2, 3). The channel of nines must not
        // reach a point light's position.
        EXPECT_EQ(light->GetPosition().z, 3.0f);

        tFrameController* copy = controller.Clone();
        auto* typed = dynamic_cast<tLightAnimationController*>(copy);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->GetLight(), light);
        EXPECT_EQ(typed->GetKind(), tLightAnimationController::KIND_POINT);
        // Unlike the clone of a camera controller, this clone keeps the animation as well as the
        // target.
        EXPECT_EQ(typed->GetAnimation(), animation);
        delete copy;
        controller.SetLight(nullptr);
        EXPECT_EQ(light->GetRefCount(), 1);
        light->Release();
        animation->Release();
    }
}

TEST(LightAnimation, BlendsSumClampAndSwitchOffWithoutEnableChannels) {
    tLightAnimation* red = LoadLight(LightChunk("red", {{0x4982, Colours({{0, 0xFFC80000u}})},
                                                       {0x4983, Floats(0x4804, {0, 0, 4})}}));
    tLightAnimation* plain = LoadLight(LightChunk("plain", {}));
    ASSERT_TRUE(red && plain);
    tDirectionalLight* light = new tDirectionalLight();
    light->AddRef();
    light->Enable(true);
    tLightAnimationController controller;
    controller.SetLight(light);
    EXPECT_EQ(controller.GetKind(), tLightAnimationController::KIND_DIRECTIONAL);

    // Neither has a channel: off, black with alpha 255; the direction is kept (a zero sum would
    // normalise to not-a-number).
    light->SetDirection(0, 1, 0);
    controller.SetAnimation(plain);
    // The same animation again, now with a blend length of 10 frames, opens a second slot. That
    // sends Update through the blending path although both slots hold the same thing.
    controller.SetAnimation(plain, 0.0f, 10.0f);
    ASSERT_EQ(controller.GetNumActive(), 2);
    controller.Update();
    EXPECT_FALSE(light->IsEnabled());
    EXPECT_EQ(light->GetColour(), 0xFF000000u);
    EXPECT_EQ(light->GetDirection().y, 1.0f);

    // 200 + 0.5 x 200 = 300 is cut to 255; a negative weight gives a sum below 0, cut to 0.
    controller.SetAnimation(red);
    controller.SetAnimation(red, 0.0f, 10.0f);
    // A reference into the live slot, so each weight written through it counts from the next
    // Update on.
    auto& second = const_cast<tBlendFrameController::PlayInfo&>(controller.GetSlot(1));
    second.weight = 0.5f;
    controller.Update();
    // The cut has to come before the bytes are packed: red is the byte below alpha, and 300 would
    // carry into it.
    EXPECT_EQ(light->GetColour(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(light->GetDirection().z, 1.0f);  // (0, 0, 6), normalised
    second.weight = -2.0f;
    controller.Update();
    // 200 - 2 x 200 = -200 becomes 0. Alpha does not take part in the sum and stays 255.
    EXPECT_EQ(light->GetColour(), 0xFF000000u);
    controller.SetLight(nullptr);
    light->Release();
    red->Release();
    plain->Release();
}

TEST_F(SceneGraphTest, LightControllerWithoutLightAnimatesTheAmbientOnlyWhileRendering) {
    tLightAnimation* animation = LoadLight(LightChunk("glow", {{0x4982, Colours({{0, 0xFF336699u}})}}));
    ASSERT_NE(animation, nullptr);
    tView* view = new tView();
    view->AddRef();
    const mddiColour before = view->GetAmbientLight();
    tLightAnimationController unset;  // never given a light: nothing
    unset.SetAnimation(animation);
    tLightAnimationController ambient;
    // Setting null is a choice of its own: the kind moves from unset to other, which is what lets
    // this controller drive the ambient light.
    ambient.SetLight(nullptr);
    EXPECT_EQ(ambient.GetKind(), tLightAnimationController::KIND_OTHER);
    ambient.SetAnimation(animation);
    tContext* context = tPlatform::GetPlatform()->GetContext();
    // The context is shared through the platform, so a view left there by earlier code would make
    // the next check meaningless.
    ASSERT_EQ(context->GetView(), nullptr);
    ambient.Update();  // outside rendering
    EXPECT_EQ(view->GetAmbientLight(), before);
    context->SetView(view);
    // The controller without a target goes first. Both play the same colour, so after the ambient
    // one had run, a wrong write by this one could not be seen.
    unset.Update();
    EXPECT_EQ(view->GetAmbientLight(), before);
    ambient.Update();
    EXPECT_EQ(view->GetAmbientLight(), 0xFF336699u);
    // Taken out of the shared context before the view is released, so the context is not left
    // pointing at it.
    context->SetView(nullptr);
    view->Release();
    animation->Release();
}

// ---- Frame-controller types 1 and 3 ----

TEST_F(SceneGraphTest, FrameControllerTypesBuildCameraAndLightControllers) {
    for (ByteOrder order : kOrders) {
        tVectorCamera* camera = new tVectorCamera();
        camera->SetName("eye");
        Keep(camera);
        tPointLight* lamp = new tPointLight();
        lamp->SetName("lamp");
        Keep(lamp);
        SceneChunk root;
        // The animations stand before the controllers that name them, and the camera and the lamp
        // are in the inventory already, so each name that exists can be found during the load.
        root.Add(CameraChunk("move", {{0x4902, Ramp(0, 20)}}));
        root.Add(LightChunk("pulse", {{0x4982, Colours({{0, 0xFF00FF00u}})}}));
        root.Add(Controller("camCtl", tFrameControllerLoader::CAMERA_CONTROLLER, "eye", "move"));
        root.Add(Controller("lampCtl", tFrameControllerLoader::LIGHT_CONTROLLER, "lamp", "pulse"));
        // A light name that is not found acts like SetLight(nullptr): the controller is of the
        // other kind, for the ambient light, and still gets its animation.
        root.Add(Controller("ambCtl", tFrameControllerLoader::LIGHT_CONTROLLER, "nowhere", "pulse"));
        // Neither name exists. The controller is still built and stored, with no camera and no
        // animation, and the load goes on.
        root.Add(Controller("loose", tFrameControllerLoader::CAMERA_CONTROLLER, "nobody", "nothing"));
        Load(root, order);
        auto* cam = Find<tCameraAnimationController>("camCtl");
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->GetCamera(), camera);
        EXPECT_EQ(cam->GetAnimation(), Find<tCameraAnimation>("move"));
        auto* lampCtl = Find<tLightAnimationController>("lampCtl");
        ASSERT_NE(lampCtl, nullptr);
        EXPECT_EQ(lampCtl->GetLight(), lamp);
        EXPECT_EQ(lampCtl->GetKind(), tLightAnimationController::KIND_POINT);
        auto* amb = Find<tLightAnimationController>("ambCtl");
        ASSERT_NE(amb, nullptr);
        EXPECT_EQ(amb->GetLight(), nullptr);
        EXPECT_EQ(amb->GetKind(), tLightAnimationController::KIND_OTHER);
        auto* loose = Find<tCameraAnimationController>("loose");
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(loose->GetCamera(), nullptr);
        EXPECT_EQ(loose->GetAnimation(), nullptr);
        // Clears the names for the next byte order, which creates its own camera and lamp. The
        // pointers found above must not be used after this.
        Inventory()->RemoveSectionElements("graphs");
    }
}

}  // namespace
