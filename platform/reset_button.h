// Host stand-in for the console's reset button state.
//
// The game keeps its own note of a press (from the reset callback); before it resets the system
// it asks here whether the button has been let go. Tests press and release it through
// reset_button_control.h.
#pragma once

extern "C" {

// True while the reset button is held down at this moment.
bool hostResetButtonIsDown(void);

}  // extern "C"
