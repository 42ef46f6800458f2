// Walking a 16 MB plain scene file as a loader does (every chunk begun and ended, leaf data read
// as arrays of 32-bit words in the file's byte order) through the in-memory file and through the
// streamed file over the host disc, beside a raw read() of the same file, timed in turn in every
// iteration. Rates are MB (10^6 bytes) of file a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "dvd_control.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "os_control.h"
#include "scene_tables.h"
#include "scene_writer.h"
#include "tChunkFile.h"
#include "tFile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAllocator = 2;

struct Disc {
    Disc() {
        char pattern[] = "/tmp/zv-bench-scene-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        bytes = zvtools::WriteScene(zvtools::BulkScene(5, 16u << 20));
        std::ofstream(folder + "/scene.m3d", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        orvMemoryInitialize();
        hostOsControlSetVirtualTime(false);
        hostDvdControlSetRoot(folder.c_str());
        orvFileInitialize(100, 38, kAllocator);
    }
    ~Disc() {
        orvFileTerminate();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder, bytes;
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

// The current chunk's sub-chunks, recursively; a leaf's data is read whole.
void Walk(tChunkFile& chunks, std::vector<uint32_t>& scratch, uint64_t* words) {
    while (chunks.ChunksRemaining()) {
        chunks.BeginChunk();
        const uint32_t own = (chunks.GetCurrentDataLength() - tChunkFile::HEADER_SIZE) / 4;
        if (chunks.GetCurrentChunkLength() == chunks.GetCurrentDataLength() && own) {
            if (scratch.size() < own) scratch.resize(own);
            *words += chunks.GetFile()->GetData(scratch.data(), own, tFile::DWORD);
        }
        Walk(chunks, scratch, words);
        chunks.EndChunk();
    }
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void RawRead(const std::string& path, std::vector<char>& buffer) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
    benchmark::ClobberMemory();
}

void WalkLoop(benchmark::State& state, bool streamed) {
    Disc& disc = TheDisc();
    std::vector<uint32_t> scratch;
    std::vector<char> raw(256 * 1024);
    double walkSeconds = 0, rawSeconds = 0;
    uint64_t words = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        tFile* file;
        if (streamed) {
            file = m3d::openFile("scene.m3d", true);
        } else {
            // The in-memory file reads a buffer already loaded: only the walk is timed.
            auto* copy = new unsigned char[disc.bytes.size()];
            std::memcpy(copy, disc.bytes.data(), disc.bytes.size());
            file = new tFileMem(copy, static_cast<unsigned int>(disc.bytes.size()), true);
            t0 = Clock::now();
        }
        {
            tChunkFile chunks(file);
            Walk(chunks, scratch, &words);
            if (chunks.HasError()) state.SkipWithError("the walk failed");
        }
        auto t1 = Clock::now();
        RawRead(disc.folder + "/scene.m3d", raw);
        auto t2 = Clock::now();
        walkSeconds += Seconds(t0, t1);
        rawSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double mb = static_cast<double>(disc.bytes.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["walk_MBps"] = mb / walkSeconds;
    state.counters["raw_read_MBps"] = mb / rawSeconds;
    state.counters["walk_over_raw"] = rawSeconds / walkSeconds;
    state.counters["words_read"] = static_cast<double>(words) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(disc.bytes.size()));
}

void BM_ChunkWalkMemory(benchmark::State& state) { WalkLoop(state, false); }
void BM_ChunkWalkStreamed(benchmark::State& state) { WalkLoop(state, true); }

}  // namespace

BENCHMARK(BM_ChunkWalkMemory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkWalkStreamed)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
