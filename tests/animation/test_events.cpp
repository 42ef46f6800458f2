/*
 * Moves an event controller through event animations and compares what reaches a recording
 * recipient with the events due. Each event carries its array index as its parameter, so the
 * recorded list shows both which events fired and in what order. A test wires the controller with
 * Play, moves it with SetFrame or Advance, and Update then fires what lies between the previous
 * frame and the current one. The last controller test works out the due events independently for
 * every step of a long walk. A separate test checks how strings are found in an event's data
 * block.
 */
#include <cstring>
// Event controllers firing the events of an event animation over the frames played.
#include <gtest/gtest.h>

#include <vector>

#include "tEvent.h"

namespace {

// Keeps the parameter rather than the event, so the record stays valid after an animation is gone.
// The list grows until a test clears it, so later expectations include earlier events.
struct Recorder final : tEventRecipient {
    void OnEvent(tEvent* event, tEventOrigin* origin) override {
        fired.push_back(event->GetParameter());
        origins.push_back(origin);
    }
    std::vector<unsigned> fired;
    std::vector<tEventOrigin*> origins;
};

// An animation of `frames` frames with one event per time, each event's parameter its index.
tEventAnimation* MakeAnimation(int frames, bool cyclic, const std::vector<float>& times) {
    // The number of events is fixed at construction; SetEvent below only fills the slots, in the
    // order given, without sorting by time.
    auto* animation = new tEventAnimation(static_cast<int>(times.size()));
    animation->SetNumFrames(frames);
    animation->SetCyclic(cyclic ? 1 : 0);
    for (size_t i = 0; i < times.size(); ++i) {
        auto* event = new tGenericEvent();
        event->SetParameter(static_cast<unsigned>(i));
        animation->SetEvent(static_cast<int>(i), event, times[i]);
    }
    return animation;
}

// Each test gets a fresh fixture, so the controller starts without an animation and the record
// starts empty.
struct EventControllerTest : ::testing::Test {
    // Wires controller, recorder and origin together. Meant to be called once per test: later
    // changes of animation go straight to the controller. The animation needs no reference from
    // the caller.
    void Play(tAnimation* animation) {
        controller.AddRef();
        controller.SetAnimation(animation);
        controller.SetRecipient(&recorder);
        controller.SetOrigin(&origin);
    }
    tEventController controller;
    Recorder recorder;
    tEventOrigin origin;
};

TEST_F(EventControllerTest, FiresTheEventsPassedOverEachInterval) {
    Play(MakeAnimation(20, false, {0.0f, 5.0f, 10.0f}));
    // The first step runs from 0 to 6 and includes the event at frame 0 itself, so indices 0 and 1
    // fire. The next runs from just after 6 to 12 and adds only index 2.
    controller.SetFrame(6.0f);
    controller.Update();
    EXPECT_EQ(recorder.fired, (std::vector<unsigned>{0, 1}));
    controller.SetFrame(12.0f);
    controller.Update();
    EXPECT_EQ(recorder.fired, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(recorder.origins, (std::vector<tEventOrigin*>(3, &origin)));
    // Standing still fires nothing.
    controller.Update();
    EXPECT_EQ(recorder.fired.size(), 3u);
}

TEST_F(EventControllerTest, AWrapFiresTheEndThenTheStartInArrayOrder) {
    // Array order, not time order: the event at 1 comes before the one at 11.5.
    Play(MakeAnimation(12, true, {1.0f, 11.5f, 0.0f, 2.0f, 11.0f, 3.0f}));
    // Setting the same animation again with a start frame places the controller at 11 without
    // playing the frames before it. The event at 11 therefore counts as already passed.
    controller.SetAnimation(controller.GetAnimation(), 11.0f, 0.0f);
    // The time is 100 ms, which is 3 frames at 30 a second; true runs the update within the call.
    controller.Advance(1000.0f / 30.0f * 3.0f, true);  // 11 + 3 wraps to 2
    EXPECT_FLOAT_EQ(controller.GetFrame(), 2.0f);
    // Up to the end only 11.5 is passed, index 1. From the start to 2 come times 1, 0 and 2,
    // indices 0, 2 and 3. Each half keeps array order.
    EXPECT_EQ(recorder.fired, (std::vector<unsigned>{1, 0, 2, 3}));
}

TEST_F(EventControllerTest, AnEventAtThePreviousFrameDoesNotFireAgain) {
    Play(MakeAnimation(20, false, {4.0f, 8.0f}));
    // The interval is open at its start: from 4 to 8 it leaves out the event at 4 and takes in the
    // one at 8.
    controller.SetAnimation(controller.GetAnimation(), 4.0f, 0.0f);
    controller.SetFrame(8.0f);
    controller.Update();
    EXPECT_EQ(recorder.fired, (std::vector<unsigned>{1}));
}

TEST_F(EventControllerTest, WithoutARecipientThePassedEventsWaitForOne) {
    Play(MakeAnimation(20, false, {2.0f, 5.0f, 9.0f}));
    controller.SetRecipient(nullptr);
    controller.SetFrame(6.0f);
    controller.Update();
    // Without a recipient the previous frame stays behind, so the interval keeps growing. The next
    // Update covers 0 to 7 and delivers the events at 2 and 5.
    EXPECT_FLOAT_EQ(controller.GetPreviousFrame(), 0.0f);
    controller.SetRecipient(&recorder);
    controller.SetFrame(7.0f);
    controller.Update();
    EXPECT_EQ(recorder.fired, (std::vector<unsigned>{0, 1}));
}

TEST_F(EventControllerTest, OtherAnimationsFireNothingAndClonesKeepTheWiring) {
    // An animation that is not an event animation, so the controller has nothing to fire from it.
    struct Plain : tAnimation {};
    auto* plain = new Plain();
    plain->SetNumFrames(10);
    EXPECT_FALSE(controller.ValidateAnimation(plain));
    Play(plain);
    controller.SetFrame(5.0f);
    controller.Update();
    EXPECT_TRUE(recorder.fired.empty());

    controller.SetName("events");
    controller.SetRelativeSpeed(2.0f);
    tFrameController* clone = controller.Clone();
    auto* copy = dynamic_cast<tEventController*>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUID(), tEntity::MakeUID("events"));
    EXPECT_EQ(copy->GetRecipient(), &recorder);
    EXPECT_EQ(copy->GetOrigin(), &origin);
    EXPECT_FLOAT_EQ(copy->GetRelativeSpeed(), 2.0f);
    EXPECT_EQ(copy->GetAnimation(), nullptr);
    // No reference was taken on the clone, so it is deleted directly.
    delete clone;
}

TEST(EventData, StringSlotsResolveOnlyInsideTheBlock) {
    tGenericEvent event;
    auto* block = new unsigned char[16]();
    // A slot is a 4-byte offset from the start of the block. Slot 0 points to byte 8; slot 1 first
    // gets 16, just past the end, and later 12.
    const uint32_t good = 8, outside = 16, unterminated = 12;
    std::memcpy(block, &good, 4);
    std::memcpy(block + 4, &outside, 4);
    // Four bytes take in the terminator of "abc".
    std::memcpy(block + 8, "abc", 4);
    // Here the four bytes are all letters, so a string starting at 12 reaches the end of the block
    // without a terminator.
    std::memcpy(block + 12, "wxyz", 4);
    event.SetData(block, true);
    // The length is what offsets are checked against, so it must match the block.
    event.SetDataLength(16);
    EXPECT_STREQ(event.GetDataString(0), "abc");
    EXPECT_EQ(event.GetDataString(1), nullptr);
    std::memcpy(block + 4, &unterminated, 4);
    EXPECT_EQ(event.GetDataString(1), nullptr);
    // Slot 4 would itself lie at bytes 16 to 19, outside the block, so its offset must not even be
    // read.
    EXPECT_EQ(event.GetDataString(4), nullptr);
}

}  // namespace

