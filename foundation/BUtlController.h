// The game's view of one pad: the values of its input points, turned into a word of game input
// codes, and an input message on every update in which that word changed.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "orvController.h"

class BUtlController : public IOrvControllerInputPointCallback {
public:
    // The game input codes, bits of one word.
    enum EInput : uint32_t {
        INPUT_UP = 0x00001,            // D-pad up or stick up; the rule sets that use it: hard drop
        INPUT_DOWN = 0x00002,          // D-pad down or stick down (front end)
        INPUT_LEFT = 0x00004,          // move left
        INPUT_RIGHT = 0x00008,         // move right
        INPUT_BACK = 0x00010,          // B (front end)
        INPUT_CONFIRM = 0x00020,       // A (front end)
        INPUT_HOLD = 0x00040,          // L or R trigger button
        INPUT_START = 0x00080,         // start
        INPUT_ROTATE_CW = 0x00100,     // A
        INPUT_ROTATE_CCW = 0x00200,    // B or X
        INPUT_SOFT_DROP = 0x00400,     // down
        INPUT_HARD_DROP = 0x00800,     // Y
        INPUT_X = 0x04000,             // X, carried but not read
        INPUT_LEFT_TRIGGER = 0x20000,  // Z: the play HUD's trigger handling
        INPUT_DISCONNECTED = 0x100000, // the pad is away
    };

    // Indices of the pad's input points.
    enum EPoint : unsigned int {
        POINT_DPAD_LEFT = 0,
        POINT_DPAD_RIGHT = 1,
        POINT_DPAD_DOWN = 2,
        POINT_DPAD_UP = 3,
        POINT_TRIGGER_Z = 4,
        POINT_TRIGGER_R = 5,
        POINT_TRIGGER_L = 6,
        POINT_A = 7,
        POINT_B = 8,
        POINT_X = 9,
        POINT_Y = 10,
        POINT_MENU = 11,
        POINT_STICK_X = 12,
        POINT_STICK_Y = 13,
    };

    // Room for the input points of one pad; points beyond it are neither bound nor stored.
    static constexpr unsigned int MAX_POINTS = 50;

    explicit BUtlController(unsigned int player);
    // Releases the pad. The callbacks on its points stay: controllers live as long as the input
    // manager.
    virtual ~BUtlController();

    // Called by the controller system from inside its poll; point is the point's index.
    void OnControllerInputPointChange(unsigned int point, float value) override;

    // The code word of this moment: 0 while unbound; up is dropped when left or right is also
    // held.
    virtual unsigned int GetEventState(unsigned int event, bool* unused);
    // One event per update, no event queue.
    virtual unsigned int GetEventCount() const { return 1; }
    virtual unsigned int GetEventTime(unsigned int) const { return 0; }
    virtual void ClearQueuedEvents() const {}

    // The pad mapping: point index to code bits.
    void InitMappingGC();
    // Adds code to the point's mapping.
    void MapInputToCode(unsigned int point, EInput code);
    // The code word computed from the point values, before the diagonal rule.
    unsigned int GetEventStateGC();

    // Binds the controller to a pad once: holds it, registers on each of its input points (the
    // point index as user value) and keeps its motor. Nothing when already bound or for null.
    void SetNativeController(IOrvController* controller);
    bool Registered() const { return m_Registered; }
    IOrvController* GetNativeController() const { return m_pNativeController; }

    // Recomputes the code word; sends an input message when it differs from the last one sent.
    // While the pad is away the word carries INPUT_DISCONNECTED and a message goes out on every
    // update.
    void Update();
    // Sends one input message for the player: the codes in current and not in last (newly
    // pressed) and the codes in current (held). False when no message could be made.
    bool CreateInputMessage(unsigned int current, unsigned int last);

    unsigned int GetPlayer() const { return m_Player; }
    void SetPlayer(unsigned int player) { m_Player = player; }
    bool IsConnected() const { return m_Connected; }
    void SetConnected(bool connected) { m_Connected = connected; }
    unsigned int GetLastState() const { return m_LastState; }
    unsigned int GetCurrentState() const { return m_CurrentState; }
    void ClearStates() { m_LastState = m_CurrentState = 0; }
    // The last value reported for the point (0 for an index out of range).
    float GetValue(unsigned int point) const { return point < MAX_POINTS ? m_Values[point] : 0.0f; }
    IOrvControllerOutputPoint* GetMotor() const { return m_pMotor; }

private:
    BUtlController(const BUtlController&) = delete;
    BUtlController& operator=(const BUtlController&) = delete;

    // The mapping of a point, 0 when it has none.
    unsigned int Mapping(unsigned int point) const;

    BUtlMap<unsigned int, unsigned int> m_InputMapping;
    unsigned int m_LastState = 0;
    unsigned int m_CurrentState = 0;
    unsigned int m_Player;
    bool m_Registered = false;
    IOrvController* m_pNativeController = nullptr;
    unsigned int m_PointCount = 0;
    bool m_Connected = false;
    float m_Values[MAX_POINTS] = {};
    IOrvControllerInputPoint* m_Points[MAX_POINTS] = {};
    IOrvControllerOutputPoint* m_pMotor = nullptr;
};
