// Test and tool controls of the host audio libraries. Game code never includes this header.
#pragma once
#include <cstdint>

#include "ax.h"

extern "C" {

// Back to power-on: libraries stopped, callbacks forgotten, counters 0, capture off and emptied.
// An open WAV file is closed first (its sizes written).
void hostAxControlReset(void);

// Calls made before their library was started or after it was stopped, and bad arguments.
int hostAxControlFaults(void);
// State of the three libraries, and the output rate set (HOST_AI_SAMPLE_RATE_...).
bool hostAxControlAiRunning(void);
bool hostAxControlAxRunning(void);
bool hostAxControlMixRunning(void);
uint32_t hostAxControlDspSampleRate(void);
// The output rate in Hz (32,000 or 48,000), and the sample pairs of one frame at that rate.
uint32_t hostAxControlOutputRate(void);
uint32_t hostAxControlPairsPerFrame(void);

// Audio frames produced since the voice library last started, and mixer updates since power-on.
uint32_t hostAxControlFrames(void);
int hostAxControlMixUpdates(void);
// The installed frame callback, and the installed processing of aux bus 0 (A) or 1 (B).
HostAxFrameCallback hostAxControlFrameCallback(void);
void hostAxControlAuxCallback(int bus, HostAxAuxCallback* callback, void** context);

// ---- Output sinks (none by default) ----
// In-memory capture: every produced frame's sample pairs, left then right, 16-bit.
void hostAxControlSetCapture(bool on);
uint32_t hostAxControlCapturedPairs(void);
const int16_t* hostAxControlCapturedSamples(void);
void hostAxControlClearCapture(void);
// WAV writer: a 16-bit stereo RIFF file at the output rate of the moment it is opened; its sizes
// are written when it is closed. Opening closes a file already open. False when the file cannot
// be created (open) or its sizes cannot be written (close), or when none is open (close).
bool hostAxControlOpenWav(const char* path);
bool hostAxControlCloseWav(void);

}  // extern "C"
