/*
 * Passes finished text to the handlers of its severity, which here print it as whole lines of the
 * core's debug output. Verify and m3d::printf build their text in local arrays, while the log
 * stream gathers pieces in one file-wide buffer until LOG_END hands them to Message. Severity and
 * the pending flag live in the tDebugLog but the text does not, so every tDebugLog adds to the
 * same buffer.
 */
#include "tDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "orvDebug.h"

namespace {

char g_BufferChars[tDebugLog::BUFFER_SIZE];
int g_BufferLength = 0;

void Append(const char* text) {
    // One byte stays back for the terminating zero: with 1000 characters held, room is 23 and a
    // text of 40 is cut to its first 23.
    const int room = tDebugLog::BUFFER_SIZE - 1 - g_BufferLength;
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(room > 0 ? room : 0)));
    std::memcpy(g_BufferChars + g_BufferLength, text, static_cast<size_t>(length));
    g_BufferLength += length;
    g_BufferChars[g_BufferLength] = '\0';
}

void WriteLine(const char* text) {
    if (!text) text = "(null)";
    rDebugString_Implementation(text);
    const size_t length = std::strlen(text);
    // The length test comes first because an empty text has no last character to look at; it
    // prints as a bare line end.
    if (length == 0 || text[length - 1] != '\n') rDebugString_Implementation("\n");
}

}  // namespace

tDebug::Handler tDebug::debugHandlers[SEVERITIES][HANDLERS] = {
    {nullptr, tDebug::dmODS, nullptr, nullptr},
    {nullptr, tDebug::dmODS, nullptr, nullptr},
    {nullptr, tDebug::dmODS, nullptr, tDebug::dmMessageBox},
};

void tDebug::Message(Severity severity, const char* text) {
    if (severity < 0 || severity >= SEVERITIES) return;
    for (Handler handler : debugHandlers[severity])
        if (handler) handler(text);
}

void tDebug::Verify(int condition, const char* a, const char* b, const char* c, const char* d, const char* e) {
    if (condition) return;
    char text[264];
    size_t length = 0;
    text[0] = '\0';
    for (const char* part : {a, b, c, d, e}) {
        if (!part) continue;
        const size_t take = strnlen(part, sizeof text - 1 - length);
        std::memcpy(text + length, part, take);
        length += take;
        text[length] = '\0';
    }
    Message(DEBUG_ERROR, text);
}

tDebugLog& tDebug::Log(Severity severity) {
    static tDebugLog debugLog;
    debugLog.SetSeverity(severity);
    // Starting comes after SetSeverity, which would otherwise find the new message pending, send
    // it empty and clear the flag.
    debugLog.Start();
    return debugLog;
}

// A line of standard output on the console; here the core's debug text, which ends in the OS
// layer's report output. A text that already ends its line gets no second line end.
void tDebug::dmODS(const char* text) { WriteLine(text); }
void tDebug::dmMessageBox(const char* text) { WriteLine(text); }

tDebugLog::~tDebugLog() {
    if (pending) *this << LOG_END;
}

void tDebugLog::SetSeverity(tDebug::Severity s) {
    // LOG_END resets the severity, so the new value has to be set after it.
    if (pending) *this << LOG_END;
    severity = s;
}

tDebugLog& tDebugLog::operator<<(const char* text) {
    Append(text ? text : "(null)");
    return *this;
}

tDebugLog& tDebugLog::operator<<(m3dLogManip manip) {
    if (manip != LOG_END) return *this;
    // On a full buffer this line end is cut, and WriteLine supplies it.
    Append("\n");
    const tDebug::Severity s = severity;
    // Emptied before the handlers run, so a handler that logs starts a message of its own.
    char text[BUFFER_SIZE];
    std::memcpy(text, g_BufferChars, static_cast<size_t>(g_BufferLength) + 1);
    g_BufferLength = 0;
    g_BufferChars[0] = '\0';
    severity = tDebug::DEBUG_MESSAGE;
    pending = false;
    tDebug::Message(s, text);
    return *this;
}

namespace m3d {

void printf(const char* format, ...) {
    if (!format) return;
    char text[268];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    tDebug::Message(tDebug::DEBUG_MESSAGE, text);
}

}  // namespace m3d
