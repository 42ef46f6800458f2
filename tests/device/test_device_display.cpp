// The console display: start-up sequence, swaps, the frame-buffer re-point, surfaces.
#include <cstdint>
#include <cstring>
#include <string>

#include "device_test_support.h"

namespace {

// The display's start-up after the buffers are taken, then its two swaps.
const char kStartUp[] =
    "hostGxInit\nhostViInit\nhostViConfigure\nhostViSetBlack\nhostViSetNextFrameBuffer\nhostGxSetViewport\n"
    "hostViFlush\nhostGxDrawDone\nhostGxSetCopyClear\n"
    // SwapBuffers(true)
    "hostGxDrawDone\nhostGxSetDispCopySrc\nhostGxSetDispCopyDst\nhostGxCopyDisp\n"
    "hostGxDrawDone\n"
    // SwapBuffers(false)
    "hostGxDrawDone\nhostViWaitForRetrace\nhostGxSetDispCopySrc\nhostGxSetDispCopyDst\nhostGxCopyDisp\n"
    "hostGxDrawDone\nhostGxSetPixelFmt\n";

// An address is a multiple of 32 when its low five bits are zero.
bool Aligned32(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 31u) == 0;
}

}  // namespace

using DisplayTest = DeviceTest;

TEST_F(DisplayTest, InitDisplaySetsUpTheProcessorAndTheVideoInterfaceCallForCall) {
    // The expected frame-buffer size is two bytes a pixel: 640 x 480 x 2 = 614400 and 640 x 528 x
    // 2 = 675840.
    const struct {
        int width, height;
        mddiDisplayMode mode;
        uint32_t frameBytes;
        const HostViRenderMode* renderMode;
    } cases[] = {
        {640, 480, DISPLAY_NTSC, 614400, &hostViNtsc480IntDf},
        {640, 528, DISPLAY_PAL, 675840, &hostViPal528IntDf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // The logs are emptied for each case, because the checks below address calls by their
        // index from the start of the log.
        hostGxControlReset();
        hostGxControlSetLogging(true);
        hostViControlReset();
        gcDisplay* display = NewDisplay(c.width, c.height, c.mode);
        ASSERT_NE(display, nullptr);
        // The graphics and video calls share one log, and this compares all 21 of them in order.
        // It also fixes the meaning of the indices used below: 0 is hostGxInit, 2 hostViConfigure,
        // 5 the viewport, 8 the copy clear and 20 the final pixel format.
        EXPECT_EQ(OpNames(0), kStartUp) << hostGxControlLogText(0, -1);
        ASSERT_TRUE(display->IsInitialised());
        EXPECT_EQ(display->GetFrameBufferSize(), c.frameBytes);
        EXPECT_TRUE(Aligned32(display->GetFrameBuffer()));
        EXPECT_TRUE(Aligned32(display->GetFifo()));
        EXPECT_EQ(display->GetDisplayMode(), DISPLAY_NTSC);  // whatever the mode
        EXPECT_EQ(display->GetMode(), c.mode);
        EXPECT_EQ(display->GetWidth(), c.width);
        EXPECT_EQ(display->GetHeight(), c.height);
        EXPECT_EQ(display->GetDepth(), 32);
        EXPECT_EQ(display->GetNumColourBuffer(), 2);
        EXPECT_EQ(display->GetBufferMask(), 0xFFFFFFFFu);
        EXPECT_EQ(display->GetFreeTextureMem(), -1);

        // The arguments of the start-up.
        const HostGxCall init = hostGxControlCall(0);
        EXPECT_EQ(init.object, display->GetFifo());
        EXPECT_EQ(init.arg[0].u, 0xC0000u);
        EXPECT_EQ(hostGxControlState()->fifoSize, 0xC0000u);
        // The render mode is compared by address, so the display has to hand over the library's
        // own table and not a copy of it.
        EXPECT_EQ(hostGxControlCall(2).object, c.renderMode);
        EXPECT_EQ(hostGxControlCall(3).arg[0].u, 0u);  // not black
        EXPECT_EQ(hostGxControlCall(4).object, display->GetFrameBuffer());
        const HostGxCall viewport = hostGxControlCall(5);
        const float expected[6] = {0, 0, static_cast<float>(c.width), static_cast<float>(c.height), 0, 1};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(viewport.arg[i].f, expected[i]);
        const HostGxCall clear = hostGxControlCall(8);
        EXPECT_EQ(clear.arg[0].u, 0u);  // red, green, blue, alpha 0
        // The clear depth is the largest 24-bit value, the far end of the range, which fits the
        // 24-bit depth format checked further down.
        EXPECT_EQ(clear.arg[1].u, 0x00FFFFFFu);
        // Indices 10 to 12 belong to the first swap, after its hostGxDrawDone at 9: the source
        // rectangle, the destination and the copy itself.
        const HostGxCall src = hostGxControlCall(10);
        EXPECT_EQ(src.arg[0].u, 0u);
        EXPECT_EQ(src.arg[1].u, 0u);
        EXPECT_EQ(src.arg[2].u, static_cast<uint32_t>(c.width));
        EXPECT_EQ(src.arg[3].u, static_cast<uint32_t>(c.height));
        EXPECT_EQ(hostGxControlCall(11).arg[1].u, static_cast<uint32_t>(c.height));
        const HostGxCall copy = hostGxControlCall(12);
        EXPECT_EQ(copy.object, display->GetFrameBuffer());
        EXPECT_EQ(copy.arg[0].u, 1u);  // and clear
        const HostGxCall pixel = hostGxControlCall(hostGxControlCallCount() - 1);
        EXPECT_EQ(pixel.arg[0].u, HOST_GX_PF_RGB8_Z24);
        EXPECT_EQ(pixel.arg[1].u, HOST_GX_ZC_LINEAR);

        // What the video interface shows.
        ASSERT_NE(hostViControlMode(), nullptr);
        EXPECT_EQ(hostViControlMode()->xfbHeight, c.renderMode->xfbHeight);
        EXPECT_EQ(hostViControlScanBuffer(), display->GetFrameBuffer());
        EXPECT_FALSE(hostViControlBlack());
        // Start-up swaps twice but only SwapBuffers(false) waits, so exactly one retrace has
        // passed.
        EXPECT_EQ(hostViControlRetraceCount(), 1);
        display->Release();
    }
}

TEST_F(DisplayTest, OtherModesLeaveTheDisplayUninitialised) {
    auto* display = static_cast<gcDisplay*>(device->NewDisplay(7));
    ASSERT_NE(display, nullptr);
    display->SwapBuffers(false);  // before InitDisplay: nothing
    // The unsupported mode returns 0, just as the successful call further down does. The return
    // value therefore does not tell them apart; IsInitialised does.
    EXPECT_EQ(display->InitDisplay(640, 480, 32, static_cast<mddiDisplayMode>(1), 2, 1, 0), 0);
    EXPECT_FALSE(display->IsInitialised());
    EXPECT_EQ(display->GetFifo(), nullptr);
    EXPECT_EQ(display->GetLastError(), MDDI_ERROR_NONE);  // nothing reports it
    display->SwapBuffers(false);
    display->SwapBuffers(true);
    // The count covers all three swaps on this display, before and after the refused set-up:
    // without buffers a swap must not touch the graphics processor or the video interface.
    EXPECT_EQ(hostGxControlCallCount(), 0) << hostGxControlLogText(0, -1);
    EXPECT_EQ(hostViControlCallCount(), 0);

    // The three-value form is NTSC with the usual trailing values.
    EXPECT_EQ(display->InitDisplay(640, 480, 32), 0);
    EXPECT_TRUE(display->IsInitialised());
    EXPECT_EQ(display->GetMode(), DISPLAY_NTSC);
    EXPECT_EQ(hostViControlMode()->tvMode, HOST_VI_NTSC);
    display->Release();
}

TEST_F(DisplayTest, SwapsWaitOnlyWhenAskedAndRepointTheVideoOnceAfterAReset) {
    gcDisplay* display = NewDisplay();
    hostViControlClearLog();
    // Start-up has already waited for a retrace, so the checks compare with this count and not
    // with zero.
    const int retraces = hostViControlRetraceCount();

    display->SwapBuffers(true);
    EXPECT_EQ(hostViControlRetraceCount(), retraces);
    display->SwapBuffers(false);
    EXPECT_EQ(hostViControlRetraceCount(), retraces + 1);
    // The string has one letter for each video call since the log was cleared: R for a wait for
    // retrace, N for setting the next frame buffer, F for a flush. A lone R shows that the swap
    // with `true` made no video call.
    EXPECT_STREQ(hostViControlCallKinds(0), "R");

    // A movie took the video interface over; the reset brings it back with the next swap only.
    static unsigned char movieFrame[64];
    hostViSetNextFrameBuffer(movieFrame);
    hostViFlush();
    // The movie's own two calls are cleared away, so that the N and F seen below can only come
    // from the display.
    hostViControlClearLog();
    display->ForceXFBReset();
    EXPECT_EQ(hostViControlScanBuffer(), movieFrame);  // nothing happens before the swap
    const int mark = hostGxControlMark();
    // The reset stays pending until this swap. It sends the frame buffer's address and the flush
    // once and clears the flag, even though the swap does not wait for a retrace.
    display->SwapBuffers(true);
    EXPECT_STREQ(hostViControlCallKinds(0), "NF");
    EXPECT_EQ(hostViControlCall(0).pointer, display->GetFrameBuffer());
    EXPECT_EQ(hostViControlScanBuffer(), display->GetFrameBuffer());
    EXPECT_FALSE(display->IsResetPending());
    // The picture is copied before the video interface is pointed at it.
    EXPECT_EQ(OpNames(mark),
              "hostGxDrawDone\nhostGxSetDispCopySrc\nhostGxSetDispCopyDst\nhostGxCopyDisp\n"
              "hostViSetNextFrameBuffer\nhostViFlush\n");
    // With the flag cleared, these swaps do not point the video interface again. The log only
    // gains the R of the waiting swap and goes from NF to NFR.
    display->SwapBuffers(true);
    display->SwapBuffers(false);
    EXPECT_STREQ(hostViControlCallKinds(0), "NFR");
    display->Release();
}

TEST_F(DisplayTest, SurfacesDescribeTheirPixelsAndReadPixelsLeavesThemAlone) {
    gcDisplay* display = NewDisplay();
    mddiSurface* surface = display->NewSurface(4, 2);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetPixelFormat(), PIXEL_ARGB8888);
    EXPECT_EQ(surface->GetWidth(), 4);
    EXPECT_EQ(surface->GetHeight(), 2);
    EXPECT_EQ(surface->GetDepth(), 32);
    mddiLockInfo* info = surface->Lock(LOCK_DEFAULT);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->bits, nullptr);
    EXPECT_EQ(info->width, 4);
    EXPECT_EQ(info->height, 2);
    EXPECT_EQ(info->depth, 32);
    EXPECT_EQ(info->format, PIXEL_ARGB8888);
    EXPECT_FALSE(info->native);
    // Four pixels of four bytes make a row of 16 bytes with no padding.
    EXPECT_EQ(info->pitch, 16);

    // Written through the description, 0xAARRGGBB lands red first, then green, blue, alpha.
    const uint32_t argb = 0x80112233u;
    // Each channel is masked out, shifted down and then shifted up to its new place. For
    // 0x80112233, red 0x11 goes to the lowest byte, green 0x22 stays in the second, blue 0x33
    // moves to the third and alpha 0x80 stays on top, giving 0x80332211.
    const uint32_t word = ((argb & 0x00FF0000u) >> info->redRight << info->redLeft) |
                          ((argb & 0x0000FF00u) >> info->greenRight << info->greenLeft) |
                          ((argb & 0x000000FFu) >> info->blueRight << info->blueLeft) |
                          ((argb & 0xFF000000u) >> info->alphaRight << info->alphaLeft);
    EXPECT_EQ(word & info->redMask, 0x11u);
    EXPECT_EQ(word & info->greenMask, 0x2200u);
    EXPECT_EQ(word & info->blueMask, 0x330000u);
    EXPECT_EQ(word & info->alphaMask, 0x80000000u);

    // The pattern fills the whole surface, two rows of 16 bytes. Both pixel calls return 0 without
    // changing a byte of it.
    std::memset(info->bits, 0x5A, 32);
    surface->Unlock();
    mddiRect rect{0, 0, 4, 2};
    EXPECT_EQ(display->ReadPixels(surface, &rect), 0);
    EXPECT_EQ(display->WritePixels(surface, &rect), 0);
    // The bits are read through the lock's description after Unlock, so this check has to come
    // before the surface is released.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(info->bits[i], 0x5A) << i;
    surface->Release();

    // A zero or negative size gives no surface at all, so callers of NewSurface must be ready for
    // null.
    EXPECT_EQ(display->NewSurface(0, 4), nullptr);
    EXPECT_EQ(display->NewSurface(-2, 4), nullptr);
    display->Release();
}
