// Host audio libraries: start-up state, the audio-frame clock on the OS layer's delivery points,
// and the output sinks (in-memory capture, WAV file).
#include <cstdio>
#include <cstring>
#include <vector>

#include "ax_control.h"
#include "byte_order.h"
#include "os_control.h"
#include "os_internal.h"

namespace {

constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / HOST_AX_FRAMES_PER_SECOND;
constexpr uint32_t kWavHeaderBytes = 44;

struct AxState {
    bool aiRunning = false;
    bool axRunning = false;
    bool mixRunning = false;
    uint32_t dspRate = HOST_AI_SAMPLE_RATE_32KHZ;
    int faults = 0;

    uint64_t frameStart = 0;  // time base at the start of the next frame
    uint32_t frames = 0;
    int mixUpdates = 0;
    HostAxFrameCallback frameCallback = nullptr;
    HostAxAuxCallback auxCallback[2] = {nullptr, nullptr};
    void* auxContext[2] = {nullptr, nullptr};

    std::vector<int16_t> mix;  // the frame being produced, left and right interleaved
    bool capture = false;
    std::vector<int16_t> captured;
    std::FILE* wav = nullptr;
    uint32_t wavRate = 0;
    uint32_t wavDataBytes = 0;
};

AxState& S() {
    static AxState s;
    return s;
}

uint32_t OutputRate() { return S().dspRate == HOST_AI_SAMPLE_RATE_48KHZ ? 48000u : 32000u; }
uint32_t PairsPerFrame() { return OutputRate() / HOST_AX_FRAMES_PER_SECOND; }

void Fault() { ++S().faults; }

void WriteWavHeader(std::FILE* f, uint32_t rate, uint32_t dataBytes) {
    unsigned char h[kWavHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    WriteLE32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WriteLE32(h + 16, 16);
    WriteLE16(h + 20, 1);  // integer PCM
    WriteLE16(h + 22, 2);
    WriteLE32(h + 24, rate);
    WriteLE32(h + 28, rate * 4);
    WriteLE16(h + 32, 4);
    WriteLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    WriteLE32(h + 40, dataBytes);
    std::fwrite(h, 1, sizeof h, f);
}

void WriteWavFrame(const std::vector<int16_t>& samples) {
    AxState& s = S();
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) WriteLE16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
    s.wavDataBytes += static_cast<uint32_t>(std::fwrite(bytes.data(), 1, bytes.size(), s.wav));
}

// One audio frame: the frame callback, then the frame's samples (silence: no voice is mixed
// yet) to the sinks.
void ProduceFrame() {
    AxState& s = S();
    ++s.frames;
    if (s.frameCallback) s.frameCallback();
    s.mix.assign(2 * size_t{PairsPerFrame()}, 0);
    if (s.capture) s.captured.insert(s.captured.end(), s.mix.begin(), s.mix.end());
    if (s.wav) WriteWavFrame(s.mix);
}

// Runs at every delivery point: every whole frame the time base has passed since the last.
int DeliveryHook() {
    AxState& s = S();
    if (!s.axRunning) return 0;
    uint64_t now = hostOsControlPeekTime();
    if (now < s.frameStart) {
        s.frameStart = now;  // the clock was set back (tests): count from here
        return 0;
    }
    int n = 0;
    while (s.axRunning && now - s.frameStart >= kFrameTicks) {
        s.frameStart += kFrameTicks;
        ProduceFrame();
        ++n;
    }
    return n;
}

void RegisterAux(int bus, HostAxAuxCallback callback, void* context) {
    AxState& s = S();
    if (!s.axRunning) {
        Fault();
        return;
    }
    s.auxCallback[bus] = callback;
    s.auxContext[bus] = context;
}

}  // namespace

