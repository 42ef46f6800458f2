// Shared by the fuzz targets that read their input from the host disc: a temporary disc folder
// removed at exit, and the input written as one file of it with the disc remounted so that the
// next open sees it.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dvd_control.h"

// A new folder from the mkdtemp pattern ("/tmp/zv-fuzz-x-XXXXXX"), removed when the process exits,
// made the host disc's root.
inline std::string FuzzMakeDiscFolder(const char* pattern) {
    static std::string folder;
    std::string name = pattern;
    if (!mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    hostDvdControlSetRoot(folder.c_str());
    return folder;
}

inline void FuzzWriteDiscFile(const std::string& folder, const char* name, const uint8_t* data, size_t size) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    hostDvdControlRemount();
}
