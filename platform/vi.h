// Host stand-in for the console's video interface: start-up only, for now.
//
// The pads are sampled by the video interface, so the video interface must be running before the
// pad library starts (pad.h). Tests steer and inspect it through vi_control.h.
#pragma once

extern "C" {

// Starts the video interface. The platform object calls it at boot and the controller system
// calls it again right before starting the pads; every call after the first does nothing.
void hostViInit(void);

// True once hostViInit has run.
bool hostViIsInitialized(void);

}  // extern "C"
