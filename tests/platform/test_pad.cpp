// Host pad library, video start-up, reset button and card-slot status.
#include <gtest/gtest.h>

#include "card_slot_control.h"
#include "os_control.h"
#include "pad_control.h"
#include "reset_button_control.h"
#include "vi_control.h"

namespace {

// Whole timer ticks in one millisecond. The tests count in milliseconds and SetMs multiplies by
// this, so each time set falls on a tick boundary.
constexpr uint64_t kTicksPerMs = HOST_OS_TIMER_CLOCK / 1000;

class PadTest : public ::testing::Test {
protected:
    // The clock, video and pad state live outside the fixture, so each test puts them back, or
    // counts and logs would carry over. Video and pads are left stopped here: a test can script
    // its steps at time 0 and then call Start.
    void SetUp() override {
        hostOsControlSetVirtualTime(true);
        hostOsControlSetTicksPerRead(1);
        SetMs(0);
        hostViControlReset();
        hostPadControlReset();
    }
    static void SetMs(uint64_t ms) { hostOsControlSetTime(ms * kTicksPerMs); }
    // Video has to come first. A pad init made before it is counted but leaves the pads stopped,
    // and reads then report HOST_PAD_ERR_NOT_READY.
    static void Start() {
        hostViInit();
        hostPadInit();
    }
    // One read at the given time, clamped as the controller system does it.
    struct Pads {
        // An array can't be returned by value, so ReadAt wraps it in a struct.
        HostPadStatus port[HOST_PAD_PORTS];
    };
    // Sets the clock to an absolute time rather than advancing it, so a test may go backwards or
    // read twice at one time. Each call makes one hostPadRead, which the read count includes. Pass
    // false for clamp to see the values as the read gave them.
    static Pads ReadAt(uint64_t ms, bool clamp = true) {
        SetMs(ms);
        Pads pads{};
        hostPadRead(pads.port);
        if (clamp) hostPadClamp(pads.port);
        return pads;
    }
};

TEST_F(PadTest, StartsOnlyAfterVideoAndToleratesRepeatedCalls) {
    Pads before = ReadAt(0);
    for (const HostPadStatus& p : before.port) EXPECT_EQ(p.error, HOST_PAD_ERR_NOT_READY);

    hostPadInit();  // video not running yet: the pads stay stopped
    EXPECT_FALSE(hostPadControlStarted());
    EXPECT_EQ(ReadAt(1).port[0].error, HOST_PAD_ERR_NOT_READY);

    hostViInit();
    hostViInit();
    EXPECT_TRUE(hostViIsInitialized());
    EXPECT_EQ(hostViControlInitCount(), 2);
    hostPadInit();
    hostPadInit();
    EXPECT_TRUE(hostPadControlStarted());
    // The init refused before video counts as well: one early call plus two later ones.
    EXPECT_EQ(hostPadControlInitCount(), 3);
    // The loop binds to a member of the returned temporary, which keeps the whole Pads alive until
    // the loop ends. The pads now run but nothing is plugged in, so the error changes from "not
    // ready" to "no pad".
    for (const HostPadStatus& p : ReadAt(2).port) EXPECT_EQ(p.error, HOST_PAD_ERR_NO_PAD);
    EXPECT_EQ(hostPadControlReadCount(), 3);
}

TEST_F(PadTest, ScriptStepsTakeEffectAtTheirTimeAndReadsAtOneTimeAgree) {
    hostPadControlPlug(0, 1);
    hostPadControlSetButtons(40, 1, HOST_PAD_BUTTON_A);
    HostPadStatus moved{};
    moved.buttons = HOST_PAD_BUTTON_B;
    moved.stickX = -20;
    moved.triggerRight = 90;
    moved.error = HOST_PAD_ERR_TRANSFER;  // ignored: errors come only from the port
    // SetState replaces the whole state, while SetButtons changes only the buttons. At 50 the
    // first gives B, stick -20 and trigger 90; the second then turns B into X and leaves the stick
    // and trigger alone.
    hostPadControlSetState(50, 1, &moved);
    hostPadControlSetButtons(50, 1, HOST_PAD_BUTTON_X);  // same time, added later: applied later
    Start();

    // One millisecond before the step at 40, the pad is present and at rest.
    EXPECT_EQ(ReadAt(39).port[1].buttons, 0);
    Pads a = ReadAt(40), b = ReadAt(40);
    EXPECT_EQ(a.port[1].buttons, HOST_PAD_BUTTON_A);
    EXPECT_EQ(b.port[1].buttons, HOST_PAD_BUTTON_A);

    HostPadStatus now = ReadAt(50).port[1];
    EXPECT_EQ(now.error, HOST_PAD_ERR_NONE);
    EXPECT_EQ(now.buttons, HOST_PAD_BUTTON_X);
    EXPECT_EQ(now.stickX, -20);
    EXPECT_EQ(now.triggerRight, 90);

    // Steps are used up: setting the clock back keeps the state reached.
    EXPECT_EQ(ReadAt(10).port[1].buttons, HOST_PAD_BUTTON_X);
    // A step for a time already passed applies at the next read.
    hostPadControlSetButtons(0, 1, HOST_PAD_BUTTON_Y);
    EXPECT_EQ(ReadAt(60).port[1].buttons, HOST_PAD_BUTTON_Y);
}

TEST_F(PadTest, UnplugAndReplugNeedRecalibrationOfTheRightPort) {
    hostPadControlPlug(0, 2);
    hostPadControlSetButtons(0, 2, HOST_PAD_BUTTON_START);
    hostPadControlUnplug(100, 2);
    hostPadControlPlug(200, 2);
    Start();

    EXPECT_EQ(ReadAt(16).port[2].error, HOST_PAD_ERR_NONE);
    // START is still scripted as held, but a port without a pad reports no buttons.
    HostPadStatus gone = ReadAt(100).port[2];
    EXPECT_EQ(gone.error, HOST_PAD_ERR_NO_PAD);
    EXPECT_EQ(gone.buttons, 0);

    // Plugged back, but the port stopped looking when it reported no pad.
    EXPECT_EQ(ReadAt(200).port[2].error, HOST_PAD_ERR_NO_PAD);
    // The mask becomes 0x4000000F. Port 2 answers to 0x20000000, which is not in it, so the port
    // keeps reporting no pad.
    hostPadRecalibrate(HOST_PAD_PORT_BIT(1) | 0x0000000Fu);  // other ports, stray low bits
    EXPECT_EQ(ReadAt(216).port[2].error, HOST_PAD_ERR_NO_PAD);
    hostPadRecalibrate(0x20000000u);
    HostPadStatus back = ReadAt(232).port[2];
    EXPECT_EQ(back.error, HOST_PAD_ERR_NONE);
    EXPECT_EQ(back.buttons, 0);  // a pad plugged in comes at rest

    ASSERT_EQ(hostPadControlRecalibrateCallCount(), 2);
    // The log keeps the mask as passed, stray low bits included.
    EXPECT_EQ(hostPadControlRecalibrateCall(0).portBits, 0x4000000Fu);
    EXPECT_EQ(hostPadControlRecalibrateCall(0).timeMs, 200u);
    EXPECT_EQ(hostPadControlRecalibrateCall(1).portBits, 0x20000000u);
    // An index past the last call gives a record of zeros instead of failing.
    EXPECT_EQ(hostPadControlRecalibrateCall(5).portBits, 0u);

    // Unplugged and plugged between two reads: the port never saw it gone.
    hostPadControlUnplug(240, 2);
    hostPadControlPlug(245, 2);
    // The state is looked at only when read. The reads at 232 and 248 both find a pad, so the gap
    // from 240 to 245 needs no recalibration.
    EXPECT_EQ(ReadAt(248).port[2].error, HOST_PAD_ERR_NONE);
}

TEST_F(PadTest, InjectedErrorsCoverTheirWindowAndPortOnly) {
    for (int p = 0; p < HOST_PAD_PORTS; ++p) {
        hostPadControlPlug(0, p);
        hostPadControlSetButtons(0, p, HOST_PAD_BUTTON_A);
    }
    // The end is exclusive: the error shows at 32 and 47 and is gone at 48.
    hostPadControlInjectError(32, 48, 0, HOST_PAD_ERR_TRANSFER);
    hostPadControlInjectError(32, 33, 3, HOST_PAD_ERR_NOT_READY);
    // Overlaps the first window on port 0. At 40 this one gives -2, and by 47 the longer window
    // shows through again with -3.
    hostPadControlInjectError(40, 41, 0, HOST_PAD_ERR_NOT_READY);  // later window wins
    hostPadControlInjectError(64, 65, 1, HOST_PAD_ERR_NO_PAD);
    hostPadControlInjectError(10, 10, 2, HOST_PAD_ERR_TRANSFER);    // empty: ignored
    hostPadControlInjectError(0, 100, 7, HOST_PAD_ERR_TRANSFER);    // no such port
    Start();

    struct Case {
        uint64_t ms;
        // Expected errors by port: 0 none, -1 no pad, -2 not ready, -3 transfer.
        int8_t errors[HOST_PAD_PORTS];
    } cases[] = {
        {10, {0, 0, 0, 0}},
        {31, {0, 0, 0, 0}},
        {32, {-3, 0, 0, -2}},
        {33, {-3, 0, 0, 0}},
        {40, {-2, 0, 0, 0}},
        {47, {-3, 0, 0, 0}},
        {48, {0, 0, 0, 0}},
        {64, {0, -1, 0, 0}},
        {80, {0, -1, 0, 0}},  // an injected "no pad" stops the port looking too
    };
    // The cases must stay in time order, because the "no pad" met at 64 has to persist into the
    // read at 80.
    for (const Case& c : cases) {
        Pads pads = ReadAt(c.ms);
        for (int p = 0; p < HOST_PAD_PORTS; ++p) {
            EXPECT_EQ(pads.port[p].error, c.errors[p]) << "at " << c.ms << " port " << p;
            // A stays held throughout. An error hides the buttons only while it lasts, and they
            // return without a new step.
            EXPECT_EQ(pads.port[p].buttons, c.errors[p] ? 0 : HOST_PAD_BUTTON_A) << "at " << c.ms;
        }
    }
    hostPadRecalibrate(HOST_PAD_PORT_BIT(1));
    // The window ended at 65, so after recalibration nothing keeps port 1 from finding its pad.
    EXPECT_EQ(ReadAt(96).port[1].error, HOST_PAD_ERR_NONE);
}

TEST_F(PadTest, ClampLimitsExtremeValues) {
    // Sticks are limited to -74..74 and analog values to 170. The rows sit on and just past the
    // limits, and -128 is included because its magnitude does not fit in int8_t.
    struct Case {
        int8_t stick;
        uint8_t analog;
        int8_t stickOut;
        uint8_t analogOut;
    } cases[] = {
        {-128, 255, -74, 170}, {127, 171, 74, 170}, {-75, 170, -74, 170},
        {74, 169, 74, 169},    {-74, 0, -74, 0},    {0, 1, 0, 1},
    };
    hostPadControlPlug(0, 0);
    Start();
    for (const Case& c : cases) {
        HostPadStatus in{};
        in.buttons = 0xFFFF;
        in.stickX = in.stickY = in.secondStickX = in.secondStickY = c.stick;
        in.triggerLeft = in.triggerRight = in.analogA = in.analogB = c.analog;
        // From the second case on the clock already stands at 1, so this step for time 0 is
        // overdue and applies at the next read.
        hostPadControlSetState(0, 0, &in);

        HostPadStatus raw = ReadAt(1, false).port[0];
        EXPECT_EQ(raw.stickX, c.stick);  // reading alone changes nothing but unknown buttons
        EXPECT_EQ(raw.buttons, HOST_PAD_BUTTONS_ALL);

        HostPadStatus out = ReadAt(1).port[0];
        EXPECT_EQ(out.stickX, c.stickOut);
        EXPECT_EQ(out.stickY, c.stickOut);
        EXPECT_EQ(out.secondStickX, c.stickOut);
        EXPECT_EQ(out.secondStickY, c.stickOut);
        EXPECT_EQ(out.triggerLeft, c.analogOut);
        EXPECT_EQ(out.triggerRight, c.analogOut);
        EXPECT_EQ(out.analogA, c.analogOut);
        EXPECT_EQ(out.analogB, c.analogOut);
    }
    // Both calls must accept null; the check is that the test gets past them.
    hostPadRead(nullptr);
    hostPadClamp(nullptr);
}

TEST_F(PadTest, MotorCommandsAreLoggedAndBadOnesIgnored) {
    Start();
    SetMs(16);
    hostPadSetMotor(0, HOST_PAD_MOTOR_RUMBLE);
    hostPadSetMotor(3, HOST_PAD_MOTOR_STOP_HARD);
    // The next three calls have a port outside 0..3 or an unknown command. They leave no log
    // entry, so only three of the six calls are counted.
    hostPadSetMotor(4, HOST_PAD_MOTOR_RUMBLE);
    hostPadSetMotor(-1, HOST_PAD_MOTOR_RUMBLE);
    hostPadSetMotor(1, 3);
    SetMs(32);
    hostPadSetMotor(0, HOST_PAD_MOTOR_STOP);

    ASSERT_EQ(hostPadControlMotorCallCount(), 3);
    HostPadMotorCall c0 = hostPadControlMotorCall(0), c1 = hostPadControlMotorCall(1),
                     c2 = hostPadControlMotorCall(2);
    EXPECT_EQ(c0.timeMs, 16u);
    EXPECT_EQ(c0.port, 0);
    EXPECT_EQ(c0.command, HOST_PAD_MOTOR_RUMBLE);
    EXPECT_EQ(c1.port, 3);
    EXPECT_EQ(c1.command, HOST_PAD_MOTOR_STOP_HARD);
    EXPECT_EQ(c2.timeMs, 32u);
    EXPECT_EQ(c2.command, HOST_PAD_MOTOR_STOP);
    EXPECT_EQ(hostPadControlMotorCall(3).port, 0);
    EXPECT_EQ(hostPadControlMotorState(0), HOST_PAD_MOTOR_STOP);
    EXPECT_EQ(hostPadControlMotorState(3), HOST_PAD_MOTOR_STOP_HARD);
    // Port 1 was sent only the invalid command 3, so it still has its initial state.
    EXPECT_EQ(hostPadControlMotorState(1), HOST_PAD_MOTOR_STOP);

    hostPadControlClearLogs();
    EXPECT_EQ(hostPadControlMotorCallCount(), 0);
    EXPECT_EQ(hostPadControlReadCount(), 0);
    // Clearing empties the logs and the read count but keeps what each motor was last told.
    EXPECT_EQ(hostPadControlMotorState(3), HOST_PAD_MOTOR_STOP_HARD);
}

// There is no fixture to reset this state, so the test itself puts the button and slot 1 back.
// Slots 2 and -1 do not exist: setting them does nothing and they read as not busy.
TEST(ResetButtonAndCardSlots, ReportWhatTheyAreSetTo) {
    EXPECT_FALSE(hostResetButtonIsDown());
    hostResetButtonControlSet(true);
    EXPECT_TRUE(hostResetButtonIsDown());
    hostResetButtonControlSet(false);
    EXPECT_FALSE(hostResetButtonIsDown());

    hostCardSlotControlSetBusy(1, true);
    hostCardSlotControlSetBusy(2, true);
    hostCardSlotControlSetBusy(-1, true);
    EXPECT_FALSE(hostCardSlotIsBusy(0));
    EXPECT_TRUE(hostCardSlotIsBusy(1));
    EXPECT_FALSE(hostCardSlotIsBusy(2));
    EXPECT_FALSE(hostCardSlotIsBusy(-1));
    hostCardSlotControlSetBusy(1, false);
    EXPECT_FALSE(hostCardSlotIsBusy(1));
}

}  // namespace
