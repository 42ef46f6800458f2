/*
 * Pads enter through OnControllerConnectionStatusChange, which binds each one to a free
 * controller, while ButtonPressed turns presses into player assignments. Update runs the assigned
 * controllers, then feeds the primary's codes to the cheat handling and clears the event queues
 * last. The front end pulls its input separately through QueryState, whose repeat timing rests on
 * the time stamped by Update. When an assigned pad drops out, ShowDisconnection raises the
 * overlay, and CheckControllers takes it down once ControllerError finds no assigned pad away. The
 * overlay bit in m_Flags and m_pErrorController tie these two halves together.
 */
#include "BUtlUserInput.h"

#include <cstring>

#include "BAppGame.h"
#include "BCtxGame.h"
#include "BFlwFEManager.h"
#include "BFlwGameFlow.h"
#include "BFlwMovie.h"
#include "BSndManager.h"
#include "BUtlTime.h"
#include "BWldWorldManager.h"
#include "FEObject.h"
#include "orvMovie.h"
#include "Pivvo.h"
#include "card_slot.h"
#include "gcDisplay.h"
#include "mddiRenderContext.h"
#include "reset_button.h"
#include "tContext.h"
#include "tPlatform.h"

FEMenuBase* g_CtlOldMenu = nullptr;

// Down, right, up, back, left, confirm, right, up, hold, down, back, left, confirm.
const uint32_t BUtlUserInput::s_EnableCheatsCode[CHEAT_CODES] = {2, 8, 1, 16, 4, 32, 8, 1, 64, 2, 16, 4, 32};
uint32_t BUtlUserInput::s_LastTriggerTime = 0;
uint32_t BUtlUserInput::s_CurrentCheatIndex = 0;

namespace {

constexpr unsigned int kMinUpdateGapMs = 10;
constexpr unsigned int kRepeatMs = 200;
constexpr unsigned int kRankUpGapMs = 3000;

constexpr unsigned int kRankUpCodes = BUtlController::INPUT_ROTATE_CW | BUtlController::INPUT_ROTATE_CCW |
                                      BUtlController::INPUT_HOLD;  // 0x340
constexpr unsigned int kGoalToOneCodes = BUtlController::INPUT_ROTATE_CW | BUtlController::INPUT_ROTATE_CCW |
                                         BUtlController::INPUT_LEFT;  // 0x304
constexpr unsigned int kResetTimeCodes = BUtlController::INPUT_ROTATE_CW | BUtlController::INPUT_ROTATE_CCW |
                                         BUtlController::INPUT_DOWN;  // 0x302
// Start, B or X, and Y held together while a pad drops out: the report is ignored.
constexpr unsigned int kDropOutCodes = BUtlController::INPUT_START | BUtlController::INPUT_ROTATE_CCW |
                                       BUtlController::INPUT_HARD_DROP;  // 0xA80

// Extra buttons do not matter: codes 0x346 contain 0x340, 0x304 and 0x302, so they satisfy all
// three cheat combinations at once.
bool AllHeld(unsigned int codes, unsigned int wanted) { return (codes & wanted) == wanted; }

BFlwGameFlow* GameFlow() {
    BAppGame* game = BAppGame::GetInstance();
    return game ? game->GetGameFlow() : nullptr;
}

int FlowState() {
    BFlwGameFlow* flow = GameFlow();
    return flow ? flow->GetCurrentState() : FLOW_STATE_NONE;
}

BFlwFEManager* FEManager() {
    BFlwGameFlow* flow = GameFlow();
    return flow ? flow->GetFEManager() : nullptr;
}

BWldWorldManager* WorldManager() { return BWldWorldManager::GetInstance(); }

mddiDisplay* Display() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetDisplay() : nullptr;
}

void CdCoverOpen(bool open) {
    if (BSndManager* sound = BSndManager::GetInstance()) sound->CdCoverOpen(open);
}

