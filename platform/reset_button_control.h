// Test and tool controls of the host reset button. Game code never includes this header.
#pragma once

#include "reset_button.h"

extern "C" {

// Holds the reset button down (true) or lets it go (false). It starts released.
void hostResetButtonControlSet(bool down);

}  // extern "C"
