// Test and tool controls of the host audio libraries. Game code never includes this header.
#pragma once
#include <cstdint>

#include "ax.h"

extern "C" {

// Back to power-on: libraries stopped, callbacks forgotten, every voice free, 64 voices, counters
// 0, capture off and emptied. An open WAV file is closed first (its sizes written).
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

// ---- Hardware voices ----
// The voices acquisitions may take: the first `voices` of the 64 (at most 64; 64 by default).
// Voices above the limit that are acquired already keep playing.
void hostAxControlSetVoiceLimit(uint32_t voices);
// Voices acquired now.
uint32_t hostAxControlVoicesAcquired(void);
// The voice record of index 0-63 (acquired or not), or null.
HostAxVoice* hostAxControlVoice(uint32_t index);
// Takes the voice away at the next delivery point, as the library does at interrupt time for a
// more urgent request elsewhere: its drop callback runs and it is free. Nothing when it is no
// longer acquired then.
void hostAxControlDropVoice(uint32_t index);
// Everything a voice record holds; false (and nothing written) for an index above 63. Addresses
// are whole 32-bit values, the ratio 16.16.
struct HostAxVoiceInfo {
    bool acquired;
    uint32_t priority;
    void* userContext;
    uint32_t state;
    uint32_t srcType;
    uint32_t ratio;
    uint32_t loopFlag;
    uint32_t format;
    uint32_t loopAddress;
    uint32_t endAddress;
    uint32_t currentAddress;
    HostAxVoiceAdpcm adpcm;
    HostAxVoiceVe ve;
    HostAxVoiceMix mix;
};
bool hostAxControlVoiceInfo(uint32_t index, HostAxVoiceInfo* info);

// ---- Output sinks (none by default) ----
// In-memory capture: every produced frame's sample pairs, left then right, 16-bit, and beside
// them the surround bus, one sample per pair.
void hostAxControlSetCapture(bool on);
uint32_t hostAxControlCapturedPairs(void);
const int16_t* hostAxControlCapturedSamples(void);
const int16_t* hostAxControlCapturedSurround(void);
void hostAxControlClearCapture(void);
// WAV writer: a 16-bit stereo RIFF file at the output rate of the moment it is opened; its sizes
// are written when it is closed. Opening closes a file already open. False when the file cannot
// be created (open) or its sizes cannot be written (close), or when none is open (close).
bool hostAxControlOpenWav(const char* path);
bool hostAxControlCloseWav(void);

}  // extern "C"
