// Host stand-in for the console's audio libraries: the audio interface (AI: the output's sample
// rate), the voice library (AX: the audio-frame clock, its callbacks and the hardware voices) and
// the mixer (MIX). They drive one device, so they share one header.
//
// The device produces audio frames of 5 ms. After hostAxInit, every delivery point of the OS layer
// (os.h) produces each whole frame the time base has passed since the last one: it calls the
// frame callback, mixes every running voice into the frame and hands the frame to the sinks;
// nothing runs inside the calls below. Calls made before a library is started or after it is
// stopped, and calls on a voice that is not acquired, change nothing and are counted as faults,
// which tests read through ax_control.h (where the output sinks are chosen, too).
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
// Processes one frame of an aux bus in place: `data` points to three pointers, to the bus's left,
// right and surround blocks of 32-bit samples (one per sample pair of the frame); `context` is the
// word given at registration. What the callback leaves is added to the main buses; a bus without
// a callback is not heard.
typedef void (*HostAxAuxCallback)(void* data, void* context);

// Starts the voice library and its frame clock (the audio interface must be running). Called by
// the sound system's start-up; a call while running is a fault.
void hostAxInit(void);
// Stops the frame clock, forgets every callback and frees every voice (without drop callbacks).
// Called by the sound system's destruction.
void hostAxQuit(void);
// Installs the frame callback (null removes it) and returns the one it replaces. Called by the
// sound system's start-up.
HostAxFrameCallback hostAxRegisterCallback(HostAxFrameCallback callback);
// Installs the processing of aux bus A or B (null, null removes it). Called by the sound system's
// start-up and whenever an aux effect is attached or detached.
void hostAxRegisterAuxACallback(HostAxAuxCallback callback, void* context);
void hostAxRegisterAuxBCallback(HostAxAuxCallback callback, void* context);

// ---- AX: hardware voices -------------------------------------------------------------------------
// 64 voices (fewer when ax_control.h says so), each playing sample data straight out of audio RAM:
// 16-bit big-endian PCM, 8-bit unsigned PCM (0x80 is zero) or ADPCM (adpcm.h). Each frame every
// running voice, in index order, converts its data to the output rate by linear interpolation,
// scales it by its volume envelope (sample x volume >> 15) and adds it to the buses by its mix
// (x level >> 15; 0x7FFF is full scale): left, right and surround, and the three sends of each aux
// bus. The frame's buses are cut to 16 bits when it is written.
#define HOST_AX_MAX_VOICES 64u
// Priorities run from 1 to 31 (the most urgent).
#define HOST_AX_PRIORITY_MIN 1u
#define HOST_AX_PRIORITY_MAX 31u

typedef struct HostAxVoice HostAxVoice;
// Called when the library takes a voice away for a more urgent request: inside the
// hostAxAcquireVoice call that takes it (the caller has interrupts disabled) or at a delivery
// point. The voice belongs to someone else once the callback returns.
typedef void (*HostAxVoiceDropCallback)(HostAxVoice* voice);

enum {
    HOST_AX_VOICE_STOP = 0,
    HOST_AX_VOICE_RUN = 1,
};
enum {
    HOST_AX_SRC_TYPE_NONE = 0,    // the data plays at the output rate, the ratio is ignored
    HOST_AX_SRC_TYPE_LINEAR = 1,  // linear interpolation at the voice's ratio
};
// Sample formats of a voice's addresses.
enum {
    HOST_AX_FORMAT_ADPCM = 0x00,  // addresses in nibbles; each 8-byte frame's first two are its header
    HOST_AX_FORMAT_PCM16 = 0x0A,  // addresses in 16-bit samples
    HOST_AX_FORMAT_PCM8 = 0x19,   // addresses in bytes
};

