// zvmemimage: writes the sample vertex memory images (tools/mem_image_writer.h) into a folder as
// inputs of the memory-image fuzz target, one file each.
//
//   zvmemimage <folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "mem_image_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zvmemimage <folder>\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    for (const auto& [name, image] : zvtools::SampleMemImages()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        const std::vector<uint8_t> bytes = zvtools::FuzzInput(image);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "zvmemimage: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
