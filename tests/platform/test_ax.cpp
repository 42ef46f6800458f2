// Host audio libraries: start-up order and faults, the audio-frame clock on delivery points, and
// the output sinks.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "adpcm.h"
#include "ar_control.h"
#include "ax_control.h"
#include "byte_order.h"
#include "os_control.h"
#include "support/temp_folder.h"

namespace {

// Whole ticks in a millisecond; the integer division drops a remainder. Advance multiplies by
// this, so 12 ms is exactly twelve of these units.
constexpr uint64_t kTicksPerMillisecond = HOST_OS_TIMER_CLOCK / 1000;

// Global because the frame callback is a plain function without a context argument. SetUp sets it
// back to 0, so a count never carries over from the test before.
int g_frames = 0;
void CountFrame() { ++g_frames; }

class AxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time stands at 0 and, with 0 ticks per read, moves only through Advance. Without this
        // the frame counts below would depend on how often the libraries look at the clock.
        // TearDown puts the step back to 1.
        hostOsControlSetVirtualTime(true);
        hostOsControlSetTime(0);
        hostOsControlSetTicksPerRead(0);
        hostAxControlReset();
        g_frames = 0;
    }
    void TearDown() override { hostOsControlSetTicksPerRead(1); }

    // The order matters: hostAxInit before hostAiInit is a fault, and so are the mixer and the
    // callback registration before hostAxInit. After it runs, the fault count is still 0 and
    // CountFrame is called once per frame.
    static void StartAll() {
        hostAiInit(nullptr);
        hostAxInit();
        hostMixInit();
        hostAxRegisterCallback(CountFrame);
    }
    static void Advance(unsigned int milliseconds) { hostOsControlAdvanceTime(milliseconds * kTicksPerMillisecond); }
};

}  // namespace

// The expected totals are running sums, since the count is not reset in between: four early calls,
// one bad sample rate, one repeated mixer start, then three calls after the end make 9.
TEST_F(AxTest, CallsOutsideTheLibrariesLifeAreFaults) {
    hostAxRegisterCallback(CountFrame);
    hostMixUpdateSettings();
    // Refused without starting anything: the mixer start after it is a fault too, and the same
    // call succeeds further down once hostAiInit has run.
    hostAxInit();  // before the audio interface
    hostMixInit();
    EXPECT_EQ(hostAxControlFaults(), 4);
    hostAiInit(nullptr);
    hostAiInit(nullptr);  // again: nothing more
    hostAiSetDspSampleRate(7);
    EXPECT_EQ(hostAxControlFaults(), 5);
    hostAxInit();
    hostMixInit();
    hostMixInit();
    EXPECT_EQ(hostAxControlFaults(), 6);
    // Registration hands back the callback it replaces. Null here proves that the early
    // registration at the top of the test was refused and not merely counted.
    EXPECT_EQ(hostAxRegisterCallback(CountFrame), nullptr);
    EXPECT_EQ(hostAxRegisterCallback(nullptr), &CountFrame);
    hostMixUpdateSettings();
    // One and not two: the update made before the mixer was started counted as a fault, not as an
    // update.
    EXPECT_EQ(hostAxControlMixUpdates(), 1);
    hostMixQuit();
    hostAxQuit();
    // These three calls raise the count from 6 to 9: a mixer update after its quit, an aux
    // callback after the library's quit, and a second quit.
    hostMixUpdateSettings();
    hostAxRegisterAuxACallback(nullptr, nullptr);
    hostAxQuit();
    EXPECT_EQ(hostAxControlFaults(), 9);
}

