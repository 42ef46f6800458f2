// Stand-ins for what the rule-engine front calls outside the rule engine: the game flow's state
// and the rule-script loader. The loader stand-in builds the well in code with the builder the
// test gives it, as the real loader does from a script.
#pragma once
#include <cstdint>
#include <functional>

#include "BFlwGameFlow.h"
#include "EZentriEnvironment.h"

class BZynQEManager;

struct FrontStandIns {
    BFlwGameFlowState flowState = FLOW_STATE_GAME;
    bool haveGameFlow = true;
    // Called by ParseZHS with qeMgr; gives the parse result. Without one the parse fails.
    std::function<bool(BZynQEManager&, EZentriEnvironment, bool)> parse;
    int parses = 0;

    void Reset() { *this = FrontStandIns(); }
};

extern FrontStandIns g_Front;
