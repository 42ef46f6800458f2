// Host audio libraries: start-up state, the audio-frame clock on the OS layer's delivery points,
// the hardware voices and their mixer, and the output sinks (in-memory capture, WAV file).
#include <cstdio>
#include <cstring>
#include <vector>

#include "adpcm.h"
#include "ar_internal.h"
#include "ax_control.h"
#include "byte_order.h"
#include "os_control.h"
#include "os_internal.h"

// One hardware voice: what its owner set, and the converter's running state.
struct HostAxVoice {
    bool acquired = false;
    uint32_t priority = 0;
    // Changing the priority later does not renew this number.
    uint64_t sequence = 0;  // acquisition order, oldest first among equals when one is taken
    HostAxVoiceDropCallback dropCallback = nullptr;
    void* userContext = nullptr;
    // Set by hostAxControlDropVoice and acted on at the next delivery point while the library
    // runs.
    bool dropPending = false;

    uint32_t state = HOST_AX_VOICE_STOP;
    uint32_t srcType = HOST_AX_SRC_TYPE_NONE;
    uint32_t ratio = 0x10000;  // 16.16
    uint32_t frac = 0;         // of the current input sample, 0 to 0xFFFF
    bool loop = false;
    uint32_t format = HOST_AX_FORMAT_ADPCM;
    // Addresses count in the format's own unit: nibbles for ADPCM, bytes for 8-bit PCM, 16-bit
    // samples for 16-bit PCM. The end address is the last one played, not one past it.
    uint32_t loopAddress = 0;
    uint32_t endAddress = 0;
    uint32_t currentAddress = 0;
    HostAxVoiceAdpcm adpcm{};
    // The envelope in 15-bit fixed point, 0 to 0x7FFF. MixVoice adds the delta after each output
    // sample and keeps the result in this range.
    int32_t volume = 0;
    int32_t volumeDelta = 0;
    HostAxVoiceMix mix{};

    // The converter interpolates between the sample at the current address and the one after it
    // in play order; both are read when the voice first plays from a new address.
    bool primed = false;
    int32_t current = 0;
    int32_t next = 0;
};

namespace {

constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / HOST_AX_FRAMES_PER_SECOND;
constexpr uint32_t kWavHeaderBytes = 44;
// Sized for 48 kHz, the higher of the two rates, so the same arrays hold the shorter frames of 32
// kHz.
constexpr uint32_t kMaxPairs = 48000 / HOST_AX_FRAMES_PER_SECOND;
constexpr uint32_t kMaxRatio = 0x40000;  // 4.0

// The nine buses of a frame.
enum Bus { kLeft, kRight, kSurround, kAuxALeft, kAuxARight, kAuxASurround, kAuxBLeft, kAuxBRight, kAuxBSurround, kBuses };

// The whole state of the device. hostAxControlReset assigns a fresh value, so a new field needs
// its starting value here.
struct AxState {
    bool aiRunning = false;
    bool axRunning = false;
    bool mixRunning = false;
    uint32_t dspRate = HOST_AI_SAMPLE_RATE_32KHZ;
    // Calls refused for a wrong state or argument; a refused call changes nothing but this count.
    int faults = 0;

    uint64_t frameStart = 0;  // time base at the start of the next frame
    uint32_t frames = 0;
    int mixUpdates = 0;
    HostAxFrameCallback frameCallback = nullptr;
    HostAxAuxCallback auxCallback[2] = {nullptr, nullptr};
    void* auxContext[2] = {nullptr, nullptr};

    HostAxVoice voices[HOST_AX_MAX_VOICES];
    // Read only when a voice is acquired; voices already held beyond a lowered limit play on.
    uint32_t voiceLimit = HOST_AX_MAX_VOICES;
    uint64_t acquisitions = 0;

