// The engine's platform object and render context, as far as the game's input layer draws
// through them; the engine defines them.
#pragma once

class tContext;
class gcContext;
class gcDisplay;

class tPlatform {
public:
    // The one platform, null before the engine is started.
    static tPlatform* GetPlatform();
    // The render context, its render device and its display.
    tContext* GetContext();
    gcContext* GetRenderDevice();
    gcDisplay* GetDisplay();
};

class tContext {
public:
    void BeginFrame();
    // Ends the frame (the device's end of frame, a turn of the engine's tasks, finished loads'
    // callbacks); swaps the display's buffers only when swap is true.
    void EndFrame(bool swap);
};
