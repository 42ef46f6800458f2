// The movie writer and the host movie codec: what the encoder writes decodes to exactly the
// pictures and sound it was given, the container holds what the player reads, and the codec
// refuses streams and sizes it cannot take without touching memory outside its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "byte_order.h"
#include "movie_writer.h"
#include "os_control.h"
#include "support/movie_fixtures.h"
#include "vcodec_control.h"

using namespace zvtools;

namespace {

// Checks the movie encoder and the host codec against each other: pictures and sound go in,
// DecodeMovie walks the resulting bytes record by record, and what comes out must equal the input
// exactly. Decoded carries that result; its error is empty on success and otherwise names the step
// that failed, so the tests look at it before the pictures. The codec tests leave the container
// out and call the decoders directly with good, cut and made-up streams. A sequence has to be
// initialised from its eight info bytes and given a work buffer before it can decode a picture.
struct Decoded {
    std::vector<std::vector<unsigned char>> pictures;  // by display number over the whole movie
    std::vector<unsigned char> sound;                  // big-endian samples
    std::string error;
};

// Walks the file as the player does and decodes every record with the host codec.
Decoded DecodeMovie(const std::vector<unsigned char>& file) {
    Decoded out;
    // The size is checked before the header fields are read at fixed offsets. The comma expression
    // sets error and then returns out, here and at the later checks, with whatever was decoded up
    // to that point.
    if (file.size() < kMovieHeaderBytes) return out.error = "header", out;
    const uint32_t video = ReadBE32(&file[28]), audio = ReadBE32(&file[32]);
    const unsigned channels = file[60];
    HostVcodecSequence seq{};
    if (!hostVcodecInitSeqObj(&seq, &file[52])) return out.error = "sequence", out;
    // The sequence works in this buffer while decoding, so the vector must stay alive and keep its
    // size until the last record is done.
    std::vector<unsigned char> work(hostVcodecBuffSize(&seq));
    hostVcodecSetBuffer(&seq, work.data());
    const size_t pictureBytes = hostVcodecPictureBytes(&seq);
    // A picture whose record never arrives stays an empty vector, so the caller's comparison with
    // the real picture fails.
    out.pictures.assign(video, {});
    size_t at = kMovieHeaderBytes;
    // Picture numbers in the records start again at 0 in each group; base is the movie-wide number
    // of the group's first picture. With groups of five, number 3 in the second group is picture 5
    // + 3 = 8.
    uint32_t base = 0, videoLeft = video, audioLeft = audio;
    std::vector<unsigned char> older, newer;
    // The totals from the file header end the walk, not the end of the file, so a file that stops
    // early runs into one of the size checks below.
    while (videoLeft + audioLeft > 0) {
        if (at + kMovieGroupHeaderBytes > file.size()) return out.error = "group", out;
        const uint32_t groupVideo = ReadBE32(&file[at + 8]), groupAudio = ReadBE32(&file[at + 12]);
        at += kMovieGroupHeaderBytes;
        for (uint32_t r = 0; r < groupVideo + groupAudio; ++r) {
            if (at + kMovieRecordHeadBytes > file.size()) return out.error = "record", out;
            const uint16_t type = ReadBE16(&file[at]), kind = ReadBE16(&file[at + 2]);
            const uint32_t size = ReadBE32(&file[at + 4]), word = ReadBE32(&file[at + 8]);
            const unsigned char* payload = &file[at + kMovieRecordHeadBytes];
            // The size field also counts the 4-byte word that was already read as part of the
            // record head. A size of 20 therefore means 16 bytes of payload, and the next record
            // starts right after them.
            at += kMovieRecordHeadBytes + size - 4;
            if (at > file.size()) return out.error = "payload", out;
            if (type == 0) {
                // For sound, word is the number of samples per channel, each two bytes long: 1067
                // stereo samples take 1067 x 2 x 2 = 4268 bytes.
                std::vector<unsigned char> samples(size_t{word} * channels * 2);
                // The state is zeroed anew for each record, so every sound record has to decode
                // without help from the one before it.
                unsigned char state[HOST_VCODEC_AUDIO_STATE_BYTES] = {};
                if (!hostVcodecAudioDecode(payload, size - 4, samples.data(), static_cast<uint32_t>(samples.size()),
                                           channels, kind, word, state))
                    return out.error = "audio", out;
                out.sound.insert(out.sound.end(), samples.begin(), samples.end());
                --audioLeft;
                continue;
            }
            std::vector<unsigned char> picture(pictureBytes);
            // Starting from false turns a picture record of an unknown kind into a "picture"
            // error.
            bool ok = false;
            if (kind == kMoviePictureI) ok = hostVcodecDecodeIpic(&seq, payload, size - 4, picture.data());
            if (kind == kMoviePictureP) ok = hostVcodecDecodePpic(&seq, payload, size - 4, picture.data(), newer.data());
            if (kind == kMoviePictureB)
                ok = hostVcodecDecodeBpic(&seq, payload, size - 4, picture.data(), older.data(), newer.data());
            if (!ok) return out.error = "picture " + std::to_string(base + word), out;
            if (kind != kMoviePictureB) {
                older = newer;
                newer = picture;
            }
            if (base + word >= out.pictures.size()) return out.error = "number", out;
            out.pictures[base + word] = picture;
            --videoLeft;
        }
        base += groupVideo;
    }
    return out;
}

TEST(MovieWriter, AMovieOfEveryKindAndModeDecodesToItsPicturesAndSound) {
    const unsigned count = 15, group = 5;
    const auto pictures = movie_test::KindsPictures(count, group);
    // The sound goes through a WAV file as the tool reads it.
    const SoundData saws = movie_test::Saws(count * 1067 + 500);
    SoundData sound;
    std::string error;
    const std::vector<unsigned char> wav = WriteWav(saws);
    ASSERT_TRUE(ReadWav(wav.data(), wav.size(), &sound, &error)) << error;
    MovieLayout layout{64, 48, 33333, group};
    Movie movie;
    MovieEncodeStats stats;
    ASSERT_TRUE(BuildMovie(layout, pictures, &sound, &movie, &error, &stats)) << error;
    // These counters prove that the test pictures made the encoder use each block code and each
    // mode; without them the exact comparison below could pass while a mode was never tried.
    for (int i = 0; i < 3; ++i) EXPECT_GT(stats.blockCodes[i], 0u) << "block code " << i;
    for (int i = 0; i < 3; ++i) EXPECT_GT(stats.pModes[i], 0u) << "P mode " << i;
    for (int i = 0; i < 4; ++i) EXPECT_GT(stats.bModes[i], 0u) << "B mode " << i;

    // Three groups, each with its sound first in records of at most a picture's length, then
    // its pictures in decode order.
    ASSERT_EQ(movie.groups.size(), 3u);
    for (const MovieGroup& g : movie.groups) {
        std::string order;
        bool pictureSeen = false;
        for (const MovieRecord& r : g.records) {
            if (r.type == 0) {
                EXPECT_FALSE(pictureSeen);
                // One picture lasts 33333 x 32000 / 1000000 = 1066.656 samples, so a record holds
                // 1067 at the most.
                EXPECT_LE(r.word, 1067u);
            } else {
                pictureSeen = true;
                order += (r.kind == kMoviePictureI ? 'I' : r.kind == kMoviePictureP ? 'P' : 'B') + std::to_string(r.word);
            }
        }
        // P3 is stored ahead of B1 and B2, which are shown before it, because both need it as
        // their later reference.
        EXPECT_EQ(order, "I0P3B1B2P4");
        EXPECT_EQ(g.videoRecords, 5u);
        EXPECT_EQ(g.audioRecords, 5u);
    }
    const std::vector<unsigned char> file = WriteMovie(movie);
    // Building the string from a plain pointer stops at the first zero byte, so this also checks
    // that the signature is terminated inside the header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ZVMOVIE 1");
    EXPECT_EQ(ReadBE32(&file[28]), 15u);
    EXPECT_EQ(ReadBE32(&file[32]), 15u);
    EXPECT_EQ(ReadBE32(&file[36]), 33333u);
    EXPECT_EQ(ReadBE16(&file[52]), 64u);
    EXPECT_EQ(ReadBE16(&file[54]), 48u);
    EXPECT_EQ(file[56], 2);
    EXPECT_EQ(file[57], 2);
    EXPECT_EQ(file[60], 2);
    EXPECT_EQ(ReadBE32(&file[64]), 32000u);

    const Decoded decoded = DecodeMovie(file);
    ASSERT_EQ(decoded.error, "");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of two whole
    // pictures.
    for (unsigned n = 0; n < count; ++n) EXPECT_TRUE(decoded.pictures[n] == pictures[n]) << "picture " << n;
    // The sound is cut to the pictures' length: picture n's samples start at n x interval.
    const size_t samples = size_t{count} * 33333 * 32000 / 1000000;
    ASSERT_EQ(decoded.sound.size(), samples * 4);
    for (size_t i = 0; i < samples * 2; ++i) {
        // The WAV data is little-endian and the movie's is big-endian, so the two sides are read
        // with different helpers and compared as values.
        const auto expected = static_cast<int16_t>(ReadLE16(&sound.bytes[i * 2]));
        ASSERT_EQ(static_cast<int16_t>(ReadBE16(&decoded.sound[i * 2])), expected) << "sample " << i;
    }
}

TEST(MovieWriter, TheToolWritesAMovieOfRawFramesAndAWav) {
    const auto pictures = movie_test::NumberedPictures(4);
    std::string frames;
    for (const auto& p : pictures) frames.append(p.begin(), p.end());
    const std::string dir = ::testing::TempDir();
    const std::string yuv = dir + "/zvmovie_frames.yuv", wav = dir + "/zvmovie_sound.wav", out = dir + "/zvmovie.h4m";
    // The temporary folder is left as it was found, whatever the outcome.
    struct Cleanup {
        // The pointers refer to strings declared before this object, which are therefore destroyed
        // after it and still valid in its destructor.
        const std::string* paths[3];
        ~Cleanup() {
            for (const std::string* p : paths) std::remove(p->c_str());
        }
    } cleanup{{&yuv, &wav, &out}};
    FILE* f = std::fopen(yuv.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(frames.data(), 1, frames.size(), f);
    // Closing the file flushes it; the tool, a separate process, could otherwise read a shortened
    // file.
    std::fclose(f);
    const std::vector<unsigned char> wavBytes = WriteWav(movie_test::Saws(3000));
    f = std::fopen(wav.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wavBytes.data(), 1, wavBytes.size(), f);
    std::fclose(f);
    const std::string command = std::string(ZVMOVIE_PATH) + " 64 48 40000 " + yuv + " " + wav + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<unsigned char> file;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(out, &file, &error)) << error;
    const Decoded decoded = DecodeMovie(file);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.pictures.size(), 4u);
    for (unsigned n = 0; n < 4; ++n) EXPECT_TRUE(decoded.pictures[n] == pictures[n]) << n;
    EXPECT_EQ(decoded.sound.size(), 3000u * 4);  // 4 x 40 ms is more than the sound
    // Frames that are not whole pictures are refused with a message.
    const std::string bad = std::string(ZVMOVIE_PATH) + " 64 40 40000 " + yuv + " " + out + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST(MovieCodec, SequencesOfOtherFactorsOrSizesAreRefused) {
    struct Case {
        unsigned width, height, h, v;
        bool accepted;
    } cases[] = {
        {640, 480, 2, 2, true}, {16, 16, 2, 2, true},  {2048, 2048, 2, 2, true}, {640, 480, 1, 1, false},
        {640, 480, 2, 1, false}, {0, 480, 2, 2, false}, {648, 480, 2, 2, false}, {2064, 480, 2, 2, false},
        {640, 2064, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.h << "x" << c.v);
        unsigned char info[8] = {};
        WriteBE16(info, static_cast<uint16_t>(c.width));
        WriteBE16(info + 2, static_cast<uint16_t>(c.height));
        info[4] = static_cast<unsigned char>(c.h);
        info[5] = static_cast<unsigned char>(c.v);
        HostVcodecSequence seq{};
        EXPECT_EQ(hostVcodecInitSeqObj(&seq, info), c.accepted);
        // The work buffer takes 8 bytes per 16x16 macroblock: 640x480 is 40 x 30 macroblocks and
        // needs 9600 bytes. A refused sequence must report 0 here and keep a width of 0.
        EXPECT_EQ(hostVcodecBuffSize(&seq), c.accepted ? c.width / 16 * (c.height / 16) * 8 : 0u);
        EXPECT_EQ(seq.width, c.accepted ? c.width : 0u);
    }
}

// Cut, damaged and hostile streams are refused; nothing is written outside the output.
TEST(MovieCodec, BrokenStreamsAreRefusedInsideTheirBuffers) {
    const auto pictures = movie_test::KindsPictures(5, 5);
    const std::vector<unsigned char> i = EncodeIPicture(64, 48, pictures[0].data(), nullptr);
    // The encoder is given the source pictures as references rather than decoded ones. That works
    // because decoding is exact, so both are the same bytes.
    const std::vector<unsigned char> p = EncodePPicture(64, 48, pictures[3].data(), pictures[0].data(), nullptr);
    const std::vector<unsigned char> b =
        EncodeBPicture(64, 48, pictures[1].data(), pictures[0].data(), pictures[3].data(), nullptr);
    unsigned char info[8] = {0, 64, 0, 48, 2, 2, 0, 0};
    HostVcodecSequence seq{};
    ASSERT_TRUE(hostVcodecInitSeqObj(&seq, info));
    std::vector<unsigned char> work(hostVcodecBuffSize(&seq));
    hostVcodecSetBuffer(&seq, work.data());
    const size_t bytes = hostVcodecPictureBytes(&seq);
    // The decoders receive bare pointers for their reference pictures, with no length, so the
    // sizes must agree before any are passed.
    ASSERT_EQ(bytes, pictures[0].size());
    // A P stream whose first macroblock has mode 3; one whose vector is 65 pixels.
    const std::vector<unsigned char> badMode = {0x20};               // ue 3: 00100
    const std::vector<unsigned char> farVector = {0x40, 0x20, 0xA0};  // ue 1: 010, se 65: 0000000 10000010
    // Each payload breaks one rule. Byte 0x28 begins with 00101, the code for 4, one past the B
    // modes 0 to 3. An empty vector may hand over a null pointer, so the length of 0 alone has to
    // cause the refusal.
    struct Case {
        const char* name;
        char kind;
        std::vector<unsigned char> payload;
    } cases[] = {
        {"I cut short", 'I', std::vector<unsigned char>(i.begin(), i.begin() + static_cast<long>(i.size() / 2))},
        {"P cut short", 'P', std::vector<unsigned char>(p.begin(), p.end() - 1)},
        {"B cut short", 'B', std::vector<unsigned char>(b.begin(), b.begin() + 3)},
        {"too few blocks", 'I', std::vector<unsigned char>(8, 0)},
        {"empty", 'P', {}},
        {"P mode 3", 'P', badMode},
        {"B mode 4", 'B', {0x28}},
        {"vector beyond 64", 'P', farVector},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 64 extra bytes act as a guard zone behind the picture. A refused decode may leave
        // part of the picture itself written; just the guard bytes must still be 0xA5.
        std::vector<unsigned char> out(bytes + 64, 0xA5);
        // Starting from true makes a case with a mistyped kind fail the check instead of passing
        // as a refusal.
        bool ok = true;
        if (c.kind == 'I') ok = hostVcodecDecodeIpic(&seq, c.payload.data(), static_cast<uint32_t>(c.payload.size()), out.data());
        if (c.kind == 'P')
            ok = hostVcodecDecodePpic(&seq, c.payload.data(), static_cast<uint32_t>(c.payload.size()), out.data(),
                                      pictures[0].data());
        if (c.kind == 'B')
            ok = hostVcodecDecodeBpic(&seq, c.payload.data(), static_cast<uint32_t>(c.payload.size()), out.data(),
                                      pictures[0].data(), pictures[3].data());
        EXPECT_FALSE(ok);
        for (size_t k = bytes; k < out.size(); ++k) ASSERT_EQ(out[k], 0xA5) << k;
    }
    // Without a work buffer nothing is decoded.
    HostVcodecSequence bare = seq;
    bare.workBuffer = nullptr;
    std::vector<unsigned char> out(bytes);
    EXPECT_FALSE(hostVcodecDecodeIpic(&bare, i.data(), static_cast<uint32_t>(i.size()), out.data()));
    // The same sequence still decodes correctly after all the refusals above, so a failed stream
    // leaves nothing behind that spoils the next one.
    EXPECT_TRUE(hostVcodecDecodeIpic(&seq, i.data(), static_cast<uint32_t>(i.size()), out.data()));
    EXPECT_TRUE(out == pictures[0]);
}

TEST(MovieCodec, AudioIsCopiedOrSilentAndNeverBeyondItsBuffers) {
    const unsigned char payload[8] = {0x12, 0x34, 0x80, 0x01, 0xFF, 0xFE, 0x00, 0x07};
    unsigned char state[HOST_VCODEC_AUDIO_STATE_BYTES] = {};
    // A successful call writes samples x channels x 2 bytes and leaves the rest alone: three mono
    // samples fill 6 bytes and the last two stay 0xA5. Three channels are refused although one
    // such sample, 6 bytes, would fit both buffers.
    struct Case {
        const char* name;
        uint32_t bytes, capacity, channels, kind, samples;
        bool ok;
        std::vector<unsigned char> expected;
    } cases[] = {
        {"stereo raw", 8, 8, 2, 0, 2, true, {0x12, 0x34, 0x80, 0x01, 0xFF, 0xFE, 0x00, 0x07}},
        {"mono raw", 8, 8, 1, 0, 3, true, {0x12, 0x34, 0x80, 0x01, 0xFF, 0xFE, 0xA5, 0xA5}},
        {"other kind is silence", 8, 8, 2, 3, 1, true, {0, 0, 0, 0, 0xA5, 0xA5, 0xA5, 0xA5}},
        {"beyond the payload", 6, 8, 2, 0, 2, false, std::vector<unsigned char>(8, 0xA5)},
        {"beyond the output", 8, 6, 2, 0, 2, false, std::vector<unsigned char>(8, 0xA5)},
        {"three channels", 8, 8, 3, 0, 1, false, std::vector<unsigned char>(8, 0xA5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer really has 8 bytes even where the call is told 6, so a write past the stated
        // capacity shows up as a changed byte.
        std::vector<unsigned char> out(8, 0xA5);
        EXPECT_EQ(hostVcodecAudioDecode(payload, c.bytes, out.data(), c.capacity, c.channels, c.kind, c.samples, state), c.ok);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(MovieCodec, ControlsCountRefuseTheKthDecodeAndChargeVirtualTime) {
    const auto pictures = movie_test::NumberedPictures(1);
    const std::vector<unsigned char> i = EncodeIPicture(64, 48, pictures[0].data(), nullptr);
    unsigned char info[8] = {0, 64, 0, 48, 2, 2, 0, 0};
    HostVcodecSequence seq{};
    ASSERT_TRUE(hostVcodecInitSeqObj(&seq, info));
    std::vector<unsigned char> work(hostVcodecBuffSize(&seq)), out(hostVcodecPictureBytes(&seq));
    hostVcodecSetBuffer(&seq, work.data());
    // These controls take no sequence, so they act on the whole process; the reset drops counts
    // left by earlier tests.
    hostVcodecControlReset();
    // Decodes are numbered from 0, so 1 refuses the second call. The refused call still counts,
    // which is why three calls give 3 decodes and 1 refusal.
    hostVcodecControlFailDecode(1);
    const auto decode = [&] { return hostVcodecDecodeIpic(&seq, i.data(), static_cast<uint32_t>(i.size()), out.data()); };
    EXPECT_TRUE(decode());
    EXPECT_FALSE(decode());
    EXPECT_TRUE(decode());
    EXPECT_EQ(hostVcodecControlPictureDecodes('I'), 3);
    // A kind of 0 asks for the total over all picture kinds.
    EXPECT_EQ(hostVcodecControlPictureDecodes(0), 3);
    EXPECT_EQ(hostVcodecControlRefusals(), 1);
    // Decodes 1 and 2 of the next three cost 1,000 ticks each.
    hostVcodecControlReset();
    // With virtual time the clock differences below are exact tick counts and do not depend on how
    // fast the host runs.
    hostOsControlSetVirtualTime(true);
    hostVcodecControlSetDecodeCost(1, 2, 1000);
    uint64_t before = hostOsControlPeekTime();
    std::vector<uint64_t> costs;
    for (int k = 0; k < 3; ++k) {
        decode();
        costs.push_back(hostOsControlPeekTime() - before);
        before = hostOsControlPeekTime();
    }
    EXPECT_EQ(costs, (std::vector<uint64_t>{0, 1000, 1000}));
    // Clears the cost set above so that it does not carry over into later decodes in this process.
    hostVcodecControlReset();
    EXPECT_EQ(hostVcodecControlPictureDecodes(0), 0);
}

}  // namespace
