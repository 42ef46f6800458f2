// Stand-in for what the rule-script builder reads of the player record: the colonized worlds.
// The current world's id comes from the rule engine's neighbour stand-ins.
#pragma once
#include <cstdint>

struct ParserNeighbours {
    uint32_t colonized = 0;  // bit e: the world of environment e is colonized
    int colonizedQueries = 0;
};
extern ParserNeighbours g_ParserNeighbours;
