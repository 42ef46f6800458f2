#include "CLocaleManager.h"

// Zero-initialised, so it is valid for allocations made by static constructors.
bool g_LoadingTextureFont = false;
