// The sound-file tools: WAV in and out, .ozd files of every encoding and the way back, the ADPCM
// encoder's quality, the check shared with the sound library, and the zvozd program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "adpcm.h"
#include "byte_order.h"
#include "dvd_control.h"
#include "orvSoundFileDataSource.h"
#include "orvSoundHalFileHeader.h"
#include "sound/sound_test_support.h"
#include "sound_writer.h"
#include "support/temp_folder.h"

using namespace zvtools;

namespace {

// Fills the sound with a repeatable pattern, not real audio. The factor 37 makes neighbouring
// bytes differ (0, 37, 74 and so on), and the added i >> 7 shifts each 256-byte stretch by 2
// against the one before, so swapped bytes or a misplaced block show up in a comparison.
SoundData Sound(unsigned int channels, unsigned int bits, unsigned int rate, size_t frames) {
    SoundData s;
    s.channels = channels;
    s.bits = bits;
    s.rate = rate;
    // Whole bytes per sample, so 24 bits gives 3; the refusal test relies on building such a sound
    // here.
    s.bytes.resize(frames * channels * (bits / 8));
    for (size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = static_cast<unsigned char>(i * 37 + (i >> 7));
    return s;
}

// One channel as 16-bit samples.
std::vector<int16_t> Samples(const SoundData& s, unsigned int k) {
    std::vector<int16_t> out(s.Frames());
    for (size_t i = 0; i < out.size(); ++i) out[i] = s.Sample(i, k);
    return out;
}

// Ratio in decibels of the energy of x to the energy of the difference, with x as the reference. A
// signal of 1000 with an error of 10 on each sample gives 10 * log10(10000) = 40. y needs at least
// as many samples as x, and identical non-silent inputs give infinity, which passes a lower bound.
double SignalToNoise(const std::vector<int16_t>& x, const std::vector<int16_t>& y) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        signal += static_cast<double>(x[i]) * x[i];
        double d = static_cast<double>(x[i]) - y[i];
        noise += d * d;
    }
    return 10 * std::log10(signal / noise);
}

// A RIFF chunk: four id characters, a little-endian size, then the body. The id must have four
// characters, hence the space in "fmt ".
std::vector<unsigned char> Chunk(const char* id, const std::vector<unsigned char>& body) {
    std::vector<unsigned char> c(8);
    std::memcpy(c.data(), id, 4);
    WriteLE32(&c[4], static_cast<uint32_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    // Chunks start on even offsets, but the size field leaves the pad byte out: a 7-byte body is
    // stored with size 7 and takes 16 bytes in all.
    if (body.size() & 1) c.push_back(0);
    return c;
}

// The 16-byte WAV format body. The byte rate and the frame size are derived from the other values,
// so refused formats stay consistent in themselves: mono, 16 bits at 8000 Hz gives 16000 and 2.
std::vector<unsigned char> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<unsigned char> b(16);
    WriteLE16(&b[0], tag);
    WriteLE16(&b[2], channels);
    WriteLE32(&b[4], rate);
    WriteLE32(&b[8], rate * channels * bits / 8);
    WriteLE16(&b[12], static_cast<uint16_t>(channels * bits / 8));
    WriteLE16(&b[14], bits);
    return b;
}

std::vector<unsigned char> Riff(const std::vector<std::vector<unsigned char>>& chunks) {
    std::vector<unsigned char> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) w.insert(w.end(), c.begin(), c.end());
    // The RIFF size counts what follows it, so the id and the size field itself, 8 bytes, are
    // taken off. It can only be set once the chunks are in.
    WriteLE32(&w[4], static_cast<uint32_t>(w.size() - 8));
    return w;
}

}  // namespace

