/*
 * Defines the shared cheat switches, all zero at program start.
 */
#include "BUtlCheatTriggers.h"

uint8_t g_CheatTriggersEnabled = 0;
uint8_t g_CheatTriggerRankUp = 0;
uint8_t g_CheatTriggerSetGoalToOne = 0;
uint8_t g_CheatTriggerResetTime = 0;
uint32_t g_CheatTriggerNewNextPiece = 0;