    // Sums are kept in 32 bits, so loud voices may pass the 16-bit range and come back into it
    // when others cancel them. ProduceFrame clamps only the final sum.
    int32_t buses[kBuses][kMaxPairs] = {};
    std::vector<int16_t> mix;  // the frame being produced, left and right interleaved
    std::vector<int16_t> surround;
    bool capture = false;
    std::vector<int16_t> captured;
    std::vector<int16_t> capturedSurround;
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

int16_t Clamp16(int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

uint32_t Join(uint16_t hi, uint16_t lo) { return (uint32_t{hi} << 16) | lo; }

// ---- The voices' sample data ----

// One voice's reading of audio RAM in one format. Reads outside audio RAM give silence.
template <uint32_t Format>
struct Reader {
    // The address after `a` in play order: ADPCM skips the two header nibbles of each frame.
    static uint32_t Next(uint32_t a) {
        // An ADPCM frame is 16 nibbles and its first two are the header, so after nibble 15 comes
        // 18, not 16.
        uint32_t n = a + 1;
        if (Format == HOST_AX_FORMAT_ADPCM && (n & 15) == 0) n += 2;
        return n;
    }
    // The sample at `a`; ADPCM decodes it, going on from the voice's history.
    static int32_t Fetch(HostAxVoice& v, const unsigned char* aram, uint32_t a) {
        if (Format == HOST_AX_FORMAT_PCM16) {
            // Widened before doubling, since a large 32-bit address would wrap and land inside
            // audio RAM again.
            uint64_t byte = uint64_t{a} * 2;
            if (byte + 2 > HOST_AR_SIZE) return 0;
            return static_cast<int16_t>(ReadBE16(aram + byte));
        } else if (Format == HOST_AX_FORMAT_PCM8) {
            if (a >= HOST_AR_SIZE) return 0;
            // 8-bit data is unsigned with 128 as silence: 0 becomes -32768 and 255 becomes 32512.
            return (int32_t{aram[a]} - 128) * 256;
        } else {
            uint32_t byte = a >> 1;
            if (byte >= HOST_AR_SIZE) return 0;
            // The header is the first byte of the 8-byte frame that holds the nibble. Address 18
            // takes its header from byte 8 and its value from the high half of byte 9.
            uint8_t header = aram[(a >> 4) << 3];
            uint32_t nibble = (a & 1) ? (aram[byte] & 15u) : (aram[byte] >> 4);
            // Decoding moves the voice's history on, so each ADPCM sample has to be fetched once
            // and in play order. This is why the converter keeps the current and next samples
            // instead of reading them again.
            return hostAdpcmDecodeSample(v.adpcm.coefficients, header, nibble, &v.adpcm.history1, &v.adpcm.history2);
        }
    }
    // The sample after the current one: past the end, the loop's first or silence.
    static int32_t Lookahead(HostAxVoice& v, const unsigned char* aram) {
        // At a loop the first looped sample is decoded with the history left by the end of the
        // data; the history is not reloaded. Without a loop the last sample fades towards zero.
        if (v.currentAddress >= v.endAddress) return v.loop ? Fetch(v, aram, v.loopAddress) : 0;
        return Fetch(v, aram, Next(v.currentAddress));
    }
    // Moves to the next input sample; false when the voice stopped at its end.
    static bool Advance(HostAxVoice& v, const unsigned char* aram) {
        // The test comes before the step, so the sample at the end address is itself played: a
        // voice from 0 to 3 gives four input samples at ratio 1.0. One that starts beyond its end
        // plays a single sample, then loops or stops.
        if (v.currentAddress >= v.endAddress) {
            // A voice that stops is also moved to its loop address, which is what
            // hostAxGetVoiceCurrentAddress then reports.
            v.currentAddress = v.loopAddress;
            if (!v.loop) {
                v.state = HOST_AX_VOICE_STOP;
                return false;
            }
        } else {
            v.currentAddress = Next(v.currentAddress);
        }
        // The look-ahead was already read from where the voice has now arrived, the loop start
        // included, so it becomes the current sample without a second fetch.
        v.current = v.next;
        v.next = Lookahead(v, aram);
        return true;
    }
    // 16-bit PCM whose whole frame, the sample after it included, lies before the end address
    // and inside audio RAM: read straight from memory. The same samples as the general loop.
    static bool FastPcm16(HostAxVoice& v, const unsigned char* aram, int32_t* out, uint32_t n, uint32_t step,
                          uint32_t frac) {
        const uint64_t last = frac + uint64_t{step} * n;  // 16.16 position after the frame
        // The address of the look-ahead sample once the frame is done. From address 100 with no
        // fraction, ratio 1.5 and 4 samples, the position moves by 6, so reach is 107 and the end
        // address must be at least 107.
        const uint64_t reach = uint64_t{v.currentAddress} + (last >> 16) + 1;
        // Near the end, at a loop or close to the top of audio RAM the general loop has to do the
        // work. Nothing in the voice has changed when this returns false, so falling back is
        // harmless.
        if (v.currentAddress >= v.endAddress || reach > v.endAddress || 2 * (reach + 1) > HOST_AR_SIZE) return false;
        const unsigned char* p = aram + 2 * uint64_t{v.currentAddress};
        uint64_t position = frac;
        for (uint32_t i = 0; i < n; ++i, position += step) {
            const unsigned char* s = p + 2 * (position >> 16);
            int32_t a = static_cast<int16_t>(ReadBE16(s));
            int32_t b = static_cast<int16_t>(ReadBE16(s + 2));
            // The difference of two samples can reach 65535 and the fraction too, so the product
            // needs 64 bits. Halfway between 100 and 200 (fraction 0x8000) gives 150.
            out[i] = a + static_cast<int32_t>((int64_t{b - a} * static_cast<int64_t>(position & 0xFFFF)) >> 16);
        }
        v.currentAddress += static_cast<uint32_t>(position >> 16);
        v.frac = static_cast<uint32_t>(position & 0xFFFF);
        // Leaves the voice as the general loop would, so the next frame can take either path.
        v.current = static_cast<int16_t>(ReadBE16(aram + 2 * uint64_t{v.currentAddress}));
        v.next = static_cast<int16_t>(ReadBE16(aram + 2 * uint64_t{v.currentAddress} + 2));
        return true;
    }
    // Converts up to n output samples into out; fewer when the voice stops at its end.
    static uint32_t Resample(HostAxVoice& v, const unsigned char* aram, int32_t* out, uint32_t n) {
        // Reads the first two samples after a new address or new ADPCM data. It waits until the
        // voice plays, so the setters may come in either order beforehand.
        if (!v.primed) {
            v.current = Fetch(v, aram, v.currentAddress);
            v.next = Lookahead(v, aram);
            v.primed = true;
        }
        const bool interpolate = v.srcType == HOST_AX_SRC_TYPE_LINEAR;
        // Without interpolation the ratio and the stored fraction are ignored, and one input
        // sample is used for each output sample.
        const uint32_t step = interpolate ? v.ratio : 0x10000;
        uint32_t frac = interpolate ? v.frac : 0;
        if (Format == HOST_AX_FORMAT_PCM16 && FastPcm16(v, aram, out, n, step, frac)) return n;
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = v.current + static_cast<int32_t>((int64_t{v.next - v.current} * frac) >> 16);
            frac += step;
            // The ratio may be as high as 4.0, so one output sample can pass several inputs, and
            // each must go through Advance to keep the ADPCM history right. A ratio of 0 never
            // advances and holds the current sample.
            while (frac >= 0x10000) {
                frac -= 0x10000;
                if (!Advance(v, aram)) {
                    v.frac = 0;
                    // The sample at i was already written before the voice stopped, so it counts.
                    return i + 1;
                }
            }
        }
        v.frac = frac;
        return n;
    }
};

uint32_t Resample(HostAxVoice& v, const unsigned char* aram, int32_t* out, uint32_t n) {
    switch (v.format) {
    case HOST_AX_FORMAT_PCM16:
        return Reader<HOST_AX_FORMAT_PCM16>::Resample(v, aram, out, n);
    case HOST_AX_FORMAT_PCM8:
        return Reader<HOST_AX_FORMAT_PCM8>::Resample(v, aram, out, n);
    // The address setter does not check the format, so any value other than the two PCM ones is
    // read as ADPCM.
    default:
        return Reader<HOST_AX_FORMAT_ADPCM>::Resample(v, aram, out, n);
    }
}

// Adds one running voice's samples of the frame to the buses: each sample scaled by the envelope,
// then by the bus's level.
void MixVoice(HostAxVoice& v, const unsigned char* aram, uint32_t n) {
    AxState& s = S();
    int32_t samples[kMaxPairs];
    // Only the samples produced are used below; the rest of the array stays unset when the voice
    // ends within the frame.
    const uint32_t produced = Resample(v, aram, samples, n);
    const bool ramp = v.volumeDelta != 0;
    if (ramp) {
        for (uint32_t i = 0; i < produced; ++i) {
            // A sample of 10000 at volume 0x4000 becomes 5000. The volume then moves by the delta
            // for the next sample, and stays at 0 or 0x7FFF once it gets there.
            samples[i] = (samples[i] * v.volume) >> 15;
            int32_t next = v.volume + v.volumeDelta;
            v.volume = next < 0 ? 0 : next > 0x7FFF ? 0x7FFF : next;
        }
    }
    // Without a ramp the envelope's scaling is done in each bus's pass.
    const int32_t volume = ramp ? 0x8000 : v.volume;
    const uint16_t levels[kBuses] = {v.mix.left,     v.mix.right,     v.mix.surround,
                                     v.mix.auxALeft, v.mix.auxARight, v.mix.auxASurround,
                                     v.mix.auxBLeft, v.mix.auxBRight, v.mix.auxBSurround};
    for (int b = 0; b < kBuses; ++b) {
        const int32_t level = levels[b];
        // Silent buses are skipped, which saves a pass over the frame for each.
        if (level == 0) continue;
        int32_t* __restrict bus = s.buses[b];
        const int32_t* __restrict in = samples;
        // The arithmetic fits 32 bits: after the envelope a sample is at most 32767 in size, and
        // times a level of up to 65535 that is 2147385345, just below the limit. A level of 0x8000
        // passes the sample unchanged.
        for (uint32_t i = 0; i < produced; ++i) bus[i] += (((in[i] * volume) >> 15) * level) >> 15;
    }
}

void WriteWavHeader(std::FILE* f, uint32_t rate, uint32_t dataBytes) {
    unsigned char h[kWavHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data.
    WriteLE32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WriteLE32(h + 16, 16);
    WriteLE16(h + 20, 1);  // integer PCM
    WriteLE16(h + 22, 2);
    WriteLE32(h + 24, rate);
    // Two channels of 16 bits make 4 bytes for each pair, so this is bytes per second.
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
    // Counts what was really written, so that the header made at closing matches the file after a
    // short write.
    s.wavDataBytes += static_cast<uint32_t>(std::fwrite(bytes.data(), 1, bytes.size(), s.wav));
}

// One audio frame: the frame callback, every running voice, the aux buses through their
// callbacks, then the frame cut to 16 bits to the sinks.
void ProduceFrame() {
    AxState& s = S();
    ++s.frames;
    // Runs before the voices are mixed and before the frame length is read, so voice settings and
    // a sample rate changed in the callback already apply to this frame.
    if (s.frameCallback) s.frameCallback();
    const uint32_t n = PairsPerFrame();
    for (auto& bus : s.buses) std::memset(bus, 0, n * sizeof bus[0]);
    const unsigned char* aram = hostArDeviceMemory();
    for (HostAxVoice& v : s.voices)
        if (v.acquired && v.state == HOST_AX_VOICE_RUN) MixVoice(v, aram, n);

    // An aux bus is added to the output only if a callback processed it in this frame. Noting that
    // here keeps the result right when a callback unregisters itself.
    bool heard[2] = {false, false};
    for (int aux = 0; aux < 2; ++aux) {
        if (!s.auxCallback[aux]) continue;
        // The aux B buses follow those of aux A in the same order, three further on: left is 3 for
        // A and 6 for B. The callback works on the buses in place, and the loop below reads what
        // it left there.
        int32_t* blocks[3] = {s.buses[kAuxALeft + 3 * aux], s.buses[kAuxARight + 3 * aux],
                              s.buses[kAuxASurround + 3 * aux]};
        s.auxCallback[aux](blocks, s.auxContext[aux]);
        heard[aux] = true;
    }
    s.mix.resize(2 * size_t{n});
    s.surround.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Summed in 64 bits because an aux callback can leave any 32-bit value in its blocks.
        int64_t l = s.buses[kLeft][i], r = s.buses[kRight][i], c = s.buses[kSurround][i];
        for (int aux = 0; aux < 2; ++aux) {
            if (!heard[aux]) continue;
            l += s.buses[kAuxALeft + 3 * aux][i];
            r += s.buses[kAuxARight + 3 * aux][i];
            c += s.buses[kAuxASurround + 3 * aux][i];
        }
        s.mix[2 * i] = Clamp16(l);
        s.mix[2 * i + 1] = Clamp16(r);
        s.surround[i] = Clamp16(c);
    }
    if (s.capture) {
        s.captured.insert(s.captured.end(), s.mix.begin(), s.mix.end());
        s.capturedSurround.insert(s.capturedSurround.end(), s.surround.begin(), s.surround.end());
    }
    if (s.wav) WriteWavFrame(s.mix);
}

void ReleaseVoice(HostAxVoice& v) {
    // Resetting the whole record also clears a pending drop, so one meant for the former owner
    // cannot hit the next. The drop callback is not called here; a caller that takes a voice away
    // must call it first.
    v = HostAxVoice{};
}

// Voices taken away at interrupt time by the controls.
void DeliverDrops() {
    for (HostAxVoice& v : S().voices) {
        if (!v.dropPending) continue;
        // A mark on a voice nobody holds is simply discarded.
        v.dropPending = false;
        if (!v.acquired) continue;
        // The voice is still acquired during the callback, so its owner can still query it there.
        if (v.dropCallback) v.dropCallback(&v);
        ReleaseVoice(v);
    }
}

// Runs at every delivery point: voices taken away, then every whole frame the time base has
// passed since the last.
int DeliveryHook() {
    AxState& s = S();
    if (!s.axRunning) return 0;
    DeliverDrops();
    uint64_t now = hostOsControlPeekTime();
    if (now < s.frameStart) {
        s.frameStart = now;  // the clock was set back (tests): count from here
        return 0;
    }
    int n = 0;
    // With 2.5 frames of time passed, two are produced and the half is left for a later delivery
    // point. The running flag is tested again each time because a callback may call hostAxQuit.
    while (s.axRunning && now - s.frameStart >= kFrameTicks) {
        // Moved on by exactly one frame rather than set to the current time, so late delivery
        // points cause no drift.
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

// The voice when the call may act on it; otherwise a fault and null.
HostAxVoice* Acquired(const HostAxVoice* voice) {
    AxState& s = S();
    const HostAxVoice* first = s.voices;
    // The range test keeps out pointers that are not into the voice table. A voice already freed
    // or dropped is refused through its acquired flag, but once the slot has been acquired again
    // an old pointer to it passes.
    if (!s.axRunning || !voice || voice < first || voice >= first + HOST_AX_MAX_VOICES || !voice->acquired) {
        Fault();
        return nullptr;
    }
    return const_cast<HostAxVoice*>(voice);
}

uint32_t RatioFromFloat(float ratio) {
    // Written as a negated test so that NaN, which fails every comparison, ends here rather than
    // in the cast. Negative ratios give 0 as well.
    if (!(ratio > 0.0f)) return 0;  // NaN too
    if (ratio >= 4.0f) return kMaxRatio;
    // 1.5 becomes 0x18000.
    return static_cast<uint32_t>(ratio * 65536.0f);
}

}  // namespace

extern "C" {

void hostAiInit(void*) {
    AxState& s = S();
    // A second call keeps the sample rate that was set in the meantime.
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
    // The AI layer has to be started first, and a second start without a quit between counts as a
    // fault.
    if (!s.aiRunning || s.axRunning) {
        Fault();
        return;
    }
    s.axRunning = true;
    s.frames = 0;
    // Frames are counted from now, so time that passed before the start produces none.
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
    // The voices go without their drop callbacks, and pointers to them are refused from here on.
    // The AI and MIX states, the capture and the WAV file are left alone.
    for (HostAxVoice& v : s.voices) ReleaseVoice(v);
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

// ---- voices ----
HostAxVoice* hostAxAcquireVoice(uint32_t priority, HostAxVoiceDropCallback callback, void* userContext) {
    AxState& s = S();
    if (!s.axRunning || priority < HOST_AX_PRIORITY_MIN || priority > HOST_AX_PRIORITY_MAX) {
        Fault();
        return nullptr;
    }
    // A free voice is taken first, the one with the lowest index. Failing that, one is taken from
    // an owner of strictly lower priority: the lowest, and among equals the oldest. With voices
    // acquired in turn at priorities 5, 3 and 3, a request at 4 takes the second.
    HostAxVoice* chosen = nullptr;
    for (uint32_t i = 0; i < s.voiceLimit && !chosen; ++i)
        if (!s.voices[i].acquired) chosen = &s.voices[i];
    if (!chosen) {
        for (uint32_t i = 0; i < s.voiceLimit; ++i) {
            HostAxVoice& v = s.voices[i];
            if (v.priority >= priority) continue;
            if (!chosen || v.priority < chosen->priority ||
                (v.priority == chosen->priority && v.sequence < chosen->sequence))
                chosen = &v;
        }
        // Every voice has equal or higher priority. This is an ordinary outcome for the caller to
        // handle and does not count as a fault.
        if (!chosen) return nullptr;
        // The owner hears of it before the voice is handed on.
        if (chosen->dropCallback) chosen->dropCallback(chosen);
    }
    // Clears the former owner's settings and starts the new one from the defaults: stopped, with
    // all bus levels at zero.
    ReleaseVoice(*chosen);
    chosen->acquired = true;
    chosen->priority = priority;
    chosen->sequence = ++s.acquisitions;
    chosen->dropCallback = callback;
    chosen->userContext = userContext;
    return chosen;
}

void hostAxFreeVoice(HostAxVoice* voice) {
    if (HostAxVoice* v = Acquired(voice)) ReleaseVoice(*v);
}

void hostAxSetVoiceState(HostAxVoice* voice, uint32_t state) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (state != HOST_AX_VOICE_STOP && state != HOST_AX_VOICE_RUN) {
        Fault();
        return;
    }
    v->state = state;
}

void hostAxSetVoiceSrcType(HostAxVoice* voice, uint32_t type) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (type != HOST_AX_SRC_TYPE_NONE && type != HOST_AX_SRC_TYPE_LINEAR) {
        Fault();
        return;
    }
    v->srcType = type;
}

void hostAxSetVoiceSrc(HostAxVoice* voice, const HostAxVoiceSrc* src) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (!src) {
        Fault();
        return;
    }
    uint32_t ratio = Join(src->ratioHi, src->ratioLo);
    // The limit of 4.0 bounds how many input samples one output sample can use up.
    v->ratio = ratio > kMaxRatio ? kMaxRatio : ratio;
    v->frac = src->currentAddressFrac;
}

void hostAxSetVoiceSrcRatio(HostAxVoice* voice, float ratio) {
    if (HostAxVoice* v = Acquired(voice)) v->ratio = RatioFromFloat(ratio);
}

void hostAxSetVoiceVe(HostAxVoice* voice, const HostAxVoiceVe* ve) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (!ve) {
        Fault();
        return;
    }
    // Volumes above 0x7FFF are cut to it, which keeps the 32-bit products in MixVoice in range.
    v->volume = ve->currentVolume > 0x7FFF ? 0x7FFF : ve->currentVolume;
    v->volumeDelta = ve->currentDelta;
}

void hostAxSetVoiceAddr(HostAxVoice* voice, const HostAxVoiceAddr* addr) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (!addr) {
        Fault();
        return;
    }
    v->loop = addr->loopFlag != 0;
    v->format = addr->format;
    v->loopAddress = Join(addr->loopAddressHi, addr->loopAddressLo);
    v->endAddress = Join(addr->endAddressHi, addr->endAddressLo);
    v->currentAddress = Join(addr->currentAddressHi, addr->currentAddressLo);
    // Starting at a new address clears the fraction, so a caller that wants one must call
    // hostAxSetVoiceSrc after this.
    v->frac = 0;
    v->primed = false;
}

