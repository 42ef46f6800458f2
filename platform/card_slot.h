// Host stand-in for the console's memory-card slot status query.
//
// A card that is being worked on (probed, mounted, read or written) makes its slot busy; the game
// does not reset the system while either slot is busy, so the card is never left half written.
// Tests mark slots busy through card_slot_control.h.
#pragma once

extern "C" {

// True while the card in slot 0 or 1 is busy with an operation. Any other slot is never busy.
bool hostCardSlotIsBusy(int slot);

}  // extern "C"
