// Values a rule script fixes at the moment it is parsed, read from the game around the rule
// engine: "GameMode" is the current world's id, "CurrentWorldColonized" tells whether the
// one-player world's environment is colonized for the current player (always 0 in any other
// world).
#pragma once

float BZynParseTimeGameMode();
float BZynParseTimeWorldColonized();
