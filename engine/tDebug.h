// The engine's debug log. A message has a severity; each severity has up to four handlers that
// receive the finished text. Text is either passed whole (Message, Verify, m3d::printf) or built
// on the shared log stream: tDebug::Log(severity) << "text" << ... << LOG_END. Nothing stops on an
// error: messages are only printed.
#pragma once

class tDebugLog;

class tDebug {
public:
    enum Severity { DEBUG_MESSAGE = 0, DEBUG_WARNING = 1, DEBUG_ERROR = 2 };
    static constexpr int SEVERITIES = 3;
    static constexpr int HANDLERS = 4;
    typedef void (*Handler)(const char* text);

    // Calls every handler of the severity, in slot order, with the text.
    static void Message(Severity severity, const char* text);
    // When the condition is 0, joins the texts that are not null (at most 263 characters; the rest
    // is cut) and sends them as an error. Otherwise does nothing.
    static void Verify(int condition, const char* a, const char* b, const char* c, const char* d, const char* e);
    // The log stream, made on first use, with the severity set (a message still pending is ended
    // first) and a message started.
    static tDebugLog& Log(Severity severity);

    // The two handlers: write the text as a line through the core's debug text.
    static void dmODS(const char* text);
    static void dmMessageBox(const char* text);

    // Handler slots by severity; an empty slot is null. Messages, warnings and errors have
    // dmODS in slot 1, errors also dmMessageBox in slot 3, so an error is printed twice.
    static Handler debugHandlers[SEVERITIES][HANDLERS];
};

// The stream manipulator; LOG_END ends the message.
enum m3dLogManip { LOG_END = 0 };

class tDebugLog {
public:
    // The message buffer, shared: longer messages are cut to fit.
    static constexpr int BUFFER_SIZE = 1024;

    tDebugLog() = default;
    tDebugLog(const tDebugLog&) = delete;
    tDebugLog& operator=(const tDebugLog&) = delete;
    // Ends a pending message.
    ~tDebugLog();

    // Ends a pending message (as LOG_END), then sets the severity.
    void SetSeverity(tDebug::Severity severity);
    void Start() { pending = true; }
    // Appends the text; null appends "(null)".
    tDebugLog& operator<<(const char* text);
    // LOG_END appends a line end, sends the buffer to the severity's handlers, empties it, and sets
    // the severity back to messages; other values do nothing.
    tDebugLog& operator<<(m3dLogManip manip);

    tDebug::Severity GetSeverity() const { return severity; }
    bool IsPending() const { return pending; }

private:
    tDebug::Severity severity = tDebug::DEBUG_MESSAGE;
    bool pending = false;
};

namespace m3d {
// Formats the text (at most 267 characters; the rest is cut) and sends it as a message.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace m3d
