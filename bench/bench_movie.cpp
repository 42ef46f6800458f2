// The host movie codec and the movie player, beside a memcpy of the 614,400-byte frame buffer in
// the same run.
//
// Decode of a 640 x 480 sample I, P and B picture (the English intro's pictures 0, 3 and 1, coded
// as the movie codes them), the conversion of a picture into the packed frame buffer, and an I
// picture of noise. Figures: time per call and its ratio to the copy.
//
// The English intro played headless by the player on the virtual clock (1/60 s frames of 20
// service rounds, the sound mixed and captured): wall time per picture shown, its ratio to the
// copy, and how many times faster than real time (one picture interval) it runs.
// Goals: the intro's mean at most 50 x the copy and at least 20 x faster than real time; the
// noise picture under 10 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "MoviePlayerUtil.h"
#include "ax_control.h"
#include "dvd_control.h"
#include "movie_writer.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvMovie.h"
#include "orvPlatform.h"
#include "orvSoundHalSystem.h"
#include "os_control.h"
#include "vcodec.h"

namespace {

constexpr unsigned kWidth = 640, kHeight = 480;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 2;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Seconds of one copy of the frame buffer, measured once per run: the fastest of 10 batches of
// 200 copies, after a warm-up (the machine may be shared).
double CopySeconds() {
    static const double seconds = [] {
        std::vector<unsigned char> a(kFrameBytes, 1), b(kFrameBytes);
        double best = 1e9;
        for (int batch = -1; batch < 10; ++batch) {
            const int n = 200;
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                std::memcpy(b.data(), a.data(), kFrameBytes);
                benchmark::DoNotOptimize(b.data());
                benchmark::ClobberMemory();
            }
            const double t = Seconds(t0, std::chrono::steady_clock::now()) / n;
            if (batch >= 0 && t < best) best = t;
        }
        return best;
    }();
    return seconds;
}

void BM_CopyFrameBuffer(benchmark::State& state) {
    std::vector<unsigned char> a(kFrameBytes, 1), b(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.counters["copy_ms"] = CopySeconds() * 1e3;
}

struct Pictures {
    HostVcodecSequence sequence{};
    std::vector<unsigned char> work;
    std::vector<unsigned char> p0, p1, p3;  // planar pictures 0, 1, 3
    std::vector<unsigned char> i, p, b, noise;  // payloads
    Pictures() {
        p0 = zvtools::SampleMoviePicture(2, false, 0);
        p1 = zvtools::SampleMoviePicture(2, false, 1);
        p3 = zvtools::SampleMoviePicture(2, false, 3);
        i = zvtools::EncodeIPicture(kWidth, kHeight, p0.data(), nullptr);
        p = zvtools::EncodePPicture(kWidth, kHeight, p3.data(), p0.data(), nullptr);
        b = zvtools::EncodeBPicture(kWidth, kHeight, p1.data(), p0.data(), p3.data(), nullptr);
        std::vector<unsigned char> random(size_t{kWidth} * kHeight / 2 * 3);
        uint32_t x = 12345;
        for (unsigned char& c : random) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<unsigned char>(x >> 24);
        }
        noise = zvtools::EncodeIPicture(kWidth, kHeight, random.data(), nullptr);
        const unsigned char info[8] = {kWidth >> 8, kWidth & 255, kHeight >> 8, kHeight & 255, 2, 2, 0, 0};
        hostVcodecInitDecoder();
        hostVcodecInitSeqObj(&sequence, info);
        work.assign(hostVcodecBuffSize(&sequence), 0);
        hostVcodecSetBuffer(&sequence, work.data());
    }
};

const Pictures& Samples() {
    static const Pictures pictures;
    return pictures;
}

void Report(benchmark::State& state, double seconds, uint64_t calls) {
    const double per = seconds / static_cast<double>(calls);
    state.counters["ms"] = per * 1e3;
    state.counters["x_copy"] = per / CopySeconds();
}

