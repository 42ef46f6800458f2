// Simple and blend frame controllers: clamping and wrapping, advancing by milliseconds, blend
// slots and their weights, resets and copies; the frame-rate check of file loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "animation_classes.h"
#include "engine/report_capture.h"
#include "m3dFrameRate.h"

namespace {

using namespace anim_test;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SimpleController, WithoutAnimationStoresTheFrameAndIgnoresAdvance) {
    SimpleController c;
    c.SetFrame(7.5f);
    EXPECT_EQ(c.GetFrame(), 7.5f);
    c.Advance(1000.0f, true);
    EXPECT_EQ(c.GetFrame(), 7.5f);
    EXPECT_EQ(c.updates, 0);
    EXPECT_FALSE(c.LastFrameReached());
}

// SetFrame against an animation of `frames` with the cyclic byte and the range given.
TEST(SimpleController, ClampsAndWraps) {
    struct Case {
        int frames;
        uint8_t cyclic;
        float start, end;
        float in, out;
    } cases[] = {
        {10, 0, -1, -1, 25, 10},      {10, 0, -1, -1, -3, 0},        {10, 0, -1, -1, 4.5f, 4.5f},
        {10, 0, -1, -1, 10, 10},      {10, 1, -1, -1, 25, 5},        {10, 2, -1, -1, 25, 5},
        {10, 1, 2, 8, 9, 3},          {10, 1, 2, 8, 1, 2},           {10, 0, 2, 8, 9, 8},
        {10, 1, 3, -1, 25, 8},        {10, 1, -1, 4, 9, 1},
        // A range start above 0 can wrap past the range end: 6 + fmod(9, 8).
        {10, 1, 6, 8, 9, 7},
        // Not numbers, infinite frames and empty wrap periods give no frame outside the range.
        {10, 1, -1, -1, kNaN, 0},     {10, 1, -1, -1, kInf, 0},      {10, 0, -1, -1, -kInf, 0},
        {0, 1, -1, -1, 5, 0},         {0, 1, 2, -1, 5, 2},           {10, 1, 2, 0, 5, 2},
        {0, 0, -1, -1, 5, 0},         {10, 0, kInf, -1, 3, 0},
    };
    for (const Case& k : cases) {
        Animation a(k.frames, k.cyclic);
        SimpleController c;
        c.SetFrameRange(k.start, k.end);
        c.SetAnimation(&a);
        // A bound of -1 is open: the start falls back to 0 and the end to the animation's frame
        // count. Cyclic frames past the end become start + fmod(frame, end), so range 3..-1 on 10
        // frames takes 25 to 3 + 5 = 8, while a frame below the start is raised to it, as 1
        // becomes 2 in range 2..8.
        c.SetFrame(k.in);
        EXPECT_EQ(c.GetFrame(), k.out) << k.frames << " frames, cyclic " << int(k.cyclic) << ", range " << k.start
                                       << ".." << k.end << ", frame " << k.in;
        // The animation lives on the stack with a count of 1 of its own, so the controller's
        // reference has to go back before it leaves scope.
        c.Reset();
    }
}

TEST(SimpleController, LastFrameReached) {
    Animation once(10, 0), loop(10, 1), odd(10, 2);
    SimpleController c;
    c.SetAnimation(&once);
    // The last frame counts as reached one short of the end: with 10 frames the threshold is 9, so
    // 8.9 falls below it.
    c.SetFrame(8.9f);
    EXPECT_FALSE(c.LastFrameReached());
    c.SetFrame(9.0f);
    EXPECT_TRUE(c.LastFrameReached());
    c.SetAnimation(&loop);
    c.SetFrame(9.5f);
    EXPECT_FALSE(c.LastFrameReached());
    // Any non-zero byte wraps, only 1 counts as looping here.
    c.SetAnimation(&odd);
    c.SetFrame(9.5f);
    EXPECT_TRUE(c.LastFrameReached());
    c.Reset();
}

