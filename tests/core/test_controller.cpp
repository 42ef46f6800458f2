// Controller system over the scripted host pads and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "orvController.h"
#include "orvMemory.h"
#include "os_control.h"
#include "pad_control.h"
#include "vi_control.h"

namespace {

constexpr int kAllocator = 12;  // not registered: served by the OS heap
constexpr uint64_t kTicksPerMs = HOST_OS_TIMER_CLOCK / 1000;

// Times are absolute milliseconds on the same scale as the times given to the scripted pads, so a
// pad plugged at 40 is first seen by a poll at 40 or later.
void SetMs(uint64_t ms) { hostOsControlSetTime(ms * kTicksPerMs); }

// Records connection changes and holds every controller it is told of, as the game's own
// controllers do.
class ConnectionRecorder final : public IOrvControllerConnectionChangeCallback {
public:
    // State and location are copied during the callback, because the same controller object is
    // reported again later with a different state.
    struct Event {
        IOrvController* controller;
        bool connected;
        std::string location;
    };
    ~ConnectionRecorder() { ReleaseAll(); }
    void OnControllerConnectionStatusChange(IOrvController* controller) override {
        events.push_back({controller, controller->IsConnected(), controller->GetLocation()});
        // A controller that comes back is reported through the same pointer. The search keeps it
        // to one reference, matching the single Release in ReleaseAll.
        if (hold && std::find(held.begin(), held.end(), controller) == held.end()) {
            controller->AddRef();
            held.push_back(controller);
        }
        // This runs after the event is stored, so a test can change the system's callback list in
        // the middle of a walk and still find the event recorded.
        if (onChange) onChange();
    }
    // Clearing the list makes a second call harmless, which is needed because TearDown calls this
    // and the destructor calls it again.
    void ReleaseAll() {
        for (IOrvController* c : held) c->Release();
        held.clear();
    }
    std::vector<Event> events;
    std::vector<IOrvController*> held;
    // Set to false for a recorder that should only listen and take no references.
    bool hold = true;
    std::function<void()> onChange;
};

// The user number is the one given at registration, so one recorder can serve many points and
// still tell them apart.
class PointRecorder final : public IOrvControllerInputPointCallback {
public:
    struct Change {
        unsigned int user;
        float value;
    };
    void OnControllerInputPointChange(unsigned int user, float value) override { changes.push_back({user, value}); }
    std::vector<Change> changes;
};

class ControllerTest : public ::testing::Test {
protected:
    // Some tests also call this at the start of each round of a loop, so it has to reset the
    // clock, the video, the pads and the recorded events, not rely on a fresh fixture.
    void SetUp() override {
        orvMemoryInitialize();
        hostOsControlSetVirtualTime(true);
        hostOsControlSetTicksPerRead(1);
        SetMs(0);
        hostViControlReset();
        hostPadControlReset();
        recorder.events.clear();
        // Taken after the memory system is initialized, so its own blocks do not count as leaked
        // in TearDown.
        baselineBlocks = hostOsControlHeapBlocksInUse();
    }
    // References to controllers are given back before the system is released. Tests that loop call
    // this themselves and the framework calls it once more, which works because the pointer is
    // cleared and tested for null.
    void TearDown() override {
        recorder.ReleaseAll();
        if (system) system->Release();
        system = nullptr;
        // Gone with the system: no more reads, and every block given back.
        int reads = hostPadControlReadCount();
        // This time is far beyond any poll period used here, so a system that was still being
        // serviced would read the pads and change the count.
        ServiceAt(100000);
        EXPECT_EQ(hostPadControlReadCount(), reads);
        EXPECT_EQ(hostOsControlHeapBlocksInUse(), baselineBlocks);
    }

