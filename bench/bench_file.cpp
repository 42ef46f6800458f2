// Reading 1 MiB through the file system's service loop from an in-memory drive, at three read
// granularities, aligned and unaligned, beside a plain memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "orvFileSystem.h"
#include "orvMemory.h"
#include "support/scripted_drive.h"

namespace {

constexpr unsigned int kMiB = 1u << 20;
constexpr int kAllocator = 3;

struct FileBench {
    FileBench() {
        orvMemoryInitialize();
        ScriptedDrive::Install();
        // The hook is set before orvFileInitialize so that a drive made from then on already holds
        // the file. The 64 spare bytes let a full 1 MiB read start at position 5: 5 + 1,048,576 is
        // still below 1,048,640.
        ScriptedDrive::s_OnCreate = [](ScriptedDrive& d) {
            d.keepLog = false;
            d.AddPatternFile("mib.bin", kMiB + 64);
        };
        orvFileInitialize(100, 38, kAllocator);
        orvFileOpen(&file, "mib.bin", false, orvFileOpen_Existing, orvFilePriority_1, 0, kAllocator, orvMemorySpace_Main);
        // The open finishes here, so none of its cost falls into the first timed read.
        file->WaitForCompletion();
    }
    ~FileBench() {
        file->Release();
        orvFileTerminate();
        ScriptedDrive::Uninstall();
    }
    IOrvFile* file = nullptr;
};

void BM_ReadMiB(benchmark::State& state) {
    // Built on the first call and shared by all six argument pairs, so the granularity has to be
    // set again on each run. It must also come before the uses of s_Last below.
    static FileBench bench;
    const auto granularity = static_cast<unsigned int>(state.range(0));
    const bool aligned = state.range(1) != 0;
    // Unaligned: an odd file position into an odd buffer address.
    const unsigned int position = aligned ? 0 : 5;
    std::vector<unsigned char> storage(kMiB + 64);
    unsigned char* buffer = storage.data() + (aligned ? 0 : 3);
    static_cast<ScriptedDrive*>(ScriptedDrive::s_Last)->SetReadWriteGranularity(granularity);
    // The memcpy baseline starts at the same file position and fills the same buffer, so it has
    // the same misalignment as the read.
    const auto* source = ScriptedDrive::s_Last->FileData("mib.bin")->data() + position;

    double readSeconds = 0, copySeconds = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bench.file->SetPositionAsync(position);
        bench.file->ReadAsync(buffer, kMiB, orvMemorySpace_Main);
        ++passes;  // the pass that runs inside the queuing call
        // This thread drives the service loop itself. A read that completes inside ReadAsync skips
        // the loop and counts as one pass.
        while (!bench.file->CheckForCompletion()) {
            orvFileService();
            ++passes;
        }
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(buffer, source, kMiB);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        // Only the read is reported as the iteration's time; the memcpy shows up in the counters
        // alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["passes_per_MiB"] = static_cast<double>(passes) / n;
    state.counters["read_us_per_MiB"] = readSeconds / n * 1e6;
    state.counters["memcpy_us_per_MiB"] = copySeconds / n * 1e6;
    state.counters["read_over_memcpy"] = copySeconds > 0 ? readSeconds / copySeconds : 0;
    state.SetBytesProcessed(state.iterations() * int64_t{kMiB});
}

BENCHMARK(BM_ReadMiB)
    ->ArgNames({"granularity", "aligned"})
    ->ArgsProduct({{32 * 1024, 100 * 1024, 1024 * 1024}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
