// Stand-ins for what the rule-script builder reads of the game around the rule engine: the
// current world's id and the player record's colonized worlds.
#pragma once
#include <cstdint>

struct ParserNeighbours {
    int worldId = 3;             // no world
    uint32_t colonized = 0;      // bit e: the world of environment e is colonized
    int colonizedQueries = 0;
};
extern ParserNeighbours g_ParserNeighbours;
