// Host stand-in for the console's video interface: start-up, the render mode, the frame buffer it
// scans, black output and the vertical retrace.
//
// The pads are sampled by the video interface, so the video interface must be running before the
// pad library starts (pad.h). Settings made with hostViSetBlack and hostViSetNextFrameBuffer wait
// until hostViFlush hands them over. Tests steer and inspect it through vi_control.h.
#pragma once
#include <cstdint>

extern "C" {

// Scan standards.
#define HOST_VI_NTSC 0u  // 60 fields a second
#define HOST_VI_PAL 1u   // 50 fields a second

// How a picture of the embedded frame buffer reaches the screen.
struct HostViRenderMode {
    uint32_t tvMode;                                   // HOST_VI_NTSC or HOST_VI_PAL
    uint16_t fbWidth;                                  // embedded frame buffer width in pixels
    uint16_t efbHeight;                                // embedded frame buffer lines
    uint16_t xfbHeight;                                // external frame buffer lines
    uint16_t viXOrigin, viYOrigin, viWidth, viHeight;  // the picture on the screen
    bool interlaced;
    bool deflicker;  // vertical filter over three lines of the copy
};

// The two modes the game shows: 640 x 480 NTSC and 640 x 528 PAL, interlaced, deflickered.
// gcDisplay and the movie player configure with them.
extern const HostViRenderMode hostViNtsc480IntDf;
extern const HostViRenderMode hostViPal528IntDf;

// Starts the video interface. The platform object calls it at boot and the controller system
// calls it again right before starting the pads; every call after the first does nothing.
void hostViInit(void);

// True once hostViInit has run.
bool hostViIsInitialized(void);

// Sets the render mode (copied). gcDisplay::InitDisplay, the movie player.
void hostViConfigure(const HostViRenderMode* mode);
// Black output on or off, from the next flush. gcDisplay (off at start-up), the reset.
void hostViSetBlack(bool black);
// The external frame buffer to scan from the next flush. gcDisplay, the movie player.
void hostViSetNextFrameBuffer(const void* frameBuffer);
// Hands the settings made since the last flush over to the video interface.
void hostViFlush(void);
// Returns at the next vertical retrace. With a virtual time base it only counts; in real time it
// sleeps to the next 1/60 s (NTSC) or 1/50 s (PAL) boundary of the time base.
void hostViWaitForRetrace(void);

}  // extern "C"
