/*
 * Answers the rule engine front's calls into the game from g_Front, which a test sets beforehand.
 */
#include "front_stand_ins.h"

#include "BAppGame.h"
#include "BZynQEManager.h"
#include "BZynZHSParser.h"

FrontStandIns g_Front;

namespace {

BAppGame g_Game;
BFlwGameFlow g_Flow;

}  // namespace

BAppGame* BAppGame::GetInstance() {
    return &g_Game;
}
BFlwGameFlow* BAppGame::GetGameFlow() {
    return g_Front.haveGameFlow ? &g_Flow : nullptr;
}
BFlwGameFlowState BFlwGameFlow::GetCurrentState() {
    return g_Front.flowState;
}

bool BZynZHSParser::ParseZHS(EZentriEnvironment environment, bool alternate) {
    ++g_Front.parses;
    // Without a manager or a parse function the result is false, though the attempt is still
    // counted.
    return qeMgr && g_Front.parse && g_Front.parse(*qeMgr, environment, alternate);
}
