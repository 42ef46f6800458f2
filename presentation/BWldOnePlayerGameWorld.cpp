/*
 * Defines the one environment value shared by all users of the class, initially
 * ENVIRONMENT_ZENTRI.
 */
#include "BWldOnePlayerGameWorld.h"

EZentriEnvironment BWldOnePlayerGameWorld::s_Environment = ENVIRONMENT_ZENTRI;
