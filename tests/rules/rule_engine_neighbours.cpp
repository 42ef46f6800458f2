/*
 * Answers the rule engine's calls to game, flow, world and loader from g_RuleNeighbours, so a test
 * steers them by setting its fields.
 */
#include "rule_engine_neighbours.h"

#include "BAppGame.h"
#include "BZynQEManager.h"
#include "BZynZHSParser.h"

RuleEngineNeighbours g_RuleNeighbours;

namespace {

BAppGame g_Game;
BFlwGameFlow g_Flow;

}  // namespace

BAppGame* BAppGame::GetInstance() { return &g_Game; }
BFlwGameFlow* BAppGame::GetGameFlow() { return g_RuleNeighbours.haveGameFlow ? &g_Flow : nullptr; }
BFlwGameFlowState BFlwGameFlow::GetCurrentState() { return g_RuleNeighbours.flowState; }
int BWldWorldManager::GetCurrentWorldID() { return g_RuleNeighbours.worldId; }

bool BZynZHSParser::ParseZHS(EZentriEnvironment environment, bool alternate) {
    ++g_RuleNeighbours.parses;
    // A null qeMgr or an unset function gives false, yet the call was counted.
    return qeMgr && g_RuleNeighbours.parse && g_RuleNeighbours.parse(*qeMgr, environment, alternate);
}
