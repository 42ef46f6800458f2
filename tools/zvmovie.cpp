// zvmovie: writes movies in the movie player's format.
//
//   zvmovie --samples <disc folder>
//       the sample disc's ten movies: zmovies/ (640 x 480 at 30 pictures a second) and
//       zmovies/pal/ (640 x 528 at 25), each kvn.h4m, orvanic.h4m, english/intro.h4m,
//       japanese/intro.h4m and youwin.h4m
//   zvmovie --seeds <movie folder> <decoder folder>
//       small movies (with and without sound) as fuzz seeds for the movie file, and the same
//       movies' records as calls for the codec's fuzz target (8 bytes of video information, then
//       per record a kind byte, a 16-bit big-endian length and the payload); list.txt in each
//       names the seeds, separated by commas
//   zvmovie <width> <height> <interval in microseconds> <frames.yuv> [<sound.wav>] <out.h4m>
//       a movie of raw planar 4:2:0 frames (luminance, then U and V at half size) and a 16-bit WAV
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"

namespace {

// Returns 2 so that main can hand it straight back as the exit status; failures of the work itself
// exit with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: zvmovie --samples DISC\n"
                 "       zvmovie --seeds MOVIES DECODER\n"
                 "       zvmovie WIDTH HEIGHT INTERVAL_US FRAMES.yuv [SOUND.wav] OUT.h4m\n");
    return 2;
}

