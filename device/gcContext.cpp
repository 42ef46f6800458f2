// Console render context: construction, frame timing.
#include "gcContext.h"

#include "gcDevice.h"
#include "gcDisplay.h"
#include "os.h"

gcContext::gcContext(gcDevice* device, gcDisplay* display)
    : mddiBaseContext(display, device), m_Device(device), m_Display(display) {
    if (m_Device) m_Device->AddRef();
    if (m_Display) m_Display->AddRef();
    DefaultState();
}

gcContext::~gcContext() {
    if (m_Display) m_Display->Release();
    if (m_Device) m_Device->Release();
}

void gcContext::BeginTiming() {
    m_FrameStart = hostOsGetTime();
}

float gcContext::EndTiming() {
    const uint64_t ticks = hostOsGetTime() - m_FrameStart;
    // Ticks to microseconds at the timer clock, then milliseconds.
    const double microseconds = static_cast<double>(ticks) * 1000000.0 / HOST_OS_TIMER_CLOCK;
    return static_cast<float>(microseconds / 1000.0);
}