// Where a voice plays. Addresses are in the format's units from the start of audio RAM, each given
// as its high and low 16 bits. A running voice plays from the current address up to the end
// address, which it plays too; then a voice with loop flag 1 goes on at the loop address, and one
// with loop flag 0 moves to the loop address and stops (so the sample after its end is silence).
// A current address past the end counts as the end.
struct HostAxVoiceAddr {
    uint16_t loopFlag;
    uint16_t format;
    uint16_t loopAddressHi, loopAddressLo;
    uint16_t endAddressHi, endAddressLo;
    uint16_t currentAddressHi, currentAddressLo;
};
// The ADPCM decoder's state: 8 coefficient pairs and the last two samples before the current
// address. The gain and the predictor and scale are kept but not used: each frame's header gives
// the predictor and scale. At a loop the history goes on as it stands.
struct HostAxVoiceAdpcm {
    int16_t coefficients[16];
    uint16_t gain;
    uint16_t predictorScale;
    int16_t history1;
    int16_t history2;
};
// The rate converter: input samples per output sample as a 16.16 number (at most 4.0: larger
// ratios play at 4.0) and the fraction of the current input sample already passed.
struct HostAxVoiceSrc {
    uint16_t ratioHi, ratioLo;
    uint16_t currentAddressFrac;
};
// The volume envelope: its volume (0x7FFF full) changes by the delta after every output sample,
// staying within 0 and 0x7FFF.
struct HostAxVoiceVe {
    uint16_t currentVolume;
    int16_t currentDelta;
};
// Levels of the voice on each bus (0x7FFF full).
struct HostAxVoiceMix {
    uint16_t left, right, surround;
    uint16_t auxALeft, auxARight, auxASurround;
    uint16_t auxBLeft, auxBRight, auxBSurround;
};

// A free voice (the one of lowest index), else the least urgent voice below `priority` (the one
// acquired first among equals), whose drop callback runs before this returns; null when neither
// exists or the priority is outside 1-31. The new voice is stopped, silent (levels and envelope
// 0), without rate conversion, at address 0, and keeps `userContext`.
HostAxVoice* hostAxAcquireVoice(uint32_t priority, HostAxVoiceDropCallback callback, void* userContext);
// Gives the voice back; it stops at once.
void hostAxFreeVoice(HostAxVoice* voice);
// HOST_AX_VOICE_STOP or _RUN; another value is a fault.
void hostAxSetVoiceState(HostAxVoice* voice, uint32_t state);
void hostAxSetVoiceSrcType(HostAxVoice* voice, uint32_t type);
void hostAxSetVoiceSrc(HostAxVoice* voice, const HostAxVoiceSrc* src);
// The ratio as a float: the truncation of ratio x 65536 (negative and NaN give 0; at most 4.0).
void hostAxSetVoiceSrcRatio(HostAxVoice* voice, float ratio);
void hostAxSetVoiceVe(HostAxVoice* voice, const HostAxVoiceVe* ve);
// Addresses and format; the converter starts again from the new current address.
void hostAxSetVoiceAddr(HostAxVoice* voice, const HostAxVoiceAddr* addr);
void hostAxSetVoiceAdpcm(HostAxVoice* voice, const HostAxVoiceAdpcm* adpcm);
void hostAxSetVoiceMix(HostAxVoice* voice, const HostAxVoiceMix* mix);
void hostAxSetVoicePriority(HostAxVoice* voice, uint32_t priority);

// What the voice record holds: the context given at acquisition, the state (1 running; 0 once it
// has stopped at its end) and the current address, which moves on by exactly the input samples
// consumed. Null, 0 and 0 for a voice not acquired (a fault).
void* hostAxGetVoiceUserContext(const HostAxVoice* voice);
uint32_t hostAxGetVoiceState(const HostAxVoice* voice);
uint32_t hostAxGetVoiceCurrentAddress(const HostAxVoice* voice);

// ---- MIX: mixer ------------------------------------------------------------------------------------
// Starts and stops the mixer (the voice library must be running to start it). Called by the sound
// system's start-up and destruction; a start while running is a fault.
void hostMixInit(void);
void hostMixQuit(void);
// Applies the mixer's pending settings. Called by the sound system's frame callback, once per
// audio frame.
void hostMixUpdateSettings(void);

}  // extern "C"
