// The console display, as far as the game's input layer uses it; the device layer defines it.
#pragma once

class gcDisplay {
public:
    // The next SwapBuffers points the video output back at the display's own frame buffer,
    // which a movie may have taken over.
    void ForceXFBReset();
    // Presents the finished frame; with noWait false it waits for the vertical retrace first.
    void SwapBuffers(bool noWait);
};