void hostAxSetVoiceAdpcm(HostAxVoice* voice, const HostAxVoiceAdpcm* adpcm) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (!adpcm) {
        Fault();
        return;
    }
    v->adpcm = *adpcm;
    // The samples held were decoded with the old coefficients and history. On a playing voice the
    // current address is decoded again with the new ones.
    v->primed = false;
}

void hostAxSetVoiceMix(HostAxVoice* voice, const HostAxVoiceMix* mix) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (!mix) {
        Fault();
        return;
    }
    v->mix = *mix;
}

void hostAxSetVoicePriority(HostAxVoice* voice, uint32_t priority) {
    HostAxVoice* v = Acquired(voice);
    if (!v) return;
    if (priority < HOST_AX_PRIORITY_MIN || priority > HOST_AX_PRIORITY_MAX) {
        Fault();
        return;
    }
    v->priority = priority;
}

void* hostAxGetVoiceUserContext(const HostAxVoice* voice) {
    const HostAxVoice* v = Acquired(voice);
    return v ? v->userContext : nullptr;
}

uint32_t hostAxGetVoiceState(const HostAxVoice* voice) {
    const HostAxVoice* v = Acquired(voice);
    // A refused voice reads as stopped, and the call counts as a fault.
    return v ? v->state : uint32_t{HOST_AX_VOICE_STOP};
}

