// The render context's creation over the device interface. It has a file of its own so that
// code which only lends the engine mutex (streamed files, tasks) links without a render device.
#include <cstdio>
#include <new>

#include "mddiDevice.h"
#include "mddiRenderContext.h"
#include "tContext.h"
#include "tDebug.h"
#include "tPlatform.h"

tContext* tPlatform::CreateContext(tContextInitData* init) {
    if (context) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tPlatform: the render context exists already");
        return context;
    }
    const tContextInitData defaults;
    const tContextInitData* settings = init ? init : &defaults;

    mddiDevice* device = nullptr;
    const int result = mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &device);
    if (result != MDDI_ERROR_NONE || !device) {
        char text[64];
        std::snprintf(text, sizeof text, "tPlatform: no render device (mddiCreate gave %d)", result);
        tDebug::Message(tDebug::DEBUG_ERROR, text);
        return nullptr;
    }
    mddiDisplay* display = device->NewDisplay(0);
    if (!display) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the device made no display");
        return nullptr;
    }
    // Held here until the context holds its own, so a failure below leaves nothing behind.
    display->AddRef();
    display->InitDisplay(settings->xsize, settings->ysize, settings->bpp, settings->pal ? DISPLAY_PAL : DISPLAY_NTSC,
                         2, 1, 0);
    mddiRenderContext* renderContext = nullptr;
    if (display->GetLastError() != MDDI_ERROR_NONE) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the display could not be set up");
    } else if (!(renderContext = device->NewRenderContext(display))) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: the device made no render context");
    } else {
        renderContext->AddRef();
        tContext* made = new (std::nothrow) tContext(device, display, renderContext);
        if (made && made->IsComplete()) {
            context = made;
            made->Setup();
        } else {
            tDebug::Message(tDebug::DEBUG_ERROR, "tPlatform: no memory for the render context");
            delete made;
        }
        renderContext->Release();
    }
    display->Release();
    return context;
}
