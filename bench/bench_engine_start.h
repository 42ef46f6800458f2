// The engine's platform and render context on the console device, made once a process, for the
// benchmarks that draw through it: virtual time, a fresh graphics processor and video interface,
// and the processor's call log on (as the tests see it).
#pragma once
#include <chrono>

#include "gx_control.h"
#include "os_control.h"
#include "tPlatform.h"
#include "vi_control.h"

namespace bench_engine {

inline bool StartEngine() {
    static const bool started = [] {
        hostOsControlSetVirtualTime(true);
        hostGxControlReset();
        hostViControlReset();
        tPlatform* platform = tPlatform::Create();
        return platform && platform->CreateContext(nullptr);
    }();
    hostGxControlSetLogging(true);
    return started;
}

inline double Nanoseconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

}  // namespace bench_engine
