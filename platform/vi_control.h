// Test and tool controls of the host video interface. Game code never includes this header.
#pragma once

#include "vi.h"

extern "C" {

// Puts the video interface back to its power-on state (not started, no calls counted).
void hostViControlReset(void);
// Number of hostViInit calls since power-on, the ones that did nothing included.
int hostViControlInitCount(void);

}  // extern "C"