    // With the callback, controllers appear through the recorder at the polls. Without it, pads
    // already plugged in get their controllers during creation.
    void Create(bool withCallback = true) {
        system = orvControllerInitialize(withCallback ? &recorder : nullptr, kAllocator);
        ASSERT_NE(system, nullptr);
    }
    static void ServiceAt(uint64_t ms) {
        SetMs(ms);
        orvControllerSystemService();
    }
    // Services every 16 ms from `from` to `to`, both included.
    static void ServiceEvery16(uint64_t from, uint64_t to) {
        for (uint64_t t = from; t <= to; t += 16) ServiceAt(t);
    }
    // A missing point yields -1, which lies outside the default range of 0 to 1, so the comparison
    // fails as well and no null pointer is used.
    static float Value(IOrvController* c, const char* name, unsigned int* since = nullptr) {
        IOrvControllerInputPoint* p = c->GetInputPointByName(name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->GetCurrentValue(since) : -1.0f;
    }

    IOrvControllerSystem* system = nullptr;
    ConnectionRecorder recorder;
    int baselineBlocks = 0;
};

TEST_F(ControllerTest, WithoutCallbackPadsPresentGetControllersAtOnce) {
    hostPadControlPlug(0, 1);
    HostPadStatus held{};
    held.buttons = HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_START;
    // Sticks are limited to -74..74 and mapped by (v + 74) / 148: 74 gives 1, -74 gives 0 and a
    // centred stick gives 0.5. Triggers are divided by 170, so 85 gives 0.5.
    held.stickX = 74;
    held.stickY = -128;  // clamped to -74
    held.triggerRight = 85;
    hostPadControlSetState(0, 1, &held);
    Create(false);

    EXPECT_TRUE(hostPadControlStarted());  // video first, then the pads
    EXPECT_EQ(hostViControlInitCount(), 1);
    ASSERT_EQ(system->GetNumberOfControllers(), 1u);
    IOrvController* c = system->GetControllerByIndex(0);
    EXPECT_EQ(system->GetControllerAtLocation("Channel1"), c);
    // Locations must match exactly, including case, and a port without a pad has no controller to
    // return.
    EXPECT_EQ(system->GetControllerAtLocation("Channel0"), nullptr);
    EXPECT_EQ(system->GetControllerAtLocation("channel1"), nullptr);
    EXPECT_STREQ(c->GetLocation(), "Channel1");
    EXPECT_TRUE(c->IsConnected());
    EXPECT_STREQ(c->GetType(), "GcnStandard");
    EXPECT_STREQ(c->GetClassification(), "Joystick");

    // The points took the pad's values without callbacks.
    EXPECT_EQ(Value(c, "A"), 1.0f);
    EXPECT_EQ(Value(c, "Menu"), 1.0f);
    EXPECT_EQ(Value(c, "B"), 0.0f);
    EXPECT_EQ(Value(c, "LeftStickX"), 1.0f);
    EXPECT_EQ(Value(c, "LeftStickY"), 0.0f);
    EXPECT_EQ(Value(c, "RightStickX"), 0.5f);
    EXPECT_FLOAT_EQ(Value(c, "AnalogTriggerR"), 0.5f);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ControllerTest, PointTableAndQueries) {
    hostPadControlPlug(0, 0);
    Create(false);
    IOrvController* c = system->GetControllerByIndex(0);
    ASSERT_NE(c, nullptr);

    // The order is part of what is tested: the position here is the point's index, and the value
    // tables and recorded user numbers further down rely on it.
    const char* names[] = {"DPadLeft",   "DPadRight",   "DPadDown",       "DPadUp",         "TriggerZ",
                           "TriggerR",   "TriggerL",    "A",              "B",              "X",
                           "Y",          "Menu",        "LeftStickX",     "LeftStickY",     "RightStickX",
                           "RightStickY", "AnalogTriggerL", "AnalogTriggerR", "AnalogA",    "AnalogB"};
    const char* types[] = {"Button", "Button", "Button", "Button", "Button", "Button", "Button",
                           "Button", "Button", "Button", "Button", "Button", "XAxis",  "YAxis",
                           "XAxis",  "YAxis",  "AnalogButton", "AnalogButton", "AnalogButton", "AnalogButton"};
    ASSERT_EQ(c->GetNumberOfInputPoints(), 20u);
    for (unsigned int i = 0; i < 20; ++i) {
        IOrvControllerInputPoint* p = c->GetInputPointByIndex(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), names[i]);
        EXPECT_STREQ(p->GetType(), types[i]);
        EXPECT_EQ(c->GetInputPointByName(names[i]), p);
    }
    EXPECT_EQ(c->GetInputPointByIndex(20), nullptr);
    EXPECT_EQ(c->GetInputPointByName("a"), nullptr);  // case-sensitive
    EXPECT_EQ(c->GetNumberOfInputPointsOfType("Button"), 12u);
    EXPECT_EQ(c->GetNumberOfInputPointsOfType("XAxis"), 2u);
    EXPECT_EQ(c->GetNumberOfInputPointsOfType("AnalogButton"), 4u);
    EXPECT_EQ(c->GetNumberOfInputPointsOfType("button"), 0u);
    // The index counts only points of that type. LeftStickX is XAxis 0 and RightStickX is XAxis 1,
    // although they are points 12 and 14 of the whole table.
    EXPECT_EQ(c->GetInputPointByTypeAndIndex("XAxis", 1), c->GetInputPointByName("RightStickX"));
    EXPECT_EQ(c->GetInputPointByTypeAndIndex("XAxis", 2), nullptr);

