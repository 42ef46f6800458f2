// The attract-mode demos: one constant table of recorded input per environment 0-5, replayed by
// the player's front in the demo state (the game then is always dealt from seed 0).
#pragma once

#include "SZynDemoRecord.h"

extern const SZynDemoRecord forestData[];
extern const int forestDataItems;
extern const SZynDemoRecord mountainData[];
extern const int mountainDataItems;
extern const SZynDemoRecord waterData[];
extern const int waterDataItems;
extern const SZynDemoRecord fireData[];
extern const int fireDataItems;
extern const SZynDemoRecord skyData[];
extern const int skyDataItems;
extern const SZynDemoRecord iceData[];
extern const int iceDataItems;

// The table of an environment (0 to 5) and its record count; null and 0 for any other.
const SZynDemoRecord* BZynGetDemoTable(int environment, int* count);
