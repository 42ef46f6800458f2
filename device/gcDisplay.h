// The console display, as far as the layers below use it beyond the mddiDisplay interface; the
// device layer defines it. Callers reach it by a checked downcast of the engine context's display.
#pragma once
#include "mddiDevice.h"

class gcDisplay : public mddiDisplay {
public:
    // The next SwapBuffers points the video output back at the display's own frame buffer,
    // which a movie may have taken over.
    void ForceXFBReset();
};