// A frame is 5 ms. 12 ms hold two frames and leave 2 ms over; 3 ms more complete the third, which
// would be lost if the delivery threw the remainder away.
TEST_F(AxTest, FramesFollowTheTimeBaseAtDeliveryPoints) {
    StartAll();
    Advance(12);
    EXPECT_EQ(g_frames, 0);  // nothing runs without a delivery point
    EXPECT_EQ(hostOsControlDeliver(), 2);
    EXPECT_EQ(g_frames, 2);
    Advance(3);  // 15 ms: the part frame was kept
    hostOsControlDeliver();
    EXPECT_EQ(g_frames, 3);

    // Interrupts off: no delivery point until they are on again.
    bool was = hostOsDisableInterrupts();
    // 10 ms are two frames. They stay due while interrupts are off and run inside
    // hostOsRestoreInterrupts, which is why the count goes from 3 to 5 with no call to deliver.
    Advance(10);
    hostOsYieldThread();
    EXPECT_EQ(g_frames, 3);
    hostOsRestoreInterrupts(was);
    EXPECT_EQ(g_frames, 5);
    EXPECT_EQ(hostAxControlFrames(), 5u);

    // The frame callback may change it; after the library stops, no frames come.
    hostAxRegisterCallback(nullptr);
    // One more frame passes with no callback: g_frames stays at 5 while the library's own count
    // goes to 6.
    Advance(5);
    hostOsControlDeliver();
    EXPECT_EQ(g_frames, 5);
    EXPECT_EQ(hostAxControlFrames(), 6u);
    hostMixQuit();
    hostAxQuit();
    // Long enough for ten frames, so a clock still running after the quit would show here.
    Advance(50);
    EXPECT_EQ(hostOsControlDeliver(), 0);
    EXPECT_EQ(hostAxControlFaults(), 0);
}

TEST_F(AxTest, SinksTakeEveryFrameAtTheOutputRate) {
    TempFolder folder;
    std::string path = folder.Path("out.wav");
    hostAxControlSetCapture(true);
    hostAiInit(nullptr);
    hostAiSetDspSampleRate(HOST_AI_SAMPLE_RATE_48KHZ);
    // 48,000 pairs a second for 5 ms are 240 pairs. The capture and the WAV file are both set up
    // before hostAxInit, so the first frame reaches both.
    EXPECT_EQ(hostAxControlPairsPerFrame(), 240u);
    ASSERT_TRUE(hostAxControlOpenWav(path.c_str()));
    hostAxInit();
    Advance(10);
    hostOsControlDeliver();
    EXPECT_EQ(hostAxControlCapturedPairs(), 480u);
    // Clearing the capture must leave the WAV file alone: the sizes checked below still count both
    // frames.
    hostAxControlClearCapture();
    EXPECT_EQ(hostAxControlCapturedPairs(), 0u);
    ASSERT_TRUE(hostAxControlCloseWav());
    EXPECT_FALSE(hostAxControlCloseWav());
    EXPECT_FALSE(hostAxControlOpenWav(folder.Path("missing/out.wav").c_str()));

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Deliberately larger than the 1964 bytes expected, so that a file with too much in it is read
    // as such and fails the size check. resize then cuts the buffer to what was read.
    std::vector<unsigned char> wav(10000);
    wav.resize(std::fread(wav.data(), 1, wav.size(), f));
    std::fclose(f);
    // 480 pairs of two 16-bit samples are 1920 bytes after a 44-byte header. The RIFF size at
    // offset 4 leaves out its own first 8 bytes, hence 36 plus the data; the sample rate is at 24
    // and the data size at 40.
    ASSERT_EQ(wav.size(), 44u + 1920u);
    EXPECT_EQ(ReadLE32(&wav[4]), 36u + 1920u);
    EXPECT_EQ(ReadLE32(&wav[24]), 48000u);
    EXPECT_EQ(ReadLE32(&wav[40]), 1920u);
    hostAxQuit();
}

// ---- hardware voices and the mixer ----

namespace {

std::vector<HostAxVoice*> g_dropped;
void RecordDrop(HostAxVoice* voice) { g_dropped.push_back(voice); }

// Only the addresses are used, as user contexts that can be told apart; the values are never read.
int g_contexts[8];

class AxVoiceTest : public AxTest {
protected:
    // The base set-up resets the audio state, so the capture is switched on after it and before
    // the first frame. The sample rate is left as hostAiInit sets it, and the voice tests count on
    // 160 pairs a frame.
    void SetUp() override {
        AxTest::SetUp();
        hostArControlReset();
        g_dropped.clear();
        hostAxControlSetCapture(true);
        StartAll();
    }
    void TearDown() override {
        hostAxQuit();
        AxTest::TearDown();
    }

