// Collects what reaches the OS layer's report output (where the engine's debug log ends) while it
// lives.
#pragma once
#include <string>

#include "os_control.h"

class ReportCapture {
public:
    ReportCapture() {
        Text().clear();
        hostOsControlSetReportSink([](const char* text) { Text() += text; });
    }
    ~ReportCapture() { hostOsControlSetReportSink(nullptr); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    // Everything reported so far; Take also empties it.
    const std::string& Get() const { return Text(); }
    std::string Take() {
        std::string text;
        text.swap(Text());
        return text;
    }

private:
    static std::string& Text() {
        static std::string text;
        return text;
    }
};
