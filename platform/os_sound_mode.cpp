// Host OS layer: the console's stored sound setting.
#include "os_control.h"

namespace {

struct SoundModeState {
    uint32_t mode = 1;
    int writes = 0;
};

SoundModeState& S() {
    static SoundModeState s;
    return s;
}

}  // namespace

extern "C" {

uint32_t hostOsGetSoundMode(void) { return S().mode; }
void hostOsSetSoundMode(uint32_t mode) {
    S().mode = mode;
    ++S().writes;
}

void hostOsControlSetSoundMode(uint32_t mode) { S().mode = mode; }
int hostOsControlSoundModeWrites(void) { return S().writes; }

}  // extern "C"
