// zvcardart: draws the sample disc's save-file art, the banner file "opening.bnr" and the icon
// file "icon.tpl", into a disc folder. Run at build time; the pictures are drawn from the code
// below, so no binary is kept in the sources.
//
//   zvcardart <disc folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "byte_order.h"

namespace {

// An opaque RGB5A3 pixel from 8-bit channels.
uint16_t Opaque(int r, int g, int b) {
    return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Stores a picture given pixel by pixel in the console's 4 x 4 tile order, 16 bits big-endian.
template <typename Pixel>
void StoreRgb5a3(uint8_t* out, int width, int height, Pixel pixel) {
    size_t at = 0;
    for (int ty = 0; ty < height; ty += 4)
        for (int tx = 0; tx < width; tx += 4)
            for (int y = ty; y < ty + 4; ++y)
                for (int x = tx; x < tx + 4; ++x, at += 2) WriteBE16(out + at, pixel(x, y));
}

// The four cells of a T piece in rotation r, on a 3 x 3 grid.
bool TCell(int r, int cx, int cy) {
    static const char* kShapes[4] = {".#.###...", ".#..##.#.", "...###.#.", ".#.##..#."};
    return cx >= 0 && cx < 3 && cy >= 0 && cy < 3 && kShapes[r][cy * 3 + cx] == '#';
}

// A block of the piece: a lighter rim and a darker body.
uint16_t BlockPixel(int x, int y, int size) {
    bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
    bool shade = x == size - 1 || y == size - 1;
    if (rim) return shade ? Opaque(120, 40, 160) : Opaque(240, 200, 255);
    return Opaque(190, 90, 230);
}

std::vector<uint8_t> Banner() {
    std::vector<uint8_t> b(6496, 0);
    std::memcpy(b.data(), "BNR1", 4);
    StoreRgb5a3(b.data() + 32, 96, 32, [](int x, int y) -> uint16_t {
        // Three falling pieces over a night-blue gradient.
        for (int p = 0; p < 3; ++p) {
            int ox = 8 + p * 30, oy = 4;
            int cx = (x - ox) / 8, cy = (y - oy) / 8;
            if (x >= ox && y >= oy && TCell(p, cx, cy)) return BlockPixel((x - ox) % 8, (y - oy) % 8, 8);
        }
        return Opaque(10 + y * 2, 20 + y * 3, 70 + y * 4);
    });
    auto text = [&](uint32_t at, uint32_t size, const char* s) {
        std::strncpy(reinterpret_cast<char*>(b.data() + at), s, size);
    };
    text(6176, 32, "Zentriverse");
    text(6208, 32, "Zentriverse project");
    text(6240, 64, "Zentriverse");
    text(6304, 64, "Zentriverse project");
    text(6368, 128, "Falling four-square pieces in many worlds.");
    return b;
}

// A TPL file of four 32 x 32 RGB5A3 frames: the T piece turning.
std::vector<uint8_t> Icon() {
    constexpr uint32_t kFrames = 4, kHeader = 12 + 8 * kFrames, kImageHeader = 36, kPixels = 2048;
    const uint32_t first = (kHeader + 31) & ~31u, stride = 64 + kPixels;  // header padded to 64
    std::vector<uint8_t> t(first + stride * kFrames, 0);
    WriteBE32(t.data(), 0x0020AF30u);
    WriteBE32(t.data() + 4, kFrames);
    WriteBE32(t.data() + 8, 12);
    for (uint32_t i = 0; i < kFrames; ++i) {
        uint32_t header = first + i * stride, data = header + 64;
        WriteBE32(t.data() + 12 + 8 * i, header);
        WriteBE32(t.data() + 16 + 8 * i, 0);
        uint8_t* h = t.data() + header;
        WriteBE16(h, 32);
        WriteBE16(h + 2, 32);
        WriteBE32(h + 4, 5);  // RGB5A3
        WriteBE32(h + 8, data);
        WriteBE32(h + 20, 1);  // linear filters
        WriteBE32(h + 24, 1);
        static_assert(kImageHeader <= 64);
        StoreRgb5a3(t.data() + data, 32, 32, [i](int x, int y) -> uint16_t {
            int cx = (x - 4) / 8, cy = (y - 4) / 8;
            if (x >= 4 && y >= 4 && TCell(static_cast<int>(i), cx, cy)) return BlockPixel((x - 4) % 8, (y - 4) % 8, 8);
            return 0x0000;  // transparent
        });
    }
    return t;
}

// Writes the file under a temporary name and renames it, so that a build running beside this
// one never reads a half-written file.
bool Store(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + "." + std::to_string(getpid()) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: zvcardart <disc folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!Store(folder + "/opening.bnr", Banner()) || !Store(folder + "/icon.tpl", Icon())) {
        std::fprintf(stderr, "zvcardart: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
