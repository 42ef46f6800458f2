// The project's movie tools: the encoder of the host movie codec's bit streams (lossless; a
// motion search of 8 pixels either way; every block and macroblock takes the code of fewest
// bits) and the movie container as the movie player reads it. A movie is first described as
// records in groups, which tests may change before it is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound_writer.h"

namespace zvtools {

// What the encoder chose, counted over the pictures it coded.
struct MovieEncodeStats {
    unsigned blockCodes[3] = {};  // no residual, residuals, raw
    unsigned pModes[3] = {};      // skip, motion, intra
    unsigned bModes[4] = {};      // older, newer, both, intra
};

// Each codes one planar picture (luminance width x height, then U and V of width/2 x height/2)
// of a size the codec takes (multiples of 16 up to 2,048). References are planar pictures of the
// same size. `stats` may be null.
std::vector<unsigned char> EncodeIPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          MovieEncodeStats* stats);
std::vector<unsigned char> EncodePPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          const unsigned char* reference, MovieEncodeStats* stats);
std::vector<unsigned char> EncodeBPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          const unsigned char* older, const unsigned char* newer,
                                          MovieEncodeStats* stats);

constexpr unsigned kMovieHeaderBytes = 68;
constexpr unsigned kMovieGroupHeaderBytes = 20;
constexpr unsigned kMovieRecordHeadBytes = 12;
constexpr uint16_t kMoviePictureI = 0x10, kMoviePictureP = 0x20, kMoviePictureB = 0x30;

// One record: type 0 audio (kind 0: raw big-endian samples), else video (kind the picture
// type). `word` is the payload's first word: the display number in its group, or the samples per
// channel. The size field is 4 + the payload's bytes unless `sizeField` is set (not 0).
struct MovieRecord {
    uint16_t type = 1;
    uint16_t kind = kMoviePictureI;
    uint32_t word = 0;
    uint32_t sizeField = 0;
    std::vector<unsigned char> payload;
};
struct MovieGroup {
    uint32_t videoRecords = 0;
    uint32_t audioRecords = 0;
    std::vector<MovieRecord> records;
};
// The header's fields as written; the rest of the 68 bytes is zero but the signature at 0.
struct Movie {
    uint32_t videoRecords = 0;
    uint32_t audioRecords = 0;
    uint32_t intervalMicroseconds = 0;
    uint32_t largestVideoPayload = 0;
    uint32_t largestAudioPayload = 0;
    uint16_t width = 0, height = 0;
    uint8_t hSampling = 2, vSampling = 2;
    uint8_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<MovieGroup> groups;
};

// How pictures and sound are cut into groups: at most 15 pictures a group (I, then a P every
// third picture and at the group's last, the B pictures between two anchors behind the later
// one), each group's sound before its pictures in records of at most a picture's length.
struct MovieLayout {
    unsigned width = 0, height = 0;
    uint32_t intervalMicroseconds = 0;
    unsigned groupPictures = 15;
};

// Encodes the pictures (planar, in display order) and the sound (16-bit, cut to the pictures'
// length; null or empty for a silent movie) into a movie with every count and largest size
// filled in. False, with the reason, for sizes the codec refuses, a group size outside 1-15, an
// interval of 0 or sound that is not 16-bit at 1 to 48,000 Hz.
bool BuildMovie(const MovieLayout& layout, const std::vector<std::vector<unsigned char>>& pictures,
                const SoundData* sound, Movie* out, std::string* error, MovieEncodeStats* stats = nullptr);
// Recomputes the header's and the groups' counts and largest sizes from the records.
void UpdateMovieCounts(Movie* movie);
// The file's bytes, every field as the movie holds it.
std::vector<unsigned char> WriteMovie(const Movie& movie);

// The sample disc's movies: the file names under zmovies/ (NTSC) and zmovies/pal/.
extern const char* const kSampleMovieNames[5];
// Two seconds of colour bars, a moving box and the movie's number and name in 5 x 7 glyphs, with
// a 32,000 Hz stereo tone: 640 x 480 at 30 pictures a second, or PAL 640 x 528 at 25.
bool BuildSampleMovie(unsigned index, bool pal, std::vector<unsigned char>* out, std::string* error);
// One picture of a sample movie (planar), as BuildSampleMovie codes it.
std::vector<unsigned char> SampleMoviePicture(unsigned index, bool pal, unsigned number);
// The sample movies' sound, 16-bit stereo at 32,000 Hz, for the given number of samples.
SoundData SampleMovieSound(unsigned index, size_t samples);

}  // namespace zvtools
