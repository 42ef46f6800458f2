// The project's sound-file tools: a WAV reader and writer, the .ozd writer for PCM, PCMB and the
// DSP's ADPCM (with the project's own encoder), and the way back from .ozd to WAV. What they
// write is what the sound library reads: both use the library's header check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvtools {

// Integer PCM as a WAV file holds it: interleaved frames, 8-bit unsigned (0x80 is zero) or 16-bit
// signed little-endian samples.
struct SoundData {
    unsigned int channels = 0;  // 1 or 2
    unsigned int bits = 0;      // 8 or 16
    unsigned int rate = 0;      // Hz
    std::vector<unsigned char> bytes;

    size_t Frames() const { return channels && bits ? bytes.size() / (channels * (bits / 8)) : 0; }
    // Sample i of channel k as a 16-bit value (8-bit samples scaled up).
    int16_t Sample(size_t i, unsigned int k) const;
};

// A RIFF WAVE file of integer PCM, 1 or 2 channels of 8 or 16 bits, at a rate above 0. A last
// partial frame is dropped. False, with the reason, for anything else or a truncated file.
bool ReadWav(const unsigned char* data, size_t size, SoundData* out, std::string* error);
std::vector<unsigned char> WriteWav(const SoundData& sound);

enum class OzdEncoding { Pcm, Pcmb, Gadp };
// The name on the command line ("pcm", "pcmb", "gadp"); false for another.
bool ParseOzdEncoding(const char* name, OzdEncoding* out);

// The .ozd file of the sound: PCM little-endian, PCMB big-endian (8-bit samples as they are), or
// ADPCM frames of each channel in turn. Bytes 0-3 hold the samples per channel (the reader skips
// them; the way back uses them to drop the last frame's padding). False when the library would
// refuse the file.
bool BuildOzd(const SoundData& sound, OzdEncoding encoding, std::vector<unsigned char>* out, std::string* error);
// Decodes an .ozd file the sound library plays back to PCM (ADPCM to 16 bits). False, with the
// field, for a file the library refuses.
bool OzdToSound(const unsigned char* data, size_t size, SoundData* out, std::string* error);

// ---- ADPCM encoder ----
// One channel encoded: the 8 coefficient pairs and its 8-byte frames.
struct AdpcmChannel {
    int16_t coefficients[16] = {};
    std::vector<unsigned char> frames;
};
// Encodes `count` samples (every `stride`-th value from `samples`), padding the last frame with
// silence. The coefficient pairs fit the sound's frames; each frame then takes the pair and scale
// whose samples, decoded by the real decoder from the history so far, are nearest the input.
AdpcmChannel EncodeAdpcm(const int16_t* samples, size_t count, size_t stride);

// The whole of a host file; false, with the reason, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* out, std::string* error);

}  // namespace zvtools
