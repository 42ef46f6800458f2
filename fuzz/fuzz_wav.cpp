// Fuzz target: the sound tools' WAV reader on any bytes; what it reads is written as .ozd files of
// every encoding and read back, PCM exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvtools::SoundData sound;
    std::string error;
    if (!zvtools::ReadWav(data, size, &sound, &error)) return 0;
    if (sound.channels < 1 || sound.channels > 2 || (sound.bits != 8 && sound.bits != 16) || sound.rate == 0)
        std::abort();
    for (zvtools::OzdEncoding e : {zvtools::OzdEncoding::Pcm, zvtools::OzdEncoding::Pcmb, zvtools::OzdEncoding::Gadp}) {
        if (e == zvtools::OzdEncoding::Gadp && sound.Frames() > 4096) continue;  // keep inputs fast
        std::vector<unsigned char> ozd;
        if (!zvtools::BuildOzd(sound, e, &ozd, &error)) std::abort();
        zvtools::SoundData back;
        if (!zvtools::OzdToSound(ozd.data(), ozd.size(), &back, &error)) std::abort();
        if (back.Frames() != sound.Frames()) std::abort();
        if (e != zvtools::OzdEncoding::Gadp && back.bytes != sound.bytes) std::abort();
    }
    return 0;
}