    ASSERT_EQ(c->GetNumberOfOutputPoints(), 1u);
    IOrvControllerOutputPoint* motor = c->GetOutputPointByIndex(0);
    EXPECT_STREQ(motor->GetName(), "Motor");
    EXPECT_STREQ(motor->GetType(), "Analog");
    EXPECT_EQ(c->GetOutputPointByName("Motor"), motor);
    EXPECT_EQ(c->GetOutputPointByTypeAndIndex("Analog", 0), motor);
    EXPECT_EQ(c->GetNumberOfOutputPointsOfType("Analog"), 1u);
    EXPECT_EQ(c->GetOutputPointByIndex(1), nullptr);
    // Gains outside 0 to 1 are limited to the nearer end, and so are tolerances below.
    motor->SetGain(3.0f);
    EXPECT_EQ(motor->GetGain(), 1.0f);
    motor->SetGain(-1.0f);
    EXPECT_EQ(motor->GetGain(), 0.0f);

    IOrvControllerInputPoint* x = c->GetInputPointByName("LeftStickX");
    x->SetTolerance(2.0f);
    EXPECT_EQ(x->GetTolerance(), 1.0f);
    x->SetTolerance(-0.5f);
    EXPECT_EQ(x->GetTolerance(), 0.0f);
    x->SetRange(-1.0f, 1.0f);
    // Both start at 5, a value outside the range just set, so an output that was not written shows
    // up. Either pointer may be null when only one end is wanted.
    float lo = 5, hi = 5;
    x->GetRange(&lo, nullptr);
    x->GetRange(nullptr, &hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 1.0f);
    EXPECT_EQ(x->GetCurrentValue(nullptr), 0.0f);  // centred: 0.5 of -1..1
}

TEST_F(ControllerTest, PlugUnplugAndReplugOnEveryPortReuseTheController) {
    for (int port = 0; port < HOST_PAD_PORTS; ++port) {
        SCOPED_TRACE(port);
        // The framework has already run SetUp once, but every port needs its own clean start,
        // paired with the TearDown at the end of the round.
        SetUp();
        // The service at 0 only sets the time base and polls follow at 16, 32 and so on. The plug
        // at 40 is therefore seen at 48, the unplug at 100 is seen at 112, and the plug at 150 is
        // seen at 160.
        hostPadControlPlug(40, port);
        hostPadControlUnplug(100, port);
        hostPadControlPlug(150, port);
        Create();
        EXPECT_EQ(system->GetNumberOfControllers(), 0u);

        ServiceEvery16(0, 256);
        ASSERT_EQ(recorder.events.size(), 3u);
        IOrvController* c = recorder.events[0].controller;
        EXPECT_TRUE(recorder.events[0].connected);
        EXPECT_EQ(recorder.events[0].location, "Channel" + std::to_string(port));
        // The same pointer in all three events shows that unplugging keeps the controller object
        // and that the returning pad takes it over.
        EXPECT_EQ(recorder.events[1].controller, c);
        EXPECT_FALSE(recorder.events[1].connected);
        EXPECT_EQ(recorder.events[2].controller, c);
        EXPECT_TRUE(recorder.events[2].connected);
        EXPECT_EQ(system->GetNumberOfControllers(), 1u);
        EXPECT_TRUE(c->IsConnected());

        // Every poll recalibrates exactly the ports that reported no pad.
        uint32_t bit = HOST_PAD_PORT_BIT(port);
        for (int i = 0; i < hostPadControlRecalibrateCallCount(); ++i) {
            HostPadRecalibrateCall call = hostPadControlRecalibrateCall(i);
            // These are the polls that found the pad: 48 to 96, then from 160 on. The polls at
            // 112, 128 and 144 still count as empty, although the pad is plugged in again at 150.
            bool padIn = (call.timeMs >= 48 && call.timeMs < 100) || call.timeMs >= 160;
            // The mask covers all four ports in its top bits, and a port with a pad has its bit
            // left out.
            EXPECT_EQ(call.portBits, padIn ? 0xF0000000u & ~bit : 0xF0000000u) << "at " << call.timeMs;
        }
        TearDown();
    }
}

TEST_F(ControllerTest, NotReadyAndTransferErrorsFreezeTheConnectionState) {
    for (int8_t code : {int8_t{HOST_PAD_ERR_NOT_READY}, int8_t{HOST_PAD_ERR_TRANSFER}}) {
        SCOPED_TRACE(int{code});
        SetUp();
        hostPadControlPlug(0, 0);
        hostPadControlPlug(0, 1);
        // The changes at 40 on ports 1 and 2 would normally be seen at 48, the very poll that the
        // injected error spoils.
        hostPadControlUnplug(40, 1);
        hostPadControlPlug(40, 2);
        hostPadControlInjectError(48, 49, 3, code);  // an empty port fails the poll at 48
        Create();
        EXPECT_EQ(system->GetNumberOfControllers(), 0u);  // with a callback, pads come at the first poll
        ServiceEvery16(0, 32);
        // The poll at 16 reported the pads on ports 0 and 1, and the poll at 32 found nothing new.
        ASSERT_EQ(recorder.events.size(), 2u);
        // Remembered before the failing poll, which must not recalibrate any port either.
        int recalibrations = hostPadControlRecalibrateCallCount();

        // The error sits on port 3, yet it holds back the changes of ports 1 and 2 too: one such
        // code stops the connection update for the whole poll.
        ServiceAt(48);
        EXPECT_EQ(recorder.events.size(), 2u);
        EXPECT_TRUE(system->GetControllerAtLocation("Channel1")->IsConnected());
        EXPECT_EQ(system->GetControllerAtLocation("Channel2"), nullptr);
        EXPECT_EQ(hostPadControlRecalibrateCallCount(), recalibrations);

        // The held-back changes are not lost. The next good poll compares against the old state
        // and reports both, in port order.
        ServiceAt(64);
        ASSERT_EQ(recorder.events.size(), 4u);
        EXPECT_EQ(recorder.events[2].location, "Channel1");
        EXPECT_FALSE(recorder.events[2].connected);
        EXPECT_EQ(recorder.events[3].location, "Channel2");
        EXPECT_TRUE(recorder.events[3].connected);
        TearDown();
    }
}

TEST_F(ControllerTest, PadsAreReadEvery16MsOfServiceTimeNeverOnTheFirstService) {
    Create();
    // With a callback given, creation itself does not read the pads.
    EXPECT_EQ(hostPadControlReadCount(), 0);
    // The counting starts at the service at 5, not at creation at 0, otherwise the service at 20
    // would already poll. The gap from 37 to 500 is 463 ms, or 28 periods and 15 ms. If those 15
    // ms were carried over, the service at 515 would poll too.
    struct Step {
        uint64_t ms;
        int reads;
    } steps[] = {
        {5, 0},    // first service: only sets the time base
        {20, 0},   // 15 ms gathered
        {21, 1},   // 16 ms: the poll
        {36, 1},   // the period restarts from the poll, overshoot dropped
        {37, 2},
        {500, 3},  // a long gap still polls once
        {515, 3},
        {516, 4},
    };
    for (const Step& s : steps) {
        ServiceAt(s.ms);
        EXPECT_EQ(hostPadControlReadCount(), s.reads) << "at " << s.ms;
    }
}

// Registers a recorder on every input point with the point's index as user value.
void RecordAllPoints(IOrvController* c, PointRecorder* recorder) {
    for (unsigned int i = 0; i < c->GetNumberOfInputPoints(); ++i)
        c->GetInputPointByIndex(i)->RegisterControllerInputPointCallback(recorder, i);
}

TEST_F(ControllerTest, PointsReadThePadRecordAndReportEachChangeOnce) {
    // The expected values follow the index order of the point table: twelve buttons, four stick
    // axes, two triggers and the two analog buttons. The last two stay at 0 even in the first
    // case, where the record holds 255 in the two fields after the triggers. In the third case 37
    // gives (37 + 74) / 148 = 111 / 148 and 17 gives 17 / 170 = 0.1.
    struct Case {
        HostPadStatus pad;
        float values[20];
    } cases[] = {
        {{HOST_PAD_BUTTONS_ALL, 74, 74, -74, -74, 170, 0, 255, 255, 0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0}},
        {{0xFFFF, -128, 127, 127, -128, 255, 255, 0, 0, 0},  // extremes are clamped first
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0}},
        {{HOST_PAD_BUTTON_X | HOST_PAD_TRIGGER_L, 37, -37, 0, 1, 85, 17, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 111.0f / 148, 37.0f / 148, 0.5f, 75.0f / 148, 0.5f, 0.1f, 0, 0}},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0}},
    };
    hostPadControlPlug(0, 0);
    Create();
    ServiceEvery16(0, 16);
    ASSERT_EQ(recorder.held.size(), 1u);
    IOrvController* c = recorder.held[0];
    // Registered after the controller's first poll, so the values the points took on at that
    // moment are not among the recorded changes.
    PointRecorder points;
    RecordAllPoints(c, &points);

    // The state of an untouched pad: buttons and triggers at 0, stick axes at their centre of 0.5.
    // The first case is compared against this.
    float last[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0};
    uint64_t t = 32;
    for (const Case& k : cases) {
        hostPadControlSetState(t, 0, &k.pad);
        points.changes.clear();
        ServiceAt(t);
        ServiceAt(t + 16);  // an unchanged pad reports nothing more
        // Changes are expected in index order, one for each point whose value differs from the
        // case before. From the first case to the second only points 12, 14 and 17 change, so
        // exactly three calls must arrive.
        size_t next = 0;
        for (unsigned int i = 0; i < 20; ++i) {
            EXPECT_FLOAT_EQ(c->GetInputPointByIndex(i)->GetCurrentValue(nullptr), k.values[i]) << "at " << t << " point " << i;
            if (k.values[i] == last[i]) continue;
            ASSERT_LT(next, points.changes.size()) << "at " << t << " point " << i;
            EXPECT_EQ(points.changes[next].user, i);
            EXPECT_FLOAT_EQ(points.changes[next].value, k.values[i]);
            ++next;
        }
        // Catches surplus calls, including any made by the second service with the unchanged pad.
        EXPECT_EQ(next, points.changes.size()) << "at " << t;
        std::memcpy(last, k.values, sizeof last);
        // Each case uses two polls, so the next one starts 32 ms later.
        t += 32;
    }
}

