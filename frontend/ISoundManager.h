// The front end's sounds: the front end plays them through this interface, which the game's sound
// manager implements (the front end builds before the sound layer).
#pragma once
#include <cstdint>

// The front end's own sound events.
enum eFESound : int32_t {
    FE_UserSelect = 0,
    FE_Backup = 1,
    FE_Point = 2,
    FE_Selection = 3,
    FE_Screen = 4,
    FE_TransitionHit = 5,
    FE_Invalid = 6,
};

class ISoundManager {
public:
    virtual ~ISoundManager() = default;
    // The sound of a front-end event; some events have none.
    virtual void PlayFESound(eFESound sound) = 0;
    // A sound by name, kept loaded for the next time.
    virtual void PlayFESound(const char* name) = 0;
};