extern "C" {

void hostAiInit(void*) {
    AxState& s = S();
    if (s.aiRunning) return;
    s.aiRunning = true;
    s.dspRate = HOST_AI_SAMPLE_RATE_32KHZ;
}

void hostAiSetDspSampleRate(uint32_t rate) {
    AxState& s = S();
    if (!s.aiRunning || (rate != HOST_AI_SAMPLE_RATE_32KHZ && rate != HOST_AI_SAMPLE_RATE_48KHZ)) {
        Fault();
        return;
    }
    s.dspRate = rate;
}

void hostAxInit(void) {
    AxState& s = S();
    if (!s.aiRunning || s.axRunning) {
        Fault();
        return;
    }
    s.axRunning = true;
    s.frames = 0;
    s.frameStart = hostOsControlPeekTime();
    hostOsAddDeliveryHook(DeliveryHook);
}

void hostAxQuit(void) {
    AxState& s = S();
    if (!s.axRunning) {
        Fault();
        return;
    }
    s.axRunning = false;
    s.frameCallback = nullptr;
    s.auxCallback[0] = s.auxCallback[1] = nullptr;
    s.auxContext[0] = s.auxContext[1] = nullptr;
}

HostAxFrameCallback hostAxRegisterCallback(HostAxFrameCallback callback) {
    AxState& s = S();
    if (!s.axRunning) {
        Fault();
        return nullptr;
    }
    HostAxFrameCallback old = s.frameCallback;
    s.frameCallback = callback;
    return old;
}

void hostAxRegisterAuxACallback(HostAxAuxCallback callback, void* context) { RegisterAux(0, callback, context); }
void hostAxRegisterAuxBCallback(HostAxAuxCallback callback, void* context) { RegisterAux(1, callback, context); }

void hostMixInit(void) {
    AxState& s = S();
    if (!s.axRunning || s.mixRunning) {
        Fault();
        return;
    }
    s.mixRunning = true;
}

void hostMixQuit(void) {
    AxState& s = S();
    if (!s.mixRunning) {
        Fault();
        return;
    }
    s.mixRunning = false;
}

void hostMixUpdateSettings(void) {
    AxState& s = S();
    if (!s.mixRunning) {
        Fault();
        return;
    }
    ++s.mixUpdates;
}

// ---- controls ----
void hostAxControlReset(void) {
    hostAxControlCloseWav();
    S() = AxState{};
    // The delivery hook stays registered with the OS layer; it finds the clock stopped.
}

int hostAxControlFaults(void) { return S().faults; }
bool hostAxControlAiRunning(void) { return S().aiRunning; }
bool hostAxControlAxRunning(void) { return S().axRunning; }
bool hostAxControlMixRunning(void) { return S().mixRunning; }
uint32_t hostAxControlDspSampleRate(void) { return S().dspRate; }
uint32_t hostAxControlOutputRate(void) { return OutputRate(); }
uint32_t hostAxControlPairsPerFrame(void) { return PairsPerFrame(); }
uint32_t hostAxControlFrames(void) { return S().frames; }
int hostAxControlMixUpdates(void) { return S().mixUpdates; }
HostAxFrameCallback hostAxControlFrameCallback(void) { return S().frameCallback; }
void hostAxControlAuxCallback(int bus, HostAxAuxCallback* callback, void** context) {
    bool valid = bus == 0 || bus == 1;
    if (callback) *callback = valid ? S().auxCallback[bus] : nullptr;
    if (context) *context = valid ? S().auxContext[bus] : nullptr;
}

void hostAxControlSetCapture(bool on) { S().capture = on; }
uint32_t hostAxControlCapturedPairs(void) { return static_cast<uint32_t>(S().captured.size() / 2); }
const int16_t* hostAxControlCapturedSamples(void) { return S().captured.data(); }
void hostAxControlClearCapture(void) { S().captured.clear(); }

bool hostAxControlOpenWav(const char* path) {
    AxState& s = S();
    hostAxControlCloseWav();
    if (!path) return false;
    s.wav = std::fopen(path, "wb");
    if (!s.wav) return false;
    s.wavRate = OutputRate();
    s.wavDataBytes = 0;
    WriteWavHeader(s.wav, s.wavRate, 0);
    return true;
}

bool hostAxControlCloseWav(void) {
    AxState& s = S();
    if (!s.wav) return false;
    bool ok = std::fseek(s.wav, 0, SEEK_SET) == 0;
    if (ok) WriteWavHeader(s.wav, s.wavRate, s.wavDataBytes);
    ok = ok && !std::ferror(s.wav);
    ok = std::fclose(s.wav) == 0 && ok;
    s.wav = nullptr;
    return ok;
}

}  // extern "C"