TEST_F(ControllerTest, ChangesWithinTheToleranceOnlyAdvanceTheTimeSinceChange) {
    hostPadControlPlug(0, 0);
    Create();
    ServiceEvery16(0, 16);  // the controller comes at 16
    IOrvController* c = recorder.held.at(0);
    IOrvControllerInputPoint* x = c->GetInputPointByName("LeftStickX");
    PointRecorder points;
    x->RegisterControllerInputPointCallback(&points, 12);
    x->SetTolerance(0.1f);

    HostPadStatus pad{};
    // (7 + 74) / 148 = 0.547 is 0.047 away from 0.5, inside the tolerance of 0.1, so the point
    // goes on returning 0.5.
    pad.stickX = 7;  // 0.547
    hostPadControlSetState(32, 0, &pad);
    ServiceAt(32);
    unsigned int since = 0;
    EXPECT_EQ(x->GetCurrentValue(&since), 0.5f);
    // Counted from the poll at 16 that created the controller to the service at 32, since the
    // small movement did not count as a change.
    EXPECT_EQ(since, 16u);
    EXPECT_TRUE(points.changes.empty());

    // The distance is taken from 0.5, not from the ignored 0.547: 0.608 - 0.5 = 0.108 exceeds the
    // tolerance, whereas 0.608 - 0.547 = 0.061 would not.
    pad.stickX = 16;  // 0.608: past the tolerance from the last value reported
    hostPadControlSetState(48, 0, &pad);
    ServiceAt(48);
    ASSERT_EQ(points.changes.size(), 1u);
    EXPECT_EQ(points.changes[0].user, 12u);
    EXPECT_FLOAT_EQ(points.changes[0].value, 90.0f / 148);
    EXPECT_FLOAT_EQ(x->GetCurrentValue(&since), 90.0f / 148);
    // A reported change restarts the time, and the unchanged poll at 64 then adds its 16 ms.
    EXPECT_EQ(since, 0u);
    ServiceAt(64);
    x->GetCurrentValue(&since);
    EXPECT_EQ(since, 16u);
}