// The port digit of a pad location "ChannelN", limited to 0..3.
int PortOf(IOrvController* pad) {
    const char* location = pad ? pad->GetLocation() : nullptr;
    static const char kPrefix[] = "Channel";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    // The length test guarantees a character after the prefix. "Channel2" gives 2, "Channel9" is
    // limited to 3, and a missing or shorter location gives 0.
    if (!location || std::strlen(location) <= kPrefixLength) return 0;
    int port = location[kPrefixLength] - '0';
    return port < 0 ? 0 : (port > 3 ? 3 : port);
}

}  // namespace

BUtlUserInput::BUtlUserInput() {
    sInstance = this;
    ClearPrimary();
}

BUtlUserInput::~BUtlUserInput() {
    // The controllers are deleted while the controller system still exists; the system is released
    // after them.
    Shutdown();
    // The game never destroys the manager; releasing the system lets a new manager start afresh.
    if (m_pControllerSystem) m_pControllerSystem->Release();
    m_pControllerSystem = nullptr;
}

void BUtlUserInput::Initialize() {
    for (unsigned int player = 0; player < MAX_CONTROLLERS; ++player) {
        BUtlController* controller = new BUtlController(player);
        if (!controller) continue;
        for (BUtlController*& slot : m_Controllers) {
            if (!slot) {
                slot = controller;
                ++m_ControllerCount;
                break;
            }
        }
    }
    // Comes after the loop so that a connection callback finds controllers to bind pads to.
    m_pControllerSystem = orvControllerInitialize(this, 0);
}

void BUtlUserInput::Shutdown() {
    // The primary, secondary and error pointers only alias entries of m_Controllers, which owns
    // the objects, so they are cleared before the deletion leaves them dangling.
    m_pPrimary = m_pErrorController = nullptr;
    for (BUtlController*& secondary : m_pSecondaries) secondary = nullptr;
    for (BUtlController*& controller : m_Controllers) {
        delete controller;
        controller = nullptr;
    }
    m_ControllerCount = 0;
}

bool BUtlUserInput::IsSecondary(const BUtlController* controller) const {
    for (BUtlController* secondary : m_pSecondaries)
        if (secondary && secondary == controller) return true;
    return false;
}

bool BUtlUserInput::IsAssigned(const BUtlController* controller) const {
    // The null test matters: without it a null controller would equal an unset m_pPrimary and
    // count as assigned.
    return controller && (controller == m_pPrimary || IsSecondary(controller));
}

BUtlController* BUtlUserInput::BoundTo(const IOrvController* pad) const {
    for (BUtlController* controller : m_Controllers)
        if (controller && controller->Registered() && controller->GetNativeController() == pad) return controller;
    return nullptr;
}

void BUtlUserInput::Update(unsigned int gate) {
    orvControllerSystemService();

    BUtlTime* clock = BUtlTime::GetStaticInstance();
    unsigned int now = clock ? clock->GetElapsedTime() : m_LastUpdateTime;
    // With a last update at 100, a gated call at 109 stops here and one at 110 goes on. The
    // unsigned difference stays right when the clock wraps. Without a stopwatch the difference is
    // 0, so every gated call stops.
    if (gate != 0 && now - m_LastUpdateTime < kMinUpdateGapMs) return;
    // Stamped even while updates are disabled, because the repeat timing in QueryState measures
    // against this time.
    m_LastUpdateTime = now;
    if (!m_UpdateEnabled) return;

    for (BUtlController* controller : m_Controllers)
        if (controller && controller->Registered() && IsAssigned(controller)) controller->Update();

    int state = FlowState();
    BWldWorldManager* worlds = WorldManager();
    if (g_CheatTriggersEnabled && state == FLOW_STATE_GAME && worlds &&
        worlds->GetCurrentWorldID() == BWldWorldManager::WORLD_ONE_PLAYER) {
        if (m_pPrimary) ServeCheatTriggers(m_pPrimary->GetEventState(0, nullptr));
    } else if (state == FLOW_STATE_FRONT_END && m_pPrimary) {
        WatchCheatSequence(m_pPrimary->GetEventState(0, nullptr));
    }

    // Runs after the controllers' messages and the cheat checks, and covers unassigned controllers
    // too. The early returns above skip it, so queues are left alone on a gated or disabled
    // update.
    for (BUtlController* controller : m_Controllers)
        if (controller) controller->ClearQueuedEvents();
}

