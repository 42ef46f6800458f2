// Host reset button.
#include "reset_button_control.h"

namespace {
bool g_resetDown = false;
}

extern "C" {

bool hostResetButtonIsDown(void) { return g_resetDown; }
void hostResetButtonControlSet(bool down) { g_resetDown = down; }

}  // extern "C"
