// Fixture of the tests that draw through the console context: a display (NTSC unless a test
// opens another) and a console context made by the device (its clear shader is the device's
// "simple" shader).
#pragma once
#include "device_test_support.h"
#include "test_shader.h"

class ConsoleTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Open(640, 480, DISPLAY_NTSC);
    }
    void TearDown() override {
        Close();
        DeviceTest::TearDown();
    }
    void Open(int width, int height, mddiDisplayMode mode) {
        display = NewDisplay(width, height, mode);
        ASSERT_NE(display, nullptr);
        context = static_cast<gcContext*>(device->NewRenderContext(display));
        ASSERT_NE(context, nullptr);
    }
    void Close() {
        if (context) context->Release();  // and the display with it
        context = nullptr;
    }
    static const HostGxState& M() { return *hostGxControlState(); }

    gcDisplay* display = nullptr;
    gcContext* context = nullptr;
};
