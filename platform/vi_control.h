// Test and tool controls of the host video interface. Game code never includes this header.
#pragma once

#include "vi.h"

extern "C" {

// Puts the video interface back to its power-on state (not started, not configured, nothing
// scanned, no calls counted or logged).
void hostViControlReset(void);
// Number of hostViInit calls since power-on, the ones that did nothing included.
int hostViControlInitCount(void);

// The render mode configured last, or null.
const HostViRenderMode* hostViControlMode(void);
// The frame buffer the video interface scans (handed over by the last flush), or null.
const void* hostViControlScanBuffer(void);
// Whether the output is black (as handed over by the last flush).
bool hostViControlBlack(void);
int hostViControlFlushCount(void);
int hostViControlRetraceCount(void);

// Every call of vi.h is logged in order: kind 'I' init, 'C' configure, 'B' set black (value 0 or
// 1), 'N' next frame buffer (the pointer), 'F' flush, 'R' wait for retrace. While the graphics
// processor's call log is on (gx_control.h) the calls join it too, in order with its own.
struct HostViCall {
    char kind;
    const void* pointer;
    uint32_t value;
};
int hostViControlCallCount(void);
// Record `index`; outside the log a record of kind 0.
HostViCall hostViControlCall(int index);
// The kinds of the records from `first` on, as a string ("NF").
const char* hostViControlCallKinds(int first);
void hostViControlClearLog(void);

}  // extern "C"
