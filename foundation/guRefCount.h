// The game-side counted bases. Unlike the core's objects the count starts at 0: whoever creates
// an object adds the first reference.
#pragma once
#include <cstdint>

#include "guMemory.h"

class guRefCount {
public:
    GU_MEMORY_CLASS_OPERATORS

    guRefCount() : m_RefCount(0) {}
    virtual void AddRef() { ++m_RefCount; }
    // At a count of exactly 1 the object is deleted (the count is not lowered first); otherwise
    // the count goes down by one. A Release without a matching AddRef leaves the object alive
    // with a negative count.
    virtual void Release() {
        if (m_RefCount == 1) {
            delete this;
            return;
        }
        --m_RefCount;
    }
    virtual ~guRefCount() {}

protected:
    int32_t m_RefCount;
};

// Base of the game-object layer: a counted object that can be drawn.
class guEntity : public guRefCount {
public:
    virtual void Render() {}
};
