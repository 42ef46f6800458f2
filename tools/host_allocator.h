// Standard containers of the tools on the host heap. The game's replaced operator new gives null
// once the game's heaps are full, and standard containers do not expect null: a tool's own
// containers therefore take their storage from the host, away from the game's heaps, and a host
// allocation that fails stops the program with a message.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zvtool {

[[noreturn]] inline void HostOutOfMemory(std::size_t bytes) {
    std::fprintf(stderr, "out of host memory (%zu bytes asked)\n", bytes);
    std::abort();
}

template <class T>
struct HostAllocator {
    typedef T value_type;

    HostAllocator() = default;
    template <class U>
    HostAllocator(const HostAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) HostOutOfMemory(static_cast<std::size_t>(-1));
        void* block = std::malloc(count * sizeof(T));
        if (!block) HostOutOfMemory(count * sizeof(T));
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { std::free(block); }

    template <class U>
    bool operator==(const HostAllocator<U>&) const {
        return true;
    }
};

template <class T>
using HostVector = std::vector<T, HostAllocator<T>>;
using HostString = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;

// std::to_string for host text.
inline HostString ToHostString(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return HostString(text);
}

}  // namespace zvtool
