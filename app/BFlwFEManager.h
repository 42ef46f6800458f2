// The front end's game side and its heads-up displays, as far as the game's input layer uses
// them; the shell defines them.
#pragma once

struct IControllerState;

class BFlwHud {
public:
    // Writes the left trigger's value into trigger slot 7 or 8 of the state.
    void HandleLeftTriggerButton(IControllerState& state, float value);
};

class BFlwFEManager {
public:
    // True during the front end's first start-up steps.
    bool InStartupState();
    // 0 story, above 0 arcade.
    int GetGameMode();
    // The heads-up display in use, or null.
    BFlwHud* GetCurrentHud();
};
