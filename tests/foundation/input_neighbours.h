// Recording stand-ins for what the input manager calls in the front end, sound, presentation,
// engine and shell. Every call is logged in order; the answers come from the fields. The render
// device is the console device's own display with a recording context over it, whose setter
// calls are logged as "context SetProjectionMode(1)".
#pragma once
#include <string>
#include <vector>

#include "BFlwGameFlow.h"

class gcDisplay;

class FEMenuBase {
public:
    explicit FEMenuBase(const char* name) : name(name) {}
    std::string name;
};

struct InputNeighbours {
    std::vector<std::string> calls;

    // Answers.
    bool havePlatform = true;
    bool haveGameFlow = true;
    BFlwGameFlowState flowState = FLOW_STATE_FRONT_END;
    bool inStartup = false;
    int gameMode = 0;  // 0 story, 1 arcade
    bool haveHud = true;
    bool gamePlaying = false;
    int worldId = 3;
    bool haveWorld = true;
    bool worldPlaying = false;
    unsigned char playerEntryFlag[4] = {};
    int worldStateValue = 0;
    bool haveSelector = true;
    float hudTriggerValue = -1.0f;  // the last value given to the HUD
    int selection = -1;             // the text selector's current selection

    // Puts every answer back, empties the log, and clears the overlay, movie and reset state.
    void Reset();
    // The logged calls that start with prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    int Count(const std::string& call) const;
    // The console display the platform hands out (initialised, shared by every test).
    static gcDisplay* Display();
};

extern InputNeighbours g_Neighbours;