TEST(SoundWriterTest, PcmFilesGoBackExactly) {
    for (OzdEncoding encoding : {OzdEncoding::Pcm, OzdEncoding::Pcmb}) {
        for (unsigned int channels : {1u, 2u}) {
            for (unsigned int bits : {8u, 16u}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bits) + " bits" +
                             (encoding == OzdEncoding::Pcm ? ", PCM" : ", PCMB"));
                // An odd number of frames: mono at 8 bits makes 301 data bytes, so the WAV step
                // further down also meets data of odd length.
                SoundData in = Sound(channels, bits, 22050, 301);
                std::vector<unsigned char> ozd;
                std::string error;
                ASSERT_TRUE(BuildOzd(in, encoding, &ozd, &error)) << error;
                ASSERT_EQ(ozd.size(), 128 + in.bytes.size());
                EXPECT_EQ(std::string(ozd.begin() + 4, ozd.begin() + 8), encoding == OzdEncoding::Pcm ? "PCM " : "PCMB");
                EXPECT_EQ(ReadLE32(&ozd[8]), channels);
                EXPECT_EQ(ReadLE32(&ozd[12]), bits);
                EXPECT_EQ(ReadLE32(&ozd[16]), 22050u);
                // The data in the file's byte order: PCMB holds 16-bit samples big-endian.
                bool swapped = encoding == OzdEncoding::Pcmb && bits == 16;
                // The source samples are little-endian and begin with the bytes 0 and 37. 16-bit
                // PCMB must therefore begin with 37, 0 and the other cases with 0, 37; 8-bit
                // samples have no byte order to change.
                EXPECT_EQ(ozd[128], in.bytes[swapped ? 1 : 0]);
                EXPECT_EQ(ozd[129], in.bytes[swapped ? 0 : 1]);

                SoundData back;
                ASSERT_TRUE(OzdToSound(ozd.data(), ozd.size(), &back, &error)) << error;
                EXPECT_EQ(back.channels, channels);
                EXPECT_EQ(back.bits, bits);
                EXPECT_EQ(back.rate, 22050u);
                // The way back must undo the PCMB swap, since the bytes are compared in the
                // little-endian order of the input.
                EXPECT_EQ(back.bytes, in.bytes);
                std::vector<unsigned char> wav = WriteWav(back);
                SoundData again;
                ASSERT_TRUE(ReadWav(wav.data(), wav.size(), &again, &error)) << error;
                EXPECT_EQ(again.bytes, in.bytes);
            }
        }
    }
}

TEST(SoundWriterTest, AdpcmKeepsThirtyDecibels) {
    const size_t n = 32000;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    SoundData in;
    in.channels = 2;
    in.bits = 16;
    in.rate = 32000;
    in.bytes.resize(n * 4);
    double rumble = 0;
    for (size_t i = 0; i < n; ++i) {
        // Left a 440 Hz tone, right a rumble: noise through a one-pole low-pass.
        double tone = 16000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 32000.0);
        // The two weights add up to 1, so the value stays within -1 to 1. The filter shrinks the
        // noise to a deviation of about 0.09, which the factor 72000 below brings to roughly
        // 6,700.
        rumble = 0.95 * rumble + 0.05 * uniform(random);
        // The value goes through int16_t first because converting a negative double straight to an
        // unsigned type is undefined; the second cast keeps the bit pattern.
        WriteLE16(&in.bytes[4 * i], static_cast<uint16_t>(static_cast<int16_t>(tone)));
        WriteLE16(&in.bytes[4 * i + 2], static_cast<uint16_t>(static_cast<int16_t>(rumble * 72000)));
    }
    std::vector<unsigned char> ozd;
    std::string error;
    ASSERT_TRUE(BuildOzd(in, OzdEncoding::Gadp, &ozd, &error)) << error;
    // Rounded up to whole ADPCM frames of 14 samples: 32013 / 14 = 2286, which hold 32004 samples,
    // 4 of them padding. Each frame takes 8 bytes per channel, so a stereo pair takes 16.
    const size_t frames = (n + 13) / 14;
    ASSERT_EQ(ozd.size(), 128 + frames * 16);
    EXPECT_EQ(std::string(ozd.begin() + 4, ozd.begin() + 8), "GADP");
    // The header keeps the true length, 32000 and not the padded 32004; the length check after
    // decoding depends on it.
    EXPECT_EQ(ReadLE32(&ozd[0]), n);
    // The channel records start at 20 and 66, 46 bytes apart. Comparing a 16-bit field with one
    // data byte also requires its high byte to be zero.
    EXPECT_EQ(ReadLE16(&ozd[20 + 34]), ozd[128]);       // channel 0: the first frame's header
    EXPECT_EQ(ReadLE16(&ozd[66 + 34]), ozd[128 + 8]);   // channel 1: its first frame follows

    SoundData back;
    ASSERT_TRUE(OzdToSound(ozd.data(), ozd.size(), &back, &error)) << error;
    ASSERT_EQ(back.Frames(), n);  // the last frame's padding dropped
    EXPECT_EQ(back.bits, 16u);
    // 30 dB allows the error at most a thousandth of the signal's energy. The channels are
    // measured apart, so a good tone can't hide a poor rumble.
    EXPECT_GE(SignalToNoise(Samples(in, 0), Samples(back, 0)), 30.0);
    EXPECT_GE(SignalToNoise(Samples(in, 1), Samples(back, 1)), 30.0);

    // 8-bit input is encoded from its 16-bit values.
    SoundData small = Sound(1, 8, 8000, 100);
    ASSERT_TRUE(BuildOzd(small, OzdEncoding::Gadp, &ozd, &error)) << error;
    ASSERT_TRUE(OzdToSound(ozd.data(), ozd.size(), &back, &error)) << error;
    // 100 samples need 8 ADPCM frames with room for 112; the 12 extra must not come back. Only the
    // length is checked here, not the quality.
    EXPECT_EQ(back.Frames(), 100u);
}

