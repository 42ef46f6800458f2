/*
 * Answers whether a world is colonized from a settable bit mask, counting every query; ids outside
 * 0 to 31 give false.
 */
#include "parser_neighbours.h"

#include "ZHPlayerInfo.h"

ParserNeighbours g_ParserNeighbours;

bool ZHPlayerInfo::IsWorldColonized(EZentriEnvironment environment) {
    ++g_ParserNeighbours.colonizedQueries;
    return environment >= 0 && environment < 32 && (g_ParserNeighbours.colonized >> environment & 1u);
}
