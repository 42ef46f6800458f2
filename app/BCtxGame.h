// The game context, as far as the game's input layer uses it; the shell defines it.
#pragma once

#include "guSingleton.h"

class BCtxPlay {
public:
    // True while a game is being played in the context.
    bool IsPlaying();
};

class BCtxGame : public BCtxPlay, public guSingleton<BCtxGame> {
public:
    // A missing pad of this player came back during play: opens that player's pause menu.
    void ControllerReconnected(int player);
};
