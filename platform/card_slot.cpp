// Host memory-card slot status.
#include "card_slot_control.h"

namespace {
constexpr int kSlots = 2;
bool g_slotBusy[kSlots] = {};
bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }
}  // namespace

extern "C" {

// The range check runs first, so a slot number outside 0 and 1 answers false without indexing the
// array.
bool hostCardSlotIsBusy(int slot) { return ValidSlot(slot) && g_slotBusy[slot]; }
void hostCardSlotControlSetBusy(int slot, bool busy) {
    if (ValidSlot(slot)) g_slotBusy[slot] = busy;
}

}  // extern "C"