TEST_F(ControllerTest, OnlyTheFirstPointCallbackHearsAndCanBeRemoved) {
    hostPadControlPlug(0, 0);
    Create();
    ServiceEvery16(0, 16);
    IOrvControllerInputPoint* a = recorder.held.at(0)->GetInputPointByName("A");
    PointRecorder first, second;
    a->RegisterControllerInputPointCallback(&first, 1);
    a->RegisterControllerInputPointCallback(&second, 2);
    // The button changes at the same time as the service, and calls are 16 ms apart, so each press
    // or release is read by exactly one poll.
    auto press = [](uint64_t t, bool down) {
        hostPadControlSetButtons(t, 0, down ? HOST_PAD_BUTTON_A : 0);
        ServiceAt(t);
    };
    press(32, true);
    a->UnRegisterControllerInputPointCallback(&second);  // not first: stays
    press(48, false);
    EXPECT_EQ(first.changes.size(), 2u);
    EXPECT_TRUE(second.changes.empty());

    // Only the front callback can be removed. The earlier attempt on the second one had no effect,
    // so it now moves up and hears the press at 64.
    a->UnRegisterControllerInputPointCallback(&first);
    press(64, true);
    EXPECT_EQ(first.changes.size(), 2u);
    ASSERT_EQ(second.changes.size(), 1u);
    EXPECT_EQ(second.changes[0].user, 2u);

    a->UnRegisterControllerInputPointCallback(&second);
    press(80, false);  // nobody listens: the value still changes
    EXPECT_EQ(a->GetCurrentValue(nullptr), 0.0f);
    EXPECT_EQ(second.changes.size(), 1u);
}

