// Host audio libraries: start-up order and faults, the audio-frame clock on delivery points, and
// the output sinks.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ax_control.h"
#include "byte_order.h"
#include "os_control.h"
#include "support/temp_folder.h"

namespace {

constexpr uint64_t kTicksPerMillisecond = HOST_OS_TIMER_CLOCK / 1000;

int g_frames = 0;
void CountFrame() { ++g_frames; }

class AxTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostOsControlSetVirtualTime(true);
        hostOsControlSetTime(0);
        hostOsControlSetTicksPerRead(0);
        hostAxControlReset();
        g_frames = 0;
    }
    void TearDown() override { hostOsControlSetTicksPerRead(1); }

    static void StartAll() {
        hostAiInit(nullptr);
        hostAxInit();
        hostMixInit();
        hostAxRegisterCallback(CountFrame);
    }
    static void Advance(unsigned int milliseconds) { hostOsControlAdvanceTime(milliseconds * kTicksPerMillisecond); }
};

}  // namespace

TEST_F(AxTest, CallsOutsideTheLibrariesLifeAreFaults) {
    hostAxRegisterCallback(CountFrame);
    hostMixUpdateSettings();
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
    EXPECT_EQ(hostAxRegisterCallback(CountFrame), nullptr);
    EXPECT_EQ(hostAxRegisterCallback(nullptr), &CountFrame);
    hostMixUpdateSettings();
    EXPECT_EQ(hostAxControlMixUpdates(), 1);
    hostMixQuit();
    hostAxQuit();
    hostMixUpdateSettings();
    hostAxRegisterAuxACallback(nullptr, nullptr);
    hostAxQuit();
    EXPECT_EQ(hostAxControlFaults(), 9);
}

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
    Advance(10);
    hostOsYieldThread();
    EXPECT_EQ(g_frames, 3);
    hostOsRestoreInterrupts(was);
    EXPECT_EQ(g_frames, 5);
    EXPECT_EQ(hostAxControlFrames(), 5u);

    // The frame callback may change it; after the library stops, no frames come.
    hostAxRegisterCallback(nullptr);
    Advance(5);
    hostOsControlDeliver();
    EXPECT_EQ(g_frames, 5);
    EXPECT_EQ(hostAxControlFrames(), 6u);
    hostMixQuit();
    hostAxQuit();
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
    EXPECT_EQ(hostAxControlPairsPerFrame(), 240u);
    ASSERT_TRUE(hostAxControlOpenWav(path.c_str()));
    hostAxInit();
    Advance(10);
    hostOsControlDeliver();
    EXPECT_EQ(hostAxControlCapturedPairs(), 480u);
    hostAxControlClearCapture();
    EXPECT_EQ(hostAxControlCapturedPairs(), 0u);
    ASSERT_TRUE(hostAxControlCloseWav());
    EXPECT_FALSE(hostAxControlCloseWav());
    EXPECT_FALSE(hostAxControlOpenWav(folder.Path("missing/out.wav").c_str()));

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> wav(10000);
    wav.resize(std::fread(wav.data(), 1, wav.size(), f));
    std::fclose(f);
    ASSERT_EQ(wav.size(), 44u + 1920u);
    EXPECT_EQ(ReadLE32(&wav[4]), 36u + 1920u);
    EXPECT_EQ(ReadLE32(&wav[24]), 48000u);
    EXPECT_EQ(ReadLE32(&wav[40]), 1920u);
    hostAxQuit();
}