void BUtlUserInput::ServeCheatTriggers(unsigned int codes) {
    // The gap must be exceeded: after a trigger at 5000, a held combination fires again at 8001,
    // not at 8000. The other two switches have no gap and are set on each update while held.
    if (AllHeld(codes, kRankUpCodes) && m_LastUpdateTime - s_LastTriggerTime > kRankUpGapMs) {
        g_CheatTriggerRankUp = 1;
        s_LastTriggerTime = m_LastUpdateTime;
    }
    if (AllHeld(codes, kGoalToOneCodes)) g_CheatTriggerSetGoalToOne = 1;
    if (AllHeld(codes, kResetTimeCodes)) g_CheatTriggerResetTime = 1;
}

void BUtlUserInput::WatchCheatSequence(unsigned int codes) {
    // An odd index waits for a release, so one long press cannot count as two entries. Pressing
    // entry 0 moves the index from 0 to 1, and letting go moves it to 2, which is entry 1.
    if (s_CurrentCheatIndex & 1) {
        if (codes == 0) ++s_CurrentCheatIndex;
        return;
    }
    unsigned int entry = s_CurrentCheatIndex / 2;
    if (entry >= CHEAT_CODES) {
        s_CurrentCheatIndex = 0;
        return;
    }
    if (codes & s_EnableCheatsCode[entry]) {
        // The thirteenth entry is awaited at index 24, and its press makes 25, which is 2 * 13 -
        // 1. The sequence therefore completes on the press, without waiting for the last release.
        if (++s_CurrentCheatIndex == 2 * CHEAT_CODES - 1) {
            g_CheatTriggersEnabled = 1;
            s_CurrentCheatIndex = 0;
            if (BSndManager* sound = BSndManager::GetInstance())
                sound->Play(BUtlString("VO_WONDR"), false, false, ENVIRONMENT_NONE);
        }
    } else if (codes != 0) {
        // A wrong button restarts the sequence, while no button at all leaves the progress as it
        // is. The wrong press is not tried as entry 0 in this update, but it can be in the next
        // one if still held.
        s_CurrentCheatIndex = 0;
    }
}

BUtlController* BUtlUserInput::ControllerError() {
    if (m_pPrimary && !m_pPrimary->IsConnected()) return m_pPrimary;
    for (BUtlController* secondary : m_pSecondaries)
        if (secondary && !secondary->IsConnected()) return secondary;
    return nullptr;
}

void BUtlUserInput::HandleControllerErrorFrame(float dt) {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr;
    mddiDisplay* display = platform ? platform->GetDisplay() : nullptr;

    if (context) context->BeginFrame();
    // Alpha writes are switched off for this frame. The projection is orthographic only around the
    // front end's rendering and goes back to perspective before the frame ends.
    if (device) device->SetColourWrite(true, true, true, false);
    Pivvo::Update(dt);
    if (device) device->SetProjectionMode(PROJECTION_ORTHOGRAPHIC);
    Pivvo::BeginRender();
    Pivvo::Render();
    Pivvo::EndRender();
    if (device) device->SetProjectionMode(PROJECTION_PERSPECTIVE);
    if (context) context->EndFrame(false);
    if (display) display->SwapBuffers(false);

    // Reset only once the button is let go and no card is being worked on.
    if (g_bGCNResetPress && !hostResetButtonIsDown() && !hostCardSlotIsBusy(0) && !hostCardSlotIsBusy(1))
        BFlwGameFlow::ResetSystem();
}

