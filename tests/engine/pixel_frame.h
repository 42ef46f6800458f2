// A frame on the host rasteriser in pixel projection over the whole display, for the scene tests'
// pictures of text and sprites: the rasteriser on, no culling, the background given by one swap,
// and the frame begun; EndPixelFrame ends it and copies it to the display.
#pragma once
#include <gtest/gtest.h>

#include "gcContext.h"
#include "gx_control.h"
#include "tContext.h"
#include "tPlatform.h"

inline gcContext* BeginPixelFrame(tContext* context, gcContext* console, mddiColour background) {
    EXPECT_TRUE(hostGxControlSetRasterizer(true));
    if (!console) return nullptr;
    console->SetCullMode(CULL_NONE);
    console->SetClearColour(background);
    context->SwapBuffers();
    context->BeginFrame();
    const mddiRect whole{0, 0, 640, 480};
    console->SetScissor(&whole);
    console->SetViewWindow(0, 0, 1, 1);
    console->SetCamera(1.0f, 1000.0f, 1.5707964f, 4.0f / 3.0f);
    console->SetProjectionMode(PROJECTION_PIXELS);
    return console;
}

inline void EndPixelFrame(tContext* context) {
    context->EndFrame(false);
    context->SwapBuffers();
}
