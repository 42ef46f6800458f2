// The rule-script loader as the rule-engine front uses it: one call builds the well of the
// manager named by qeMgr from the rule script of an environment. The loader defines it.
#pragma once

#include "EZentriEnvironment.h"
#include "guSingleton.h"

class BZynZHSParser : public guSingleton<BZynZHSParser> {
public:
    // Parses the environment's script (from the alternative list when alternate is set). While it
    // parses, it creates the well for qeMgr's player, hands it over with SetWell and sets the
    // movement and rotation delays. False when the script does not parse; the loader reports why.
    bool ParseZHS(EZentriEnvironment environment, bool alternate);
};