void BUtlUserInput::OnControllerConnectionStatusChange(IOrvController* pad) {
    if (!pad) return;
    const char* type = pad->GetType();
    if (type && (std::strcmp(type, "Keyboard") == 0 || std::strcmp(type, "Mouse") == 0)) return;

    // A pad that was bound before gets its old controller back, so its player assignment survives
    // a reconnection. A new pad takes the first unregistered controller, and is ignored when none
    // is left.
    BUtlController* controller = BoundTo(pad);
    if (pad->IsConnected()) {
        if (!controller) {
            for (BUtlController* candidate : m_Controllers) {
                if (candidate && !candidate->Registered()) {
                    controller = candidate;
                    break;
                }
            }
            if (!controller) return;
            controller->SetNativeController(pad);
        }
        // Must precede CheckControllers, which looks for assigned controllers that are still not
        // connected.
        controller->SetConnected(true);
        CheckControllers(controller);
    } else {
        if (!controller) return;
        if (AllHeld(controller->GetCurrentState(), kDropOutCodes)) return;
        controller->SetConnected(false);
        ControllerDisconnected(pad);
    }
}

// Only the pads of assigned players raise the overlay; losing any other pad changes nothing on
// screen.
void BUtlUserInput::ControllerDisconnected(IOrvController* pad) {
    if (m_pPrimary && m_pPrimary->GetNativeController() == pad) {
        ShowDisconnection(m_pPrimary);
        return;
    }
    for (BUtlController* secondary : m_pSecondaries) {
        if (secondary && secondary->GetNativeController() == pad) {
            ShowDisconnection(secondary);
            return;
        }
    }
}

void BUtlUserInput::ShowDisconnection(BUtlController* controller) {
    if (!controller) return;
    // Picked up by QueryState, which answers this player's next query with a start press.
    m_DisconnectedPlayer = static_cast<int>(controller->GetPlayer());
    m_pErrorController = controller;
    if (!(m_Flags & FLAG_OVERLAY_SHOWN)) {
        // Saved only when the overlay first goes up. If a second pad drops out while it is shown,
        // saving again would record the disconnection overlay itself as the menu to restore.
        g_CtlOldMenu = Pivvo::GetCurrentOverlay();
        Pivvo::EnableMenuOverlay("gcControllerDisconnected");
        if (BFlwMovie::sMoviePlayer) {
            BFlwMovie::sMoviePlayer->Pause();
            // Only the console display has a frame buffer a movie can take over.
            if (gcDisplay* display = dynamic_cast<gcDisplay*>(Display())) display->ForceXFBReset();
        }
        CdCoverOpen(true);
    }
    // Done on every call, so an overlay that is already up switches to the port of the latest
    // missing pad.
    if (auto* selector = dynamic_cast<TextSelector*>(Pivvo::FindFEObject("ControllerDisconnectedMsg")))
        selector->SetCurrentSelection(PortOf(controller->GetNativeController()));
    m_Flags |= FLAG_OVERLAY_SHOWN;
}