namespace {

// The events a step from `lo` to `hi` must fire, by the rule itself: over (lo, hi], or for a step
// back over (lo, frames] then (0, hi], events at frame 0 belonging to the first step; array order.
std::vector<unsigned> Expected(const std::vector<float>& times, float frames, float lo, float hi) {
    std::vector<unsigned> out;
    auto over = [&](float a, float b) {
        // The test below is strict at the start, so an event at exactly 0 would be missed; moving
        // the start slightly below 0 lets it in.
        if (a == 0.0f) a = -1e-5f;
        for (size_t i = 0; i < times.size(); ++i)
            if (a < times[i] && times[i] <= b) out.push_back(static_cast<unsigned>(i));
    };
    // Equal frames match neither branch and give an empty list. A step from 11 to 2 with 12 frames
    // takes (11, 12] and then everything from 0 up to 2.
    if (lo < hi) {
        over(lo, hi);
    } else if (lo > hi) {
        over(lo, frames);
        over(0.0f, hi);
    }
    return out;
}

// Long walks forward, back, standing still and over the wrap, on times that repeat and on times
// out of order, with the animation swapped in between: every step fires what the rule says.
TEST_F(EventControllerTest, EveryStepOfALongWalkFiresWhatTheRuleSays) {
    const std::vector<std::vector<float>> timings = {
        {0.0f, 2.0f, 2.0f, 2.0f, 3.5f, 7.0f, 7.0f, 11.0f, 12.0f},
        {5.0f, 1.0f, 9.0f, 3.0f, 3.0f, 0.0f},
        {},
    };
    std::vector<tEventAnimation*> animations;
    for (const std::vector<float>& times : timings) {
        animations.push_back(MakeAnimation(12, true, times));
        // Swapping animations makes the controller drop the old one; this reference keeps each
        // alive for later rounds.
        animations.back()->AddRef();
    }
    Play(animations[0]);
    const float steps[] = {1.0f, 2.0f, 2.0f, 3.0f, 3.5f, 7.0f, 6.0f, 9.0f, 11.0f, 12.0f, 0.5f, 2.0f,
                           7.0f, 7.5f, 3.5f, 3.6f, 12.0f, 2.0f, 4.0f, 11.5f, 0.0f, 0.0f, 2.0f, 5.0f};
    for (int round = 0; round < 6; ++round) {
        const size_t which = round % 3 == 2 ? (round / 3) % timings.size() : 0;
        if (round > 0) {
            controller.SetAnimation(animations[which]);
            controller.SetFrame(0.0f);
        }
        for (float step : steps) {
            // Odd rounds take the steps as listed and even ones mirror them, so 1 becomes 11 and
            // most rises become steps back over the wrap.
            const float frame = round % 2 ? step : 12.0f - step;
            // Read before the step, because Update moves the previous frame on. The new frame is
            // read back from the controller instead of reusing the value passed in, so the rule is
            // applied to the frame really reached.
            const float lo = controller.GetPreviousFrame();
            controller.SetFrame(frame);
            const float hi = controller.GetFrame();
            // Cleared at each step, so a wrong event is reported where it happens and does not
            // spoil later comparisons.
            recorder.fired.clear();
            controller.Update();
            SCOPED_TRACE(testing::Message() << "round " << round << " from " << lo << " to " << hi);
            EXPECT_EQ(recorder.fired, Expected(timings[which], 12.0f, lo, hi));
        }
    }
    // The controller lets go first, so the releases below give back the last references.
    controller.SetAnimation(nullptr);
    for (tEventAnimation* a : animations) a->Release();
}

}  // namespace
