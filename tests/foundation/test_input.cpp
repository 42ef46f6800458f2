// Game controllers and the user-input manager over the scripted host pads, the virtual clock and
// recording stand-ins for the front end, worlds and shell, with the engine over the device test
// double and the console's own display, and the game's own sound manager over the host audio.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BErrHandler.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgUserInput.h"
#include "BUtlController.h"
#include "BUtlTime.h"
#include "ZHMessages.h"
#include "BUtlUserInput.h"
#include "BSndManager.h"
#include "BFlwMovie.h"
#include "BAppGame.h"
#include "Pivvo.h"
#include "ar_control.h"
#include "ax_control.h"
#include "card_slot_control.h"
#include "gcDisplay.h"
#include "input_neighbours.h"
#include "os_control.h"
#include "pad_control.h"
#include "reset_button_control.h"
#include "tPlatform.h"
#include "vi_control.h"

namespace {

constexpr uint64_t kTicksPerMs = HOST_OS_TIMER_CLOCK / 1000;
typedef BUtlController C;
typedef std::vector<std::string> Calls;

void SetMs(uint64_t ms) { hostOsControlSetTime(ms * kTicksPerMs); }

// A pad of the controller system that is not one of the console's, for the connection callback.
class OtherPad final : public IOrvController {
public:
    explicit OtherPad(const char* type) : m_Type(type) {}
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    bool IsConnected() override { return connected; }
    const char* GetType() override { return m_Type; }
    const char* GetClassification() override { return "Joystick"; }
    unsigned int GetNumberOfInputPointsOfType(const char*) override { return 0; }
    unsigned int GetNumberOfOutputPointsOfType(const char*) override { return 0; }
    IOrvControllerInputPoint* GetInputPointByTypeAndIndex(const char*, unsigned int) override { return nullptr; }
    IOrvControllerOutputPoint* GetOutputPointByTypeAndIndex(const char*, unsigned int) override { return nullptr; }
    IOrvControllerInputPoint* GetInputPointByName(const char*) override { return nullptr; }
    IOrvControllerOutputPoint* GetOutputPointByName(const char*) override { return nullptr; }
    const char* GetLocation() override { return "Channel9"; }
    unsigned int GetNumberOfInputPoints() override { return 0; }
    IOrvControllerInputPoint* GetInputPointByIndex(unsigned int) override { return nullptr; }
    unsigned int GetNumberOfOutputPoints() override { return 0; }
    IOrvControllerOutputPoint* GetOutputPointByIndex(unsigned int) override { return nullptr; }
    bool connected = true;
    int refs = 0;

private:
    const char* m_Type;
};

// Every input message the handler delivers.
class InputLog final : public BMsgMessageListener {
public:
    struct Entry {
        int player, category, id;
        unsigned int pressed, held;
        bool operator==(const Entry&) const = default;
    };
    InputLog() : BMsgMessageListener(BUtlString("InputLog")) {}
    bool Process(const BUtlSmartPointer<BMsgMessage>& msg) override {
        if (msg->GetCatagoryID() == 4) {
            auto* m = static_cast<BMsgUserInput*>(msg.GetPtr());
            seen.push_back({m->GetPlayerID(), m->GetCatagoryID(), m->GetMessageID(), m->pressed, m->held});
        }
        return false;
    }
    std::vector<Entry> seen;
};

std::ostream& operator<<(std::ostream& os, const InputLog::Entry& e) {
    return os << "{player " << e.player << ", " << e.category << "/" << e.id << ", pressed 0x" << std::hex
              << e.pressed << ", held 0x" << e.held << std::dec << "}";
}

class UserInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (startEngine) g_Neighbours.StartEngine();
        hostOsControlSetVirtualTime(true);
        hostOsControlSetTicksPerRead(0);
        SetMs(0);
        hostViControlReset();
        hostPadControlReset();
        hostResetButtonControlSet(false);
        hostCardSlotControlSetBusy(0, false);
        hostCardSlotControlSetBusy(1, false);
        g_Neighbours.Reset();
        g_CtlOldMenu = nullptr;
        g_CheatTriggersEnabled = g_CheatTriggerRankUp = g_CheatTriggerSetGoalToOne = g_CheatTriggerResetTime = 0;
        BUtlUserInput::s_LastTriggerTime = 0;
        BUtlUserInput::s_CurrentCheatIndex = 0;
        BUtlTime::CreateStaticInstance()->ResetStartTime();
        static bool registered = false;
        if (!registered) {
            ZHMessages::RegisterMessages();
            registered = true;
        }
        BErrHandler::GetInstance()->ClearErrors();
        log = new InputLog;
        BMsgHandler::GetInstance()->AttachListener(BUtlSmartPointer<BMsgMessageListener>(log));
        input = BUtlUserInput::GetInstance();
        ASSERT_NE(input, nullptr);
        Run(16);  // the poll timer's first service only takes the time
    }
    // Cases that need a process without the engine clear it before SetUp.
    bool startEngine = true;

    // The sound manager with the sound library started, as the game has it once its managers
    // are made.
    static BSndManager* StartSound() {
        hostAxControlReset();
        hostArqSetChunkSize(4096);
        hostArqInit();
        BSndManager* sound = BSndManager::GetInstance();
        sound->InitSoundFiles();
        return sound;
    }

    void TearDown() override {
        if (input) input->Terminate();
        input = nullptr;
        EXPECT_EQ(BUtlUserInput::sInstance, nullptr);
        // The input manager made the sound manager on its first call.
        if (BSndManager::sInstance) BSndManager::sInstance->Terminate();
        EXPECT_EQ(hostAxControlFaults(), 0);
        if (BMsgHandler::sInstance) BMsgHandler::sInstance->Terminate();  // and the log with it
        log = nullptr;
        EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 0);
    }

    // Runs frames of 16 ms for ms milliseconds: the message pump, then the input update.
    void Run(unsigned int ms) {
        for (unsigned int t = 0; t < ms; t += 16) {
            now += 16;
            SetMs(now);
            BMsgHandler::GetInstance()->Pump();
            input->Update(0);
        }
    }
    // Delivers what the last update sent and gives back the messages seen so far.
    std::vector<InputLog::Entry> Delivered() {
        BMsgHandler::GetInstance()->Pump();
        std::vector<InputLog::Entry> out = log->seen;
        log->seen.clear();
        return out;
    }
    void Plug(int port) {
        hostPadControlPlug(now, port);
        Run(48);
    }
    void Unplug(int port) {
        hostPadControlUnplug(now, port);
        Run(48);
    }
    void Hold(int port, uint16_t buttons, unsigned int ms = 32) {
        hostPadControlSetButtons(now, port, buttons);
        Run(ms);
    }
    void Stick(int port, int8_t x, int8_t y) {
        HostPadStatus s{};
        s.stickX = x;
        s.stickY = y;
        hostPadControlSetState(now, port, &s);
        Run(32);
    }
    // The game controller bound to the pad of a port, or null.
    BUtlController* Of(int port) const {
        char location[16];
        std::snprintf(location, sizeof location, "Channel%d", port);
        for (unsigned int i = 0; i < BUtlUserInput::MAX_CONTROLLERS; ++i) {
            BUtlController* c = input->GetController(i);
            if (c && c->GetNativeController() && std::strcmp(c->GetNativeController()->GetLocation(), location) == 0)
                return c;
        }
        return nullptr;
    }
    unsigned int Codes(int port) const { return Of(port) ? Of(port)->GetEventState(0, nullptr) : ~0u; }
    // Makes the pad of port the primary with a start press.
    void MakePrimary(int port) {
        Hold(port, HOST_PAD_BUTTON_START);
        Hold(port, 0);
        ASSERT_EQ(input->GetPrimary(), Of(port));
    }
    // The front end's query, into a state that starts with a marker value in every slot.
    IControllerState Query(int port) {
        IControllerState s;
        for (float& v : s.value) v = 7.0f;
        input->QueryState(port, s);
        return s;
    }
    static std::string Slots(const IControllerState& s) {
        std::string out;
        for (float v : s.value) out += v == 7.0f ? '-' : (v == 1.0f ? '1' : (v == 0.0f ? '0' : '?'));
        return out;
    }

    BUtlUserInput* input = nullptr;
    InputLog* log = nullptr;
    uint64_t now = 0;
};