void BUtlUserInput::CheckControllers(BUtlController* controller) {
    BUtlController* error = ControllerError();
    // Say the primary drops out and then a secondary, so the overlay names the secondary. If the
    // secondary returns first, the primary is still away and the overlay switches to it; if the
    // primary returns first, the overlay stays as it is.
    if (error && error != m_pErrorController) ShowDisconnection(error);
    if (error || !(m_Flags & FLAG_OVERLAY_SHOWN)) return;

    Pivvo::DisableMenuOverlay();
    if (g_CtlOldMenu) Pivvo::EnableMenuOverlay(g_CtlOldMenu);
    int state = FlowState();
    int player = controller ? static_cast<int>(controller->GetPlayer()) : 0;
    // A game in play is told which player came back; in other cases the sound manager's cover
    // state set by ShowDisconnection is undone here directly.
    BCtxGame* game = state == FLOW_STATE_GAME ? BCtxGame::GetInstance() : nullptr;
    if (game && game->IsPlaying())
        game->ControllerReconnected(player);
    else
        CdCoverOpen(false);
    // Clears just the overlay bit, so a pending wait for a primary or secondary player carries on.
    m_Flags &= ~static_cast<unsigned int>(FLAG_OVERLAY_SHOWN);
    m_pErrorController = nullptr;
    if (BFlwMovie::sMoviePlayer) BFlwMovie::sMoviePlayer->Play();

    BFlwFEManager* fe = FEManager();
    if (fe && fe->GetGameMode() > 0 && state == FLOW_STATE_GAME) {
        BWldWorldManager* worlds = WorldManager();
        BWldWorld* world = worlds ? worlds->GetCurrentWorld() : nullptr;
        // Music restarts if the world is playing and this player's entry flag is 0, or if the
        // world's state value is 1.
        if (world && ((world->IsPlaying() && world->GetPlayerEntryFlag(player) == 0) || world->GetStateValue() == 1)) {
            if (BSndManager* sound = BSndManager::GetInstance()) sound->PlayBGM(false, false);
        }
    }
}

void BUtlUserInput::ButtonPressed(BUtlController* controller, bool start) {
    if (!controller) return;
    BFlwFEManager* fe = FEManager();
    bool startup = !fe || fe->InStartupState();
    // The flags are compared for equality: if another bit is set beside FLAG_WAIT_ANY, such as
    // 0x30 with the secondary wait, only a start press makes a primary. A missing front-end
    // manager counts as startup.
    if (!startup && !m_pPrimary && (m_Flags == FLAG_WAIT_ANY || start)) {
        m_pPrimary = controller;
        controller->SetPlayer(0);
        return;
    }
    if (controller == m_pPrimary || !(m_Flags & FLAG_WAIT_SECONDARY) || !start || IsSecondary(controller)) return;
    for (unsigned int i = 0; i < MAX_SECONDARIES; ++i) {
        if (!m_pSecondaries[i]) {
            m_pSecondaries[i] = controller;
            // Slot 0 becomes player 1 and slot 2 player 3, since player 0 is the primary. With all
            // slots taken the press is dropped.
            controller->SetPlayer(i + 1);
            return;
        }
    }
}

void BUtlUserInput::ClearPrimary() {
    m_pPrimary = nullptr;
    for (BUtlController*& secondary : m_pSecondaries) secondary = nullptr;
    // Drops the overlay bit as well as the waiting bits.
    m_Flags = 0;
    for (BUtlController* controller : m_Controllers)
        if (controller) controller->ClearStates();
}

void BUtlUserInput::ClearSecondary(int from) {
    if (from < 0) from = 0;
    // From 1, slots 1 and 2 are emptied and slot 0 stays; from 3 or more, nothing is.
    for (int i = from; i < static_cast<int>(MAX_SECONDARIES); ++i) m_pSecondaries[i] = nullptr;
}

void BUtlUserInput::SetWaitForAnyController() {
    ClearPrimary();
    // Has to follow ClearPrimary, which zeroes all flags.
    m_Flags |= FLAG_WAIT_ANY;
}

void BUtlUserInput::SetWaitForSecondaryController(bool wait) {
    if (wait)
        m_Flags |= FLAG_WAIT_SECONDARY;
    else
        m_Flags &= ~static_cast<unsigned int>(FLAG_WAIT_SECONDARY);
}

void BUtlUserInput::QueryState(int port, IControllerState& state) {
    if (port < 0 || port >= static_cast<int>(MAX_CONTROLLERS)) return;
    // Tested before the front-end input switch, so this start press gets through even while that
    // input is off. Resetting the player to -1 makes it a single press.
    if (port == m_DisconnectedPlayer) {
        // The player whose pad went missing gets one start press, which opens the pause menu.
        state.value[IControllerState::START] = 1.0f;
        m_DisconnectedPlayer = -1;
        return;
    }
    if (!m_FrontEndInputEnabled) return;
    BUtlController* controller = port == 0 ? m_pPrimary : m_pSecondaries[port - 1];
    if (controller) PivvoQueryState(port, controller, state);
}

