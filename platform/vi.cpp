// Host video interface: start-up state only.
#include "vi_control.h"

namespace {

struct ViState {
    bool initialized = false;
    int initCalls = 0;
};

ViState& S() {
    static ViState s;
    return s;
}

}  // namespace

extern "C" {

void hostViInit(void) {
    ++S().initCalls;
    S().initialized = true;
}

bool hostViIsInitialized(void) { return S().initialized; }

void hostViControlReset(void) { S() = ViState{}; }
int hostViControlInitCount(void) { return S().initCalls; }

}  // extern "C"
