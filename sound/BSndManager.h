// The game's sound manager, as far as the input layer calls it; the sound subsystem defines it.
#pragma once

#include "BUtlString.h"
#include "EZentriEnvironment.h"
#include "guSingleton.h"

class BSndManager : public guSingleton<BSndManager> {
public:
    // Plays the named sound in the sound set of the environment (ENVIRONMENT_NONE: no world).
    void Play(const BUtlString& name, bool looping, bool keep, EZentriEnvironment environment);
    // Starts the background music.
    void PlayBGM(bool, bool reload);
    // true stops every sound and the music and remembers whether music was playing; false starts
    // the music again when it was.
    void CdCoverOpen(bool open);
};
