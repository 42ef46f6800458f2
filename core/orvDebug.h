// Debug-text hook: all diagnostic text of the program ends in one replaceable function.
#pragma once

#include "orvObject.h"

class IOrvObjectList;

typedef void (*orvDebugHandler)(const char* text);

// The handler every diagnostic goes to; it starts at rDebuggerString_Implementation.
extern orvDebugHandler g_pDebugHandler;
// The enabled output channels; empty, kept for builds that route text to several channels.
extern ref<IOrvObjectList> g_xIOl_EnabledChannels;

// Hands the text to the installed handler.
void rDebugString_Implementation(const char* text);
// Writes the text as it stands (a '%' is not interpreted) to the console's report output; a null
// text writes "NULL".
void rDebuggerString_Implementation(const char* text);
