// The manager of the game worlds. The rule engine asks it which world is active: the well
// switches its ghost piece by it and the rule-script parser stores it as "GameMode".
#pragma once

#include "guSingleton.h"

class BWldWorldManager : public guSingleton<BWldWorldManager> {
public:
    enum EWorldID {
        WORLD_ONE_PLAYER = 0,
        WORLD_MULTI_PLAYER = 1,    // 1 and 2 are multi-player worlds
        WORLD_MULTI_PLAYER_2 = 2,
        WORLD_NONE = 3,
    };

    BWldWorldManager() = default;
    ~BWldWorldManager() override = default;

    // 0 the one-player world, 1 or 2 a multi-player world, 3 none.
    int GetCurrentWorldID() const { return m_CurrentWorldID; }
    // Set when a world becomes active or is left.
    void SetCurrentWorldID(int id) { m_CurrentWorldID = id; }

private:
    int m_CurrentWorldID = WORLD_NONE;
};
