// zvmemimage: writes the sample vertex memory images and skin images (tools/mem_image_writer.h)
// into a folder as inputs of the memory-image fuzz target, one file each, and the file "list.txt" listing their
// paths separated by commas (libFuzzer's -seed_inputs=@file).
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
    const std::string folder = std::filesystem::absolute(argv[1], ec).string();
    std::string seeds;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const auto& [name, image] : zvtools::SampleMemImages()) inputs.emplace_back(name, zvtools::FuzzInput(image));
    for (const auto& [name, image] : zvtools::SampleSkinImages())
        inputs.emplace_back(name, zvtools::SkinFuzzInput(image));
    for (const auto& [name, bytes] : inputs) {
        const std::string path = folder + "/" + name;
        seeds += (seeds.empty() ? "" : ",") + path;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "zvmemimage: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    FILE* f = std::fopen((folder + "/list.txt").c_str(), "wb");
    if (!f || std::fputs(seeds.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "zvmemimage: cannot write %s/list.txt\n", folder.c_str());
        return 1;
    }
    return 0;
}
