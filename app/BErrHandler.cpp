/*
 * Keeps the latest soft and fatal error codes, with one message that both kinds share. The
 * variadic calls build the argument list and pass it to Record, which writes flag, code and text
 * under the mutex. Once a fatal error is recorded, later errors of both kinds leave the record as
 * it is until ClearErrors resets the flag.
 */
#include "BErrHandler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BUtlMutex.h"

namespace {

// Formats into a scratch buffer first, so an argument may point into the message itself.
void FormatMessage(char* message, const char* prefix, const char* format, va_list args) {
    // The prefix must be shorter than MESSAGE_SIZE; a longer text is cut to fit. The whole buffer
    // is copied back, so message needs MESSAGE_SIZE bytes as well.
    char text[BErrHandler::MESSAGE_SIZE];
    size_t used = std::strlen(prefix);
    std::memcpy(text, prefix, used);
    text[used] = '\0';
    if (format) std::vsnprintf(text + used, sizeof text - used, format, args);
    std::memcpy(message, text, sizeof text);
}

}  // namespace

BErrHandler::BErrHandler() : m_pMutex(new BUtlMutex("BUtlMutex")) {
    sInstance = this;
    ClearErrors();
}

BErrHandler::~BErrHandler() { delete m_pMutex; }

void BErrHandler::Lock() {
    if (m_pMutex) m_pMutex->WaitForSingle();
}

void BErrHandler::Unlock() {
    if (m_pMutex) m_pMutex->Release();
}

void BErrHandler::ClearErrors() {
    m_FatalError = false;
    m_FatalCode = 0;
    m_SoftError = false;
    m_SoftCode = 0;
    std::memset(m_Message, 0, sizeof m_Message);
}

void BErrHandler::Record(bool fatal, uint32_t code, const char* prefix, const char* format, va_list args) {
    Lock();
    if (fatal) {
        m_FatalError = true;
        m_FatalCode = code;
    } else {
        m_SoftError = true;
        m_SoftCode = code;
    }
    FormatMessage(m_Message, prefix, format, args);
    Unlock();
}

void BErrHandler::SoftError(const char*, unsigned int, const char* format, ...) {
    if (m_FatalError) return;
    va_list args;
    va_start(args, format);
    Record(false, BErrCode::USER_DEFINED, SOFT_PREFIX, format, args);
    va_end(args);
}

BErrCode BErrHandler::SoftError(const char*, unsigned int, BErrCode code, ...) {
    if (m_FatalError) return code;
    va_list args;
    va_start(args, code);
    // The code's own text is the format, so 0x30010010 needs a string as its extra argument.
    Record(false, code.GetCode(), SOFT_PREFIX, code.GetDesc(), args);
    va_end(args);
    return code;
}

BErrCode BErrHandler::FatalError(const char*, unsigned int, BErrCode code, ...) {
    if (m_FatalError) return code;
    va_list args;
    va_start(args, code);
    Record(true, code.GetCode(), "", code.GetDesc(), args);
    va_end(args);
    // Comes after Record has released the mutex, so this call does not hold the lock when the
    // dialog code starts.
    ShowFatalDialogBox();
    return code;
}
