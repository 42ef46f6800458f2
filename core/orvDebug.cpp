/*
 * Passes debug text through a replaceable function pointer, tested on each call, so a null handler
 * drops the text.
 */
#include "orvDebug.h"

#include "orvObjectList.h"
#include "os.h"

orvDebugHandler g_pDebugHandler = rDebuggerString_Implementation;
ref<IOrvObjectList> g_xIOl_EnabledChannels;

void rDebugString_Implementation(const char* text) {
    if (g_pDebugHandler) g_pDebugHandler(text);
}

void rDebuggerString_Implementation(const char* text) { hostOsReport(text ? text : "NULL"); }
