#include "BErrHandler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BUtlMutex.h"

namespace {

// Formats into a scratch buffer first, so an argument may point into the message itself.
void FormatMessage(char* message, const char* prefix, const char* format, va_list args) {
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

void BErrHandler::SoftError(const char*, unsigned int, const char* format, ...) {
    if (m_FatalError) return;
    Lock();
    m_SoftError = true;
    m_SoftCode = BErrCode::USER_DEFINED;
    va_list args;
    va_start(args, format);
    FormatMessage(m_Message, SOFT_PREFIX, format, args);
    va_end(args);
    Unlock();
}

BErrCode BErrHandler::SoftError(const char*, unsigned int, BErrCode code, ...) {
    if (m_FatalError) return code;
    Lock();
    m_SoftError = true;
    m_SoftCode = code.GetCode();
    va_list args;
    va_start(args, code);
    FormatMessage(m_Message, SOFT_PREFIX, code.GetDesc(), args);
    va_end(args);
    Unlock();
    return code;
}

BErrCode BErrHandler::FatalError(const char*, unsigned int, BErrCode code, ...) {
    if (m_FatalError) return code;
    Lock();
    m_FatalError = true;
    m_FatalCode = code.GetCode();
    va_list args;
    va_start(args, code);
    FormatMessage(m_Message, "", code.GetDesc(), args);
    va_end(args);
    Unlock();
    ShowFatalDialogBox();
    return code;
}
