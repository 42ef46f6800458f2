// The one-player game world. The front end sets the environment of the next game before the
// world starts it; the well forces the ghost piece off in the original variant, and the rule-script
// parser asks whether that environment's world is colonized.
#pragma once

#include "EZentriEnvironment.h"

class BWldOnePlayerGameWorld {
public:
    static EZentriEnvironment GetEnvironment() { return s_Environment; }

    // The environment (0-6) of the current one-player game.
    static EZentriEnvironment s_Environment;
};