    // Big-endian 16-bit samples into audio RAM at a sample address.
    static void PutPcm16(uint32_t address, const std::vector<int16_t>& samples) {
        std::vector<unsigned char> bytes(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i) WriteBE16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        // A 16-bit sample address counts samples and the write takes bytes, so it is doubled:
        // sample 0x10000 is byte 0x20000.
        hostArControlWrite(address * 2, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // A running voice over [start, end] with the given format, levels and ratio (16.16).
    static HostAxVoice* Voice(uint32_t format, uint32_t start, uint32_t end, bool loop, uint32_t loopAddress,
                              HostAxVoiceMix mix, uint32_t ratio = 0x10000) {
        // 31 is the top priority. A request takes a voice only from a lower one, so no later
        // request can take these away.
        HostAxVoice* v = hostAxAcquireVoice(31, RecordDrop, nullptr);
        // Addresses go in as high and low 16-bit halves, in the order loop, end, start. The end is
        // inclusive: 200 samples from 0x10000 end at 0x100C7, stored as 0x0001 and 0x00C7.
        HostAxVoiceAddr addr = {static_cast<uint16_t>(loop),        static_cast<uint16_t>(format),
                                static_cast<uint16_t>(loopAddress >> 16), static_cast<uint16_t>(loopAddress),
                                static_cast<uint16_t>(end >> 16),  static_cast<uint16_t>(end),
                                static_cast<uint16_t>(start >> 16), static_cast<uint16_t>(start)};
        hostAxSetVoiceAddr(v, &addr);
        hostAxSetVoiceSrcType(v, HOST_AX_SRC_TYPE_LINEAR);
        // The 16.16 ratio is split the same way: 0x10000 is 1 and 0, one input sample per output
        // sample, and 0xC000 is 0 and 0xC000, three quarters.
        HostAxVoiceSrc src = {static_cast<uint16_t>(ratio >> 16), static_cast<uint16_t>(ratio), 0};
        hostAxSetVoiceSrc(v, &src);
        // Full envelope is 0x7FFF, a little under one, so even the loudest voice loses a trace.
        // Scaled repeats this multiplication before the one for the level.
        HostAxVoiceVe ve = {0x7FFF, 0};
        hostAxSetVoiceVe(v, &ve);
        hostAxSetVoiceMix(v, &mix);
        hostAxSetVoiceState(v, HOST_AX_VOICE_RUN);
        return v;
    }
    // Runs n frames; the captured left, right and surround samples.
    static void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Advance(HOST_AX_FRAME_MILLISECONDS);
            hostOsControlDeliver();
        }
    }
    // Channel 0 is left, 1 right and 2 surround. Left and right lie interleaved in one buffer, so
    // pair i is at 2 * i and 2 * i + 1, while surround has a buffer of its own. The result covers
    // what was captured since the capture was last cleared.
    static std::vector<int16_t> Channel(int channel) {
        std::vector<int16_t> out(hostAxControlCapturedPairs());
        const int16_t* samples = hostAxControlCapturedSamples();
        const int16_t* surround = hostAxControlCapturedSurround();
        for (size_t i = 0; i < out.size(); ++i) out[i] = channel == 2 ? surround[i] : samples[2 * i + channel];
        return out;
    }
    // What the mixer makes of a sample at full envelope and a level.
    static int16_t Scaled(int sample, int level) { return static_cast<int16_t>(((sample * 0x7FFF) >> 15) * level >> 15); }
};

}  // namespace