TEST_F(ControllerTest, UnheldControllersAreNeitherPolledNorFed) {
    hostPadControlPlug(0, 3);
    Create(false);
    // Fetching the controller takes no reference for the caller, so here only the system itself
    // holds it.
    IOrvController* c = system->GetControllerByIndex(0);
    ASSERT_NE(c, nullptr);
    // Sets the time base, so that the service at 16 is a real poll and the unchanged button value
    // means something.
    ServiceAt(0);
    hostPadControlSetButtons(16, 3, HOST_PAD_BUTTON_B);
    ServiceAt(16);
    EXPECT_EQ(Value(c, "B"), 0.0f);
    EXPECT_EQ(hostPadControlMotorCallCount(), 0);

    // A reference from outside turns on both the feeding of points and the motor command, starting
    // with the next poll. The button pressed at 16 is then picked up at 32.
    c->AddRef();
    ServiceAt(32);
    EXPECT_EQ(Value(c, "B"), 1.0f);
    ASSERT_EQ(hostPadControlMotorCallCount(), 1);
    EXPECT_EQ(hostPadControlMotorCall(0).port, 3);
    // The pointer stays usable because the system still holds the controller, but its points
    // freeze: B remains at 1 after the button is let go.
    c->Release();
    hostPadControlSetButtons(48, 3, 0);
    ServiceAt(48);
    EXPECT_EQ(Value(c, "B"), 1.0f);
    EXPECT_EQ(hostPadControlMotorCallCount(), 1);
}

