// Debug switches of the cheat mode. The input manager sets them; the rule engine and the
// one-player world read and clear the triggers. They live apart from the input manager so that
// their readers do not link it.
#pragma once
#include <cstdint>

extern uint8_t g_CheatTriggersEnabled;
extern uint8_t g_CheatTriggerRankUp;
extern uint8_t g_CheatTriggerSetGoalToOne;
extern uint8_t g_CheatTriggerResetTime;
extern uint32_t g_CheatTriggerNewNextPiece;
