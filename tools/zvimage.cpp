// zvimage: writes the image readers' fixture files.
//
//   zvimage list
//   zvimage write NAME OUT
//   zvimage seeds DIR
//
// list prints the fixture table (name, format, what an image builder makes of it); write writes
// one fixture; seeds writes every fixture and a few cut ones into DIR as fuzz seeds of
// fuzz_images (each file preceded by its format byte, and once more by the byte that sends it into
// a console texture) and lists them, comma-separated, in
// DIR/list.txt.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "image_writer.h"

namespace {

using namespace zvtools;

int Usage() {
    std::fprintf(stderr,
                 "usage: zvimage list\n"
                 "       zvimage write NAME OUT\n"
                 "       zvimage seeds DIR\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "zvimage: cannot write %s\n", path.c_str());
    return false;
}

int Seeds(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string list;
    auto put = [&](const std::string& name, int format, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        if (!WriteFile(path, std::string(1, static_cast<char>(format)) + bytes)) return false;
        list += (list.empty() ? "" : ",") + path;
        return true;
    };
    for (const ImageFixture& f : ImageFixtures()) {
        if (!put(f.name, f.format, f.bytes)) return 1;
        // Palettised files also at a requested depth of 32.
        if (f.decodes && f.depth == 8 && !put(f.name + "_32", f.format | 0x10, f.bytes)) return 1;
        // Every file also into a console texture (DDS files as the DXT1 type they name).
        if (!put(f.name + "_texture", f.format | 0x20 | (f.format == kFormatDds ? 0x40 : 0), f.bytes)) return 1;
        const std::vector<std::string> cut = Truncations(f.bytes, 2);
        if (!cut.empty() && !put(f.name + "_cut", f.format, cut.back())) return 1;
    }
    return WriteFile(dir + "/list.txt", list) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "list" && argc == 2) {
        for (const ImageFixture& f : ImageFixtures()) {
            if (f.decodes)
                std::printf("%s %d %dx%d %d-bit\n", f.name.c_str(), f.format, f.width, f.height, f.depth);
            else
                std::printf("%s %d refused\n", f.name.c_str(), f.format);
        }
        return 0;
    }
    if (command == "write" && argc == 4) {
        for (const ImageFixture& f : ImageFixtures())
            if (f.name == argv[2]) return WriteFile(argv[3], f.bytes) ? 0 : 1;
        std::fprintf(stderr, "zvimage: no fixture %s\n", argv[2]);
        return 1;
    }
    if (command == "seeds" && argc == 3) return Seeds(argv[2]);
    return Usage();
}
