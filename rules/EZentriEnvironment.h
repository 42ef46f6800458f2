// The game's environments: the seven rule variants, each tied to its rule script and its world.
// Shared by the rule engine, the messages and everything that picks a world or a sound set.
#pragma once
#include <cstdint>

enum EZentriEnvironment : int32_t {
    ENVIRONMENT_ZENTRI = 0,    // "zentri", forest world
    ENVIRONMENT_SQUARE = 1,    // "square", mountain world
    ENVIRONMENT_CASCADE = 2,   // "cascade", ocean world
    ENVIRONMENT_STICKY = 3,    // "sticky", fire world
    ENVIRONMENT_HOTLINE = 4,   // "hotline", cloud world
    ENVIRONMENT_FUSION = 5,    // "fusion", ice world
    ENVIRONMENT_ORIGINAL = 6,  // "original", forest world
    ENVIRONMENT_NONE = 7,      // no world
};

// Number of real environments (0 to 6).
inline constexpr int ENVIRONMENT_COUNT = 7;
