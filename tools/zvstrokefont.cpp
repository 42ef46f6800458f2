// zvstrokefont FONT.jhf OUT.cpp: converts a Hershey font in James Hurt's format (one glyph per
// record: a 5-character number, a 3-character count of coordinate pairs, then the pairs, each
// coordinate a character whose distance from 'R' is its value; the first pair holds the left and
// right bearings, a pair " R" lifts the pen) into the debug font's glyph and stroke tables, for
// characters 32 to 127 in the file's order. The output is C++ source.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Glyph {
    int start, count;
};

bool ReadFont(const char* path, std::vector<Glyph>* glyphs, std::vector<int>* points) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    size_t at = 0;
    while (glyphs->size() < 96) {
        while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
        if (at + 8 > text.size()) return false;
        const int count = std::atoi(text.substr(at + 5, 3).c_str());
        at += 8;
        if (count < 1) return false;
        glyphs->push_back(Glyph{static_cast<int>(points->size() / 2), count});
        // The pairs may run on over several lines.
        for (int i = 0; i < 2 * count; ++at) {
            if (at >= text.size()) return false;
            if (text[at] == '\n' || text[at] == '\r') continue;
            points->push_back(text[at] - 'R');
            ++i;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zvstrokefont FONT.jhf OUT.cpp\n");
        return 2;
    }
    std::vector<Glyph> glyphs;
    std::vector<int> points;
    if (!ReadFont(argv[1], &glyphs, &points)) {
        std::fprintf(stderr, "zvstrokefont: %s: not a font of 96 glyphs\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "zvstrokefont: %s: cannot be written\n", argv[2]);
        return 1;
    }
    std::fprintf(
        out,
        "// The debug font's stroke tables, made by tools/zvstrokefont from the Hershey Roman Simplex\n"
        "// font (rowmans.jhf); do not edit.\n"
        "//\n"
        "// The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S.\n"
        "// National Bureau of Standards. The format of the Font data in this distribution was\n"
        "// originally created by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica,\n"
        "// MA 01821.\n"
        "#include \"mddiFont.h\"\n\n"
        "const int16_t mddiFont::GlyphTable[mddiFont::GLYPHS][2] = {\n");
    for (size_t i = 0; i < glyphs.size(); ++i)
        std::fprintf(out, "    {%d, %d},  // %zu\n", glyphs[i].start, glyphs[i].count, i + 32);
    std::fprintf(out, "};\n\nconst int8_t mddiFont::StrokeTable[mddiFont::POINTS][2] = {\n");
    for (size_t g = 0; g < glyphs.size(); ++g) {
        std::fprintf(out, "   ");
        for (int i = 0; i < glyphs[g].count; ++i) {
            const size_t p = static_cast<size_t>(glyphs[g].start + i) * 2;
            std::fprintf(out, " {%d, %d},", points[p], points[p + 1]);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
    if (points.size() / 2 != 1303) std::fprintf(stderr, "zvstrokefont: %zu points\n", points.size() / 2);
    return std::fclose(out) == 0 ? 0 : 1;
}
