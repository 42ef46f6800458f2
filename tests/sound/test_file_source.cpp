// The .ozd file data source over the host disc: the header into a format, the start position,
// reads in whole frames, given formats, and every way a file can fail it.
#include <gtest/gtest.h>

#include "byte_order.h"
#include "dvd_control.h"
#include "orvSoundFileDataSource.h"
#include "orvSoundHalAudioFormatGcn.h"
#include "orvSoundHalFileHeader.h"
#include "sound_test_support.h"
#include "support/temp_folder.h"

using namespace sound_test;

namespace {

using F = IOrvSoundHalAudioFormat;

// The bytes of an .ozd header; the ADPCM records count up from `seed`.
std::string Header(const char* tag, uint32_t channels, uint32_t bits, uint32_t rate, uint16_t seed = 0) {
    // The string starts as kSize zero bytes, so the parts not written below stay 0: bytes 0 to 3
    // and everything behind the ADPCM records.
    std::string h(orvSoundHalFileHeader::kSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(h.data());
    // Copies four characters and no terminator, so a tag must be padded to four, as in "PCM " and
    // "VAG ".
    std::memcpy(b + 4, tag, 4);
    WriteLE32(b + 8, channels);
    WriteLE32(b + 12, bits);
    WriteLE32(b + 16, rate);
    // 46 fields make two records of 23 each, filling bytes 20 to 111. With seed 100 the first
    // record holds 100 to 122 and the second 123 to 145, so a field read from the wrong place
    // shows up as a wrong number.
    for (int i = 0; i < 46; ++i) WriteLE16(b + 20 + 2 * i, static_cast<uint16_t>(seed + i));
    return h;
}

std::string Body(size_t bytes) {
    std::string s(bytes, '\0');
    // The step 13 is odd, so the pattern repeats only after 256 bytes. Data taken from a wrong
    // offset therefore differs unless the error is a multiple of 256: byte 0 is 1, while byte 800
    // is 161.
    for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>(i * 13 + 1);
    return s;
}

// Records each delivery.
class Reads final : public IOrvSoundHalDataSourceCallback {
public:
    // Only counts. The object lives on the test's stack, so Release must not delete it, and a
    // count back at 0 shows that the source has let go of the callback.
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void OnDataSourceFramesLoaded(unsigned int frames) override { delivered.push_back(frames); }
    std::vector<unsigned int> delivered;
    int refs = 0;
};

class FileSourceTest : public SoundDiscTest {
protected:
    // Reads complete only while the file service runs. A fixed number of passes lets a pending
    // read finish and call back; without it the delivery checks after a successful read would find
    // nothing new.
    static void Settle() {
        for (int i = 0; i < 20; ++i) orvFileService();
    }

    // Larger than any read made here: the longest takes 200 stereo frames of 4 bytes, 800 bytes,
    // and the overlapping request aims at offset 2048, clear of them.
    unsigned char buffer[4096] = {};
};

}  // namespace

TEST_F(FileSourceTest, TheHeaderBecomesTheFormat) {
    // Bytes 22 56 00 00 at offset 16: 22,050 Hz.
    std::string header = Header("GADP", 2, 4, 0, 100);
    // The rate is passed as 0 and its two low bytes are set by hand, so the byte order is checked
    // without relying on WriteLE32: 0x5622 is 22,050.
    header[16] = 0x22;
    header[17] = 0x56;
    Put("sound/effects/drop.ozd", header + Body(16 * 10));
    // The path is opened with backslashes although the file was stored with forward slashes; both
    // must reach the same file.
    ref<IOrvSoundFileDataSource> source = Open("sound\\effects\\drop.ozd");
    ASSERT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_READY);
    F* format = source->GetFormat();
    EXPECT_EQ(format->GetEncoding(), F::ENCODING_GADP);
    EXPECT_EQ(format->GetSampleRate(), 22050u);
    EXPECT_EQ(format->GetNumberOfChannels(), 2u);
    // GADP takes 8 bytes per channel and frame, so a stereo frame has 16 and the 160-byte body
    // holds 10 frames.
    EXPECT_EQ(format->GetFrameSizeInBytes(), 16u);
    EXPECT_EQ(source->GetRemainingFrames(), 10u);
    // Both ADPCM records, every 16-bit field little-endian.
    auto* info = dynamic_cast<IOrvSoundHalAudioFormatGcn*>(format->GetCustomEncodingInfo());
    ASSERT_NE(info, nullptr);
    for (unsigned int k = 0; k < 2; ++k) {
        const orvSoundHalAdpcmInfoGcn* r = info->GetAdpcmInfo(k);
        ASSERT_NE(r, nullptr);
        // A record is 16 coefficients (fields 0 to 15), the gain (16), the predictor and scale
        // (17) and five more fields, the last being loopHistory2 (22). Channel 1 starts 23 fields
        // later, so its first coefficient is 123 and its loopHistory2 is 145.
        EXPECT_EQ(r->coefficients[0], 100 + 23 * static_cast<int>(k));
        EXPECT_EQ(r->coefficients[15], 115 + 23 * static_cast<int>(k));
        EXPECT_EQ(r->gain, 116 + 23 * k);
        EXPECT_EQ(r->predictorScale, 117 + 23 * k);
        EXPECT_EQ(r->loopHistory2, 122 + 23 * static_cast<int>(k));
    }
    // A stereo file has records 0 and 1 only; an index past the channels gives null.
    EXPECT_EQ(info->GetAdpcmInfo(2), nullptr);
}