TEST_F(ControllerTest, TheMotorCommandIsRepeatedOnEveryPoll) {
    hostPadControlPlug(0, 1);
    Create();
    ServiceEvery16(0, 16);
    IOrvControllerOutputPoint* motor = recorder.held.at(0)->GetOutputPointByIndex(0);
    ServiceEvery16(32, 64);
    // A gain of 0.25 already sends command 1 and a gain of 0 sends command 0. The change goes out
    // with the next poll, not from SetGain itself.
    motor->SetGain(0.25f);
    ServiceEvery16(80, 128);
    motor->SetGain(0.0f);
    ServiceAt(144);

    std::vector<uint32_t> commands;
    for (int i = 0; i < hostPadControlMotorCallCount(); ++i) {
        EXPECT_EQ(hostPadControlMotorCall(i).port, 1);
        commands.push_back(hostPadControlMotorCall(i).command);
    }
    // One command per poll from the first poll that had the controller.
    EXPECT_EQ(commands, (std::vector<uint32_t>{0, 0, 0, 0, 1, 1, 1, 1, 0}));
}

TEST_F(ControllerTest, CallbacksChangedDuringAWalkTakeEffectOnTheNextOne) {
    ConnectionRecorder removed, added;
    // These two only listen, so the fixture's recorder remains the one that holds the controllers.
    removed.hold = added.hold = false;
    bool changedOnce = false;
    recorder.onChange = [&] {
        // The recorder hears two connections, at 16 and at 48. Without this guard the second would
        // register the added callback again.
        if (changedOnce) return;
        changedOnce = true;
        system->UnRegisterConnectionChangeCallback(&removed);
        system->RegisterConnectionChangeCallback(&added);
    };
    hostPadControlPlug(0, 0);
    hostPadControlPlug(40, 1);
    Create();
    system->RegisterConnectionChangeCallback(&removed);
    ServiceEvery16(0, 48);

    ASSERT_EQ(recorder.events.size(), 2u);
    // The callback removed during the first walk hears nothing, not even the event being reported.
    // The added one misses that event and hears only of Channel1 at 48.
    EXPECT_TRUE(removed.events.empty());
    ASSERT_EQ(added.events.size(), 1u);
    EXPECT_EQ(added.events[0].location, "Channel1");
    // The callback is a local object and the system lives on until TearDown, so it has to be
    // unregistered before the test ends.
    system->UnRegisterConnectionChangeCallback(&added);
    system->UnRegisterConnectionChangeCallback(&added);  // not registered any more: nothing
}

