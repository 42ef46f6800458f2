// The front end's view of the controllers: its controller poller asks a controller manager for
// the state of each port on every front-end update.
#pragma once

// One port's buttons as the front end reads them: 1 means pressed, 0 released. Slots 7 and 8
// carry the analog value of the left trigger, written by the play HUD.
struct IControllerState {
    enum ESlot {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
        CONFIRM = 4,
        BACK = 5,
        START = 6,
        TRIGGER_1 = 7,
        TRIGGER_2 = 8,
        SLOT_COUNT = 9,
    };
    float value[SLOT_COUNT] = {};
};

class IControllerManager {
public:
    virtual ~IControllerManager() = default;
    // Fills state for port 0 to 3 (called for every port on every front-end update); a port the
    // manager has nothing to say about leaves state as it was.
    virtual void QueryState(int port, IControllerState& state) = 0;
};
