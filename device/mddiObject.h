// The base of the device interface's objects: a reference count that starts at 0 and a last
// error that starts at 1 (no error).
#pragma once
#include <cstdint>

#include "mddiTypes.h"

class mddiObject {
public:
    // Slot 0: one more reference.
    virtual void AddRef() { ++m_RefCount; }
    // Slot 1: one reference less; the object destroys itself when the count is then below 1, so
    // a fresh object (count 0) and an object with one AddRef both go with a single Release.
    virtual void Release() {
        if (--m_RefCount < 1) delete this;
    }
    // Slot 2: the last error (mddiErrorCode); 1 while there is none.
    virtual int GetLastError() { return m_LastError; }
    // Slot 3.
    virtual ~mddiObject() {}

    int32_t GetRefCount() const { return m_RefCount; }

protected:
    mddiObject() = default;
    mddiObject(const mddiObject&) = delete;
    mddiObject& operator=(const mddiObject&) = delete;

    void SetLastError(int error) { m_LastError = error; }

    int32_t m_RefCount = 0;
    int32_t m_LastError = MDDI_ERROR_NONE;
};