TEST_F(FileSourceTest, ReadsHandOutWholeFramesUpToTheEnd) {
    std::string body = Body(2 * 2 * 300);  // 300 frames of PCMB stereo
    Put("a.ozd", Header("PCMB", 2, 16, 32000) + body);
    ref<IOrvSoundFileDataSource> source = Open("a.ozd");
    ASSERT_EQ(source->GetRemainingFrames(), 300u);
    Reads reads;
    // 200 frames of 4 bytes are 800 bytes. The call only starts the read, and the source holds one
    // reference on the callback until the delivery.
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 200, &reads);
    EXPECT_TRUE(reads.delivered.empty());  // the file service delivers it
    EXPECT_EQ(reads.refs, 1);
    // One source runs one read at a time. A second request is answered inside the call with 0
    // frames and takes nothing from the data: the next read still finds 100 of the 300 frames.
    source->GetFramesAsync(buffer + 2048, orvMemorySpace_Main, 10, &reads);
    EXPECT_EQ(reads.delivered, (std::vector<unsigned int>{0}));  // at once: a read is running
    Settle();
    EXPECT_EQ(reads.delivered, (std::vector<unsigned int>{0, 200}));
    EXPECT_EQ(std::string(buffer, buffer + 800), body.substr(0, 800));
    // A request is cut to what remains: 300 - 200 leaves 100 frames, which are the 400 bytes from
    // body offset 800.
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 500, &reads);  // more than remain
    Settle();
    EXPECT_EQ(reads.delivered.back(), 100u);
    EXPECT_EQ(std::string(buffer, buffer + 400), body.substr(800, 400));
    EXPECT_EQ(source->GetRemainingFrames(), 0u);
    // At the end of the data there is nothing to read, so the 0 arrives within the call and no
    // Settle is needed.
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 5, &reads);
    EXPECT_EQ(reads.delivered.back(), 0u);
    // Each answer, whether immediate or through the file service, gives its reference back.
    EXPECT_EQ(reads.refs, 0);

    // A start in the middle of a frame starts at that frame; the header alone has no frames.
    Put("b.ozd", Header("PCMB", 2, 16, 32000) + body);
    // 10 bytes / 4 bytes per frame is frame 2, so 298 frames remain and the first one read comes
    // from body offset 8, not 10.
    source = Open("b.ozd", 10, F::SIZE_BYTES);
    EXPECT_EQ(source->GetRemainingFrames(), 298u);
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 1, &reads);
    Settle();
    EXPECT_EQ(std::string(buffer, buffer + 4), body.substr(8, 4));
    // A file that ends right behind its header is valid but empty: the source is ready, and the
    // first request gets 0 at once.
    Put("c.ozd", Header("PCMB", 1, 16, 32000));
    source = Open("c.ozd");
    EXPECT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_READY);
    EXPECT_EQ(source->GetRemainingFrames(), 0u);
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 5, &reads);
    EXPECT_EQ(reads.delivered.back(), 0u);
}

