// Shared by the fuzz targets that read their input from the host disc: writes the input as one
// file of the disc folder and remounts the disc so that the next open sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dvd_control.h"

inline void FuzzWriteDiscFile(const std::string& folder, const char* name, const uint8_t* data, size_t size) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    hostDvdControlRemount();
}
