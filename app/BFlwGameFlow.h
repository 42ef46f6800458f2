// The main-loop object and its flow states, as far as the game's input layer uses them; the
// shell defines it.
#pragma once

class BFlwFEManager;

enum BFlwGameFlowState {
    FLOW_STATE_PAUSE = 1,
    FLOW_STATE_GAME = 2,
    FLOW_STATE_FRONT_END = 3,
    FLOW_STATE_DEMO = 4,
    FLOW_STATE_NONE = 5,
};

class BFlwGameFlow {
public:
    BFlwGameFlowState GetCurrentState();
    BFlwFEManager* GetFEManager();
    // Resets the console; does not return.
    static void ResetSystem();
};