TEST_F(FileSourceTest, AGivenFormatSkipsTheHeaderAsWritten) {
    ref<F> stream = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
    std::string body = Body(4 * 100);
    // Unknown tag, nine channels, no bits and rate 0: any one of these would fail the source if
    // the header were parsed.
    Put("music.ozd", Header("XXXX", 9, 0, 0) + body);  // a header the source never reads
    ref<IOrvSoundFileDataSource> source = Open("music.ozd", 1, F::SIZE_MILLISECONDS, stream);
    ASSERT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_READY);
    // The source hands back the very format object it was given, not an equal copy.
    EXPECT_EQ(source->GetFormat(), stream.Get());
    // One millisecond is 24 frames, 96 bytes of this stereo 16-bit data. The start position counts
    // from the end of the header, so the read below begins at body offset 96.
    EXPECT_EQ(source->GetRemainingFrames(), 100u - 24u);  // 1 ms at 24,000 Hz
    Reads reads;
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 2, &reads);
    Settle();
    EXPECT_EQ(std::string(buffer, buffer + 8), body.substr(96, 8));

    // The header's 128 bytes must still be there.
    Put("short.ozd", std::string(100, '\0'));
    source = Open("short.ozd", 0, F::SIZE_MILLISECONDS, stream);
    EXPECT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_FAILED);
}

