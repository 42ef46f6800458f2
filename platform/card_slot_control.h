// Test and tool controls of the host memory-card slot status. Game code never includes this
// header.
#pragma once

#include "card_slot.h"

extern "C" {

// Marks slot 0 or 1 busy or idle (both start idle); other slots are ignored.
void hostCardSlotControlSetBusy(int slot, bool busy);

}  // extern "C"