TEST(SoundWriterTest, TheWavReaderTakesIntegerPcmOnly) {
    // Seven bytes on purpose: the data chunk needs a pad byte, and two-byte frames leave one byte
    // over.
    std::vector<unsigned char> samples = {1, 2, 3, 4, 5, 6, 7};
    // Each case is a whole file in memory and a part of the expected message, so the full wording
    // may change as long as that part stays.
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        const char* error;  // null: read
    } cases[] = {
        {"plain", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 8)), Chunk("data", samples)}), nullptr},
        {"other chunks, data first, odd sizes padded",
         Riff({Chunk("LIST", {9, 9, 9}), Chunk("data", samples), Chunk("fmt ", FormatBody(1, 1, 8000, 16))}), nullptr},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF WAVE file"},
        {"ten bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, "not a RIFF WAVE file"},
        {"no format", Riff({Chunk("data", samples)}), "no format chunk"},
        {"no data", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16))}), "no data chunk"},
        {"float", Riff({Chunk("fmt ", FormatBody(3, 1, 8000, 32)), Chunk("data", samples)}), "not integer PCM"},
        {"three channels", Riff({Chunk("fmt ", FormatBody(1, 3, 8000, 8)), Chunk("data", samples)}), "channels"},
        {"24 bits", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 24)), Chunk("data", samples)}), "bits per sample"},
        {"rate 0", Riff({Chunk("fmt ", FormatBody(1, 1, 0, 16)), Chunk("data", samples)}), "sample rate"},
        {"short format", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", samples)}), "format chunk too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundData sound;
        std::string error;
        bool ok = ReadWav(c.file.data(), c.file.size(), &sound, &error);
        EXPECT_EQ(ok, c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // A chunk running past the end, cut anywhere before the data's pad byte.
    std::vector<unsigned char> good = cases[0].file;
    // The good file has 12 + 24 + 16 = 52 bytes, so the cuts run from 13 to 50. A cut at 51 would
    // lose only the pad byte and leave the data whole, so the loop stops before it.
    for (size_t cut = 13; cut + 1 < good.size(); ++cut) {
        SoundData sound;
        std::string error;
        EXPECT_FALSE(ReadWav(good.data(), cut, &sound, &error)) << cut;
    }
    // The last partial frame is dropped.
    SoundData sound;
    std::string error;
    ASSERT_TRUE(ReadWav(cases[1].file.data(), cases[1].file.size(), &sound, &error));
    // Mono at 16 bits has two-byte frames: seven bytes make three frames, and the seventh byte
    // goes.
    EXPECT_EQ(sound.bytes, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST(SoundWriterTest, ToolsRefuseWhatTheSoundSystemRefuses) {
    std::vector<unsigned char> ozd;
    std::string error;
    EXPECT_FALSE(BuildOzd(Sound(3, 16, 32000, 10), OzdEncoding::Pcmb, &ozd, &error));
    EXPECT_NE(error.find("channels"), std::string::npos) << error;
    EXPECT_FALSE(BuildOzd(Sound(2, 16, 0, 10), OzdEncoding::Gadp, &ozd, &error));
    EXPECT_NE(error.find("sample rate"), std::string::npos) << error;
    EXPECT_FALSE(BuildOzd(Sound(1, 24, 32000, 10), OzdEncoding::Pcm, &ozd, &error));
    EXPECT_NE(error.find("bits per sample"), std::string::npos) << error;

    // Headers the reader refuses, each with the field the sound system names.
    ASSERT_TRUE(BuildOzd(Sound(1, 16, 32000, 10), OzdEncoding::Pcmb, &ozd, &error));
    // A valid file to start from, so that each case below has exactly one wrong header field.
    struct Case {
        unsigned int offset;
        uint32_t value;
        const char* field;
    } cases[] = {{8, 3, "channels"}, {16, 0, "sample rate"}, {12, 12, "bits per sample"}, {4, 0x20474156, "encoding"}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = ozd;
        WriteLE32(&bad[c.offset], c.value);
        SoundData back;
        EXPECT_FALSE(OzdToSound(bad.data(), bad.size(), &back, &error)) << c.field;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        orvSoundHalFileHeader header;
        // The same bytes go to the sound system's own header class. They must be converted to the
        // platform's byte order before Check, which then has to return exactly the field name that
        // the tool's message contains.
        std::memcpy(header.m_Bytes, bad.data(), 128);
        header.ConvertToPlatformEndian();
        EXPECT_STREQ(header.Check(static_cast<unsigned int>(bad.size())), c.field);
    }
    SoundData back;
    // 100 bytes can't hold even the 128-byte header.
    EXPECT_FALSE(OzdToSound(ozd.data(), 100, &back, &error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;
}

using SoundWriterDiscTest = sound_test::SoundDiscTest;

TEST_F(SoundWriterDiscTest, WrittenFilesOpenInTheSoundSystem) {
    for (OzdEncoding encoding : {OzdEncoding::Pcm, OzdEncoding::Pcmb, OzdEncoding::Gadp}) {
        SoundData in = Sound(2, 16, 24000, 700);
        std::vector<unsigned char> ozd;
        std::string error;
        ASSERT_TRUE(BuildOzd(in, encoding, &ozd, &error)) << error;
        Put("s.ozd", std::string(ozd.begin(), ozd.end()));
        ref<IOrvSoundFileDataSource> source = Open("s.ozd");
        ASSERT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_READY);
        EXPECT_EQ(source->GetFormat()->GetNumberOfChannels(), 2u);
        EXPECT_EQ(source->GetFormat()->GetSampleRate(), 24000u);
        // For GADP the source counts ADPCM frames, not samples: 700 / 14 = 50 with nothing over.
        // The PCM encodings count 700 sample frames.
        EXPECT_EQ(source->GetRemainingFrames(), encoding == OzdEncoding::Gadp ? 50u : 700u);
    }
}

#ifdef ZVOZD
TEST(SoundWriterTest, TheProgramConvertsBothWaysAndReportsFailures) {
    TempFolder folder;
    SoundData in = Sound(2, 16, 32000, 1000);
    std::vector<unsigned char> wav = WriteWav(in);
    folder.Write("in.wav", std::string(wav.begin(), wav.end()));
    // Carries both RIFF marks but no chunks after them, so the failure comes from the contents and
    // not from a file that can't be opened.
    folder.Write("bad.wav", "RIFF....WAVE");
    // Runs the program through the shell and returns its exit code, or -1 if it did not exit
    // normally. Each run overwrites err.txt, so a message must be read before the next run.
    auto run = [&](const std::string& arguments) {
        std::string command = std::string(ZVOZD) + " " + arguments + " 2>" + folder.Path("err.txt");
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("pcmb " + folder.Path("in.wav") + " " + folder.Path("a.ozd")), 0);
    EXPECT_EQ(run("wav " + folder.Path("a.ozd") + " " + folder.Path("back.wav")), 0);
    std::vector<unsigned char> back;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(folder.Path("back.wav"), &back, &error));
    // The whole files can be compared because in.wav came from the same WriteWav; the trip through
    // PCMB swaps the samples and swaps them back.
    EXPECT_EQ(back, wav);

    EXPECT_EQ(run("gadp " + folder.Path("bad.wav") + " " + folder.Path("b.ozd")), 1);
    std::vector<unsigned char> message;
    ReadWholeFile(folder.Path("err.txt"), &message, &error);
    EXPECT_NE(std::string(message.begin(), message.end()).find("bad.wav"), std::string::npos);
    EXPECT_EQ(run("wav " + folder.Path("in.wav") + " " + folder.Path("c.wav")), 1);  // a WAV is no .ozd
    // An unknown command word exits with 2, while a conversion that fails exits with 1, so scripts
    // can tell the two apart.
    EXPECT_EQ(run("mp3 " + folder.Path("in.wav") + " " + folder.Path("d.ozd")), 2);
    EXPECT_EQ(run("pcm " + folder.Path("missing.wav") + " " + folder.Path("e.ozd")), 1);
}
#endif
