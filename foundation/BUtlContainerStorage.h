// Storage helpers shared by the container templates: element arrays come from operator new[]
// (the system-new allocator) and a failed allocation gives null instead of constructing at null.
#pragma once
#include <functional>
#include <new>

// Every container grows by this many elements when an insertion finds it full.
inline constexpr int BUTL_CONTAINER_GROWTH = 10;

// An array of n default elements, or null when n <= 0 or the memory is not there.
template <class T>
T* BUtlNewArray(int n) {
    if (n <= 0) return nullptr;
    return new (std::nothrow) T[static_cast<unsigned int>(n)];
}

// True when p points into the element storage [data, data + capacity). An insertion of such a
// value copies it first, since growing or shifting the array would move it.
template <class T>
bool BUtlIsInside(const T* p, const T* data, int capacity) {
    if (!data) return false;
    return std::less_equal<const T*>()(data, p) && std::less<const T*>()(p, data + capacity);
}