// The header's high nibble picks a coefficient pair and its low nibble a scale. A sample is the
// signed nibble shifted left by the scale, plus both past samples weighted in units of 1/2048,
// then clamped. For header 0x14, nibble 14 and last sample -100 that is -2 * 16 - 100 = -132.
TEST_F(AxTest, AdpcmDecodesHandMadeValues) {
    // Pairs: none, the last sample, twice the last less the one before.
    const int16_t coefficients[16] = {0, 0, 2048, 0, 4096, -2048};
    // The nibble is given raw, so 8 to 15 stand for -8 to -1.
    struct Case {
        const char* name;
        uint8_t header;
        uint32_t nibble;
        int16_t yn1, yn2;
        int16_t expected;
    } cases[] = {
        {"plain 1", 0x00, 1, 0, 0, 1},
        {"plain 7", 0x00, 7, 0, 0, 7},
        {"plain -8", 0x00, 8, 0, 0, -8},
        {"plain -1", 0x00, 15, 0, 0, -1},
        {"scale 12, 7", 0x0C, 7, 0, 0, 28672},
        {"scale 12, -8", 0x0C, 8, 0, 0, -32768},
        {"scale 15, 1 clamps", 0x0F, 1, 0, 0, 32767},
        {"scale 15, -1", 0x0F, 15, 0, 0, -32768},
        {"last sample 100, +3", 0x10, 3, 100, 0, 103},
        {"last sample -100", 0x10, 0, -100, 0, -100},
        {"last sample -100, scale 4, -2", 0x14, 14, -100, 0, -132},
        {"pair 8 is pair 0", 0x80, 5, 1000, 1000, 5},
        {"prediction 40000 clamps", 0x20, 0, 30000, 20000, 32767},
        {"prediction -40000 clamps", 0x20, 0, -30000, -20000, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder updates the history it is given, hence the copies. Afterwards yn1 holds the
        // clamped result, not the raw sum, and yn2 the former yn1.
        int16_t yn1 = c.yn1, yn2 = c.yn2;
        EXPECT_EQ(hostAdpcmDecodeSample(coefficients, c.header, c.nibble, &yn1, &yn2), c.expected);
        EXPECT_EQ(yn1, c.expected);
        EXPECT_EQ(yn2, c.yn1);
    }
    // Every scale doubles the step: 1 and -1 at scale s are 2^s and -2^s (2^15 clamps).
    for (uint8_t s = 0; s < 16; ++s) {
        SCOPED_TRACE(int{s});
        int16_t a = 0, b = 0;
        // The headers 0 to 15 have a high nibble of 0, so pair 0 with its zero coefficients is
        // used and the history adds nothing. At scale 15 only the positive side clamps, since
        // -32768 still fits.
        int expected = 1 << s;
        EXPECT_EQ(hostAdpcmDecodeSample(coefficients, s, 1, &a, &b), expected > 32767 ? 32767 : expected);
        a = b = 0;
        EXPECT_EQ(hostAdpcmDecodeSample(coefficients, s, 15, &a, &b), -expected);
    }
    // A whole frame: high nibble first, the history running on through it.
    const uint8_t frame[8] = {0x11, 0x1F, 0x70, 0x00, 0x00, 0x00, 0x00, 0x8F};
    int16_t yn1 = 10, yn2 = 0, out[14];
    hostAdpcmDecodeFrame(frame, coefficients, &yn1, &yn2, out);
    // Header 0x11 is pair 1 at scale 1, so each sample is the last plus twice the nibble: 10 + 2 =
    // 12, 12 - 2 = 10, 10 + 14 = 24, then level until 24 - 16 = 8 and 8 - 2 = 6.
    const int16_t expected[14] = {12, 10, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 8, 6};
    EXPECT_EQ(std::vector<int16_t>(out, out + 14), std::vector<int16_t>(expected, expected + 14));
    EXPECT_EQ(yn1, 6);
    EXPECT_EQ(yn2, 8);
}

TEST_F(AxVoiceTest, VoicesGoFreeFirstThenLeastUrgentOldestFirst) {
    // Static so that the lambda can use it without capturing; a lambda with a capture would not
    // convert to the plain callback pointer. It outlives the test body, hence the clear.
    static std::vector<void*> contexts;
    contexts.clear();
    HostAxVoiceDropCallback record = [](HostAxVoice* voice) {
        g_dropped.push_back(voice);
        contexts.push_back(hostAxGetVoiceUserContext(voice));  // still the old owner's
    };
    hostAxControlSetVoiceLimit(3);
    HostAxVoice* a = hostAxAcquireVoice(10, record, &g_contexts[0]);
    HostAxVoice* b = hostAxAcquireVoice(5, record, &g_contexts[1]);
    HostAxVoice* c = hostAxAcquireVoice(5, record, &g_contexts[2]);
    EXPECT_EQ(a, hostAxControlVoice(0));
    EXPECT_EQ(b, hostAxControlVoice(1));
    EXPECT_EQ(c, hostAxControlVoice(2));
    EXPECT_EQ(hostAxAcquireVoice(5, record, nullptr), nullptr);  // nothing below 5
    EXPECT_TRUE(g_dropped.empty());

    // The least urgent below the request, the oldest of equals; its owner hears of it first.
    HostAxVoiceMix mix = {100, 200, 0, 0, 0, 0, 0, 0, 0};
    hostAxSetVoiceMix(b, &mix);
    hostAxSetVoiceState(b, HOST_AX_VOICE_RUN);
    // b and c both have priority 5, and b was acquired first, so b goes. It was given levels and
    // set running just before so that a voice handed on with old settings would be noticed.
    HostAxVoice* d = hostAxAcquireVoice(20, record, &g_contexts[3]);
    EXPECT_EQ(d, b);
    EXPECT_EQ(g_dropped, (std::vector<HostAxVoice*>{b}));
    EXPECT_EQ(contexts, (std::vector<void*>{&g_contexts[1]}));
    HostAxVoiceInfo info;
    ASSERT_TRUE(hostAxControlVoiceInfo(1, &info));
    EXPECT_EQ(info.userContext, &g_contexts[3]);
    EXPECT_EQ(info.priority, 20u);
    EXPECT_EQ(info.state, uint32_t{HOST_AX_VOICE_STOP});  // handed on fresh
    EXPECT_EQ(info.mix.left, 0u);
    hostAxSetVoicePriority(a, 2);
    // With a lowered to 2, it is the only voice below 3. The two requests refused so far have not
    // counted as faults.
    EXPECT_EQ(hostAxAcquireVoice(3, record, nullptr), a);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 3u);
    EXPECT_EQ(hostAxControlFaults(), 0);

    // Priorities outside 1-31 and calls on voices not acquired are faults.
    EXPECT_EQ(hostAxAcquireVoice(0, record, nullptr), nullptr);
    EXPECT_EQ(hostAxAcquireVoice(32, record, nullptr), nullptr);
    hostAxFreeVoice(d);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 2u);
    hostAxSetVoiceState(d, HOST_AX_VOICE_RUN);
    EXPECT_EQ(hostAxGetVoiceUserContext(d), nullptr);
    hostAxFreeVoice(nullptr);
    hostAxSetVoiceState(c, 7);
    // Two bad priorities, two calls on the freed voice d, a free of null and the unknown state 7
    // make six.
    EXPECT_EQ(hostAxControlFaults(), 6);
    EXPECT_EQ(hostAxAcquireVoice(31, record, nullptr), d);  // the free one again
}

