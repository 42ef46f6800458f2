// The game's input manager: owns the four game controllers, binds them to the pads as they come,
// assigns the primary player and up to three secondary players from button presses, turns
// controller changes into input messages once per input update, shows the front end's
// controller-disconnected overlay while an assigned pad is missing, and answers the front end's
// controller queries with auto-repeat. It also watches for the hidden cheat sequence.
#pragma once
#include <cstdint>

#include "BUtlCheatTriggers.h"
#include "BUtlController.h"
#include "IControllerManager.h"
#include "guSingleton.h"
#include "orvController.h"

class FEMenuBase;

// The overlay menu that was up before the disconnection overlay, or null.
extern FEMenuBase* g_CtlOldMenu;


class BUtlUserInput : public IOrvControllerConnectionChangeCallback,
                      public IControllerManager,
                      public guSingleton<BUtlUserInput> {
public:
    static constexpr unsigned int MAX_CONTROLLERS = 4;
    static constexpr unsigned int MAX_SECONDARIES = 3;

    enum EFlags : unsigned int {
        FLAG_OVERLAY_SHOWN = 0x01,    // the disconnection overlay is up
        FLAG_WAIT_SECONDARY = 0x10,   // a start press on a free pad makes a secondary player
        FLAG_WAIT_ANY = 0x20,         // the next press on any pad makes the primary player
    };

    // Length of the cheat sequence.
    static constexpr unsigned int CHEAT_CODES = 13;
    static const uint32_t s_EnableCheatsCode[CHEAT_CODES];
    // Time of the last rank-up trigger, in stopwatch milliseconds.
    static uint32_t s_LastTriggerTime;
    // Progress through the cheat sequence: even while waiting for entry index / 2, odd while
    // waiting for every button to be released.
    static uint32_t s_CurrentCheatIndex;

    BUtlUserInput();
    ~BUtlUserInput() override;

    // Makes the four controllers (players 0 to 3) and the controller system, with this object as
    // its connection callback.
    void Initialize() override;
    void Reset() override {}
    // Deletes the four controllers.
    void Shutdown();

    // The input update. Services the controller system (pads are read and point callbacks run
    // here); with gate not 0 it does nothing more within 10 ms of the last full update. Then,
    // while updates are enabled, the assigned controllers send their messages and the cheat
    // switches are served. Needs the global stopwatch (BUtlTime::CreateStaticInstance); without
    // it the update time stands still.
    void Update(unsigned int gate);

    // The first of primary and secondaries that is assigned and whose pad is away, else null.
    BUtlController* ControllerError();
    // One frame in which only the front end runs and is drawn, with the reset check.
    void HandleControllerErrorFrame(float dt);

    void OnControllerConnectionStatusChange(IOrvController* pad) override;
    // A qualifying press on a controller (start tells a start press): assigns players.
    void ButtonPressed(BUtlController* controller, bool start);

    // Forgets every player and the waiting flags.
    void ClearPrimary();
    // Forgets the secondary players from index from (0 to 2) on.
    void ClearSecondary(int from);
    // Forgets every player; the next press on any pad makes the primary.
    void SetWaitForAnyController();
    // While set, a start press on a free pad makes it the next secondary player.
    void SetWaitForSecondaryController(bool wait);

    // The front end's query for port 0 (the primary) to 3 (secondary 2).
    void QueryState(int port, IControllerState& state) override;
    void PivvoQueryState(int port, BUtlController* controller, IControllerState& state);

    // Overlay handling after a pad came or went.
    void CheckControllers(BUtlController* controller);
    void ControllerDisconnected(IOrvController* pad);
    void ShowDisconnection(BUtlController* controller);

    BUtlController* GetController(unsigned int index) const {
        return index < MAX_CONTROLLERS ? m_Controllers[index] : nullptr;
    }
    unsigned int GetControllerCount() const { return m_ControllerCount; }
    BUtlController* GetPrimary() const { return m_pPrimary; }
    BUtlController* GetSecondary(unsigned int index) const {
        return index < MAX_SECONDARIES ? m_pSecondaries[index] : nullptr;
    }
    BUtlController* GetErrorController() const { return m_pErrorController; }
    unsigned int GetFlags() const { return m_Flags; }
    int GetDisconnectedPlayer() const { return m_DisconnectedPlayer; }
    unsigned int GetLastUpdateTime() const { return m_LastUpdateTime; }

    // Written by the game flow and the front-end callbacks: QueryState answers only while set.
    void SetFrontEndInputEnabled(bool enabled) { m_FrontEndInputEnabled = enabled; }
    bool IsFrontEndInputEnabled() const { return m_FrontEndInputEnabled; }
    // Written by the play context and the worlds: while clear, Update stops after servicing the
    // controller system.
    void SetUpdateEnabled(bool enabled) { m_UpdateEnabled = enabled; }
    bool IsUpdateEnabled() const { return m_UpdateEnabled; }

private:
    enum ERepeat { REPEAT_CONFIRM = 0, REPEAT_BACK = 1, REPEAT_START = 2, REPEAT_COUNT = 3 };

    bool IsAssigned(const BUtlController* controller) const;
    bool IsSecondary(const BUtlController* controller) const;
    BUtlController* BoundTo(const IOrvController* pad) const;
    // True when the front end has not reported on the port for more than the repeat time.
    bool RepeatDue(int port) const;
    void Report(int port, ERepeat latch);
    void WatchCheatSequence(unsigned int codes);
    void ServeCheatTriggers(unsigned int codes);

    BUtlController* m_Controllers[MAX_CONTROLLERS] = {};
    unsigned int m_ControllerCount = 0;
    unsigned int m_LastUpdateTime = 0;
    BUtlController* m_pPrimary = nullptr;
    BUtlController* m_pSecondaries[MAX_SECONDARIES] = {};
    BUtlController* m_pErrorController = nullptr;
    unsigned int m_Flags = 0;
    int m_DisconnectedPlayer = -1;
    bool m_FrontEndInputEnabled = true;
    bool m_UpdateEnabled = true;
    unsigned int m_RepeatTimes[MAX_CONTROLLERS] = {};
    unsigned int m_RepeatLatches[MAX_CONTROLLERS][REPEAT_COUNT] = {};
    // The controller system made by Initialize, released with this object.
    IOrvControllerSystem* m_pControllerSystem = nullptr;
};
