/*
 * Defines the methods of the front end, movie, world, shell and game classes as test doubles that
 * either answer from a field of g_Neighbours or append a line of text to its calls. A test sets
 * the fields, runs the code under test and then reads the calls and any values recorded beside
 * them. The overlay now showing is kept apart in g_Overlay, so that enabling, disabling and asking
 * for it agree with each other. Reset brings all of this back to its starting state, and
 * StartEngine creates the platform once for the whole process, with the console's own display.
 */
#include "input_neighbours.h"

#include <algorithm>

#include "BAppGame.h"
#include "BCtxGame.h"
#include "BFlwFEManager.h"
#include "BFlwMovie.h"
#include "BWldWorldManager.h"
#include "FEObject.h"
#include "IControllerManager.h"
#include "Pivvo.h"
#include "device_double.h"
#include "gcDisplay.h"
#include "tPlatform.h"

// The device double keeps a pointer to this object's calls, so engine calls and the calls logged
// here end up in one list, in the order they happened.
InputNeighbours g_Neighbours;

namespace {

FEMenuBase* g_Overlay = nullptr;  // the overlay the front end shows now
FEMenuBase g_DisconnectedMenu("gcControllerDisconnected");
TextSelector g_Selector;

BAppGame g_Game;
BFlwGameFlow g_Flow;
BFlwFEManager g_FEManager;
BFlwHud g_Hud;
BWldWorld g_World;

void Log(std::string call) { g_Neighbours.calls.push_back(std::move(call)); }

}  // namespace

void InputNeighbours::Reset() {
    *this = InputNeighbours();
    // Assigning a fresh object resets the fields in place, which keeps the address of calls valid
    // for the device double. State outside the object is not covered by that and is cleared by
    // hand.
    g_Overlay = nullptr;
    BFlwMovie::sMoviePlayer = nullptr;
    g_bGCNResetPress = false;
    // A reset a test left pending is used up, so every test starts with the display in use.
    if (gcDisplay* display = Display())
        if (display->IsResetPending()) display->SwapBuffers(true);
}

// Gives null before StartEngine has run or when the display is of another class, so Reset can be
// called at any time.
gcDisplay* InputNeighbours::Display() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? dynamic_cast<gcDisplay*>(platform->GetDisplay()) : nullptr;
}

// Keeps the order of the calls; "Pivvo::" picks out everything sent to the front end.
std::vector<std::string> InputNeighbours::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

// Compares the whole text, arguments included: "Pivvo::Render" is found, but "Pivvo::Update"
// without its number counts 0.
int InputNeighbours::Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// ---- Front end ----
void Pivvo::Update(float dt) { Log("Pivvo::Update(" + std::to_string(static_cast<int>(dt)) + ")"); }
void Pivvo::BeginRender() { Log("Pivvo::BeginRender"); }
void Pivvo::Render() { Log("Pivvo::Render"); }
void Pivvo::EndRender() { Log("Pivvo::EndRender"); }
FEMenuBase* Pivvo::GetCurrentOverlay() { return g_Overlay; }
void Pivvo::EnableMenuOverlay(const char* name) {
    Log(std::string("Pivvo::EnableMenuOverlay(") + name + ")");
    // Only the name of the disconnected menu brings up an overlay. Any other name leaves none,
    // even if one was showing.
    g_Overlay = std::string(name) == g_DisconnectedMenu.name ? &g_DisconnectedMenu : nullptr;
}
void Pivvo::EnableMenuOverlay(FEMenuBase* menu) {
    Log("Pivvo::EnableMenuOverlay(menu " + (menu ? menu->name : std::string("null")) + ")");
    g_Overlay = menu;
}
void Pivvo::DisableMenuOverlay() {
    Log("Pivvo::DisableMenuOverlay");
    g_Overlay = nullptr;
}
FEObject* Pivvo::FindFEObject(const char* name) {
    Log(std::string("Pivvo::FindFEObject(") + name + ")");
    return g_Neighbours.haveSelector && std::string(name) == "ControllerDisconnectedMsg" ? &g_Selector : nullptr;
}
void TextSelector::SetCurrentSelection(int index) {
    Log("TextSelector::SetCurrentSelection(" + std::to_string(index) + ")");
    g_Neighbours.selection = index;
}

// ---- Sound and movie ----
void RecordingMoviePlayer::Pause() { Log("MoviePlayer::Pause"); }
void RecordingMoviePlayer::Play() { Log("MoviePlayer::Play"); }
IOrvMovieScreenPlayer* BFlwMovie::sMoviePlayer = nullptr;

// ---- Presentation ----
int BWldWorldManager::GetCurrentWorldID() { return g_Neighbours.worldId; }
BWldWorld* BWldWorldManager::GetCurrentWorld() { return g_Neighbours.haveWorld ? &g_World : nullptr; }
bool BWldWorld::IsPlaying() { return g_Neighbours.worldPlaying; }
unsigned char BWldWorld::GetPlayerEntryFlag(int player) {
    // A player outside 0 to 3 gets 0 instead of a read beyond the array.
    return player >= 0 && player < 4 ? g_Neighbours.playerEntryFlag[player] : 0;
}
int BWldWorld::GetStateValue() { return g_Neighbours.worldStateValue; }

// ---- Shell ----
bool g_bGCNResetPress = false;
BAppGame* BAppGame::GetInstance() { return &g_Game; }
// The game itself always exists, but its flow is null when a test clears haveGameFlow.
BFlwGameFlow* BAppGame::GetGameFlow() { return g_Neighbours.haveGameFlow ? &g_Flow : nullptr; }
BFlwGameFlowState BFlwGameFlow::GetCurrentState() { return g_Neighbours.flowState; }
BFlwFEManager* BFlwGameFlow::GetFEManager() { return &g_FEManager; }
void BFlwGameFlow::ResetSystem() { Log("BFlwGameFlow::ResetSystem"); }
bool BFlwFEManager::InStartupState() { return g_Neighbours.inStartup; }
int BFlwFEManager::GetGameMode() { return g_Neighbours.gameMode; }
BFlwHud* BFlwFEManager::GetCurrentHud() { return g_Neighbours.haveHud ? &g_Hud : nullptr; }
void BFlwHud::HandleLeftTriggerButton(IControllerState& state, float value) {
    // The text holds the value cut to a whole number, so 0.75 is logged as 0; hudTriggerValue
    // keeps it exactly.
    Log("BFlwHud::HandleLeftTriggerButton(" + std::to_string(static_cast<int>(value)) + ")");
    g_Neighbours.hudTriggerValue = value;
    state.value[IControllerState::TRIGGER_1] = value;
}
bool BCtxPlay::IsPlaying() { return g_Neighbours.gamePlaying; }
void BCtxGame::ControllerReconnected(int player) { Log("BCtxGame::ControllerReconnected(" + std::to_string(player) + ")"); }

// ---- Device ----
void InputNeighbours::StartEngine() {
    // Later calls keep the first platform, so a test may call this without knowing whether another
    // has.
    if (tPlatform::GetPlatform()) return;
    // The record and the display maker are set before the platform is created, so that its
    // start-up already finds them.
    device_double::Double().calls = &g_Neighbours.calls;
    // The console's own display, over the host graphics and video layers.
    device_double::Double().makeDisplay = []() -> mddiDisplay* { return new gcDisplay(); };
    tPlatform* platform = tPlatform::Create();
    if (platform) platform->CreateContext(nullptr);
}