TEST_F(AxVoiceTest, ControlsTakeAVoiceAwayAtTheNextDeliveryPoint) {
    HostAxVoice* a = hostAxAcquireVoice(31, RecordDrop, nullptr);
    hostAxControlDropVoice(0);
    EXPECT_TRUE(g_dropped.empty());
    hostOsControlDeliver();
    EXPECT_EQ(g_dropped, (std::vector<HostAxVoice*>{a}));
    EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
    // The second delivery shows that the drop is carried out once and not again at later points.
    hostOsControlDeliver();
    EXPECT_EQ(g_dropped.size(), 1u);
    EXPECT_EQ(hostAxControlFaults(), 0);
}

TEST_F(AxVoiceTest, Pcm16PlaysToItsEndThenMovesToTheLoopAddressAndStops) {
    std::vector<int16_t> x(200);
    // i is unsigned, so the difference wraps for small i; the cast keeps the low 16 bits and gives
    // the intended -3000 to 3000 in steps of 1000.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(1000 * (i % 7) - 3000);
    PutPcm16(0x10000, x);
    HostAxVoice* v = Voice(HOST_AX_FORMAT_PCM16, 0x10000, 0x10000 + 199, false, 0x8000,
                           {0x7FFF, 0x4000, 0x2000, 0, 0, 0, 0, 0, 0});
    Run(1);
    EXPECT_EQ(hostAxGetVoiceCurrentAddress(v), 0x10000u + 160u);  // what was consumed
    Run(1);
    std::vector<int16_t> left = Channel(0), right = Channel(1), surround = Channel(2);
    ASSERT_EQ(left.size(), 320u);
    for (size_t i = 0; i < 320; ++i) {
        // The 200 samples fill the first frame and 40 pairs of the second. The other 120 pairs
        // must be silent, not a repeat of the last sample or data from the loop address.
        int sample = i < x.size() ? x[i] : 0;
        ASSERT_EQ(left[i], Scaled(sample, 0x7FFF)) << i;
        ASSERT_EQ(right[i], Scaled(sample, 0x4000)) << i;
        ASSERT_EQ(surround[i], Scaled(sample, 0x2000)) << i;
    }
    EXPECT_EQ(hostAxGetVoiceState(v), uint32_t{HOST_AX_VOICE_STOP});
    EXPECT_EQ(hostAxGetVoiceCurrentAddress(v), 0x8000u);
}

