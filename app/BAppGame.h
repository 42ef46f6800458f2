// The application object, as far as the game's input layer reads it; the shell defines it.
#pragma once

class BFlwGameFlow;

// Set while the console's reset button has been seen pressed.
extern bool g_bGCNResetPress;

class BAppGame {
public:
    static BAppGame* GetInstance();
    // The main-loop object, or null before it is created.
    BFlwGameFlow* GetGameFlow();
};
