// The game's lock type. The game runs its managers on one thread, so on this platform locking
// and unlocking do nothing; callers still bracket their shared state with the two calls.
#pragma once

class BUtlMutex {
public:
    explicit BUtlMutex(const char* /*name, not kept*/) : m_Handle(0) {}
    void WaitForSingle() {}
    void Release() {}
    ~BUtlMutex() {}

private:
    [[maybe_unused]] unsigned int m_Handle;
};
