// The listener's per-frame pass over the positional groups: cone, distance and rear factors, pan
// and front-back, the Doppler pitch factor and the aux send, and the undefined directions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "orvSoundHalListener.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

// Runs a started sound system with one positional group. Tests either run the whole frame service
// or call the listener's calculations directly on the group's information.
class ListenerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        system = Start();
        // Fetched after Start, once the system is up.
        listener = orvSoundHalListener::GetInstance();
        group = orvSoundHalPositionalGroupCreate(kSound);
        // A plain pointer to the group's own information. It holds no reference, so it may be used
        // only while `group` is alive.
        info = group->GetPositionalInformation();
    }
    void TearDown() override {
        // The group must go before the system is torn down. Left to the member's destructor it
        // would be released only after TearDown had finished.
        group = nullptr;
        SoundTest::TearDown();
    }
    void Place(float x, float y, float z) {
        orvSoundVector at = {x, y, z};
        group->SetPosition(at);
    }

    IOrvSoundHalSystem* system = nullptr;
    orvSoundHalListener* listener = nullptr;
    ref<IOrvSoundHalPositionalGroup> group;
    orvSoundHalPositionalInformation* info = nullptr;
};

}  // namespace

TEST_F(ListenerTest, ASourceAtTheListenerIsNeutral) {
    system->SetOutputMode(orvSoundOutputMode_Surround);
    orvSoundVector coneDirection = {1.0f, 0.0f, 0.0f};
    // The cone, the distances and the velocity are set so that each would change a factor at any
    // other place; at the listener there is no direction to measure them by.
    group->SetCone(coneDirection, 10.0f, 20.0f, 0.1f);
    group->SetDistances(0.5f, 100.0f);
    orvSoundVector moving = {50.0f, 0.0f, 0.0f};
    group->SetVelocity(moving);
    // Anywhere but 0 would be shaped by the cone, the distance and the rear.
    Place(0.0f, 0.0f, 0.0f);
    system->ServiceOncePerFrame();  // the group has no voice: it is computed all the same
    EXPECT_EQ(info->volumeFactor, 1.0f);
    EXPECT_EQ(info->panFactor, 0.0f);
    EXPECT_EQ(info->frontBackFactor, 0.0f);
    EXPECT_EQ(info->pitchFactor, 1.0f);
    // The value that stands for no aux send of its own.
    EXPECT_EQ(info->auxSend, 0xFFFFFFFFu);

    Place(0.0f, 0.0f, -50.0f);  // behind, beyond the cone
    system->ServiceOncePerFrame();
    // Outside the cone gives 0.1 and straight behind gives 0.5, together 0.05. Being strictly
    // below that needs the distance factor as well.
    EXPECT_LT(info->volumeFactor, 0.05f);
    EXPECT_EQ(info->frontBackFactor, -1.0f);
}

TEST_F(ListenerTest, DopplerPitchFollowsTheClosingSpeed) {
    // In front of the listener, so a negative source velocity along z closes the distance.
    Place(0.0f, 0.0f, 10.0f);
    struct Case {
        // Only the relative speed along the line between the two counts. Closing at 100 gives 345
        // / (345 - 100), about 1.41, whichever side moves, and receding gives (345 - speed) / 345.
        // The speed is capped at 344.99, which keeps the divisor and the factor above 0.
        float sourceVelocity, listenerVelocity, doppler;
        float expected;
    } cases[] = {
        {-100.0f, 0.0f, 1.0f, 345.0f / 245.0f},             // approaching at 100
        {0.0f, 100.0f, 1.0f, 345.0f / 245.0f},              // the listener approaching
        {400.0f, 0.0f, 1.0f, (345.0f - 344.99f) / 345.0f},  // receding faster than sound
        {-400.0f, 0.0f, 1.0f, 345.0f / (345.0f - 344.99f)},
        {-100.0f, 0.0f, 0.0f, 1.0f},  // Doppler off
        {30.0f, 30.0f, 1.0f, 1.0f},   // moving together
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceVelocity);
        orvSoundVector source = {0.0f, 0.0f, c.sourceVelocity};
        orvSoundVector own = {0.0f, 0.0f, c.listenerVelocity};
        group->SetVelocity(source);
        listener->SetVelocity(&own);
        listener->SetDopplerFactor(c.doppler);
        listener->CalculatePositionalInformation(info);
        EXPECT_FLOAT_EQ(info->pitchFactor, c.expected);
    }
}

