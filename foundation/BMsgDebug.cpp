/*
 * Formats a debug message's text behind the class's marker; the message stays unchanged.
 */
#include "BMsgDebug.h"

BUtlString BMsgDebug::ToHumanString() const {
    BUtlString out;
    out.Format("%sDebug (%s)", SPECIALDEBUGMSGFLAG, text.GetChars());
    return out;
}
