// Locale manager of the front end: texts and fonts.
#pragma once

// Set by CLocaleManager::MakeFont while it builds a texture font and cleared afterwards. While it
// is set, the game's memory front sends every allocation except new[] to the main heap.
extern bool g_LoadingTextureFont;