TEST_F(ControllerTest, BufferedSamplesWaitForTheVirtualTime) {
    hostPadControlPlug(0, 0);
    Create();
    ServiceEvery16(0, 16);
    IOrvControllerInputPoint* a = recorder.held.at(0)->GetInputPointByName("A");
    PointRecorder points;
    a->RegisterControllerInputPointCallback(&points, 7);

    // From here on the polls only store samples, and the points are fed by SetVirtualTime.
    system->SetBufferTime(48);  // room for 48 / 16 + 2 - 1 = 4 samples
    hostPadControlSetButtons(32, 0, HOST_PAD_BUTTON_A);
    hostPadControlSetButtons(48, 0, 0);
    ServiceAt(32);
    ServiceAt(48);
    EXPECT_TRUE(points.changes.empty());

    // Every stored sample up to the given time is delivered. Without a mapping, virtual time
    // equals the service time, so 40 covers the sample of 32 but not that of 48.
    system->SetVirtualTime(40);  // the sample of 32 only
    ASSERT_EQ(points.changes.size(), 1u);
    EXPECT_EQ(points.changes[0].value, 1.0f);
    // A sample taken exactly at the given time is included.
    system->SetVirtualTime(48);
    ASSERT_EQ(points.changes.size(), 2u);
    EXPECT_EQ(points.changes[1].value, 0.0f);

    // A full buffer drops its oldest samples.
    for (uint64_t t = 64; t <= 160; t += 16) {
        // The button is down when t / 16 is odd. Seven samples are taken, numbered 4 to 10, and
        // the buffer keeps the last four: 7 down, 8 up, 9 down, 10 up. Starting from released,
        // that makes four changes, where all seven samples would have made six.
        hostPadControlSetButtons(t, 0, (t / 16) % 2 ? HOST_PAD_BUTTON_A : 0);
        ServiceAt(t);
    }
    system->SetVirtualTime(1000);
    EXPECT_EQ(points.changes.size(), 2u + 4u);

    // A new mapping drops what is buffered; virtual time = real time + offset.
    hostPadControlSetButtons(176, 0, HOST_PAD_BUTTON_A);
    ServiceAt(176);
    // Real time 176 now corresponds to virtual 5000. The press just sampled is discarded, so even
    // virtual time 6000 delivers nothing.
    system->MapVirtualTime(176, 5000);
    system->SetVirtualTime(6000);
    EXPECT_EQ(points.changes.size(), 6u);
    ServiceAt(192);
    // The sample of 192 belongs to virtual time 5000 + (192 - 176) = 5016, so 5015 is still too
    // early. The button is still held, which is why this sample reports the press that was dropped
    // before.
    system->SetVirtualTime(5000 + 15);
    EXPECT_EQ(points.changes.size(), 6u);
    system->SetVirtualTime(5000 + 16);
    EXPECT_EQ(points.changes.size(), 7u);

    // Back to unbuffered: samples are delivered by the poll itself.
    system->SetBufferTime(0);
    // The release reaches the callback during the service itself, with no call to SetVirtualTime.
    hostPadControlSetButtons(208, 0, 0);
    ServiceAt(208);
    EXPECT_EQ(points.changes.size(), 8u);
    // A new capture rate keeps the mode; a zero period polls on every service.
    system->SetCaptureRate(0);
    // Only 1 ms has passed since the last poll, far less than the earlier period of 16 ms, and
    // still this service reads the pad and delivers at once.
    hostPadControlSetButtons(209, 0, HOST_PAD_BUTTON_A);
    ServiceAt(209);
    EXPECT_EQ(points.changes.size(), 9u);
    hostPadControlSetButtons(210, 0, 0);
    ServiceAt(210);
    EXPECT_EQ(points.changes.size(), 10u);
}

}  // namespace
