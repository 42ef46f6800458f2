#include "BUtlTime.h"

#include "os.h"

BUtlTime* BUtlTime::s_Instance = nullptr;

unsigned int BUtlTime::GetSystemTime() {
    // Time-base ticks to milliseconds, low 32 bits: the core clock's own conversion.
    return static_cast<unsigned int>(hostOsGetTime() / (HOST_OS_TIMER_CLOCK / 1000u));
}

BUtlTime* BUtlTime::CreateStaticInstance() {
    if (!s_Instance) s_Instance = new BUtlTime;
    return s_Instance;
}
