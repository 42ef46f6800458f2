/*
 * Converts sound between WAV bytes, an in-memory SoundData and .ozd bytes. SoundData's interleaved
 * little-endian PCM is the meeting point: ReadWav and OzdToSound produce it, WriteWav and BuildOzd
 * consume it, and byte swapping or ADPCM coding happens only on the .ozd side. Both readers fill a
 * local SoundData and move it to the caller's at the end, and BuildOzd leaves its output alone
 * until its checks have passed, so a failed call changes nothing but the error text.
 */
#include "sound_writer.h"

#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "adpcm.h"
#include "orvSoundHalFileHeader.h"

namespace zvtools {

namespace {

using F = IOrvSoundHalAudioFormat;
using Header = orvSoundHalFileHeader;

constexpr uint32_t kWavFormatPcm = 1;
constexpr unsigned int kGadpBits = 4;

// Returns false so a caller can set the reason and leave in one statement; a null error drops the
// reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

F::Encoding ToEncoding(OzdEncoding e) {
    switch (e) {
    case OzdEncoding::Pcm:
        return F::ENCODING_PCM;
    case OzdEncoding::Pcmb:
        return F::ENCODING_PCMB;
    default:
        return F::ENCODING_GADP;
    }
}

}  // namespace

int16_t SoundData::Sample(size_t i, unsigned int k) const {
    // Centres unsigned bytes on zero and widens them: 0 gives -32768, 128 gives 0, 255 gives
    // 32512. Nothing here checks the indexes, so i must stay below Frames() and k below channels.
    if (bits == 8) return static_cast<int16_t>((int{bytes[i * channels + k]} - 128) * 256);
    return static_cast<int16_t>(ReadLE16(&bytes[2 * (i * channels + k)]));
}

bool ReadWav(const unsigned char* data, size_t size, SoundData* out, std::string* error) {
    // The size test comes first so the compares stay inside the buffer. The length stored in bytes
    // 4-7 is not used; size alone bounds the walk.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false, haveData = false;
    SoundData sound;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    for (size_t at = 12; at < size;) {
        if (size - at < 8) return Fail(error, "truncated chunk header");
        const unsigned char* chunk = data + at;
        size_t length = ReadLE32(chunk + 4);
        // Compared by subtraction, so a huge length cannot wrap a sum past the test; the check
        // above ensures that 8 bytes can be taken off.
        if (length > size - at - 8) return Fail(error, "chunk runs past the end of the file");
        const unsigned char* body = chunk + 8;
        // The first format and data chunks win; repeats and unknown chunks are skipped. They may
        // come in either order, because the frame size is worked out after the loop.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (length < 16) return Fail(error, "format chunk too short");
            if (ReadLE16(body) != kWavFormatPcm) return Fail(error, "not integer PCM");
            sound.channels = ReadLE16(body + 2);
            sound.rate = ReadLE32(body + 4);
            sound.bits = ReadLE16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            samples = body;
            sampleBytes = length;
            haveData = true;
        }
        // A 5-byte body advances 14 bytes. If the last chunk lacks its pad byte, this lands one
        // past size and the loop simply ends.
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return Fail(error, "no format chunk");
    if (!haveData) return Fail(error, "no data chunk");
    if (sound.channels < 1 || sound.channels > 2) return Fail(error, "channels must be 1 or 2");
    if (sound.bits != 8 && sound.bits != 16) return Fail(error, "bits per sample must be 8 or 16");
    if (sound.rate == 0) return Fail(error, "sample rate 0");
    // The checks above leave 1, 2 or 4 here, so the division below is never by zero. With 16-bit
    // stereo, 10 data bytes keep 8.
    size_t frameBytes = size_t{sound.channels} * (sound.bits / 8);
    sound.bytes.assign(samples, samples + sampleBytes / frameBytes * frameBytes);
    *out = std::move(sound);
    return true;
}

std::vector<unsigned char> WriteWav(const SoundData& sound) {
    const uint32_t dataBytes = static_cast<uint32_t>(sound.bytes.size());
    const uint32_t blockAlign = sound.channels * (sound.bits / 8);
    // The pad byte counts in the RIFF size but not in the data size: 5 data bytes make a 50-byte
    // file with 42 at offset 4 and 5 at offset 40.
    std::vector<unsigned char> out(44 + dataBytes + (dataBytes & 1));
    unsigned char* h = out.data();
    std::memcpy(h, "RIFF", 4);
    WriteLE32(h + 4, static_cast<uint32_t>(out.size() - 8));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WriteLE32(h + 16, 16);
    WriteLE16(h + 20, kWavFormatPcm);
    WriteLE16(h + 22, static_cast<uint16_t>(sound.channels));
    WriteLE32(h + 24, sound.rate);
    WriteLE32(h + 28, sound.rate * blockAlign);
    WriteLE16(h + 32, static_cast<uint16_t>(blockAlign));
    WriteLE16(h + 34, static_cast<uint16_t>(sound.bits));
    std::memcpy(h + 36, "data", 4);
    WriteLE32(h + 40, dataBytes);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (dataBytes) std::memcpy(h + 44, sound.bytes.data(), dataBytes);
    return out;
}

bool ParseOzdEncoding(const char* name, OzdEncoding* out) {
    const struct {
        const char* name;
        OzdEncoding encoding;
    } names[] = {{"pcm", OzdEncoding::Pcm}, {"pcmb", OzdEncoding::Pcmb}, {"gadp", OzdEncoding::Gadp}};
    for (const auto& n : names) {
        // The match is exact and case-sensitive; a null name matches nothing, and *out is then
        // left as it was.
        if (name && std::strcmp(name, n.name) == 0) {
            *out = n.encoding;
            return true;
        }
    }
    return false;
}

bool BuildOzd(const SoundData& sound, OzdEncoding encoding, std::vector<unsigned char>* out, std::string* error) {
    const F::Encoding e = ToEncoding(encoding);
    const bool adpcm = encoding == OzdEncoding::Gadp;
    const unsigned int bits = adpcm ? kGadpBits : sound.bits;
    const size_t frames = sound.Frames();
    // Four bytes is a 16-bit stereo frame, so this keeps such PCM within 0x7FFFFFFF bytes and lets
    // the count fit its 32-bit field.
    if (frames > 0x7FFFFFFFu / 4) return Fail(error, "too long for an .ozd file");

    std::vector<unsigned char> data;
    // Zeroed because both records are written to the header below, even for PCM or for the unused
    // second channel of a mono sound.
    orvSoundHalAdpcmInfoGcn records[Header::kMaxChannels] = {};
    if (!adpcm) {
        data = sound.bytes;
        if (encoding == OzdEncoding::Pcmb && sound.bits == 16)
            for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    } else if (sound.channels >= 1 && sound.channels <= Header::kMaxChannels) {
        std::vector<int16_t> samples(frames * sound.channels);
        for (size_t i = 0; i < frames; ++i)
            for (unsigned int k = 0; k < sound.channels; ++k) samples[i * sound.channels + k] = sound.Sample(i, k);
        AdpcmChannel channels[Header::kMaxChannels];
        for (unsigned int k = 0; k < sound.channels; ++k) {
            // The samples are interleaved, so channel k starts at value k and steps by the channel
            // count.
            channels[k] = EncodeAdpcm(samples.data() + k, frames, sound.channels);
            std::memcpy(records[k].coefficients, channels[k].coefficients, sizeof records[k].coefficients);
            // A frame's first byte holds its predictor and scale; the record repeats that of the
            // first frame. An empty sound has no frame to read, hence the 0.
            uint16_t first = channels[k].frames.empty() ? 0 : channels[k].frames[0];
            records[k].predictorScale = first;
            records[k].loopPredictorScale = first;
        }
        // Channel 0 speaks for both, as each encodes the same number of samples. Stereo frames are
        // then stored L0 R0 L1 R1, the layout OzdToSound indexes.
        size_t blocks = channels[0].frames.size() / HOST_ADPCM_FRAME_BYTES;
        for (size_t b = 0; b < blocks; ++b)
            for (unsigned int k = 0; k < sound.channels; ++k)
                data.insert(data.end(), channels[k].frames.begin() + b * HOST_ADPCM_FRAME_BYTES,
                            channels[k].frames.begin() + (b + 1) * HOST_ADPCM_FRAME_BYTES);
    }

    const size_t fileSize = Header::kSize + data.size();
    // Must precede the cast to unsigned int in the next check, which would otherwise wrap.
    if (fileSize > 0xFFFFFFFFu) return Fail(error, "too long for an .ozd file");
    if (const char* field =
            Header::CheckFields(static_cast<unsigned int>(fileSize), e, sound.channels, bits, sound.rate))
        return Fail(error, std::string("the sound system would refuse the file: ") + field);

    out->assign(Header::kSize, 0);
    unsigned char* h = out->data();
    WriteLE32(h, static_cast<uint32_t>(frames));
    std::memcpy(h + Header::kTagOffset, Header::Tag(e), 4);
    WriteLE32(h + Header::kChannelsOffset, sound.channels);
    WriteLE32(h + Header::kBitsOffset, bits);
    WriteLE32(h + Header::kRateOffset, sound.rate);
    for (unsigned int k = 0; k < Header::kMaxChannels; ++k)
        Header::WriteAdpcmRecord(records[k], h + Header::kAdpcmOffset + k * Header::kAdpcmRecordBytes);
    out->insert(out->end(), data.begin(), data.end());
    return true;
}

bool OzdToSound(const unsigned char* data, size_t size, SoundData* out, std::string* error) {
    if (size > 0xFFFFFFFFu) return Fail(error, "file too large");
    Header header;
    // A shorter file skips the copy and is left to Check, which gets the real size. The body
    // pointer and the subtraction below rely on a full header being present.
    if (size >= Header::kSize) std::memcpy(header.m_Bytes, data, Header::kSize);
    // The header is stored little-endian; its fields are usable as numbers, by Check or the code
    // below, only after this.
    header.ConvertToPlatformEndian();
    if (const char* field = header.Check(static_cast<unsigned int>(size)))
        return Fail(error, std::string("the sound system refuses the file: ") + field);

    SoundData sound;
    sound.channels = header.m_Channels;
    sound.rate = header.m_SampleRate;
    const unsigned char* body = data + Header::kSize;
    const size_t bodyBytes = size - Header::kSize;
    const F::Encoding e = header.GetEncoding();
    if (e != F::ENCODING_GADP) {
        sound.bits = header.m_BitsPerSample;
        size_t frameBytes = size_t{sound.channels} * (sound.bits / 8);
        sound.bytes.assign(body, body + bodyBytes / frameBytes * frameBytes);
        if (e == F::ENCODING_PCMB && sound.bits == 16)
            for (size_t i = 0; i + 1 < sound.bytes.size(); i += 2) std::swap(sound.bytes[i], sound.bytes[i + 1]);
    } else {
        sound.bits = 16;
        // Counts complete sets of one frame per channel; leftover bytes are ignored.
        const size_t blocks = bodyBytes / (HOST_ADPCM_FRAME_BYTES * sound.channels);
        size_t frames = blocks * HOST_ADPCM_FRAME_SAMPLES;
        uint32_t stated = ReadLE32(data);
        // The stated count can only trim. With 14 samples a frame, 20 samples fill two frames that
        // decode to 28, and a stated 20 drops the last 8. Zero or a count beyond the body keeps
        // everything.
        if (stated != 0 && stated <= frames) frames = stated;
        sound.bytes.resize(frames * sound.channels * 2);
        for (unsigned int k = 0; k < sound.channels; ++k) {
            const orvSoundHalAdpcmInfoGcn& record = header.m_AdpcmInfo[k];
            // The decoder updates this history through the pointers, so a channel's blocks must be
            // decoded in order, starting from its record's values.
            int16_t yn1 = record.history1, yn2 = record.history2;
            int16_t decoded[HOST_ADPCM_FRAME_SAMPLES];
            for (size_t b = 0; b < blocks; ++b) {
                const unsigned char* frame = body + (b * sound.channels + k) * HOST_ADPCM_FRAME_BYTES;
                hostAdpcmDecodeFrame(frame, record.coefficients, &yn1, &yn2, decoded);
                for (size_t i = 0; i < HOST_ADPCM_FRAME_SAMPLES; ++i) {
                    size_t n = b * HOST_ADPCM_FRAME_SAMPLES + i;
                    if (n < frames) WriteLE16(&sound.bytes[2 * (n * sound.channels + k)], static_cast<uint16_t>(decoded[i]));
                }
            }
        }
    }
    *out = std::move(sound);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, "cannot open " + path);
    // Cleared only once the file is open, so a failed open leaves *out untouched, while a read
    // error leaves the bytes read so far.
    out->clear();
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Fail(error, "cannot read " + path);
    return true;
}

}  // namespace zvtools