TEST_F(AxVoiceTest, LinearInterpolationAtThreeQuarters) {
    // Steps of 4000 keep the quarter positions exact: 0.75 gives 3000 and 1.5 gives 6000, with no
    // rounding to allow for.
    PutPcm16(0x10000, {0, 4000, 8000, 12000, 16000, 20000, 24000, 28000});
    HostAxVoice* v = Voice(HOST_AX_FORMAT_PCM16, 0x10000, 0x10000 + 7, false, 0x8000,
                           {0x7FFF, 0x7FFF, 0, 0, 0, 0, 0, 0, 0}, 0xC000);
    Run(1);
    // Input positions 0, 0.75, 1.5, ... 6.75, then 7.5 between the last sample and the silence
    // after it; the voice stops at 8.
    const int expected[] = {0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000, 27000, 14000, 0};
    std::vector<int16_t> left = Channel(0);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(left[i], Scaled(expected[i], 0x7FFF)) << i;
    EXPECT_EQ(hostAxGetVoiceState(v), uint32_t{HOST_AX_VOICE_STOP});

    // A ratio set as a float is its truncation times 65536, at most 4.0.
    HostAxVoice* w = hostAxAcquireVoice(31, RecordDrop, nullptr);
    HostAxVoiceInfo info;
    const struct {
        float ratio;
        uint32_t fixed;
    } ratios[] = {{0.75f, 49152}, {1.0f / 3.0f, 21845}, {4.0f, 0x40000}, {100.0f, 0x40000}, {-1.0f, 0}};
    for (const auto& r : ratios) {
        hostAxSetVoiceSrcRatio(w, r.ratio);
        hostAxControlVoiceInfo(1, &info);
        EXPECT_EQ(info.ratio, r.fixed) << r.ratio;
    }
}

TEST_F(AxVoiceTest, Pcm8IsUnsignedAroundHalfAndLoopsWithoutAGap) {
    const unsigned char bytes[] = {0x80, 0xFF, 0x00, 0xC0};
    // Bytes are addressed directly for 8-bit samples, so the address here is the voice's start
    // address and is not doubled.
    hostArControlWrite(0x20000, bytes, sizeof bytes);
    Voice(HOST_AX_FORMAT_PCM8, 0x20000, 0x20003, true, 0x20000, {0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0});
    Run(1);
    // A byte becomes (byte - 128) * 256: 0x80 is 0, 0xFF is 32512, 0x00 is -32768 and 0xC0 is
    // 16384. A frame runs through the four of them 40 times.
    const int values[] = {0, 127 * 256, -32768, 64 * 256};
    std::vector<int16_t> left = Channel(0);
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], Scaled(values[i % 4], 0x7FFF)) << i;
}

