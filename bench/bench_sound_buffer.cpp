// Loading 120,000 frames of stereo 16-bit big-endian PCM (480,000 bytes) into a sound buffer from
// an in-memory source: through the request queue, the staging buffers, the de-interleave and the
// audio-RAM DMA, beside a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "orvMemory.h"
#include "orvPlatform.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundHalSystem.h"
#include "os_control.h"
#include "sound/memory_data_source.h"

namespace {

constexpr int kSound = 3;
constexpr unsigned int kFrames = 120000;
// A frame holds one 16-bit sample for each of two channels, hence four bytes; this must agree with
// the channel count and sample size given to the format below.
constexpr unsigned int kBytes = kFrames * 4;

class Done final : public IOrvSoundHalBufferLoadCallback {
public:
    // The counting does nothing because the object lives on the benchmark's stack; the loop drains
    // the request queue before the object goes out of scope.
    void AddRef() override {}
    void Release() override {}
    void OnBufferLoadComplete(unsigned int frames) override { loaded = frames; }
    unsigned int loaded = 0;
};

void BM_LoadStereoBuffer(benchmark::State& state) {
    orvMemoryInitialize();
    orvPlatformInitialize();
    orvSoundHalSystemInitialize(kSound);
    IOrvSoundHalSystem* system = orvSoundHalSystemGet();
    system->InitializeMemory(0x580000, 2, 32000);
    {
        ref<IOrvSoundHalAudioFormat> format = orvSoundHalAudioFormatCreate(kSound);
        format->Initialize(IOrvSoundHalAudioFormat::ENCODING_PCMB, nullptr, 24000, 2, 16);
        IOrvMemoryObject* memory = nullptr;
        system->GetRootMemoryRegion()->CreateMemoryObject(&memory, kBytes, "bench");
        ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
        buffer->Initialize(format, memory, kFrames, false);
        memory->Release();
        std::vector<unsigned char> data(kBytes);
        // Only the low byte of i * 7 is kept, so i = 37 gives 259, stored as 3, and the pattern
        // repeats every 256 bytes.
        for (unsigned int i = 0; i < kBytes; ++i) data[i] = static_cast<unsigned char>(i * 7);
        sound_test::MemoryDataSource source(format, data);
        std::vector<unsigned char> copy(kBytes);
        Done done;

        double loadSeconds = 0, copySeconds = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            buffer->LoadAsync(&source, 0, kFrames, &done);
            // LoadAsync only starts the work. Delivery and servicing alternate until the queue is
            // empty, so the span from t0 to t1 covers the load to its end.
            while (!orvSoundBufferAsyncRequestGcn::IsQueueEmpty()) {
                hostOsControlDeliver();
                system->Service();
            }
            auto t1 = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), data.data(), kBytes);
            benchmark::ClobberMemory();
            auto t2 = std::chrono::steady_clock::now();
            loadSeconds += std::chrono::duration<double>(t1 - t0).count();
            copySeconds += std::chrono::duration<double>(t2 - t1).count();
            // The benchmark is registered with manual time, so the reported time is the load's
            // alone, without the memcpy or the rewind.
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            // The next iteration reads the same frames from the start again; this and the clearing
            // fall outside both timed spans.
            source.Rewind();
            source.reads.clear();
        }
        if (done.loaded != kFrames) state.SkipWithError("the load did not complete");
        const double n = static_cast<double>(state.iterations());
        state.counters["load_MBps"] = loadSeconds > 0 ? n * kBytes / loadSeconds / 1e6 : 0;
        state.counters["memcpy_MBps"] = copySeconds > 0 ? n * kBytes / copySeconds / 1e6 : 0;
        // Both sides move the same bytes, so the inverse ratio of the times is the ratio of the
        // speeds: 0.25 means the load runs at a quarter of memcpy's rate.
        state.counters["load_over_memcpy"] = loadSeconds > 0 ? copySeconds / loadSeconds : 0;
        state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
    }
    orvSoundHalSystemTerminate();
}

BENCHMARK(BM_LoadStereoBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
