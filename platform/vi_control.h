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
// A rectangle of the scanned frame buffer (packed Y0 U Y1 V, the configured mode's frame-buffer
// width a line and its external frame-buffer lines) as 8-bit RGB, row by row, 3 bytes a pixel,
// by the integer studio-range conversion: with C = 298 (Y - 16), D = U - 128, E = V - 128,
// R = (C + 409 E + 128) >> 8, G = (C - 100 D - 208 E + 128) >> 8, B = (C + 516 D + 128) >> 8,
// each clamped to 0-255. False when nothing is scanned, no mode is configured or the rectangle
// leaves the buffer.
bool hostViControlScanToRgb(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgb);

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
