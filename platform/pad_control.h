// Test and tool controls of the host pad library: the script the pads follow, injected errors,
// and logs of what the caller asked of the pads. Game code never includes this header.
//
// Times are milliseconds of the virtual clock as the core clock counts them (the OS time base
// divided by HOST_OS_TIMER_CLOCK / 1000), kept in 64 bits so they never wrap. A read at time t
// sees every script step at or before t, in the order the steps were added; steps for a time
// already passed take effect at the next read. Steps are used up as they are applied, so setting
// the clock back does not undo them.
#pragma once
#include <cstdint>

#include "pad.h"

extern "C" {

// Puts the pad library back to power-on: not started, every port empty with a neutral pad
// state, no script, no injected errors, empty logs and counters.
void hostPadControlReset(void);

// The current time in script milliseconds (does not move virtual time).
uint64_t hostPadControlNowMs(void);

// ---- Script ----
// A pad goes into the port at atMs, at rest (no buttons, sticks centred, triggers released).
void hostPadControlPlug(uint64_t atMs, int port);
// The pad leaves the port at atMs.
void hostPadControlUnplug(uint64_t atMs, int port);
// From atMs the pad in the port holds this state (every field but error, which is ignored).
// Plugging a pad in puts it at rest, so a state meant for a new pad is set after its plug.
void hostPadControlSetState(uint64_t atMs, int port, const HostPadStatus* state);
// From atMs the pad holds exactly these buttons; sticks and analog values stay as they were.
void hostPadControlSetButtons(uint64_t atMs, int port, uint16_t buttons);

// ---- Injected errors ----
// Reads at a time in [fromMs, untilMs) report code on the port instead of its pad, with every
// other field 0 (an injected HOST_PAD_ERR_NO_PAD stops the port looking, as a real one does).
// A later window for the same time wins. Windows are dropped once the clock has passed them.
void hostPadControlInjectError(uint64_t fromMs, uint64_t untilMs, int port, int8_t code);

// ---- Logs and counters ----
// Number of hostPadRead and hostPadInit calls (those that did nothing included).
int hostPadControlReadCount(void);
int hostPadControlInitCount(void);
// True once the library has started (hostPadInit after hostViInit).
bool hostPadControlStarted(void);

// Every hostPadSetMotor call that was accepted, in order (the first 65,536 are kept).
struct HostPadMotorCall {
    uint64_t timeMs;
    int port;
    uint32_t command;
};
int hostPadControlMotorCallCount(void);
HostPadMotorCall hostPadControlMotorCall(int index);  // zeros when out of range
// The last command sent to the port's motor (HOST_PAD_MOTOR_STOP before any).
uint32_t hostPadControlMotorState(int port);

// Every hostPadRecalibrate call, in order, with the mask as given (the first 65,536 are kept).
struct HostPadRecalibrateCall {
    uint64_t timeMs;
    uint32_t portBits;
};
int hostPadControlRecalibrateCallCount(void);
HostPadRecalibrateCall hostPadControlRecalibrateCall(int index);  // zeros when out of range

// Empties both logs and the read counter; the pads and the script are left alone.
void hostPadControlClearLogs(void);

}  // extern "C"
