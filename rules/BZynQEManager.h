// The rule engine's entry point for one player: owns the player's well, has it built from a rule
// script, and turns the player's input messages into well operations with key auto-repeat. A new
// press of a direction or rotation moves at once; held, the first repeat comes after the first-
// repeat factor times the delay, later ones every delay. Hold and soft drop act at once. It never
// draws and sends nothing itself: everything visible comes from the well's messages.
#pragma once
#include <cstdint>

#include "BMsgMessageListener.h"
#include "BUtlRandomSequence.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "BZynGameRecorder.h"
#include "EZentriEnvironment.h"

class BZynWell;
class BZynQEManager;

// The manager whose rule script is being loaded; the loader builds that manager's well.
extern BZynQEManager* qeMgr;

class BZynQEManager : public BMsgMessageListener {
public:
    // Input bits of the player's controller that the front acts on.
    enum EInputBits : uint32_t {
        INPUT_UP = 0x001,  // a hard drop when up is hard drop
        INPUT_LEFT = 0x004,
        INPUT_RIGHT = 0x008,
        INPUT_HOLD = 0x040,
        INPUT_ROTATE_CW = 0x100,
        INPUT_ROTATE_CCW = 0x200,
        INPUT_SOFT_DROP = 0x400,
        INPUT_HARD_DROP = 0x800,
    };

    // Delays below this many milliseconds are raised to it.
    static constexpr uint32_t MIN_REPEAT_DELAY = 25;

    explicit BZynQEManager(uint8_t player);
    ~BZynQEManager() override;

    // Replaces the well by one built from the environment's rule script and sets its level.
    // False, with no well, when the script does not parse.
    bool Initialize(EZentriEnvironment environment, bool alternate, uint32_t level);

    void StartNewGame(uint32_t seed);
    void StartNewLevel();
    // While paused (and after GameOver) input is swallowed and Update does nothing.
    void PauseGame(bool pause);
    void GameOver();
    // One step of play: latched and held input with auto-repeat, then the well's update.
    void Update(uint32_t ms);
    // Runs the well's manual custom event of that name.
    void FireCustomScript(const BUtlString& name);
    // Ranks 1-15 go to property 10; others are ignored.
    void SetRank(uint32_t rank);

    bool Process(const BUtlSmartPointer<BMsgMessage>& msg) override { return ProcessMsg(msg, false); }
    // Takes this player's input messages; force also takes them in the attract-mode demo.
    bool ProcessMsg(const BUtlSmartPointer<BMsgMessage>& msg, bool force);

    // For the loader.
    BZynWell* GetWell() const { return m_pWell; }
    void SetWell(BZynWell* well);
    // Delays from a rate per second: 1000 / rate in whole milliseconds, at least MIN_REPEAT_DELAY
    // (a rate of 0 takes the minimum).
    static uint32_t DelayFromRate(uint32_t perSecond);
    void SetMovementDelay(uint32_t ms) { m_MovementDelay = ms; }
    void SetRotationDelay(uint32_t ms) { m_RotationDelay = ms; }
    uint32_t GetMovementDelay() const { return m_MovementDelay; }
    uint32_t GetRotationDelay() const { return m_RotationDelay; }
    uint8_t GetPlayerID() const { return m_PlayerID; }
    bool GetInfiniteRotation() const { return m_InfiniteRotation; }
    EZentriEnvironment GetEnvironment() const { return m_Environment; }
    bool IsStopped() const { return m_Stopped; }
    // The attract demo's table (null outside the demo) and how far it has been played.
    const SZynDemoRecord* GetDemoRecords() const { return m_DemoRecords; }
    int GetDemoRecordCount() const { return m_DemoRecordCount; }
    int GetDemoRecordIndex() const { return m_DemoRecordIndex; }
    BZynGameRecorder& GetRecorder() { return m_Recorder; }

private:
    static bool InDemo();
    void ClearInput();
    // In the demo: delivers the next record once its wait has passed, at most one per update.
    void PlayDemo();
    // Counter-clockwise wins over clockwise; at most one turn per update.
    void UpdateRotation(uint32_t ms);
    // Left wins over right; at most one shift per update.
    void UpdateShift(uint32_t ms);
    // One direction's shift: latched at once, held with the long first delay then the short one.
    void Shift(int direction, bool& latch, bool& ownPending, bool& otherPending, uint32_t ms);

    BZynWell* m_pWell = nullptr;
    uint32_t m_MovementDelay = 0;
    uint32_t m_RotationDelay = 0;
    uint32_t m_ShiftAccumulator = 0;
    uint32_t m_RotateAccumulator = 0;
    uint32_t m_PreviousHeld = 0;
    uint8_t m_PlayerID;
    EZentriEnvironment m_Environment = ENVIRONMENT_SQUARE;
    BUtlRandomSequence m_Random;
    bool m_Stopped = false;
    bool m_LeftLatch = false;
    bool m_RightLatch = false;
    bool m_RotateCCWLatch = false;
    bool m_RotateCWLatch = false;
    bool m_HardDropLatch = false;
    bool m_UpIsHardDrop = true;
    bool m_InfiniteRotation = true;
    bool m_LeftFirstRepeatPending = true;
    bool m_RightFirstRepeatPending = true;
    // The demo plays its table once from the first record after construction.
    int m_DemoFrameCounter = 0;
    int m_DemoRecordIndex = 0;
    BZynGameRecorder m_Recorder;
    const SZynDemoRecord* m_DemoRecords = nullptr;
    int m_DemoRecordCount = 0;
};