TEST_F(ListenerTest, VolumeIsConeTimesDistanceTimesRear) {
    // The exponent of the distance factor. Its base, with the minimum at 1, is 1 + roll-off x
    // (distance - 1): at distance 2 that is 2 for roll-off 1 and 4 for roll-off 3.
    const float kRoll = -2.053083658218384f;
    // The distance rows use a cone of 360, which shapes nothing, and the cone rows stand at the
    // minimum distance, so each row isolates one factor. A distance of 50 with a maximum of 3
    // counts as 3.
    struct Case {
        const char* name;
        orvSoundVector at, coneDirection;
        // Cone angles are measured from the axis and blended linearly. In the halfway row the
        // listener is 60 degrees off the axis, midway between 30 and 90, which gives 1 + 0.5 x
        // (0.2 - 1) = 0.6.
        float inside, outside, outsideVolume, minimum, maximum, rollOff;
        // The rear factor is 1 at the side and 0.5 straight behind. It is already 0.75 at z =
        // -0.29, so it does not fall evenly with z.
        float expected;
    } cases[] = {
        {"twice the minimum distance", {0, 0, 2}, {0, 0, -1}, 360, 360, 1, 1, 100, 1, std::pow(2.0f, kRoll)},
        {"roll-off 3", {0, 0, 2}, {0, 0, -1}, 360, 360, 1, 1, 100, 3, std::pow(4.0f, kRoll)},
        {"inside the minimum", {0, 0, 0.5f}, {0, 0, -1}, 360, 360, 1, 1, 100, 1, 1.0f},
        {"capped at the maximum", {0, 0, 50}, {0, 0, -1}, 360, 360, 1, 1, 3, 1, std::pow(3.0f, kRoll)},
        {"facing the listener", {0, 0, 1}, {0, 0, -1}, 30, 90, 0.2f, 1, 100, 1, 1.0f},
        {"outside the cone", {0, 0, 1}, {1, 0, 0}, 30, 90, 0.2f, 1, 100, 1, 0.2f},
        {"halfway through the cone", {0, 0, 1}, {0.8660254f, 0, -0.5f}, 30, 90, 0.2f, 1, 100, 1, 0.6f},
        {"at the side", {1, 0, 0}, {-1, 0, 0}, 360, 360, 1, 1, 100, 1, 1.0f},
        {"half behind", {0.9570266f, 0, -0.29f}, {0, 0, -1}, 360, 360, 1, 1, 100, 1, 0.75f},
        {"behind", {0, 0, -1}, {0, 0, -1}, 360, 360, 1, 1, 100, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->SetPosition(c.at);
        group->SetCone(c.coneDirection, c.inside, c.outside, c.outsideVolume);
        group->SetDistances(c.minimum, c.maximum);
        listener->SetRollOffFactor(c.rollOff);
        EXPECT_NEAR(listener->CalculatePositionalVolumeFactor(info), c.expected, 1e-4f);
    }
}

TEST_F(ListenerTest, PanAndFrontBack) {
    struct Case {
        orvSoundVector at;
        // Both are parts of the unit direction to the source, so the distance drops out: (3, 0, 3)
        // gives 0.7071 for each.
        float pan, frontBack;
    } cases[] = {{{5, 0, 0}, 1.0f, 0.0f}, {{-5, 0, 0}, -1.0f, 0.0f}, {{0, 0, 5}, 0.0f, 1.0f}, {{0, 0, -5}, 0.0f, -1.0f},
                 {{3, 0, 3}, 0.70710677f, 0.70710677f}};
    for (bool surround : {false, true}) {
        listener->SetSupportSurround(surround);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.at.x * 10 + c.at.z);
            group->SetPosition(c.at);
            // 9 lies outside the range of both factors, so an output left unwritten is noticed.
            float pan = 9.0f, frontBack = 9.0f;
            listener->CalculatePositionalPanFactor(info, &pan, &frontBack);
            EXPECT_NEAR(pan, c.pan, 1e-6f);
            // Without surround the front-back factor is written as 0, while the pan stays the
            // same.
            EXPECT_NEAR(frontBack, surround ? c.frontBack : 0.0f, 1e-6f);
        }
    }
    // The environment's aux send only while its effects are on.
    listener->SetEnvironmentAuxSend(1);
    listener->CalculatePositionalInformation(info);
    EXPECT_EQ(info->auxSend, 0xFFFFFFFFu);
    listener->SetEnvEffectsEnabled(true);
    listener->CalculatePositionalInformation(info);
    EXPECT_EQ(info->auxSend, 1u);
}

