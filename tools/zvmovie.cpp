// zvmovie: writes movies in the movie player's format.
//
//   zvmovie --samples <disc folder>
//       the sample disc's ten movies: zmovies/ (640 x 480 at 30 pictures a second) and
//       zmovies/pal/ (640 x 528 at 25), each kvn.h4m, orvanic.h4m, english/intro.h4m,
//       japanese/intro.h4m and youwin.h4m
//   zvmovie <width> <height> <interval in microseconds> <frames.yuv> [<sound.wav>] <out.h4m>
//       a movie of raw planar 4:2:0 frames (luminance, then U and V at half size) and a 16-bit WAV
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zvmovie --samples DISC\n"
                 "       zvmovie WIDTH HEIGHT INTERVAL_US FRAMES.yuv [SOUND.wav] OUT.h4m\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int Samples(const std::string& disc) {
    for (int pal = 0; pal < 2; ++pal) {
        const std::string folder = disc + (pal ? "/zmovies/pal/" : "/zmovies/");
        for (unsigned i = 0; i < 5; ++i) {
            const std::string path = folder + zvtools::kSampleMovieNames[i];
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            std::vector<unsigned char> bytes;
            std::string error;
            if (!zvtools::BuildSampleMovie(i, pal != 0, &bytes, &error)) {
                std::fprintf(stderr, "zvmovie: %s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            if (!WriteFile(path, bytes)) {
                std::fprintf(stderr, "zvmovie: %s: cannot write\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--samples") return Samples(argv[2]);
    if (argc != 6 && argc != 7) return Usage();
    zvtools::MovieLayout layout;
    layout.width = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    layout.height = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    layout.intervalMicroseconds = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    std::vector<unsigned char> raw;
    std::string error;
    if (!zvtools::ReadWholeFile(argv[4], &raw, &error)) {
        std::fprintf(stderr, "zvmovie: %s: %s\n", argv[4], error.c_str());
        return 1;
    }
    const size_t pictureBytes = size_t{layout.width} * layout.height / 2 * 3;
    if (pictureBytes == 0 || raw.size() % pictureBytes != 0) {
        std::fprintf(stderr, "zvmovie: %s: not a whole number of %ux%u frames\n", argv[4], layout.width, layout.height);
        return 1;
    }
    std::vector<std::vector<unsigned char>> pictures;
    for (size_t at = 0; at < raw.size(); at += pictureBytes)
        pictures.emplace_back(raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + pictureBytes));
    zvtools::SoundData sound;
    if (argc == 7) {
        std::vector<unsigned char> wav;
        if (!zvtools::ReadWholeFile(argv[5], &wav, &error) || !zvtools::ReadWav(wav.data(), wav.size(), &sound, &error)) {
            std::fprintf(stderr, "zvmovie: %s: %s\n", argv[5], error.c_str());
            return 1;
        }
    }
    zvtools::Movie movie;
    if (!zvtools::BuildMovie(layout, pictures, argc == 7 ? &sound : nullptr, &movie, &error)) {
        std::fprintf(stderr, "zvmovie: %s\n", error.c_str());
        return 1;
    }
    const char* out = argv[argc - 1];
    if (!WriteFile(out, zvtools::WriteMovie(movie))) {
        std::fprintf(stderr, "zvmovie: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}
