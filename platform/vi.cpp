// Host video interface: start-up, render mode, scanned frame buffer, black output, retraces.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gx_internal.h"
#include "os.h"
#include "os_internal.h"
#include "vi_control.h"

// 640 x 480 NTSC and 640 x 528 PAL, the whole embedded buffer copied one to one, centred on the
// screen (720 pixels wide; 480 and 574 visible lines).
const HostViRenderMode hostViNtsc480IntDf = {HOST_VI_NTSC, 640, 480, 480, 40, 0, 640, 480, true, true};
// The origins centre the picture: (720 - 640) / 2 = 40 across and (574 - 528) / 2 = 23 down.
const HostViRenderMode hostViPal528IntDf = {HOST_VI_PAL, 640, 528, 528, 40, 23, 640, 528, true, true};

namespace {

// Settings live twice: nextBlack and nextBuffer are what callers asked for, black and scanBuffer
// what the output shows. Only hostViFlush copies the first pair to the second.
struct ViState {
    bool initialized = false;
    int initCalls = 0;
    bool configured = false;
    HostViRenderMode mode{};
    bool nextBlack = true;  // the output starts black
    const void* nextBuffer = nullptr;
    bool black = true;
    const void* scanBuffer = nullptr;
    int flushes = 0;
    int retraces = 0;
    std::vector<HostViCall> log;
    std::string kinds;
};

// The state is built on first use, so a call made during another file's static construction still
// finds it ready.
ViState& S() {
    static ViState s;
    return s;
}

void Log(char kind, HostGxOp op, const void* pointer = nullptr, uint32_t value = 0, uint32_t second = 0) {
    auto& log = S().log;
    // At 65536 records this log stops growing, but later calls still reach the graphics log.
    if (log.size() < 65536) log.push_back(HostViCall{kind, pointer, value});
    hostgx::LogVideoCall(op, pointer, value, second);
}

}  // namespace

extern "C" {

void hostViInit(void) {
    ++S().initCalls;
    S().initialized = true;
    Log('I', HOST_GX_OP_VI_INIT);
}

bool hostViIsInitialized(void) {
    return S().initialized;
}

void hostViConfigure(const HostViRenderMode* mode) {
    // Logged before the null test, so a null mode leaves a record with value 0 although it changes
    // nothing.
    Log('C', HOST_GX_OP_VI_CONFIGURE, mode, mode ? mode->tvMode : 0, mode ? mode->xfbHeight : 0);
    if (!mode) return;
    S().mode = *mode;
    S().configured = true;
}

void hostViSetBlack(bool black) {
    Log('B', HOST_GX_OP_VI_SET_BLACK, nullptr, black);
    S().nextBlack = black;
}

void hostViSetNextFrameBuffer(const void* frameBuffer) {
    Log('N', HOST_GX_OP_VI_SET_NEXT_FRAME_BUFFER, frameBuffer);
    S().nextBuffer = frameBuffer;
}

void hostViFlush(void) {
    Log('F', HOST_GX_OP_VI_FLUSH);
    ViState& s = S();
    ++s.flushes;
    // The pending values are copied, not consumed: a second flush with no new settings hands over
    // the same ones.
    s.black = s.nextBlack;
    s.scanBuffer = s.nextBuffer;
}

void hostViWaitForRetrace(void) {
    Log('R', HOST_GX_OP_VI_WAIT_FOR_RETRACE);
    ViState& s = S();
    ++s.retraces;
    if (hostOsIsVirtualTime()) return;
    // Until a mode is configured the rate is 60.
    const uint64_t rate = s.configured && s.mode.tvMode == HOST_VI_PAL ? 50 : 60;
    const uint64_t period = HOST_OS_TIMER_CLOCK / rate;
    const uint64_t now = hostOsGetTime();
    // The wait is 1 to period ticks. With a period of 100, time 250 waits 50, and time 200,
    // exactly on a boundary, waits a full 100.
    const uint64_t wait = period - now % period;
    // Multiplied before dividing: the wait is under a second, so dividing first would give 0.
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait * 1000000000ull / HOST_OS_TIMER_CLOCK));
}

void hostViControlReset(void) {
    S() = ViState{};
}
int hostViControlInitCount(void) {
    return S().initCalls;
}
const HostViRenderMode* hostViControlMode(void) {
    return S().configured ? &S().mode : nullptr;
}
const void* hostViControlScanBuffer(void) {
    return S().scanBuffer;
}
bool hostViControlBlack(void) {
    return S().black;
}
int hostViControlFlushCount(void) {
    return S().flushes;
}
int hostViControlRetraceCount(void) {
    return S().retraces;
}

bool hostViControlScanToRgb(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgb) {
    const ViState& s = S();
    if (!s.scanBuffer || !s.configured || !rgb) return false;
    const uint32_t lineWidth = s.mode.fbWidth, lines = s.mode.xfbHeight;
    // Compared by subtraction because left + width could wrap: 4294967295 + 2 would come out as 1
    // and pass.
    if (left > lineWidth || width > lineWidth - left || top > lines || height > lines - top) return false;
    const auto* fb = static_cast<const uint8_t*>(s.scanBuffer);
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = fb + size_t{top + y} * lineWidth * 2;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t px = left + x;
            // Two pixels share four bytes, so the pair starts at the even pixel. Pixel 5 uses the
            // pair at byte 8 of the line: its Y is pair[2], with U in pair[1] and V in pair[3].
            const uint8_t* pair = line + (px & ~1u) * 2;
            // White, Y = 235 with U = V = 128, gives c = 298 * 219 = 65262, and (65262 + 128) >> 8
            // = 255 in each channel.
            const int c = 298 * (pair[(px & 1) * 2] - 16), d = pair[1] - 128, e = pair[3] - 128;
            uint8_t* out = rgb + (size_t{y} * width + x) * 3;
            out[0] = clamp((c + 409 * e + 128) >> 8);
            out[1] = clamp((c - 100 * d - 208 * e + 128) >> 8);
            out[2] = clamp((c + 516 * d + 128) >> 8);
        }
    }
    return true;
}

int hostViControlCallCount(void) {
    return static_cast<int>(S().log.size());
}
HostViCall hostViControlCall(int index) {
    const auto& log = S().log;
    if (index < 0 || static_cast<size_t>(index) >= log.size()) return HostViCall{0, nullptr, 0};
    return log[static_cast<size_t>(index)];
}
const char* hostViControlCallKinds(int first) {
    ViState& s = S();
    s.kinds.clear();
    // A negative first counts as 0; one past the end gives an empty string.
    for (size_t i = first < 0 ? 0 : static_cast<size_t>(first); i < s.log.size(); ++i)
        s.kinds += s.log[i].kind;
    // The text belongs to the shared state: the next call rewrites it and a reset discards it, so
    // copy it to keep it.
    return s.kinds.c_str();
}
void hostViControlClearLog(void) {
    // Only the records go; the init, flush and retrace counters keep their values.
    S().log.clear();
}

}  // extern "C"
