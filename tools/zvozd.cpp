// zvozd: the project's sound files.
//
//   zvozd pcm|pcmb|gadp IN.wav OUT.ozd    a WAV file (integer PCM, 1 or 2 channels, 8 or 16 bits)
//                                         as an .ozd file of that encoding
//   zvozd wav IN.ozd OUT.wav              an .ozd file the sound system plays, back to WAV
//
// A file the sound system would refuse is neither written nor read.
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_writer.h"
#include "sound_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zvozd pcm|pcmb|gadp IN.wav OUT.ozd\n       zvozd wav IN.ozd OUT.wav\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const bool toWav = std::strcmp(argv[1], "wav") == 0;
    zvtools::OzdEncoding encoding = zvtools::OzdEncoding::Pcmb;
    if (!toWav && !zvtools::ParseOzdEncoding(argv[1], &encoding)) return Usage();

    std::string error;
    std::vector<unsigned char> in;
    zvtools::SoundData sound;
    std::vector<unsigned char> out;
    bool ok = zvtools::ReadWholeFile(argv[2], &in, &error);
    if (ok && toWav) {
        ok = zvtools::OzdToSound(in.data(), in.size(), &sound, &error);
        if (ok) out = zvtools::WriteWav(sound);
    } else if (ok) {
        ok = zvtools::ReadWav(in.data(), in.size(), &sound, &error) && zvtools::BuildOzd(sound, encoding, &out, &error);
    }
    if (ok) ok = zvtools::WriteWholeFile(argv[3], std::string(out.begin(), out.end()), &error);
    if (!ok) {
        std::fprintf(stderr, "zvozd: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
