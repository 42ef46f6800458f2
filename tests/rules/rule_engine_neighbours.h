// Stand-ins for what the rule engine calls outside itself: the game flow's state, the world
// manager's current world, and the rule-script loader. The loader stand-in builds the well in
// code with the function the test gives it, as the real loader does from a script.
#pragma once
#include <cstdint>
#include <functional>

#include "BFlwGameFlow.h"
#include "BWldWorldManager.h"
#include "EZentriEnvironment.h"

class BZynQEManager;

struct RuleEngineNeighbours {
    BFlwGameFlowState flowState = FLOW_STATE_GAME;
    bool haveGameFlow = true;
    int worldId = BWldWorldManager::WORLD_NONE;
    // Called by ParseZHS with qeMgr; gives the parse result. Without one the parse fails.
    std::function<bool(BZynQEManager&, EZentriEnvironment, bool)> parse;
    int parses = 0;

    void Reset() { *this = RuleEngineNeighbours(); }
};

extern RuleEngineNeighbours g_RuleNeighbours;
