/*
 * Reads the core's millisecond clock and builds the global stopwatch on first request.
 */
#include "BUtlTime.h"

#include "orvTime.h"

BUtlTime* BUtlTime::s_Instance = nullptr;

unsigned int BUtlTime::GetSystemTime() { return orvTimeGetMilliseconds(); }

BUtlTime* BUtlTime::CreateStaticInstance() {
    if (!s_Instance) s_Instance = new BUtlTime;
    return s_Instance;
}