// Each port has one report time shared by its three latches. After a report at 1000, a repeat is
// due at 1201, not at 1200.
bool BUtlUserInput::RepeatDue(int port) const { return m_LastUpdateTime - m_RepeatTimes[port] > kRepeatMs; }

void BUtlUserInput::Report(int port, ERepeat latch) {
    m_RepeatTimes[port] = m_LastUpdateTime;
    m_RepeatLatches[port][latch] = 1;
}

void BUtlUserInput::PivvoQueryState(int port, BUtlController* controller, IControllerState& state) {
    if (port < 0 || port >= static_cast<int>(MAX_CONTROLLERS) || !controller || !controller->Registered()) return;
    int flow = FlowState();
    // Leaves the caller's state untouched, whereas from here on it is reset before anything is
    // reported.
    if (flow == FLOW_STATE_DEMO) return;

    state = IControllerState();
    unsigned int codes = controller->GetEventState(0, nullptr);
    unsigned int* latches = m_RepeatLatches[port];

    if (codes & BUtlController::INPUT_START) {
        // In the front end, start also counts as confirm. Setting both latches and the report time
        // makes the plain start test below fail in the same query, so the press is reported once.
        if (flow == FLOW_STATE_FRONT_END && (RepeatDue(port) || !latches[REPEAT_CONFIRM])) {
            state.value[IControllerState::CONFIRM] = 1.0f;
            state.value[IControllerState::START] = 1.0f;
            Report(port, REPEAT_CONFIRM);
            latches[REPEAT_START] = 1;
        }
        if (RepeatDue(port) || !latches[REPEAT_START]) {
            state.value[IControllerState::START] = 1.0f;
            Report(port, REPEAT_START);
        }
        // While start is held, no other button is looked at.
        return;
    }
    latches[REPEAT_START] = 0;

    // A held button is reported when newly pressed, and again once the repeat time has passed.
    auto reportHeld = [&](unsigned int code, ERepeat latch, IControllerState::ESlot slot) {
        // Letting go clears the latch, so the next press is reported at once, even within the
        // repeat time of an earlier report.
        if (!(codes & code)) {
            latches[latch] = 0;
            return false;
        }
        if (!RepeatDue(port) && latches[latch]) return false;
        state.value[slot] = 1.0f;
        Report(port, latch);
        return true;
    };
    // Back is tried before confirm, and the first one reported ends the query, so a query carries
    // at most one of them.
    if ((flow == FLOW_STATE_FRONT_END || flow == FLOW_STATE_PAUSE) &&
        reportHeld(BUtlController::INPUT_BACK, REPEAT_BACK, IControllerState::BACK))
        return;
    if (reportHeld(BUtlController::INPUT_CONFIRM, REPEAT_CONFIRM, IControllerState::CONFIRM)) return;

    if (flow != FLOW_STATE_GAME) {
        // Directions have no latch or repeat time here; they are reported on every query that gets
        // this far while held.
        if (codes & BUtlController::INPUT_UP) state.value[IControllerState::UP] = 1.0f;
        if (codes & BUtlController::INPUT_DOWN) state.value[IControllerState::DOWN] = 1.0f;
        if (codes & BUtlController::INPUT_LEFT) state.value[IControllerState::LEFT] = 1.0f;
        if (codes & BUtlController::INPUT_RIGHT) state.value[IControllerState::RIGHT] = 1.0f;
    } else if (BFlwFEManager* fe = FEManager()) {
        // The HUD receives 0 as well as 1, so it also learns that the trigger is up.
        if (BFlwHud* hud = fe->GetCurrentHud())
            hud->HandleLeftTriggerButton(state, (codes & BUtlController::INPUT_LEFT_TRIGGER) ? 1.0f : 0.0f);
    }
}