TEST_F(FileSourceTest, FilesTheVoicesCannotPlayFailTheSource) {
    // One row per file. Each failing row spoils one property and leaves the others valid, so the
    // word expected in the debug line tells which check stopped it.
    struct Case {
        const char* name;
        // Empty means that no file is written at all.
        std::string bytes;
        unsigned int position;
        IOrvSoundHalDataSource::State state;
        // Null in the rows that end ready. Those leave the loop before the search that uses it.
        const char* field;  // named in the debug line
    } cases[] = {
        {"missing", "", 0, IOrvSoundHalDataSource::STATE_FAILED, "cannot open"},
        {"three channels", Header("PCMB", 3, 16, 32000) + Body(600), 0, IOrvSoundHalDataSource::STATE_FAILED, "channels"},
        {"no channels", Header("GADP", 0, 4, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "channels"},
        {"rate 0", Header("PCM ", 1, 16, 0) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "sample rate"},
        {"bits 0", Header("PCMB", 1, 0, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "bits per sample"},
        {"bits 12", Header("PCM ", 2, 12, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "bits per sample"},
        {"VAG", Header("VAG ", 1, 16, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "encoding"},
        {"XADP", Header("XADP", 1, 16, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "encoding"},
        {"unknown tag", Header("pcmb", 1, 16, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_FAILED, "encoding"},
        {"60 bytes", Header("PCMB", 1, 16, 32000).substr(0, 60), 0, IOrvSoundHalDataSource::STATE_FAILED, "size"},
        {"start past the end", Header("PCMB", 1, 16, 32000) + Body(64), 1000, IOrvSoundHalDataSource::STATE_READY, nullptr},
        {"8-bit GADP plays", Header("GADP", 1, 8, 32000) + Body(64), 0, IOrvSoundHalDataSource::STATE_READY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string("bad/") + c.name + ".ozd";
        // The "missing" row writes nothing, so its open finds no file.
        if (!c.bytes.empty()) Put(name, c.bytes);
        // Cleared for each row, or the text of an earlier failure would satisfy or spoil the
        // checks below.
        g_debugText.clear();
        ref<IOrvSoundFileDataSource> source = Open(name.c_str(), c.position);
        EXPECT_EQ(source->GetState(), c.state);
        if (c.state == IOrvSoundHalDataSource::STATE_READY) {
            // The ready row with a position starts past its data and has 0 frames left. The GADP
            // row has 64 / 8 = 8 frames: its 8 bits per sample do not change the frame size.
            EXPECT_EQ(source->GetRemainingFrames(), c.position ? 0u : 8u);
            EXPECT_TRUE(g_debugText.empty());
            continue;
        }
        EXPECT_EQ(source->GetRemainingFrames(), 0u);
        EXPECT_NE(g_debugText.find(std::string(c.name) + ".ozd"), std::string::npos) << g_debugText;
        EXPECT_NE(g_debugText.find(c.field), std::string::npos) << g_debugText;
        // A failure is reported exactly once, in a single line that carries both the file name and
        // the reason.
        EXPECT_EQ(std::count(g_debugText.begin(), g_debugText.end(), '\n'), 1);
        Reads reads;
        source->GetFramesAsync(buffer, orvMemorySpace_Main, 4, &reads);
        // A failed source still answers its caller, at once and with 0 frames, so whoever waits
        // for the callback is not left hanging.
        EXPECT_EQ(reads.delivered, (std::vector<unsigned int>{0}));
    }
}

TEST_F(FileSourceTest, AReadErrorEndsTheData) {
    Put("a.ozd", Header("PCMB", 1, 16, 32000) + Body(2 * 1000));
    ref<IOrvSoundFileDataSource> source = Open("a.ozd");
    Reads reads;
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 100, &reads);
    Settle();
    // The read count serves as the index of the next read, so the error hits the second data read
    // and leaves the header and the first 100 frames alone.
    hostDvdControlSetReadFinalState(hostDvdControlReadCount(), HOST_DVD_STATE_FATAL_ERROR);
    source->GetFramesAsync(buffer, orvMemorySpace_Main, 100, &reads);
    Settle();
    EXPECT_EQ(reads.delivered, (std::vector<unsigned int>{100, 0}));
    // 900 frames were still unread, but the error drops them. The source counts as finished rather
    // than failed and its state stays ready, so a player sees an ordinary end of data.
    EXPECT_EQ(source->GetRemainingFrames(), 0u);
    EXPECT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_READY);

    // A header that cannot be read fails the source.
    Put("b.ozd", Header("PCMB", 1, 16, 32000) + Body(64));
    // Set before the open, because the header is the first thing read from the file.
    hostDvdControlSetReadFinalState(hostDvdControlReadCount(), HOST_DVD_STATE_FATAL_ERROR);  // the next read
    source = Open("b.ozd");
    EXPECT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_FAILED);
    EXPECT_NE(g_debugText.find("header read"), std::string::npos);

    // Nor can one whose ADPCM records find no memory.
    g_debugText.clear();
    Put("c.ozd", Header("GADP", 2, 4, 32000) + Body(64));
    // The limit is exactly the size of two records, so the copy for this stereo file is refused
    // while smaller allocations still succeed.
    TestAllocator::Registered(kSound).failAtOrAbove = 2 * sizeof(orvSoundHalAdpcmInfoGcn);
    source = Open("c.ozd");
    // Lifted straight after the open, so that nothing later in the test is refused memory.
    TestAllocator::Registered(kSound).failAtOrAbove = 0;
    EXPECT_EQ(source->GetState(), IOrvSoundHalDataSource::STATE_FAILED);
    EXPECT_NE(g_debugText.find("no memory for the format"), std::string::npos) << g_debugText;
}
