// The world manager and the game world, as far as the input layer and the rule engine read them;
// the presentation subsystem defines them.
#pragma once

#include "guSingleton.h"

class BWldWorld {
public:
    // True while a game is in progress in the world.
    bool IsPlaying();
    // The first byte of the player's entry in the world's player table (0: not marked).
    unsigned char GetPlayerEntryFlag(int player);
    // The world's state value (1 restarts the music after a controller came back).
    int GetStateValue();
};

class BWldWorldManager : public guSingleton<BWldWorldManager> {
public:
    // Ids of GetCurrentWorldID.
    enum EWorldID { WORLD_ONE_PLAYER = 0, WORLD_MULTI_PLAYER = 1, WORLD_MULTI_PLAYER_2 = 2, WORLD_NONE = 3 };

    int GetCurrentWorldID();
    // The active world, or null when there is none.
    BWldWorld* GetCurrentWorld();
};