// Prints nothing itself, so each caller adds its own message. The file is closed even after a
// short write, and a failing fclose counts as a failure too, since buffered bytes may reach the
// disk only then. Empty input succeeds and leaves an empty file.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Goes through the five sample names twice; pal chooses both the folder and the variant
// BuildSampleMovie makes. The first failure ends the run, and movies already written stay on the
// disc.
int Samples(const std::string& disc) {
    for (int pal = 0; pal < 2; ++pal) {
        const std::string folder = disc + (pal ? "/zmovies/pal/" : "/zmovies/");
        for (unsigned i = 0; i < 5; ++i) {
            const std::string path = folder + zvtools::kSampleMovieNames[i];
            std::error_code ec;
            // Done for each movie, as a sample name can carry a subfolder of its own
            // (english/intro.h4m). The error code is not looked at here: a folder that could not
            // be made shows up as a failed write below.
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

// A small moving gradient, planar.
std::vector<std::vector<unsigned char>> SeedPictures(unsigned width, unsigned height, unsigned count) {
    std::vector<std::vector<unsigned char>> out;
    for (unsigned n = 0; n < count; ++n) {
        // One and a half bytes per pixel: 32 x 32 gives 1024 luminance bytes and 512 for U and V
        // together, 1536 in all. The size_t makes the product at least as wide as the index
        // arithmetic below.
        std::vector<unsigned char> p(size_t{width} * height / 2 * 3, 128);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                // The 8 x 8 box moves two pixels right per picture over a gradient that stands
                // still, and is cut off at the right edge. At width 16, picture 7 starts it at
                // column 14 with two columns visible, and picture 8 starts again at column 0.
                const bool box = x >= 2 * n % width && x < 2 * n % width + 8 && y >= 8 && y < 16;
                p[size_t{y} * width + x] = static_cast<unsigned char>(box ? 235 : (x * 5 + y * 3) & 255);
            }
        // Covers both chroma planes in one run. Adding n changes every chroma byte from one
        // picture to the next.
        for (size_t i = size_t{width} * height; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i * 7 + n);
        out.push_back(std::move(p));
    }
    return out;
}

// Builds each movie once and derives both seeds from it: the whole file for the movie target, and
// the records in group order for the codec target.
int Seeds(const std::string& movies, const std::string& decoder) {
    struct Seed {
        const char* name;
        unsigned width, height, count, group;
        bool sound;
    };
    const Seed seeds[] = {
        {"silent", 32, 32, 8, 15, false},
        {"sound", 32, 16, 12, 15, true},
        {"groups", 16, 16, 10, 4, true},
    };
    std::string movieList, decoderList;
    for (const Seed& seed : seeds) {
        // Filled by position, so this depends on the order of MovieLayout's members.
        zvtools::MovieLayout layout{seed.width, seed.height, 33333, seed.group};
        // The length grows with the picture count: 12 pictures get 12804 samples. It is generated
        // for the silent seed as well, which then passes a null pointer instead.
        const zvtools::SoundData sound = zvtools::SampleMovieSound(0, size_t{seed.count} * 1067);
        zvtools::Movie movie;
        std::string error;
        if (!zvtools::BuildMovie(layout, SeedPictures(seed.width, seed.height, seed.count), seed.sound ? &sound : nullptr,
                                 &movie, &error)) {
            std::fprintf(stderr, "zvmovie: seed %s: %s\n", seed.name, error.c_str());
            return 1;
        }
        const std::vector<unsigned char> file = zvtools::WriteMovie(movie);
        // The call list opens with bytes 52 to 59 of the finished file, so these offsets must
        // follow any change to the header WriteMovie produces.
        std::vector<unsigned char> calls(file.begin() + 52, file.begin() + 60);
        for (const zvtools::MovieGroup& group : movie.groups)
            for (const zvtools::MovieRecord& r : group.records) {
                // The low two bits tell the record kinds apart: 0, 1 and 2 for pictures, 3 for
                // type 0. Only the last also carries the channel count from bit 2 and an 8 from
                // bit 4, so two channels give 3 + 8 + 128 = 139.
                const unsigned kind = r.type == 0 ? 3u | unsigned{movie.channels} << 2 | 8u << 4
                                                  : r.kind == zvtools::kMoviePictureI   ? 0u
                                                    : r.kind == zvtools::kMoviePictureP ? 1u
                                                                                        : 2u;
                calls.push_back(static_cast<unsigned char>(kind));
                // High byte first: a payload of 300 bytes is written as 1, 44. Two bytes hold
                // lengths up to 65535.
                calls.push_back(static_cast<unsigned char>(r.payload.size() >> 8));
                calls.push_back(static_cast<unsigned char>(r.payload.size()));
                calls.insert(calls.end(), r.payload.begin(), r.payload.end());
            }
        std::error_code ec;
        std::filesystem::create_directories(movies, ec);
        std::filesystem::create_directories(decoder, ec);
        const std::string moviePath = movies + "/" + seed.name + ".h4m", decoderPath = decoder + "/" + seed.name;
        if (!WriteFile(moviePath, file) || !WriteFile(decoderPath, calls)) {
            std::fprintf(stderr, "zvmovie: seed %s: cannot write\n", seed.name);
            return 1;
        }
        // libFuzzer's seed lists: paths separated by commas.
        movieList += (movieList.empty() ? "" : ",") + moviePath;
        decoderList += (decoderList.empty() ? "" : ",") + decoderPath;
    }
    // Written after the loop, so the lists name only seeds that were written in full.
    if (!WriteFile(movies + "/list.txt", std::vector<unsigned char>(movieList.begin(), movieList.end())) ||
        !WriteFile(decoder + "/list.txt", std::vector<unsigned char>(decoderList.begin(), decoderList.end()))) {
        std::fprintf(stderr, "zvmovie: cannot write the seed lists\n");
        return 1;
    }
    return 0;
}

}  // namespace

// The argument count selects the form: 3 or 4 for the generated sets, 6 for a silent movie, 7 for
// one with sound.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--samples") return Samples(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--seeds") return Seeds(argv[2], argv[3]);
    if (argc != 6 && argc != 7) return Usage();
    zvtools::MovieLayout layout;
    // strtoul gives 0 for text that is not a number; for width and height the frame size check
    // below catches that.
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
    // The zero test has to come first: it keeps the remainder from dividing by zero and the loop
    // below from never advancing. An empty frame file passes and yields no pictures.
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
    // The output is the last argument in both forms, index 5 without sound and 6 with it. It is
    // opened only after the movie has been built, so an earlier error leaves an existing file
    // untouched.
    const char* out = argv[argc - 1];
    if (!WriteFile(out, zvtools::WriteMovie(movie))) {
        std::fprintf(stderr, "zvmovie: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}
