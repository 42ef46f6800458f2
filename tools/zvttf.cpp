// zvttf: writes minimal TrueType files.
//
//   zvttf font [--ascender N] [--descender N] OUT
//   zvttf seeds DIR
//
// font writes a font of the printable ASCII characters; seeds writes the TrueType fuzz target's
// seeds into DIR (fonts of a few metrics, cut ones and a file that is no font) and lists them,
// comma-separated, in DIR/list.txt.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "truetype_writer.h"

namespace {

using namespace zvtools;

int Usage() {
    std::fprintf(stderr, "usage: zvttf font [--ascender N] [--descender N] OUT\n       zvttf seeds DIR\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "zvttf: cannot write %s\n", path.c_str());
    return false;
}

int Seeds(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<std::pair<std::string, std::string>> seeds;
    const std::string font = WriteTrueType(AsciiTrueType(800, -200));
    seeds.push_back({"ascii.ttf", font});
    seeds.push_back({"tall.ttf", WriteTrueType(AsciiTrueType(1600, -200))});
    TrueTypeSpec few = AsciiTrueType(700, -300);
    few.glyphs.resize(3);
    few.unitsPerEm = 2048;
    seeds.push_back({"few.ttf", WriteTrueType(few)});
    int i = 0;
    for (const std::string& cut : TruncatedTrueType(font, 6)) seeds.push_back({"cut" + std::to_string(i++) + ".ttf", cut});
    seeds.push_back({"text.ttf", NotAFont()});
    std::string list;
    for (const auto& [name, bytes] : seeds) {
        const std::string path = dir + "/" + name;
        if (!WriteFile(path, bytes)) return 1;
        list += (list.empty() ? "" : ",") + path;
    }
    return WriteFile(dir + "/list.txt", list) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "seeds") return argc == 3 ? Seeds(argv[2]) : Usage();
    if (command != "font") return Usage();
    int ascender = 800, descender = -200;
    const char* out = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ascender") == 0 && i + 1 < argc) ascender = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--descender") == 0 && i + 1 < argc) descender = std::atoi(argv[++i]);
        else if (argv[i][0] == '-' || out) return Usage();
        else out = argv[i];
    }
    if (!out) return Usage();
    return WriteFile(out, WriteTrueType(AsciiTrueType(static_cast<int16_t>(ascender), static_cast<int16_t>(descender)))) ? 0 : 1;
}
