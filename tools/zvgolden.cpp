// zvgolden: records golden pictures again from what the golden tests wrote into a build folder.
//
//   zvgolden <build folder> [name ...]
//
// A golden test that finds no golden, or a picture unlike it, writes <build>/golden/<name>.actual.png.
// For each name given (every such picture when none is), the picture is checked to be a PNG of at
// most 320 x 240 and copied to tests/golden/<name>.png, and its path printed. Look at every
// recorded picture before committing it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "byte_order.h"

namespace fs = std::filesystem;

namespace {

constexpr char kActual[] = ".actual.png";

// Width and height from a PNG's header; false when the bytes are not a PNG.
bool PngSize(const std::vector<char>& bytes, uint32_t* width, uint32_t* height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    *width = ReadBE32(bytes.data() + 16);
    *height = ReadBE32(bytes.data() + 20);
    return true;
}

int Record(const fs::path& from, const std::string& name) {
    std::ifstream in(from, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t width = 0, height = 0;
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "zvgolden: cannot read %s\n", from.c_str());
        return 1;
    }
    if (!PngSize(bytes, &width, &height)) {
        std::fprintf(stderr, "zvgolden: %s is not a PNG picture\n", from.c_str());
        return 1;
    }
    if (width == 0 || height == 0 || width > 320 || height > 240) {
        std::fprintf(stderr, "zvgolden: %s is %u x %u; a golden is at most 320 x 240\n", from.c_str(), width, height);
        return 1;
    }
    const fs::path to = fs::path(ZV_GOLDEN_DIR) / (name + ".png");
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "zvgolden: cannot write %s\n", to.c_str());
        return 1;
    }
    std::printf("%s (%u x %u): look at it before committing it\n", to.c_str(), width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zvgolden <build folder> [name ...]\n");
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "golden";
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            const std::string file = e.path().filename().string();
            const size_t n = std::strlen(kActual);
            if (file.size() > n && file.compare(file.size() - n, n, kActual) == 0) names.push_back(file.substr(0, file.size() - n));
        }
        if (names.empty()) {
            std::fprintf(stderr, "zvgolden: no pictures to record in %s\n", folder.c_str());
            return 1;
        }
    }
    int status = 0;
    for (const std::string& name : names) status |= Record(folder / (name + kActual), name);
    return status;
}