// kind: 0 I, 1 P, 2 B, 3 noise I.
void BM_Decode(benchmark::State& state) {
    const Pictures& s = Samples();
    HostVcodecSequence sequence = s.sequence;
    std::vector<unsigned char> work(s.work.size()), out(s.p0.size());
    hostVcodecSetBuffer(&sequence, work.data());
    const int kind = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& payload = kind == 0 ? s.i : kind == 1 ? s.p : kind == 2 ? s.b : s.noise;
    double seconds = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = false;
        const auto n = static_cast<uint32_t>(payload.size());
        if (kind == 1) ok = hostVcodecDecodePpic(&sequence, payload.data(), n, out.data(), s.p0.data());
        else if (kind == 2) ok = hostVcodecDecodeBpic(&sequence, payload.data(), n, out.data(), s.p0.data(), s.p3.data());
        else ok = hostVcodecDecodeIpic(&sequence, payload.data(), n, out.data());
        benchmark::DoNotOptimize(out.data());
        const double t = Seconds(t0, std::chrono::steady_clock::now());
        if (!ok) state.SkipWithError("decode refused");
        state.SetIterationTime(t);
        seconds += t;
        ++calls;
    }
    Report(state, seconds, calls);
    state.counters["payload_kB"] = static_cast<double>(payload.size()) / 1e3;
}

void BM_Convert(benchmark::State& state) {
    const Pictures& s = Samples();
    std::vector<unsigned char> frame(kFrameBytes);
    MoviePlayerUtil util;
    double seconds = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        util.Yuv4112yuv(s.p0.data(), frame.data(), 0, 0, kWidth, kHeight, kWidth, kHeight);
        benchmark::DoNotOptimize(frame.data());
        const double t = Seconds(t0, std::chrono::steady_clock::now());
        state.SetIterationTime(t);
        seconds += t;
        ++calls;
    }
    Report(state, seconds, calls);
}

class EndLog final : public IOrvMoviePlayerCallback {
public:
    int OnEvent(IOrvMoviePlayer*, MovieEvent) override { return ++events; }
    int events = 0;
};

void Quiet(const char*) {}

void BM_IntroHeadless(benchmark::State& state) {
    static IOrvSoundHalSystem* system = [] {
        orvMemoryInitialize();
        orvPlatformInitialize();
        g_pDebugHandler = Quiet;
        hostOsControlSetVirtualTime(true);
        hostDvdControlSetRoot(ZV_DISC_DIR);
        orvFileInitialize(100, 38, 1);
        orvSoundHalSystemInitialize(3);
        IOrvSoundHalSystem* s = orvSoundHalSystemGet();
        if (s) s->InitializeMemory(0x580000, 2, 32000);
        hostAxControlSetCapture(true);
        return s;
    }();
    if (!system) return state.SkipWithError("no sound system");
    const uint64_t frameTicks = HOST_OS_TIMER_CLOCK / 60;
    double seconds = 0;
    uint64_t pictures = 0;
    for (auto _ : state) {
        hostAxControlClearCapture();
        EndLog log;
        const auto t0 = std::chrono::steady_clock::now();
        IOrvMovieScreenPlayer* player = nullptr;
        orvMovieCreateScreenPlayer(&player, 4, 640, 480, false);
        player->RegisterEventCallback(&log);
        player->Load("zmovies/english/intro.h4m");
        player->Play();
        for (int f = 0; f < 600 && log.events == 0; ++f) {
            hostOsControlAdvanceTime(frameTicks);
            hostOsControlDeliver();
            for (int r = 0; r < 20; ++r) {
                orvMovieService();
                system->Service();
                orvFileService();
            }
            system->ServiceOncePerFrame();
        }
        player->Release();
        const double t = Seconds(t0, std::chrono::steady_clock::now());
        if (log.events != 1) state.SkipWithError("the intro did not end");
        state.SetIterationTime(t);
        seconds += t;
        pictures += 60;
    }
    const double per = seconds / static_cast<double>(pictures);
    state.counters["ms_per_picture"] = per * 1e3;
    state.counters["x_copy"] = per / CopySeconds();
    state.counters["x_real_time"] = (1.0 / 30.0) / per;
}

}  // namespace

BENCHMARK(BM_CopyFrameBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntroHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
