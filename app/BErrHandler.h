// The game's error handler: records errors and never stops the program. A soft error records a
// line of text; the first fatal error records its code and text and calls the fatal-dialog hook
// (which shows nothing on this platform). Once a fatal error is recorded every later error of
// either kind is ignored until ClearErrors. Nothing reads the record back but tools and tests.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "BErrCode.h"
#include "guSingleton.h"

class BUtlMutex;

class BErrHandler : public guSingleton<BErrHandler> {
public:
    static constexpr unsigned int MESSAGE_SIZE = 512;  // including the terminator
    static constexpr const char* SOFT_PREFIX = "### SOFT ERR: ";

    BErrHandler();
    ~BErrHandler() override;
    void Initialize() override {}
    void Reset() override {}
    // The handler lives for the whole program.
    void Terminate() override {}

    void ClearErrors();
    // Records "### SOFT ERR: " and the formatted text with the code 0x30000001. File and line are
    // not used. Texts that do not fit the message are cut at its end.
    void SoftError(const char* file, unsigned int line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Records "### SOFT ERR: " and the code's text formatted with the arguments; returns the code.
    BErrCode SoftError(const char* file, unsigned int line, BErrCode code, ...);
    // Records the first fatal error (its code and text formatted with the arguments), then calls
    // ShowFatalDialogBox; returns the code.
    BErrCode FatalError(const char* file, unsigned int line, BErrCode code, ...);
    void ShowFatalDialogBox() {}

    bool HasFatalError() const { return m_FatalError; }
    uint32_t GetFatalErrorCode() const { return m_FatalCode; }
    bool HasSoftError() const { return m_SoftError; }
    uint32_t GetSoftErrorCode() const { return m_SoftCode; }
    const char* GetMessage() const { return m_Message; }

private:
    void Lock();
    void Unlock();
    void Record(bool fatal, uint32_t code, const char* prefix, const char* format, va_list args);

    BUtlMutex* m_pMutex;
    bool m_FatalError;
    uint32_t m_FatalCode;
    bool m_SoftError;
    uint32_t m_SoftCode;
    char m_Message[MESSAGE_SIZE];
};