TEST(SimpleController, AdvanceMovesByMillisecondsRateAndSpeed) {
    Animation a(100, 0, 30.0f);
    SimpleController c;
    c.SetAnimation(&a);
    c.SetRelativeSpeed(0.5f);
    c.Advance(1000.0f, false);
    // 1000 ms at 30 frames a second and half speed move 15 frames. The false flag moves the frame
    // without an update, which the count of 0 shows.
    EXPECT_FLOAT_EQ(c.GetFrame(), 15.0f);
    EXPECT_EQ(c.updates, 0);
    c.Advance(1000.0f, true);
    EXPECT_FLOAT_EQ(c.GetFrame(), 30.0f);
    EXPECT_EQ(c.updates, 1);
    // Backwards down to the lower bound; a speed of 0 freezes.
    c.SetRelativeSpeed(-2.0f);
    // From frame 30 this asks for 60 frames back, and the result of -30 is clamped to 0.
    c.Advance(1000.0f, false);
    EXPECT_EQ(c.GetFrame(), 0.0f);
    c.SetRelativeSpeed(0.0f);
    c.SetFrame(12.0f);
    c.Advance(5000.0f, false);
    EXPECT_EQ(c.GetFrame(), 12.0f);
    // Elapsed times that are not finite leave a frame the channels can sample.
    c.SetRelativeSpeed(1.0f);
    c.Advance(kInf, false);
    EXPECT_EQ(c.GetFrame(), 0.0f);
    c.SetFrame(12.0f);
    c.Advance(kNaN, false);
    EXPECT_EQ(c.GetFrame(), 0.0f);
    c.Reset();
}

TEST(SimpleController, SetAnimationAndResetKeepOrClearState) {
    int destroyed = 0;
    Animation* a = new Animation(10, 0, 30.0f, &destroyed);
    Animation* b = new Animation(20, 0, 30.0f, &destroyed);
    SimpleController c;
    c.SetFrameRange(2.0f, 8.0f);
    c.SetRelativeSpeed(3.0f);
    c.SetAnimation(a);
    c.SetFrame(5.0f);
    EXPECT_EQ(a->GetRefCount(), 2);
    // The frame is taken as it comes, the blend time ignored; range and speed stay.
    c.SetAnimation(b, 50.0f, 4.0f);
    EXPECT_EQ(c.GetAnimation(), b);
    // 50 lies past both the range end of 8 and the 20 frames of b; SetAnimation, unlike SetFrame,
    // does not clamp it here.
    EXPECT_EQ(c.GetFrame(), 50.0f);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(c.GetRangeStart(), 2.0f);
    EXPECT_EQ(c.GetRelativeSpeed(), 3.0f);
    // Setting the animation already held restarts it at frame 0, even below the range start of 2,
    // and the reference count must not grow.
    c.SetAnimation(b);
    EXPECT_EQ(c.GetFrame(), 0.0f);
    EXPECT_EQ(b->GetRefCount(), 2);
    b->Release();  // the controller holds the last reference
    c.Reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c.GetAnimation(), nullptr);
    EXPECT_EQ(c.GetRelativeSpeed(), 1.0f);
    EXPECT_EQ(c.GetRangeStart(), -1.0f);
    EXPECT_EQ(c.GetRangeEnd(), -1.0f);
    {
        SimpleController held;
        held.SetAnimation(a);
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST(BlendController, StartsEmpty) {
    BlendController c;
    EXPECT_EQ(c.GetNumActive(), 0);
    EXPECT_EQ(c.GetAnimation(), nullptr);
    EXPECT_EQ(c.GetFrame(), 0.0f);
    EXPECT_EQ(c.GetRangeStart(), -1.0f);
    for (int i = 0; i < tBlendFrameController::MAX_SLOTS; ++i) {
        EXPECT_EQ(c.GetSlot(i).weight, 0.0f);
        EXPECT_EQ(c.GetSlot(i).animation, nullptr);
    }
    c.SetFrame(4.0f);
    c.Advance(100.0f, true);
    EXPECT_EQ(c.single + c.blended, 0);
    EXPECT_FALSE(c.LastFrameReached());
}

TEST(BlendController, ZeroBlendTimeIsASingleSlot) {
    Animation a(10, 0), b(10, 0);
    BlendController c;
    c.SetAnimation(&b, 0.0f, 5.0f);
    // A blend time of 0 replaces what plays at once: a takes slot 0 at full weight and b loses the
    // controller's reference, leaving its initial count of 1.
    c.SetAnimation(&a, 4.0f, 0.0f);
    EXPECT_EQ(c.GetNumActive(), 1);
    EXPECT_EQ(c.GetAnimation(), &a);
    EXPECT_EQ(c.GetSlot(0).weight, 1.0f);
    EXPECT_EQ(c.GetSlot(0).frame, 4.0f);
    EXPECT_EQ(b.GetRefCount(), 1);
    c.Reset();
}

TEST(BlendController, ASixthAnimationDropsTheOldest) {
    Animation anims[6] = {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}};
    BlendController c;
    c.SetAnimation(&anims[0]);
    // Slots run from oldest to newest, and the blend time of 10 keeps the earlier ones active
    // because no Advance runs in between.
    for (int i = 1; i < 5; ++i) c.SetAnimation(&anims[i], 0.0f, 10.0f);
    ASSERT_EQ(c.GetNumActive(), 5);
    c.SetAnimation(&anims[5], 0.0f, 10.0f);
    EXPECT_EQ(c.GetNumActive(), 5);
    EXPECT_EQ(anims[0].GetRefCount(), 1);
    // Dropping slot 0 moves the rest down by one, so slot i now holds anims[i + 1] and the
    // newcomer takes slot 4.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetSlot(i).animation, &anims[i + 1]) << i;
    EXPECT_EQ(c.GetAnimation(), &anims[5]);
    // A one-argument SetAnimation empties every other slot.
    c.SetAnimation(&anims[0]);
    EXPECT_EQ(c.GetNumActive(), 1);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(anims[i].GetRefCount(), 1) << i;
    EXPECT_EQ(c.GetSlot(1).rangeStart, -1.0f);
    c.Reset();
}