typedef std::vector<InputLog::Entry> Messages;

// ---- Game controller ----

TEST_F(UserInputTest, ButtonsAndSticksGiveTheirInputCodes) {
    Plug(0);
    ASSERT_NE(Of(0), nullptr);
    EXPECT_EQ(Codes(0), 0u);
    struct Case {
        uint16_t buttons;
        unsigned int codes;
    } cases[] = {
        {HOST_PAD_BUTTON_A, 0x120},
        {HOST_PAD_BUTTON_B, 0x210},
        {HOST_PAD_BUTTON_X, 0x4200},
        {HOST_PAD_BUTTON_Y, 0x800},
        {HOST_PAD_TRIGGER_Z, 0x20000},
        {HOST_PAD_BUTTON_START, 0x80},
        {HOST_PAD_TRIGGER_L, 0x40},
        {HOST_PAD_TRIGGER_R, 0x40},
        {HOST_PAD_BUTTON_UP, 0x1},
        {HOST_PAD_BUTTON_DOWN, 0x402},
        {HOST_PAD_BUTTON_LEFT, 0x4},
        {HOST_PAD_BUTTON_RIGHT, 0x8},
        {HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_B, 0x330},
        {HOST_PAD_BUTTON_UP | HOST_PAD_BUTTON_LEFT, 0x4},  // up is dropped on a diagonal
        {HOST_PAD_BUTTON_UP | HOST_PAD_BUTTON_RIGHT, 0x8},
        {HOST_PAD_BUTTON_DOWN | HOST_PAD_BUTTON_LEFT, 0x406},
        {HOST_PAD_TRIGGER_L | HOST_PAD_TRIGGER_R, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        Hold(0, c.buttons);
        EXPECT_EQ(Codes(0), c.codes);
        Hold(0, 0);
        EXPECT_EQ(Codes(0), 0u);
    }

    Stick(0, -74, 0);
    EXPECT_EQ(Codes(0), 0x4u);
    hostPadControlSetButtons(now, 0, HOST_PAD_BUTTON_LEFT);  // the same mapping twice
    Run(32);
    EXPECT_EQ(Codes(0), 0x4u);
    Stick(0, 74, 0);
    EXPECT_EQ(Codes(0), 0x8u);
    Stick(0, 0, 74);
    EXPECT_EQ(Codes(0), 0x1u);
    Stick(0, 0, -74);
    EXPECT_EQ(Codes(0), 0x402u);
    Stick(0, -74, 74);
    EXPECT_EQ(Codes(0), 0x4u);
    Stick(0, 0, 0);
    EXPECT_EQ(Codes(0), 0u);

    // Thresholds are strict: a stick at exactly 0.2 or 0.8 sets no direction.
    BUtlController* c = Of(0);
    for (float v : {0.2f, 0.8f}) {
        c->OnControllerInputPointChange(C::POINT_STICK_X, v);
        c->OnControllerInputPointChange(C::POINT_STICK_Y, v);
        EXPECT_EQ(c->GetEventState(0, nullptr), 0u) << v;
    }
    c->OnControllerInputPointChange(C::POINT_A, 0.5f);
    EXPECT_EQ(c->GetEventState(0, nullptr), 0u);
    // Points beyond the table are dropped.
    c->OnControllerInputPointChange(C::MAX_POINTS, 1.0f);
    c->OnControllerInputPointChange(0xFFFFFFFFu, 1.0f);
    EXPECT_EQ(c->GetValue(C::MAX_POINTS), 0.0f);
}

TEST_F(UserInputTest, AnUnboundControllerGivesNoCodes) {
    BUtlController* c = input->GetController(0);
    ASSERT_FALSE(c->Registered());
    c->OnControllerInputPointChange(C::POINT_A, 1.0f);
    EXPECT_EQ(c->GetValue(C::POINT_A), 1.0f);
    EXPECT_EQ(c->GetEventState(0, nullptr), 0u);
    EXPECT_EQ(c->GetValue(C::POINT_STICK_X), 0.5f);  // at rest
    EXPECT_EQ(c->GetEventCount(), 1u);
    EXPECT_EQ(c->GetEventTime(0), 0u);
    c->SetNativeController(nullptr);
    EXPECT_FALSE(c->Registered());
}

TEST_F(UserInputTest, PadChangesBecomeOneMessageEachAtTheNextPump) {
    Plug(0);
    Plug(1);
    Plug(2);
    MakePrimary(0);
    input->SetWaitForSecondaryController(true);
    Hold(1, HOST_PAD_BUTTON_START);
    Hold(1, 0);
    Delivered();

    hostPadControlSetButtons(now, 0, HOST_PAD_BUTTON_X);
    Run(16);
    EXPECT_TRUE(log->seen.empty());  // sent by the update, delivered by the next pump
    EXPECT_EQ(Delivered(), (Messages{{0, 4, 1, 0x4200, 0x4200}}));
    Run(160);  // held: nothing more
    EXPECT_EQ(Delivered(), Messages{});
    Hold(0, 0);
    EXPECT_EQ(Delivered(), (Messages{{0, 4, 1, 0, 0}}));

    Hold(0, HOST_PAD_BUTTON_B);
    Hold(0, HOST_PAD_BUTTON_B | HOST_PAD_BUTTON_A);
    Hold(0, HOST_PAD_BUTTON_A);
    EXPECT_EQ(Delivered(), (Messages{{0, 4, 1, 0x210, 0x210}, {0, 4, 1, 0x120, 0x330}, {0, 4, 1, 0, 0x120}}));

    // The secondary reports as player 1; a pad of no player sends nothing.
    Hold(1, HOST_PAD_BUTTON_Y);
    Hold(2, HOST_PAD_BUTTON_Y);
    EXPECT_EQ(Delivered(), (Messages{{1, 4, 1, 0x800, 0x800}}));
    EXPECT_EQ(Of(2)->GetCurrentState(), 0u);
}

TEST_F(UserInputTest, AMissingAssignedPadSendsOnEveryUpdate) {
    Plug(0);
    MakePrimary(0);
    Hold(0, HOST_PAD_BUTTON_B);
    Delivered();

    hostPadControlUnplug(now, 0);
    Run(16 * 12);
    Messages sent = Delivered();
    ASSERT_GE(sent.size(), 9u);
    for (const InputLog::Entry& e : sent) EXPECT_EQ(e, (InputLog::Entry{0, 4, 1, 0x100210, 0x100210}));
    Run(16 * 10);
    EXPECT_EQ(Delivered().size(), 10u);

    // Back at rest: one message with everything released, then quiet.
    Plug(0);
    Run(64);
    EXPECT_EQ(Delivered().back(), (InputLog::Entry{0, 4, 1, 0, 0}));
    Run(64);
    EXPECT_EQ(Delivered(), Messages{});
}

TEST_F(UserInputTest, AChangeThatFindsTheMessagePoolFullIsSentLater) {
    Plug(0);
    MakePrimary(0);
    Delivered();
    std::vector<BUtlSmartPointer<BMsgMessage>> taken;
    for (int i = 0; i < BMsgUserInput::s_Msgs.GetSize(); ++i)
        taken.push_back(BMsgFactory::GetInstance()->CreateMessage(BUtlString("BMsgUserInput")));
    ASSERT_NE(taken.back().GetPtr(), nullptr);
    Hold(0, HOST_PAD_BUTTON_A, 64);
    EXPECT_EQ(Delivered(), Messages{});
    EXPECT_EQ(Of(0)->GetLastState(), 0u);
    taken.clear();
    Run(16);
    EXPECT_EQ(Delivered(), (Messages{{0, 4, 1, 0x120, 0x120}}));
}

// ---- Binding and connections ----

TEST_F(UserInputTest, PadsBindInArrivalOrderAndKeepTheirControllerAcrossReplugs) {
    EXPECT_EQ(input->GetControllerCount(), 4u);
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(input->GetController(i)->GetPlayer(), i);

    Plug(2);
    Plug(0);
    EXPECT_EQ(Of(2), input->GetController(0));
    EXPECT_EQ(Of(0), input->GetController(1));
    EXPECT_TRUE(Of(2)->Registered());
    EXPECT_TRUE(Of(2)->IsConnected());
    EXPECT_NE(Of(2)->GetMotor(), nullptr);
    EXPECT_FALSE(input->GetController(2)->Registered());

    // Held pads are read, and their motors commanded, on every poll.
    hostPadControlClearLogs();
    Run(160);
    EXPECT_EQ(hostPadControlReadCount(), 10);
    int port2Stops = 0;
    for (int i = 0; i < hostPadControlMotorCallCount(); ++i) {
        HostPadMotorCall call = hostPadControlMotorCall(i);
        if (call.port == 2 && call.command == HOST_PAD_MOTOR_STOP) ++port2Stops;
    }
    EXPECT_EQ(port2Stops, 10);

    BUtlController* c = Of(2);
    Unplug(2);
    EXPECT_FALSE(c->IsConnected());
    EXPECT_EQ(Of(2), c);
    Plug(2);
    EXPECT_TRUE(c->IsConnected());
    EXPECT_EQ(Of(2), c);
    EXPECT_FALSE(input->GetController(2)->Registered());
    EXPECT_TRUE(g_Neighbours.calls.empty());  // no player was ever assigned
}

TEST_F(UserInputTest, OtherPadKindsAndAFifthPadAreIgnored) {
    OtherPad keyboard("Keyboard"), mouse("Mouse"), fifth("GcnStandard");
    input->OnControllerConnectionStatusChange(&keyboard);
    input->OnControllerConnectionStatusChange(&mouse);
    input->OnControllerConnectionStatusChange(nullptr);
    EXPECT_FALSE(input->GetController(0)->Registered());
    EXPECT_EQ(keyboard.refs + mouse.refs, 0);

    for (int port = 0; port < 4; ++port) hostPadControlPlug(now, port);
    Run(48);
    for (unsigned int i = 0; i < 4; ++i) EXPECT_TRUE(input->GetController(i)->Registered());
    input->OnControllerConnectionStatusChange(&fifth);
    EXPECT_EQ(fifth.refs, 0);
    fifth.connected = false;
    input->OnControllerConnectionStatusChange(&fifth);
    EXPECT_TRUE(g_Neighbours.calls.empty());
}

// ---- Player assignment ----

TEST_F(UserInputTest, WaitingForAnyControllerTakesTheFirstPress) {
    Plug(0);
    Plug(1);
    Hold(1, HOST_PAD_BUTTON_LEFT);  // flags 0: only start makes a primary
    Hold(1, 0);
    EXPECT_EQ(input->GetPrimary(), nullptr);

    input->SetWaitForAnyController();
    EXPECT_EQ(input->GetFlags(), unsigned(BUtlUserInput::FLAG_WAIT_ANY));
    Hold(1, HOST_PAD_BUTTON_LEFT);
    EXPECT_EQ(input->GetPrimary(), Of(1));
    EXPECT_EQ(Of(1)->GetPlayer(), 0u);
    Hold(0, HOST_PAD_BUTTON_START);  // a primary exists: nothing changes
    EXPECT_EQ(input->GetPrimary(), Of(1));

    // The stick counts beyond 0.2 of either end.
    input->SetWaitForAnyController();
    Hold(1, 0);
    Stick(0, 0, 74);
    EXPECT_EQ(input->GetPrimary(), Of(0));

    // With another flag beside the waiting flag only start assigns.
    input->SetWaitForAnyController();
    input->ShowDisconnection(Of(0));
    EXPECT_EQ(input->GetFlags(), 0x21u);
    Stick(0, 0, 0);
    Hold(1, HOST_PAD_BUTTON_A);
    EXPECT_EQ(input->GetPrimary(), nullptr);
    Hold(1, HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_START);
    EXPECT_EQ(input->GetPrimary(), Of(1));
}

TEST_F(UserInputTest, NoPrimaryDuringTheStartUpStates) {
    Plug(0);
    g_Neighbours.inStartup = true;
    input->SetWaitForAnyController();
    Hold(0, HOST_PAD_BUTTON_START);
    EXPECT_EQ(input->GetPrimary(), nullptr);
    g_Neighbours.inStartup = false;
    g_Neighbours.haveGameFlow = false;  // nor before the front end exists
    Hold(0, 0);
    Hold(0, HOST_PAD_BUTTON_START);
    EXPECT_EQ(input->GetPrimary(), nullptr);
    g_Neighbours.haveGameFlow = true;
    Hold(0, 0);
    Hold(0, HOST_PAD_BUTTON_START);
    EXPECT_EQ(input->GetPrimary(), Of(0));
}

TEST_F(UserInputTest, SecondaryPlayersComeFromStartWhileWaitedFor) {
    for (int port = 0; port < 4; ++port) Plug(port);
    MakePrimary(0);
    Hold(1, HOST_PAD_BUTTON_START);  // not waited for yet
    Hold(1, 0);
    EXPECT_EQ(input->GetSecondary(0), nullptr);

    input->SetWaitForSecondaryController(true);
    Hold(0, HOST_PAD_BUTTON_START);  // the primary's start assigns nothing
    Hold(0, 0);
    Hold(2, HOST_PAD_BUTTON_LEFT);  // nor does a D-pad press of a free pad
    Hold(2, 0);
    EXPECT_EQ(input->GetSecondary(0), nullptr);
    Hold(2, HOST_PAD_BUTTON_START);
    Hold(2, 0);
    Hold(1, HOST_PAD_BUTTON_START);
    Hold(1, 0);
    Hold(2, HOST_PAD_BUTTON_START);  // already player 1
    Hold(2, 0);
    EXPECT_EQ(input->GetSecondary(0), Of(2));
    EXPECT_EQ(input->GetSecondary(1), Of(1));
    EXPECT_EQ(input->GetSecondary(2), nullptr);
    EXPECT_EQ(Of(2)->GetPlayer(), 1u);
    EXPECT_EQ(Of(1)->GetPlayer(), 2u);

    input->ClearSecondary(3);
    EXPECT_EQ(input->GetSecondary(1), Of(1));
    input->ClearSecondary(1);
    EXPECT_EQ(input->GetSecondary(0), Of(2));
    EXPECT_EQ(input->GetSecondary(1), nullptr);

    // Turning the wait off keeps the waiting-for-any flag.
    input->SetWaitForAnyController();
    input->SetWaitForSecondaryController(true);
    input->SetWaitForSecondaryController(false);
    EXPECT_EQ(input->GetFlags(), unsigned(BUtlUserInput::FLAG_WAIT_ANY));
    EXPECT_EQ(input->GetPrimary(), nullptr);
    EXPECT_EQ(input->GetSecondary(0), nullptr);
}

// ---- Missing pads ----

TEST_F(UserInputTest, LosingThePrimaryShowsTheOverlayAndGettingItBackClearsIt) {
    struct Case {
        const char* name;
        BFlwGameFlowState flow;
        bool playing;
        bool movie;
    } cases[] = {
        {"play", FLOW_STATE_GAME, true, false},
        {"front end with movie", FLOW_STATE_FRONT_END, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        FEMenuBase pauseMenu("PauseMenu");
        Pivvo::EnableMenuOverlay(&pauseMenu);
        RecordingMoviePlayer movie;
        if (k.movie) BFlwMovie::sMoviePlayer = &movie;
        g_Neighbours.flowState = k.flow;
        g_Neighbours.gamePlaying = k.playing;
        Plug(3);
        MakePrimary(3);
        g_Neighbours.calls.clear();
        BSndManager* sound = StartSound();
        sound->PlayBGM(false, false);  // music about to start

        Unplug(3);
        Calls shown = {"Pivvo::EnableMenuOverlay(gcControllerDisconnected)"};
        if (k.movie) shown.push_back("MoviePlayer::Pause");
        shown.push_back("Pivvo::FindFEObject(ControllerDisconnectedMsg)");
        shown.push_back("TextSelector::SetCurrentSelection(3)");
        EXPECT_EQ(g_Neighbours.calls, shown);
        // Over a movie the display takes the video output back at its next swap.
        gcDisplay* display = InputNeighbours::Display();
        ASSERT_NE(display, nullptr);
        const int vi = hostViControlCallCount();
        display->SwapBuffers(true);
        EXPECT_STREQ(hostViControlCallKinds(vi), k.movie ? "NF" : "");
        if (k.movie) {
            EXPECT_EQ(hostViControlScanBuffer(), display->GetFrameBuffer());
        }
        EXPECT_EQ(input->ControllerError(), Of(3));
        EXPECT_EQ(input->GetErrorController(), Of(3));
        EXPECT_EQ(input->GetFlags() & BUtlUserInput::FLAG_OVERLAY_SHOWN, 1u);
        EXPECT_EQ(g_CtlOldMenu, &pauseMenu);
        // The sound stops as for an open disc cover: the pending music is gone.
        EXPECT_EQ(sound->GetMusicCountdown(), 0u);

        // The missing player's port reports start once, then answers as usual.
        EXPECT_EQ(Slots(Query(0)), "------1--");
        EXPECT_EQ(input->GetDisconnectedPlayer(), -1);
        EXPECT_EQ(Slots(Query(0)), "000000000");

        g_Neighbours.calls.clear();
        Plug(3);
        Calls cleared = {"Pivvo::DisableMenuOverlay", "Pivvo::EnableMenuOverlay(menu PauseMenu)"};
        if (k.playing) cleared.push_back("BCtxGame::ControllerReconnected(0)");
        if (k.movie) cleared.push_back("MoviePlayer::Play");
        EXPECT_EQ(g_Neighbours.calls, cleared);
        // Outside play the cover closes again and the music it stopped starts anew; in play the
        // game context restarts what it needs.
        EXPECT_EQ(sound->GetMusicCountdown(), k.playing ? 0u : BSndManager::MUSIC_START_DELAY);
        EXPECT_EQ(input->ControllerError(), nullptr);
        EXPECT_EQ(input->GetErrorController(), nullptr);
        EXPECT_EQ(input->GetFlags() & BUtlUserInput::FLAG_OVERLAY_SHOWN, 0u);
        EXPECT_EQ(Pivvo::GetCurrentOverlay(), &pauseMenu);
    }
}

TEST_F(UserInputTest, ASecondMissingPadOnlyChangesTheShownPort) {
    for (int port = 0; port < 3; ++port) Plug(port);
    MakePrimary(0);
    input->SetWaitForSecondaryController(true);
    Hold(2, HOST_PAD_BUTTON_START);
    Hold(2, 0);
    ASSERT_EQ(input->GetSecondary(0), Of(2));
    g_Neighbours.calls.clear();

    Unplug(1);  // not a player's pad: nothing shown
    EXPECT_TRUE(g_Neighbours.calls.empty());
    EXPECT_EQ(input->ControllerError(), nullptr);

    Unplug(2);
    Unplug(0);
    EXPECT_EQ(g_Neighbours.Count("Pivvo::EnableMenuOverlay(gcControllerDisconnected)"), 1);
    EXPECT_EQ(g_Neighbours.CallsStartingWith("TextSelector"),
              (Calls{"TextSelector::SetCurrentSelection(2)", "TextSelector::SetCurrentSelection(0)"}));
    EXPECT_EQ(input->ControllerError(), Of(0));  // the primary comes first
    EXPECT_EQ(input->GetDisconnectedPlayer(), 0);

    // The primary back: the secondary is still missing, so the overlay stays and shows it.
    g_Neighbours.calls.clear();
    Plug(0);
    EXPECT_EQ(g_Neighbours.calls,
              (Calls{"Pivvo::FindFEObject(ControllerDisconnectedMsg)", "TextSelector::SetCurrentSelection(2)"}));
    EXPECT_EQ(input->GetErrorController(), Of(2));
    EXPECT_EQ(input->GetDisconnectedPlayer(), 1);

    g_Neighbours.calls.clear();
    g_Neighbours.haveSelector = false;  // a front end without the text: nothing to select
    Plug(2);
    EXPECT_EQ(g_Neighbours.Count("Pivvo::DisableMenuOverlay"), 1);
    EXPECT_EQ(input->ControllerError(), nullptr);
}

TEST_F(UserInputTest, ADropOutWithStartBAndYHeldIsIgnored) {
    Plug(0);
    MakePrimary(0);
    Hold(0, HOST_PAD_BUTTON_START | HOST_PAD_BUTTON_B | HOST_PAD_BUTTON_Y);
    ASSERT_EQ(Of(0)->GetCurrentState() & 0xA80u, 0xA80u);
    g_Neighbours.calls.clear();
    Unplug(0);
    EXPECT_TRUE(Of(0)->IsConnected());
    EXPECT_EQ(input->ControllerError(), nullptr);
    EXPECT_TRUE(g_Neighbours.calls.empty());
}

TEST_F(UserInputTest, ArcadeMusicRestartsWhenTheReconnectedPlayerStillPlays) {
    struct Case {
        bool worldPlaying;
        unsigned char entryFlag;
        int stateValue;
        bool music;
    } cases[] = {
        {true, 0, 0, true},
        {true, 1, 0, false},
        {false, 0, 0, false},
        {false, 1, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.worldPlaying << int(k.entryFlag) << k.stateValue);
        TearDown();
        SetUp();
        g_Neighbours.flowState = FLOW_STATE_GAME;
        g_Neighbours.gamePlaying = true;
        g_Neighbours.gameMode = 1;
        g_Neighbours.worldPlaying = k.worldPlaying;
        g_Neighbours.playerEntryFlag[0] = k.entryFlag;
        g_Neighbours.worldStateValue = k.stateValue;
        Plug(1);
        MakePrimary(1);
        Unplug(1);
        g_Neighbours.calls.clear();
        BSndManager* sound = BSndManager::GetInstance();
        ASSERT_EQ(sound->GetMusicCountdown(), 0u);
        Plug(1);
        // The music's start is pending.
        EXPECT_EQ(sound->GetMusicCountdown(), k.music ? BSndManager::MUSIC_START_DELAY : 0u);
        EXPECT_EQ(g_Neighbours.Count("BCtxGame::ControllerReconnected(0)"), 1);
    }
    // Story mode never restarts it; nor does a missing world.
    BSndManager::GetInstance()->StopBGM();
    g_Neighbours.gameMode = 0;
    Unplug(1);
    g_Neighbours.calls.clear();
    Plug(1);
    g_Neighbours.gameMode = 1;
    g_Neighbours.haveWorld = false;
    Unplug(1);
    Plug(1);
    EXPECT_EQ(BSndManager::GetInstance()->GetMusicCountdown(), 0u);
}

// ---- Front-end queries ----

TEST_F(UserInputTest, FrontEndQueriesRepeatConfirmBackAndStartAfter200Ms) {
    Plug(0);
    Plug(1);
    MakePrimary(0);
    EXPECT_EQ(Slots(Query(1)), "---------");  // no controller on the port
    EXPECT_EQ(Slots(Query(4)), "---------");
    EXPECT_EQ(Slots(Query(-1)), "---------");

    // A held button is reported at once, then only when more than 200 ms have passed.
    struct Case {
        const char* name;
        BFlwGameFlowState flow;
        uint16_t button;
        IControllerState::ESlot slot;
    } cases[] = {
        {"confirm", FLOW_STATE_FRONT_END, HOST_PAD_BUTTON_A, IControllerState::CONFIRM},
        {"back", FLOW_STATE_PAUSE, HOST_PAD_BUTTON_B, IControllerState::BACK},
        {"start", FLOW_STATE_PAUSE, HOST_PAD_BUTTON_START, IControllerState::START},
        {"start in the front end", FLOW_STATE_FRONT_END, HOST_PAD_BUTTON_START, IControllerState::START},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_Neighbours.flowState = k.flow;
        Hold(0, k.button, 16);
        unsigned int start = input->GetLastUpdateTime();
        std::string seen;
        for (int i = 0; i < 30; ++i) {
            seen += Query(0).value[k.slot] == 1.0f ? 'R' : '.';
            Run(16);
        }
        // Queries every 16 ms: the reports come at 0, 208 and 416 ms.
        EXPECT_EQ(seen, "R............R............R...");
        EXPECT_EQ(input->GetLastUpdateTime() - start, 30u * 16u);
        Hold(0, 0, 16);
        Query(0);
    }
    g_Neighbours.flowState = FLOW_STATE_FRONT_END;
    Hold(0, 0, 16);
    Query(0);
    Hold(0, HOST_PAD_BUTTON_A, 16);  // a new press counts at once
    EXPECT_EQ(Slots(Query(0)), "000010000");
    auto after = [&](unsigned int ms) {
        now += ms;
        SetMs(now);
        input->Update(0);
        return Slots(Query(0));
    };
    EXPECT_EQ(after(200), "000000000");  // exactly 200 ms is not enough
    EXPECT_EQ(after(1), "000010000");

    // Start in the front end also confirms (once confirm was seen released); elsewhere only
    // starts.
    Hold(0, HOST_PAD_BUTTON_START, 16);
    EXPECT_EQ(Slots(Query(0)), "000000100");
    Hold(0, 0, 16);
    Query(0);
    Hold(0, HOST_PAD_BUTTON_START, 16);
    EXPECT_EQ(Slots(Query(0)), "000010100");
    EXPECT_EQ(Slots(Query(0)), "000000000");
    Hold(0, 0, 16);
    Query(0);
    g_Neighbours.flowState = FLOW_STATE_PAUSE;
    Hold(0, HOST_PAD_BUTTON_START, 16);
    EXPECT_EQ(Slots(Query(0)), "000000100");

    // Back in the pause menu and the front end only; directions with no repeat limit.
    Hold(0, HOST_PAD_BUTTON_B | HOST_PAD_BUTTON_RIGHT, 16);
    EXPECT_EQ(Slots(Query(0)), "000001000");
    EXPECT_EQ(Slots(Query(0)), "010000000");
    EXPECT_EQ(Slots(Query(0)), "010000000");
    g_Neighbours.flowState = FLOW_STATE_GAME;
    EXPECT_EQ(Slots(Query(0)), "000000000");
    EXPECT_EQ(g_Neighbours.Count("BFlwHud::HandleLeftTriggerButton(0)"), 1);

    // In play the left trigger goes to the HUD instead of the directions.
    Hold(0, HOST_PAD_TRIGGER_Z | HOST_PAD_BUTTON_UP, 16);
    EXPECT_EQ(Slots(Query(0)), "000000010");
    EXPECT_EQ(g_Neighbours.hudTriggerValue, 1.0f);
    g_Neighbours.haveHud = false;
    EXPECT_EQ(Slots(Query(0)), "000000000");

    // The demo, and front-end input switched off, leave the state alone.
    g_Neighbours.flowState = FLOW_STATE_DEMO;
    EXPECT_EQ(Slots(Query(0)), "---------");
    g_Neighbours.flowState = FLOW_STATE_FRONT_END;
    input->SetFrontEndInputEnabled(false);
    EXPECT_EQ(Slots(Query(0)), "---------");
    input->SetFrontEndInputEnabled(true);
    EXPECT_EQ(Slots(Query(0)), "001000000");
}

// ---- Update ----

TEST_F(UserInputTest, TheGateAndTheUpdateSwitch) {
    Plug(0);
    MakePrimary(0);
    unsigned int last = input->GetLastUpdateTime();
    now += 5;
    SetMs(now);
    input->Update(1);  // within 10 ms: only the controller system is serviced
    EXPECT_EQ(input->GetLastUpdateTime(), last);
    now += 5;
    SetMs(now);
    input->Update(1);
    EXPECT_EQ(input->GetLastUpdateTime(), last + 10);

    input->SetUpdateEnabled(false);
    Hold(0, HOST_PAD_BUTTON_Y);
    EXPECT_EQ(Codes(0), 0x800u);  // the points still follow the pad
    EXPECT_EQ(Of(0)->GetCurrentState(), 0u);
    input->SetUpdateEnabled(true);
    Run(16);
    EXPECT_EQ(Of(0)->GetCurrentState(), 0x800u);

    // Without the global stopwatch the update time stands still.
    BUtlTime* clock = BUtlTime::s_Instance;
    BUtlTime::s_Instance = nullptr;
    last = input->GetLastUpdateTime();
    Run(64);
    EXPECT_EQ(input->GetLastUpdateTime(), last);
    input->Update(1);
    BUtlTime::s_Instance = clock;
}

TEST_F(UserInputTest, TheCheatSequenceEnablesTheTriggersOnce) {
    Plug(0);
    MakePrimary(0);
    const uint16_t kButtonOf[] = {0, HOST_PAD_BUTTON_UP, HOST_PAD_BUTTON_DOWN, 0, HOST_PAD_BUTTON_LEFT, 0, 0, 0,
                                  HOST_PAD_BUTTON_RIGHT};
    auto press = [&](unsigned int code) {
        uint16_t b = code == 16 ? HOST_PAD_BUTTON_B : code == 32 ? HOST_PAD_BUTTON_A
                   : code == 64 ? HOST_PAD_TRIGGER_L : kButtonOf[code];
        Hold(0, b);
        Hold(0, 0);
    };
    const unsigned int kSequence[] = {2, 8, 1, 16, 4, 32, 8, 1, 64, 2, 16, 4, 32};

    // A wrong press in the middle starts over.
    for (int i = 0; i < 6; ++i) press(kSequence[i]);
    press(64);
    EXPECT_EQ(BUtlUserInput::s_CurrentCheatIndex, 0u);
    for (int i = 0; i < 12; ++i) press(kSequence[i]);
    EXPECT_EQ(g_CheatTriggersEnabled, 0);
    BSndManager* sound = BSndManager::GetInstance();
    EXPECT_EQ(sound->GetPlayRequestCount(), 0);
    press(kSequence[12]);
    EXPECT_EQ(g_CheatTriggersEnabled, 1);
    EXPECT_EQ(BUtlUserInput::s_CurrentCheatIndex, 0u);
    // The voice line is asked for, not looping, not kept, in no world.
    ASSERT_EQ(sound->GetPlayRequestCount(), 1);
    const BSndManager::SPlayRequest* request = sound->FindPlayRequest(BUtlString("VO_WONDR"));
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->looping);
    EXPECT_FALSE(request->keep);
    EXPECT_TRUE(request->voice);
    EXPECT_EQ(request->environment, ENVIRONMENT_NONE);

    // Not watched outside the front end.
    g_CheatTriggersEnabled = 0;
    g_Neighbours.flowState = FLOW_STATE_PAUSE;
    for (unsigned int code : kSequence) press(code);
    EXPECT_EQ(g_CheatTriggersEnabled, 0);
}

TEST_F(UserInputTest, CheatTriggersWorkOnlyInTheOnePlayerGame) {
    Plug(0);
    MakePrimary(0);
    g_CheatTriggersEnabled = 1;
    g_Neighbours.flowState = FLOW_STATE_GAME;
    g_Neighbours.worldId = 1;
    Hold(0, HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_B | HOST_PAD_TRIGGER_L, 4000);
    EXPECT_EQ(g_CheatTriggerRankUp, 0);

    // Rank-up at most once per 3000 ms however long it is held.
    g_Neighbours.worldId = 0;
    int fired = 0;
    for (int i = 0; i < 625; ++i) {  // 10 s
        Run(16);
        if (g_CheatTriggerRankUp) {
            ++fired;
            g_CheatTriggerRankUp = 0;
        }
    }
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(g_CheatTriggerSetGoalToOne + g_CheatTriggerResetTime, 0);

    Hold(0, HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_X | HOST_PAD_BUTTON_LEFT);
    EXPECT_EQ(g_CheatTriggerSetGoalToOne, 1);
    EXPECT_EQ(g_CheatTriggerResetTime, 0);
    Hold(0, HOST_PAD_BUTTON_A | HOST_PAD_BUTTON_B | HOST_PAD_BUTTON_DOWN);
    EXPECT_EQ(g_CheatTriggerResetTime, 1);
    EXPECT_EQ(g_CheatTriggerNewNextPiece, 0u);
}

// ---- Controller-error frame ----

TEST_F(UserInputTest, TheErrorFrameDrawsTheFrontEndAloneAndResetsOnlyWhenSafe) {
    const int vi = hostViControlCallCount();
    input->HandleControllerErrorFrame(16.0f);
    EXPECT_EQ(g_Neighbours.calls,
              (Calls{"Context::BeginFrame", "Context::IdentityMatrix(0)", "Context::SetColourWrite(1110)",
                     "Pivvo::Update(16)", "Context::SetProjectionMode(1)", "Pivvo::BeginRender", "Pivvo::Render",
                     "Pivvo::EndRender", "Context::SetProjectionMode(0)", "Context::EndFrame"}));
    // The display swapped after the frame, waiting for the retrace.
    EXPECT_STREQ(hostViControlCallKinds(vi), "R");

    struct Case {
        bool pressed, down, busy0, busy1, reset;
    } cases[] = {
        {false, false, false, false, false},
        {true, true, false, false, false},
        {true, false, true, false, false},
        {true, false, false, true, false},
        {true, false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.pressed << k.down << k.busy0 << k.busy1);
        g_Neighbours.calls.clear();
        g_bGCNResetPress = k.pressed;
        hostResetButtonControlSet(k.down);
        hostCardSlotControlSetBusy(0, k.busy0);
        hostCardSlotControlSetBusy(1, k.busy1);
        input->HandleControllerErrorFrame(16.0f);
        EXPECT_EQ(g_Neighbours.Count("BFlwGameFlow::ResetSystem"), k.reset ? 1 : 0);
        if (k.reset) {
            EXPECT_EQ(g_Neighbours.calls.back(), "BFlwGameFlow::ResetSystem");
        }
    }
}

// Needs a process of its own (CTest runs every case in one): the engine is never started.
class UserInputWithoutEngineTest : public UserInputTest {
protected:
    void SetUp() override {
        if (tPlatform::GetPlatform()) GTEST_SKIP() << "the engine was started by an earlier case";
        startEngine = false;
        UserInputTest::SetUp();
    }
};

TEST_F(UserInputWithoutEngineTest, TheErrorFrameRunsOnlyTheFrontEnd) {
    input->HandleControllerErrorFrame(16.0f);
    EXPECT_EQ(g_Neighbours.calls, (Calls{"Pivvo::Update(16)", "Pivvo::BeginRender", "Pivvo::Render", "Pivvo::EndRender"}));
}

}  // namespace
