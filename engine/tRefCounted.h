// The engine's reference-counted base. A new object has a count of 0 and so no owner until someone
// calls AddRef; Release destroys it when the count is below 2, so the one owner of an object that
// nobody added a reference to may still release it.
#pragma once
#include <cstdint>

class tRefCounted {
public:
    tRefCounted() = default;
    tRefCounted(const tRefCounted&) = delete;
    tRefCounted& operator=(const tRefCounted&) = delete;
    virtual ~tRefCounted() = default;

    void AddRef() { ++refCount; }
    void Release() {
        if (refCount < 2) delete this;
        else --refCount;
    }
    int32_t GetRefCount() const { return refCount; }

private:
    int32_t refCount = 0;
};