TEST(BlendController, BlendsInBySmoothStepThenDropsTheOldSlot) {
    Animation oldA(100, 1), newA(100, 1);
    BlendController c;
    c.SetFrameRange(-1.0f, -1.0f);
    c.SetAnimation(&oldA);
    // Start frames are clamped or wrapped against the animation that blends in.
    c.SetAnimation(&newA, 250.0f, 10.0f);
    ASSERT_EQ(c.GetNumActive(), 2);
    // 250 wraps on the 100 frames of newA: fmod(250, 100) = 50.
    EXPECT_EQ(c.GetFrame(), 50.0f);
    EXPECT_EQ(c.GetSlot(1).weight, 0.0f);
    EXPECT_FLOAT_EQ(c.GetSlot(1).blendRecip, 0.1f);

    c.Advance(1000.0f / 6.0f, true);  // 5 frames: t = 0.5
    // The weight follows t * t * (3 - 2t). At t = 0.5 that is 0.25 * 2 = 0.5, the same as a
    // straight line would give; the next check, 0.64 * 1.4 = 0.896 at t = 0.8, tells the two
    // apart.
    EXPECT_NEAR(c.GetSlot(1).weight, 0.5f, 1e-5f);
    EXPECT_NEAR(c.GetSlot(0).frame, 5.0f, 1e-4f);
    EXPECT_NEAR(c.GetFrame(), 55.0f, 1e-4f);
    EXPECT_EQ(c.blended, 1);
    c.Advance(100.0f, false);  // 8 frames: t = 0.8
    EXPECT_NEAR(c.GetSlot(1).weight, 0.8f * 0.8f * (3.0f - 1.6f), 1e-5f);
    EXPECT_EQ(c.GetNumActive(), 2);
    // The advance that brings the clock to the blend time drops the old slot.
    c.Advance(100.0f, true);
    // The blend clock reads 5 + 3 + 3 = 11 frames, past the blend time of 10. The old slot goes
    // before the update of the same call, so that update counts as single, not blended.
    EXPECT_EQ(c.GetNumActive(), 1);
    EXPECT_EQ(c.GetAnimation(), &newA);
    EXPECT_EQ(c.GetSlot(0).animation, &newA);
    EXPECT_EQ(c.GetSlot(1).animation, nullptr);
    EXPECT_EQ(oldA.GetRefCount(), 1);
    EXPECT_EQ(newA.GetRefCount(), 2);
    EXPECT_EQ(c.single, 1);
    EXPECT_EQ(c.blended, 1);
    c.Reset();
}

TEST(BlendController, ANewerSlotThatFinishesFirstStillDropsTheOldest) {
    Animation a(100, 1), b(100, 1), d(100, 1);
    BlendController c;
    c.SetAnimation(&a);
    c.SetAnimation(&b, 0.0f, 30.0f);
    c.SetAnimation(&d, 0.0f, 3.0f);
    c.Advance(200.0f, false);  // 6 frames: d has blended in, b has not
    // The 3 blend frames of d are over, so a, older than both, goes although b is at 6 of 30. Then
    // b moves down to slot 0 and stays active beside d.
    EXPECT_EQ(c.GetNumActive(), 2);
    EXPECT_EQ(c.GetSlot(0).animation, &b);
    EXPECT_EQ(c.GetSlot(1).animation, &d);
    c.Reset();
}

TEST(BlendController, ResetKeepsTheRange) {
    Animation a(10, 0);
    BlendController c;
    c.SetFrameRange(2.0f, 8.0f);
    c.SetAnimation(&a);
    EXPECT_EQ(c.GetSlot(0).rangeStart, 2.0f);
    c.SetRelativeSpeed(2.0f);
    c.Reset();
    // Here Reset leaves the range as set but puts the speed back to 1; the simple controller's
    // Reset clears both.
    EXPECT_EQ(c.GetRangeStart(), 2.0f);
    EXPECT_EQ(c.GetRangeEnd(), 8.0f);
    EXPECT_EQ(c.GetRelativeSpeed(), 1.0f);
    EXPECT_EQ(c.GetNumActive(), 0);
    EXPECT_EQ(a.GetRefCount(), 1);
    for (int i = 0; i < tBlendFrameController::MAX_SLOTS; ++i) {
        const tBlendFrameController::PlayInfo& s = c.GetSlot(i);
        EXPECT_EQ(s.blendTime, 1.0f);
        EXPECT_EQ(s.blendRecip, 1.0f);
        EXPECT_EQ(s.weight, 0.0f);
        EXPECT_EQ(s.rangeEnd, -1.0f);
    }
}

