// The movie player, as far as the input layer calls it; the sound and movie subsystem defines it.
#pragma once

class MoviePlayer {
public:
    void Pause();
    void Play();
};
