// Unpacking a generated scene of about 4 MB, beside zlib's uncompress of the same bytes (packed by
// zlib at level 6) and a memcpy of them, timed in turn in every iteration so that the ratios hold
// on a noisy machine. Rates are MB (10^6 bytes) of output a second.
//   BM_LzqBlocks: every 4 KB block unpacked with lzq_decompress from a packed buffer in memory.
//   BM_LzqStreamed: the packed file read through a compressed streamed file over an in-memory
//   drive, blocks running across its 256 KB read buffers included.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lzq.h"
#include "lzq_encoder.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "scene_tables.h"
#include "scene_writer.h"
#include "support/scripted_drive.h"
#include "tFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds one scene in plain, block-packed, wrapped and zlib-packed form, so the codecs are compared
// on identical content. The out buffer is sized once to the plain length and reused by the timed
// passes, which keeps allocating the output out of their times.
struct Data {
    Data() {
        plain = zvtools::WriteScene(zvtools::BulkScene(11, 4u << 20));
        blocks = zvtools::LzqPackStream(plain);
        file = zvtools::WriteCompressedWrapper(blocks, static_cast<uint32_t>(plain.size()), zvtools::ByteOrder::Big);
        // compressBound gives the worst-case packed size, so compress2 cannot run out of room. The
        // call then overwrites bound with the length it really used.
        uLongf bound = compressBound(plain.size());
        zlibPacked.resize(bound);
        if (compress2(reinterpret_cast<Bytef*>(zlibPacked.data()), &bound,
                      reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6) != Z_OK)
            std::abort();
        // Trimming to the real length matters because size() later serves both as the input length
        // for uncompress and as the numerator of the packed ratio.
        zlibPacked.resize(bound);
        out.resize(plain.size());
    }
    std::string plain, file, zlibPacked;
    std::vector<zvtools::LzqBlock> blocks;
    std::vector<unsigned char> out;
};

// Built on the first call and shared by both benchmarks, which call it before their loops so that
// generating and packing the scene is not timed.
Data& TheData() {
    static Data data;
    return data;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Times zlib and memcpy after the lzq pass of an iteration and reports the three rates.
struct Baselines {
    void Run(Data& d) {
        auto t0 = Clock::now();
        // In and out parameter: the capacity of the buffer going in, the number of bytes written
        // coming out. A short result aborts just as an error code does.
        uLongf length = d.out.size();
        if (uncompress(d.out.data(), &length, reinterpret_cast<const Bytef*>(d.zlibPacked.data()), d.zlibPacked.size()) !=
                Z_OK ||
            length != d.plain.size())
            std::abort();
        // Makes the compiler treat the output as read, so the writes cannot be dropped as unused
        // before the clock is taken.
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(d.out.data(), d.plain.data(), d.plain.size());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        zlib += Seconds(t0, t1);
        copy += Seconds(t1, t2);
    }
    void Report(benchmark::State& state, double lzq, const Data& d) {
        // The times are sums over the iterations, so the byte count is multiplied by the
        // iterations as well.
        const double mb = static_cast<double>(d.plain.size()) * static_cast<double>(state.iterations()) / 1e6;
        state.counters["lzq_MBps"] = mb / lzq;
        state.counters["zlib_MBps"] = mb / zlib;
        state.counters["memcpy_MBps"] = mb / copy;
        // Equal output sizes cancel, so a ratio of rates is the inverse ratio of times: 20 ms for
        // zlib against 10 ms for lzq gives 2, meaning lzq is twice as fast.
        state.counters["lzq_over_zlib"] = zlib / lzq;
        state.counters["lzq_over_memcpy"] = copy / lzq;
        state.counters["lzq_packed_ratio"] = static_cast<double>(d.file.size()) / static_cast<double>(d.plain.size());
        state.counters["zlib_packed_ratio"] =
            static_cast<double>(d.zlibPacked.size()) / static_cast<double>(d.plain.size());
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.plain.size()));
    }
    double zlib = 0, copy = 0;
};

void BM_LzqBlocks(benchmark::State& state) {
    Data& d = TheData();
    Baselines base;
    double lzq = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        size_t at = 0;
        for (const zvtools::LzqBlock& b : d.blocks) {
            if (!lzq_decompress(reinterpret_cast<const unsigned char*>(b.packed.data()),
                                static_cast<unsigned int>(b.packed.size()), d.out.data() + at, b.unpackedSize))
                std::abort();
            // Blocks unpack end to end: after two blocks of 4096 bytes the third is written at
            // offset 8192.
            at += b.unpackedSize;
        }
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        lzq += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
        base.Run(d);
    }
    if (std::memcmp(d.out.data(), d.plain.data(), d.plain.size()) != 0) state.SkipWithError("wrong bytes");
    base.Report(state, lzq, d);
}

constexpr int kAllocator = 3;

void BM_LzqStreamed(benchmark::State& state) {
    Data& d = TheData();
    orvMemoryInitialize();
    ScriptedDrive::Install();
    // The hook is set before orvFileInitialize so that it is in place for a drive created from
    // then on. Capturing d by reference is sound because the data is static and outlives the
    // drive.
    ScriptedDrive::s_OnCreate = [&d](ScriptedDrive& drive) {
        drive.keepLog = false;
        drive.SetReadWriteGranularity(1u << 20);
        drive.AddFile("scene.m3d", std::vector<uint8_t>(d.file.begin(), d.file.end()));
    };
    orvFileInitialize(100, 38, kAllocator);
    Baselines base;
    double lzq = 0;
    const unsigned int piece = 65536;
    for (auto _ : state) {
        auto t0 = Clock::now();
        tFile* file = m3d::openFile("scene.m3d", true);
        file->AddRef();
        // The first two words are read while the file is still in plain mode: one is skipped, the
        // next is the unpacked size. Both reads must come before SetCompressed switches the mode.
        file->GetDWord();
        file->SetUncompressedSize(static_cast<int>(file->GetDWord()));
        file->SetCompressed(true);
        for (size_t at = 0; at < d.plain.size(); at += piece) {
            // The last piece is only what remains: 4,200,000 bytes would take 64 full pieces and
            // one of 5,696.
            const unsigned int n = static_cast<unsigned int>(std::min<size_t>(piece, d.plain.size() - at));
            if (file->GetData(d.out.data() + at, n, tFile::BYTE) != n) std::abort();
        }
        file->Release();
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        lzq += Seconds(t0, t1);
        // Opening and releasing the file count towards the time, the baselines below do not.
        state.SetIterationTime(Seconds(t0, t1));
        base.Run(d);
    }
    if (std::memcmp(d.out.data(), d.plain.data(), d.plain.size()) != 0) state.SkipWithError("wrong bytes");
    base.Report(state, lzq, d);
    // The benchmark library may call this function several times while choosing an iteration
    // count, so each call takes down the file system and then the drive it installed.
    orvFileTerminate();
    ScriptedDrive::Uninstall();
}

}  // namespace

// Manual time makes the library use the values given to SetIterationTime, so zlib and memcpy
// affect neither the reported time nor the byte rate.
BENCHMARK(BM_LzqBlocks)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzqStreamed)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
