// Fixture of the device tests: host graphics and video reset with the call log on, the static
// device, and the engine debug log's errors captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gcDevice.h"
#include "gcDisplay.h"
#include "gx_control.h"
#include "os_control.h"
#include "recording_console_context.h"
#include "tDebug.h"
#include "vi_control.h"

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostOsControlSetVirtualTime(true);
        hostGxControlReset();
        hostGxControlSetLogging(true);
        hostViControlReset();
        mddiDevice* d = nullptr;
        ASSERT_EQ(mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &d), MDDI_ERROR_NONE);
        device = static_cast<gcDevice*>(d);
        errors().clear();
        for (int i = 0; i < tDebug::HANDLERS; ++i) {
            savedHandlers[i] = tDebug::debugHandlers[tDebug::DEBUG_ERROR][i];
            tDebug::debugHandlers[tDebug::DEBUG_ERROR][i] = nullptr;
        }
        tDebug::debugHandlers[tDebug::DEBUG_ERROR][0] = [](const char* text) { errors().push_back(text); };
    }
    void TearDown() override {
        for (int i = 0; i < tDebug::HANDLERS; ++i)
            tDebug::debugHandlers[tDebug::DEBUG_ERROR][i] = savedHandlers[i];
    }

    // A display of the device, initialised for NTSC (mode 0) or PAL (mode 2).
    gcDisplay* NewDisplay(int width = 640, int height = 480, mddiDisplayMode mode = DISPLAY_NTSC) {
        auto* display = static_cast<gcDisplay*>(device->NewDisplay(0));
        if (display) display->InitDisplay(width, height, 32, mode, 2, 1, 0);
        return display;
    }

    // The operations logged from `first` on, by name, one a line.
    static std::string OpNames(int first) {
        std::string names;
        for (int i = first; i < hostGxControlCallCount(); ++i)
            names += std::string(hostGxControlOpName(hostGxControlCall(i).op)) + "\n";
        return names;
    }

    static std::vector<std::string>& errors() {
        static std::vector<std::string> e;
        return e;
    }

    gcDevice* device = nullptr;
    tDebug::Handler savedHandlers[tDebug::HANDLERS] = {};
};
