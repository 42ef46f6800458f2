// The player record, as far as the rule engine reads it before the application shell builds it;
// the shell defines it (tests define stand-ins).
#pragma once

#include "EZentriEnvironment.h"
#include "guSingleton.h"

class ZHPlayerInfo : public guSingleton<ZHPlayerInfo> {
public:
    // True when the current player profile has colonized the world of that environment.
    bool IsWorldColonized(EZentriEnvironment environment);
};
