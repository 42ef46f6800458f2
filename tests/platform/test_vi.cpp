// Host video interface: render mode, staged settings handed over by flush, retraces.
#include <gtest/gtest.h>

#include <string>

#include "os_control.h"
#include "vi_control.h"

namespace {

class ViTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostViControlReset();
        hostOsControlSetVirtualTime(true);
    }
    // The time mode outlives the test. Restoring it here also covers a test that stops early at a
    // failed ASSERT while in real time.
    void TearDown() override { hostOsControlSetVirtualTime(true); }
};

}  // namespace

TEST_F(ViTest, SettingsWaitForTheFlush) {
    EXPECT_EQ(hostViControlMode(), nullptr);
    EXPECT_TRUE(hostViControlBlack());
    hostViInit();
    hostViConfigure(&hostViPal528IntDf);
    ASSERT_NE(hostViControlMode(), nullptr);
    EXPECT_EQ(hostViControlMode()->tvMode, uint32_t{HOST_VI_PAL});
    EXPECT_EQ(hostViControlMode()->xfbHeight, 528);
    EXPECT_EQ(hostViNtsc480IntDf.efbHeight, 480);

    // Only the address matters. It is static because the video state still holds the pointer after
    // the test returns.
    static unsigned char frame[16];
    hostViSetBlack(false);
    hostViSetNextFrameBuffer(frame);
    EXPECT_EQ(hostViControlScanBuffer(), nullptr);
    EXPECT_TRUE(hostViControlBlack());
    hostViFlush();
    EXPECT_EQ(hostViControlScanBuffer(), frame);
    EXPECT_FALSE(hostViControlBlack());
    hostViWaitForRetrace();
    hostViWaitForRetrace();
    EXPECT_EQ(hostViControlFlushCount(), 1);
    EXPECT_EQ(hostViControlRetraceCount(), 2);
    // One letter for each call in order: init, configure, black, next buffer, flush and two
    // retraces. The indexes below count along this string, so 2 is the black call and 3 the buffer
    // call.
    EXPECT_STREQ(hostViControlCallKinds(0), "ICBNFRR");
    EXPECT_EQ(hostViControlCall(3).pointer, frame);
    EXPECT_EQ(hostViControlCall(2).value, 0u);
    EXPECT_EQ(hostViControlCall(99).kind, 0);
    hostViControlClearLog();
    EXPECT_EQ(hostViControlCallCount(), 0);
    EXPECT_EQ(hostViControlScanBuffer(), frame);  // the log only
}

TEST_F(ViTest, RetraceInRealTimeWaitsForTheNextFieldBoundary) {
    hostOsControlSetVirtualTime(false);
    for (const HostViRenderMode* mode : {&hostViNtsc480IntDf, &hostViPal528IntDf}) {
        hostViConfigure(mode);
        const uint64_t period = HOST_OS_TIMER_CLOCK / (mode->tvMode == HOST_VI_PAL ? 50 : 60);
        const uint64_t before = hostOsGetTime();
        hostViWaitForRetrace();
        // The boundary is the first multiple of the period after the start: with a period of 100,
        // both 200 and 250 wait until 300. Real time may run past it, so only the lower bound is
        // checked.
        EXPECT_GE(hostOsGetTime(), (before / period + 1) * period);
    }
}