uint32_t hostAxGetVoiceCurrentAddress(const HostAxVoice* voice) {
    const HostAxVoice* v = Acquired(voice);
    return v ? v->currentAddress : 0;
}

// ---- MIX ----
void hostMixInit(void) {
    AxState& s = S();
    // MIX needs the voice library running when it starts, but hostMixQuit can still be called
    // after hostAxQuit.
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
    // The file has to be closed first: the assignment below would lose its handle and leave the
    // header with a data size of 0.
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

void hostAxControlSetVoiceLimit(uint32_t voices) {
    S().voiceLimit = voices > HOST_AX_MAX_VOICES ? HOST_AX_MAX_VOICES : voices;
}

uint32_t hostAxControlVoicesAcquired(void) {
    // Counts over the whole table, including voices beyond the current voice limit.
    uint32_t n = 0;
    for (const HostAxVoice& v : S().voices) n += v.acquired ? 1 : 0;
    return n;
}

HostAxVoice* hostAxControlVoice(uint32_t index) {
    return index < HOST_AX_MAX_VOICES ? &S().voices[index] : nullptr;
}

void hostAxControlDropVoice(uint32_t index) {
    // Only marks the voice; DeliverDrops tells the owner and releases it.
    if (index < HOST_AX_MAX_VOICES) S().voices[index].dropPending = true;
}

bool hostAxControlVoiceInfo(uint32_t index, HostAxVoiceInfo* info) {
    if (index >= HOST_AX_MAX_VOICES || !info) return false;
    const HostAxVoice& v = S().voices[index];
    info->acquired = v.acquired;
    info->priority = v.priority;
    info->userContext = v.userContext;
    info->state = v.state;
    info->srcType = v.srcType;
    info->ratio = v.ratio;
    info->loopFlag = v.loop ? 1 : 0;
    info->format = v.format;
    info->loopAddress = v.loopAddress;
    info->endAddress = v.endAddress;
    info->currentAddress = v.currentAddress;
    // The history may already include the look-ahead sample, and so be one sample ahead of the
    // current address.
    info->adpcm = v.adpcm;
    info->ve.currentVolume = static_cast<uint16_t>(v.volume);
    info->ve.currentDelta = static_cast<int16_t>(v.volumeDelta);
    info->mix = v.mix;
    return true;
}

void hostAxControlSetCapture(bool on) { S().capture = on; }
uint32_t hostAxControlCapturedPairs(void) { return static_cast<uint32_t>(S().captured.size() / 2); }
// The pointer holds only until the next captured frame or a clear, either of which can move or
// empty the storage.
const int16_t* hostAxControlCapturedSamples(void) { return S().captured.data(); }
const int16_t* hostAxControlCapturedSurround(void) { return S().capturedSurround.data(); }
void hostAxControlClearCapture(void) {
    S().captured.clear();
    S().capturedSurround.clear();
}

bool hostAxControlOpenWav(const char* path) {
    AxState& s = S();
    // A file already open is completed first, even when the new path is null or cannot be opened.
    hostAxControlCloseWav();
    if (!path) return false;
    s.wav = std::fopen(path, "wb");
    if (!s.wav) return false;
    // The rate is fixed at opening, and the header written at closing uses it even if the output
    // rate has changed since.
    s.wavRate = OutputRate();
    s.wavDataBytes = 0;
    // Holds the place of the header with a data size of 0; hostAxControlCloseWav writes over it
    // with the real one.
    WriteWavHeader(s.wav, s.wavRate, 0);
    return true;
}

bool hostAxControlCloseWav(void) {
    AxState& s = S();
    if (!s.wav) return false;
    bool ok = std::fseek(s.wav, 0, SEEK_SET) == 0;
    if (ok) WriteWavHeader(s.wav, s.wavRate, s.wavDataBytes);
    ok = ok && !std::ferror(s.wav);
    // The close comes first in the expression so that it runs even after an earlier failure; the
    // handle is freed in every case.
    ok = std::fclose(s.wav) == 0 && ok;
    s.wav = nullptr;
    return ok;
}

}  // extern "C"