TEST_F(AxVoiceTest, AdpcmSkipsFrameHeadersAndKeepsItsHistoryAcrossTheLoop) {
    const uint8_t frames[16] = {0x11, 0x1F, 0x70, 0x00, 0x00, 0x00, 0x00, 0x8F,
                                0x03, 0x12, 0x34, 0x56, 0x7F, 0xED, 0xCB, 0xA9};
    // ADPCM addresses count nibbles, so byte 0x2000 is nibble 0x4000. The first two nibbles of
    // each 8-byte frame are its header, so playing starts at +2, and 16 bytes end at nibble +31.
    hostArControlWrite(0x2000, frames, sizeof frames);
    HostAxVoice* v = Voice(HOST_AX_FORMAT_ADPCM, 0x4000 + 2, 0x4000 + 31, true, 0x4000 + 2,
                           {0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0});
    // The voice starts behind the first header and does not read it, so the header 0x11 and the
    // history 10, 0 are passed in. Setting them after Voice is early enough, as no frame runs
    // before the next delivery point.
    HostAxVoiceAdpcm adpcm = {{0, 0, 2048, 0, 4096, -2048}, 0, 0x11, 10, 0};
    hostAxSetVoiceAdpcm(v, &adpcm);
    Run(1);
    std::vector<int16_t> expected;
    int16_t yn1 = 10, yn2 = 0;
    while (expected.size() < 160) {
        int16_t out[14];
        for (int f = 0; f < 2; ++f) {
            // yn1 and yn2 run on from pass to pass and are not set back at the loop. Each pass
            // adds 28 samples, so six passes give 168, of which 160 are compared.
            hostAdpcmDecodeFrame(frames + 8 * f, adpcm.coefficients, &yn1, &yn2, out);
            expected.insert(expected.end(), out, out + 14);
        }
    }
    std::vector<int16_t> left = Channel(0);
    for (size_t i = 0; i < 160; ++i) ASSERT_EQ(left[i], Scaled(expected[i], 0x7FFF)) << i;
    // 160 samples are 5 loops of 28 and 20 more: the 7th sample of the second frame.
    EXPECT_EQ(hostAxGetVoiceCurrentAddress(v), 0x4000u + 16 + 2 + 6);
}

namespace {
std::vector<int32_t*> g_auxBlocks;
// The data is an array of block pointers, the first being left, with one 32-bit sample per pair.
// The library mixes in what the callback leaves there, and the context points to the test's call
// counter.
void DoubleLeft(void* data, void* context) {
    auto** blocks = static_cast<int32_t**>(data);
    g_auxBlocks.assign(blocks, blocks + 3);
    for (uint32_t i = 0; i < hostAxControlPairsPerFrame(); ++i) blocks[0][i] *= 2;
    *static_cast<int*>(context) += 1;
}
}  // namespace

TEST_F(AxVoiceTest, AuxBusesGoThroughTheirCallbacksBackIntoTheMix) {
    PutPcm16(0x10000, std::vector<int16_t>(400, 1000));
    int calls = 0;
    hostAxRegisterAuxACallback(DoubleLeft, &calls);
    // The fourth level is the send of the left channel to bus A; the direct levels are 0, so what
    // is heard has passed through DoubleLeft. A sample of 1000 is scaled to 998 and comes out as
    // 1996.
    Voice(HOST_AX_FORMAT_PCM16, 0x10000, 0x10000 + 399, false, 0x8000, {0, 0, 0, 0x7FFF, 0, 0, 0, 0, 0});
    // Bus B has no callback: its send is not heard.
    Voice(HOST_AX_FORMAT_PCM16, 0x10000, 0x10000 + 399, false, 0x8000, {0, 0, 0, 0, 0, 0, 0x7FFF, 0x7FFF, 0});
    Run(1);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(g_auxBlocks.size(), 3u);
    std::vector<int16_t> left = Channel(0), right = Channel(1);
    for (size_t i = 0; i < 160; ++i) {
        ASSERT_EQ(left[i], 2 * Scaled(1000, 0x7FFF)) << i;
        ASSERT_EQ(right[i], 0) << i;
    }
}

TEST_F(AxVoiceTest, TheFrameIsCutTo16BitsWhenItIsWritten) {
    PutPcm16(0x10000, std::vector<int16_t>(200, 30000));
    PutPcm16(0x20000, std::vector<int16_t>(200, -30000));
    // Two voices of 30000 on the left sum to about 60000 and two of -30000 on the right to about
    // -60000. The mix must hold such sums and clamp only at the end; a wrap to 16 bits would
    // change the sign.
    for (int i = 0; i < 2; ++i) Voice(HOST_AX_FORMAT_PCM16, 0x10000, 0x10000 + 199, false, 0x8000, {0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 2; ++i) Voice(HOST_AX_FORMAT_PCM16, 0x20000, 0x20000 + 199, false, 0x8000, {0, 0x7FFF, 0, 0, 0, 0, 0, 0, 0});
    Run(1);
    EXPECT_EQ(Channel(0)[0], 32767);
    EXPECT_EQ(Channel(1)[0], -32768);
}