TEST(BlendController, SetFrameAndLastFrameUseTheNewestSlot) {
    Animation a(10, 0), b(20, 0);
    BlendController c;
    c.SetAnimation(&a);
    c.SetAnimation(&b, 0.0f, 5.0f);
    c.SetFrame(30.0f);
    // 30 is clamped to the 20 frames of b, and slot 0 keeps its own frame. The last-frame
    // threshold is b's as well: 20 - 1 = 19, which 20 passes and 18.5 does not.
    EXPECT_EQ(c.GetFrame(), 20.0f);
    EXPECT_EQ(c.GetSlot(0).frame, 0.0f);
    EXPECT_TRUE(c.LastFrameReached());
    c.SetFrame(18.5f);
    EXPECT_FALSE(c.LastFrameReached());
    c.Reset();
}

TEST(BlendController, CopiesPlayTheNewestAnimationAlone) {
    Animation a(10, 0), b(10, 0);
    BlendController source;
    source.SetName("walk");
    source.SetFrameRange(1.0f, 9.0f);
    source.SetRelativeSpeed(2.0f);
    source.SetAnimation(&a);
    source.SetAnimation(&b, 3.0f, 5.0f);
    tFrameController* copy = source.Clone();
    BlendController* c = static_cast<BlendController*>(copy);
    EXPECT_EQ(c->GetUID(), tEntity::MakeUID("walk"));
    EXPECT_EQ(c->GetRangeStart(), 1.0f);
    EXPECT_EQ(c->GetRangeEnd(), 9.0f);
    EXPECT_EQ(c->GetRelativeSpeed(), 2.0f);
    EXPECT_EQ(c->GetNumActive(), 1);
    EXPECT_EQ(c->GetAnimation(), &b);
    // The copy restarts at frame 0, not at the source's 3 nor the range start of 1, and gives full
    // weight to an animation that had not begun to blend in at the source.
    EXPECT_EQ(c->GetFrame(), 0.0f);
    EXPECT_EQ(c->GetSlot(0).weight, 1.0f);
    // One reference each for the test, the source and the copy; releasing the copy brings the
    // count back to 2.
    EXPECT_EQ(b.GetRefCount(), 3);
    copy->Release();
    EXPECT_EQ(b.GetRefCount(), 2);
    source.Reset();
}

// An empty controller's copy holds one slot without animation, which counts as frame 0 and not
// at its last frame; a null animation does not blend in.
TEST(BlendController, SlotsWithoutAnimationAreInert) {
    Animation a(10, 0);
    BlendController empty;
    BlendController copy(&empty);
    EXPECT_EQ(copy.GetNumActive(), 1);
    EXPECT_EQ(copy.GetAnimation(), nullptr);
    copy.SetFrame(5.0f);
    EXPECT_EQ(copy.GetFrame(), 0.0f);
    EXPECT_FALSE(copy.LastFrameReached());
    copy.Advance(100.0f, true);
    copy.Update();
    EXPECT_EQ(copy.single + copy.blended, 0);
    copy.SetAnimation(nullptr, 2.0f, 4.0f);
    EXPECT_EQ(copy.GetNumActive(), 1);

    BlendController c;
    c.SetAnimation(&a);
    // Asking to blend to null leaves the slot count at 1, where a real animation with a blend time
    // would add a second slot.
    c.SetAnimation(nullptr, 2.0f, 4.0f);
    EXPECT_EQ(c.GetNumActive(), 1);
    c.Reset();
}

TEST(FrameRate, RatesThatAreNotFiniteAndPositiveBecomeThirty) {
    ReportCapture report;
    EXPECT_EQ(m3d::CheckFrameRate(24.0f, 0x4900), 24.0f);
    EXPECT_EQ(report.Take(), "");
    for (float rate : {0.0f, -1.0f, kNaN, kInf}) {
        // A rejected rate is replaced and reported in one line that carries the second argument in
        // hex. Take has to hand over just the text since its last call for the newline count to
        // hold per rate.
        EXPECT_EQ(m3d::CheckFrameRate(rate, 0x4900), 30.0f) << rate;
        const std::string text = report.Take();
        EXPECT_NE(text.find("0x4900"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

}  // namespace
