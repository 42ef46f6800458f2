// The console's render context over the base context. Its timing runs on the OS time base; the
// hardware half (the hardware matrices, projection, lights and the setters that reach the
// graphics processor) is not built in yet: the base keeps every value.
#pragma once
#include <cstdint>

#include "mddiBaseContext.h"

class gcDevice;
class gcDisplay;

class gcContext : public mddiBaseContext {
public:
    // Takes a second reference on the device and the display, then applies every default.
    gcContext(gcDevice* device, gcDisplay* display);
    ~gcContext() override;

    int GetMaxTextureDimension() override { return 1024; }

    // Slot 109: the display the context was made with.
    virtual gcDisplay* GetDisplay() { return m_Display; }

protected:
    // The frame time: from one BeginTiming to the next EndTiming, in milliseconds of the time
    // base (the timer clock is a quarter of the bus clock).
    void BeginTiming() override;
    float EndTiming() override;
    void LoadHardwareMatrix(mddiMatrixType) override {}
    void SetupHardwareProjection() override {}
    void SetupHardwareLight(int) override {}

private:
    gcDevice* m_Device;
    gcDisplay* m_Display;
    uint64_t m_FrameStart = 0;
};
