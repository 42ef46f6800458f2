// The host mixer and the ADPCM decoder, each beside a plain baseline in the same run.
//
// Mixer: 24 hardware voices (the game's most: ten stereo clip players and two stereo streams) of
// 16-bit big-endian PCM in audio RAM, looping, at ratio 0.75 (24,000 Hz data at 32,000 Hz), each
// on one side, mixed frame by frame at delivery points; beside it a plain loop that sums the same
// 24 sample arrays (host order, no conversion) into a frame. Figures: voice-samples per second of
// each, their ratio, and how many times faster than real time the mixer runs.
//
// Decoder: 1 MiB of ADPCM frames decoded to 16-bit samples, beside a memcpy of as many bytes as
// the decoder writes. Figures: decoded MB/s of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "adpcm.h"
#include "ar_control.h"
#include "ax_control.h"
#include "byte_order.h"
#include "os_control.h"

namespace {

constexpr int kVoices = 24;
constexpr uint32_t kSamples = 24000;  // a second of each voice's data
constexpr int kFramesPerIteration = 200;  // a second of output
constexpr uint32_t kPairs = 160;
constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / 1000 * HOST_AX_FRAME_MILLISECONDS;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_MixTwentyFourVoices(benchmark::State& state) {
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTicksPerRead(0);
    hostArControlReset();
    hostAxControlReset();
    hostAiInit(nullptr);
    hostAxInit();
    hostMixInit();

    std::vector<std::vector<int16_t>> arrays(kVoices, std::vector<int16_t>(kSamples));
    for (int v = 0; v < kVoices; ++v) {
        std::vector<unsigned char> bytes(2 * kSamples);
        for (uint32_t i = 0; i < kSamples; ++i) {
            arrays[v][i] = static_cast<int16_t>((i * (v + 3) * 37) % 4000 - 2000);
            WriteBE16(&bytes[2 * i], static_cast<uint16_t>(arrays[v][i]));
        }
        const uint32_t start = 0x10000 + v * kSamples;  // in samples
        hostArControlWrite(start * 2, bytes.data(), static_cast<uint32_t>(bytes.size()));
        HostAxVoice* voice = hostAxAcquireVoice(31, nullptr, nullptr);
        const uint32_t end = start + kSamples - 1;
        HostAxVoiceAddr addr = {1,
                                HOST_AX_FORMAT_PCM16,
                                static_cast<uint16_t>(start >> 16),
                                static_cast<uint16_t>(start),
                                static_cast<uint16_t>(end >> 16),
                                static_cast<uint16_t>(end),
                                static_cast<uint16_t>(start >> 16),
                                static_cast<uint16_t>(start)};
        hostAxSetVoiceAddr(voice, &addr);
        hostAxSetVoiceSrcType(voice, HOST_AX_SRC_TYPE_LINEAR);
        hostAxSetVoiceSrcRatio(voice, 0.75f);
        HostAxVoiceVe ve = {0x7FFF, 0};
        hostAxSetVoiceVe(voice, &ve);
        HostAxVoiceMix mix{};
        (v % 2 ? mix.right : mix.left) = 0x7FFF;
        hostAxSetVoiceMix(voice, &mix);
        hostAxSetVoiceState(voice, HOST_AX_VOICE_RUN);
    }

    std::vector<int32_t> sum(kPairs);
    std::vector<int16_t> out(kPairs);
    double mixSeconds = 0, plainSeconds = 0;
    uint32_t plainAt = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f) {
            hostOsControlAdvanceTime(kFrameTicks);
            hostOsControlDeliver();
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f) {
            if (plainAt + kPairs > kSamples) plainAt = 0;
            std::fill(sum.begin(), sum.end(), 0);
            for (int v = 0; v < kVoices; ++v) {
                const int16_t* x = arrays[v].data() + plainAt;
                for (uint32_t i = 0; i < kPairs; ++i) sum[i] += x[i];
            }
            for (uint32_t i = 0; i < kPairs; ++i) out[i] = static_cast<int16_t>(sum[i] >> 3);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
            plainAt += kPairs;
        }
        auto t2 = std::chrono::steady_clock::now();
        mixSeconds += Seconds(t0, t1);
        plainSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    if (hostAxControlFrames() != static_cast<uint32_t>(state.iterations() * kFramesPerIteration))
        state.SkipWithError("frames were lost");
    const double voiceSamples = static_cast<double>(state.iterations()) * kFramesPerIteration * kPairs * kVoices;
    state.counters["mix_voice_samples_per_s"] = mixSeconds > 0 ? voiceSamples / mixSeconds : 0;
    state.counters["plain_voice_samples_per_s"] = plainSeconds > 0 ? voiceSamples / plainSeconds : 0;
    state.counters["mix_over_plain"] = mixSeconds > 0 ? plainSeconds / mixSeconds : 0;
    state.counters["times_real_time"] =
        mixSeconds > 0 ? static_cast<double>(state.iterations()) * kFramesPerIteration * 0.005 / mixSeconds : 0;
    hostAxQuit();
    hostMixQuit();
    hostOsControlSetTicksPerRead(1);
}

void BM_DecodeAdpcm(benchmark::State& state) {
    constexpr size_t kFrames = (1u << 20) / HOST_ADPCM_FRAME_BYTES;
    std::vector<uint8_t> frames(kFrames * HOST_ADPCM_FRAME_BYTES);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    for (size_t f = 0; f < kFrames; ++f) frames[f * HOST_ADPCM_FRAME_BYTES] = static_cast<uint8_t>((f % 8) << 4 | (f % 12));
    const int16_t coefficients[16] = {0, 0, 2048, 0, 3800, -1900, 1024, 512, 3000, -1500, 1500, -400, 3900, -1950, 500, 200};
    std::vector<int16_t> decoded(kFrames * HOST_ADPCM_FRAME_SAMPLES);
    std::vector<int16_t> copy(decoded.size());
    const size_t bytes = decoded.size() * sizeof(int16_t);
    double decodeSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int16_t yn1 = 0, yn2 = 0;
        for (size_t f = 0; f < kFrames; ++f)
            hostAdpcmDecodeFrame(&frames[f * HOST_ADPCM_FRAME_BYTES], coefficients, &yn1, &yn2,
                                 &decoded[f * HOST_ADPCM_FRAME_SAMPLES]);
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), decoded.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        decodeSeconds += Seconds(t0, t1);
        copySeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["decode_MBps"] = decodeSeconds > 0 ? n * bytes / decodeSeconds / 1e6 : 0;
    state.counters["memcpy_MBps"] = copySeconds > 0 ? n * bytes / copySeconds / 1e6 : 0;
    state.counters["decode_over_memcpy"] = decodeSeconds > 0 ? copySeconds / decodeSeconds : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_MixTwentyFourVoices)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAdpcm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
