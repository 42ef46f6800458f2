// The front end's movie screen, as far as the game's input layer uses it; the shell defines it.
#pragma once

#include "orvMovie.h"

class BFlwMovie {
public:
    // The movie player in use, or null when no movie exists.
    static IOrvMovieScreenPlayer* sMoviePlayer;
};
