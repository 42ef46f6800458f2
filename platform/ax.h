// Host stand-in for the console's audio libraries: the audio interface (AI: the output's sample
// rate), the voice library (AX: the audio-frame clock and its callbacks) and the mixer (MIX).
// They drive one device, so they share one header.
//
// The device produces audio frames of 5 ms. After hostAxInit, every delivery point of the OS layer
// (os.h) produces each whole frame the time base has passed since the last one, calling the
// frame callback once per frame; nothing runs inside the calls below. Calls made before a
// library is started or after it is stopped change nothing and are counted as faults, which
// tests read through ax_control.h (where the output sinks are chosen, too).
#pragma once
#include <cstdint>

extern "C" {

// Length of one audio frame, and the sample pairs it holds at each output rate.
#define HOST_AX_FRAME_MILLISECONDS 5u
#define HOST_AX_FRAMES_PER_SECOND (1000u / HOST_AX_FRAME_MILLISECONDS)

// ---- AI: audio interface ----------------------------------------------------------------------------
enum {
    HOST_AI_SAMPLE_RATE_32KHZ = 0,
    HOST_AI_SAMPLE_RATE_48KHZ = 1,
};

// Starts the audio interface at 32 kHz; `stack` is unused (null). Called by the sound system's
// start-up before hostAxInit; later calls do nothing more.
void hostAiInit(void* stack);
// Sets the output rate: HOST_AI_SAMPLE_RATE_32KHZ or _48KHZ. Called by the sound system's memory
// start-up; another value changes nothing and is counted as a fault.
void hostAiSetDspSampleRate(uint32_t rate);

// ---- AX: voice library and audio-frame clock ----------------------------------------------------
// Called once per audio frame at interrupt time (on the host: at a delivery point).
typedef void (*HostAxFrameCallback)(void);
// Processes one frame of an aux bus in place: `data` holds the bus's left, right and surround
// sample blocks, `context` is the word given at registration.
typedef void (*HostAxAuxCallback)(void* data, void* context);

// Starts the voice library and its frame clock (the audio interface must be running). Called by
// the sound system's start-up; a call while running is a fault.
void hostAxInit(void);
// Stops the frame clock and forgets every callback. Called by the sound system's destruction.
void hostAxQuit(void);
// Installs the frame callback (null removes it) and returns the one it replaces. Called by the
// sound system's start-up.
HostAxFrameCallback hostAxRegisterCallback(HostAxFrameCallback callback);
// Installs the processing of aux bus A or B (null, null removes it). Called by the sound system's
// start-up and whenever an aux effect is attached or detached.
void hostAxRegisterAuxACallback(HostAxAuxCallback callback, void* context);
void hostAxRegisterAuxBCallback(HostAxAuxCallback callback, void* context);

// ---- MIX: mixer ------------------------------------------------------------------------------------
// Starts and stops the mixer (the voice library must be running to start it). Called by the sound
// system's start-up and destruction; a start while running is a fault.
void hostMixInit(void);
void hostMixQuit(void);
// Applies the mixer's pending settings. Called by the sound system's frame callback, once per
// audio frame.
void hostMixUpdateSettings(void);

}  // extern "C"
