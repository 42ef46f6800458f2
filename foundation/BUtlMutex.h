// The lock type of the message handler and the error handler. The game runs them on its main
// thread only, so on this console the lock does nothing; callers still bracket their shared
// queues with WaitForSingle and Release.
#pragma once
#include <cstdint>

class BUtlMutex {
public:
    // The name labels the lock for its owner; it is not kept.
    explicit BUtlMutex(const char* name = nullptr) { (void)name; }
    virtual ~BUtlMutex() {}
    void WaitForSingle() {}
    void Release() {}

private:
    uintptr_t m_Handle = 0;
};