TEST_F(ListenerTest, UndefinedDirectionsGiveTheNeutralValues) {
    listener->SetSupportSurround(true);
    Place(3.0f, 4.0f, 5.0f);
    orvSoundVector zero = {0.0f, 0.0f, 0.0f};
    orvSoundVector up = {0.0f, 1.0f, 0.0f};
    orvSoundVector forward = {0.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        std::function<void()> set;
        // Which factors must be exactly neutral. False makes no claim about the value beyond its
        // being finite.
        bool neutralVolume, neutralPan, neutralFrontBack;
    } cases[] = {
        {"no cone direction", [&] { group->SetCone(zero, 10, 20, 0.1f); }, true, false, false},
        {"a cone without width", [&] { group->SetCone(up, 0, 0, 0.1f); }, true, false, false},
        {"no minimum distance", [&] { group->SetDistances(0.0f, 100.0f); }, true, false, false},
        {"no front", [&] { listener->SetOrientation(&zero, &up); }, true, true, true},
        {"front along top", [&] { listener->SetOrientation(&up, &up); }, false, true, false},
    };
    // Every row starts again from a neutral cone, distance and orientation, so one broken setting
    // never carries over into the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->SetCone(forward, 360, 360, 1);
        // The source is about 7.07 away, the root of 9 + 16 + 25, and so inside the minimum of 10.
        group->SetDistances(10.0f, 100.0f);  // the source within it: distance factor 1
        listener->SetOrientation(&forward, &up);
        // Runs after the reset, so it spoils just its one setting.
        c.set();
        listener->CalculatePositionalInformation(info);
        // Normalising a zero vector or dividing by a zero width can give NaN or infinity, which
        // would spread through every later product; hence all four factors are checked in each
        // row.
        EXPECT_TRUE(std::isfinite(info->volumeFactor));
        EXPECT_TRUE(std::isfinite(info->panFactor));
        EXPECT_TRUE(std::isfinite(info->frontBackFactor));
        EXPECT_TRUE(std::isfinite(info->pitchFactor));
        // A cone without width counts as no cone: the listener is off its axis, yet the volume is
        // 1 and not the outside volume 0.1.
        if (c.neutralVolume) {
            EXPECT_EQ(info->volumeFactor, 1.0f);
        }
        // With the front along the top there is no sideways axis, so the pan is 0, while front and
        // back can still be told apart. Without a front neither is defined.
        if (c.neutralPan) {
            EXPECT_EQ(info->panFactor, 0.0f);
        }
        if (c.neutralFrontBack) {
            EXPECT_EQ(info->frontBackFactor, 0.0f);
        }
    }
}
