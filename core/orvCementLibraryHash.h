// The name hash of cement archives: an archive's directory is sorted by it and every lookup
// searches it. Shared by the archive reader and the tools that write archives.
#pragma once
#include <cstddef>
#include <cstdint>

// For each byte of the name, taken as a signed value: values below 'a' are raised by 32 (capital
// letters fold onto small ones; digits, punctuation, the backslash and bytes of 128 and above
// move as well), then h = h * 31 + value, wrapping at 32 bits.
constexpr uint32_t orvCementLibraryHash(const char* name, size_t length) {
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        int32_t value = static_cast<signed char>(name[i]);
        if (value < 'a') value += 32;
        h = h * 31u + static_cast<uint32_t>(value);
    }
    return h;
}

// The hash of a zero-terminated name.
constexpr uint32_t orvCementLibraryHash(const char* name) {
    size_t length = 0;
    while (name[length] != '\0') ++length;
    return orvCementLibraryHash(name, length);
}
