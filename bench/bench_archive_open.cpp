// Opening files through the disc's 18 archives of about 2,000 members each (a member of the
// first archive, of the last, and a name in none) beside opening the same file straight from the
// host disc, in the same run. Each open waits for its completion and is closed again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "dvd_control.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "os_control.h"

namespace {

constexpr int kArchives = 18;
constexpr int kMembers = 2000;
constexpr int kAllocator = 2;

std::string MemberName(int archive, int member) {
    return "world" + std::to_string(archive) + "\\section\\piece_" + std::to_string(member) + ".m3d";
}

struct Disc {
    Disc() {
        char pattern[] = "/tmp/zv-bench-archives-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        for (int a = 0; a < kArchives; ++a) {
            std::vector<zvtools::ArchiveMember> members;
            for (int m = 0; m < kMembers; ++m) members.push_back({MemberName(a, m), std::string(64, 'm')});
            std::string error;
            if (!zvtools::WriteArchive(folder + "/a" + std::to_string(a) + ".ocf", members, {}, &error)) std::abort();
        }
        // The member opened directly: the same bytes as a plain file of the disc.
        std::filesystem::create_directories(folder + "/world17/section");
        std::string error;
        if (!zvtools::WriteWholeFile(folder + "/world17/section/piece_1000.m3d", std::string(64, 'm'), &error))
            std::abort();

        orvMemoryInitialize();
        hostOsControlSetVirtualTime(false);
        hostDvdControlSetRoot(folder.c_str());
        orvFileInitialize(100, 38, kAllocator);
        for (int a = 0; a < kArchives; ++a) {
            IOrvCementLibrary* archive = nullptr;
            std::string name = "DVD:a" + std::to_string(a) + ".ocf";
            orvFileRegisterCementLibrary(&archive, name.c_str(), 0, kAllocator, orvMemorySpace_Main);
            if (!archive) std::abort();
            archive->WaitForCompletion();
            if (!archive->IsOpen()) std::abort();
            archives.push_back(archive);
        }
    }
    ~Disc() {
        for (IOrvCementLibrary* a : archives) a->Release();
        orvFileTerminate();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // All archives before the disc's own files (3) or behind them (0).
    void SetPriority(orvCementLibraryPriority priority) {
        for (IOrvCementLibrary* a : archives) a->SetPriority(priority);
    }
    std::string folder;
    std::vector<IOrvCementLibrary*> archives;
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void OpenLoop(benchmark::State& state, const std::string& name, bool expectOpen) {
    for (auto _ : state) {
        IOrvFile* file = nullptr;
        orvFileOpen(&file, name.c_str(), false, orvFileOpen_Existing, orvFilePriority_1, 0, kAllocator,
                    orvMemorySpace_Main);
        file->WaitForCompletion();
        if (file->IsOpen() != expectOpen) {
            state.SkipWithError("unexpected open result");
            file->Release();
            break;
        }
        file->Release();
        orvFileService();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenArchiveHitFirst(benchmark::State& state) {
    TheDisc().SetPriority(3);
    OpenLoop(state, MemberName(0, 1000), true);
}

void BM_OpenArchiveHitLast(benchmark::State& state) {
    TheDisc().SetPriority(3);
    OpenLoop(state, MemberName(17, 1000), true);
}

void BM_OpenArchiveMiss(benchmark::State& state) {
    // Searched in all 18 archives, then refused by the disc.
    TheDisc().SetPriority(3);
    OpenLoop(state, "world99\\section\\absent.m3d", false);
}

void BM_OpenFromDisc(benchmark::State& state) {
    // The same member as a plain disc file, the disc's own files searched first.
    TheDisc().SetPriority(0);
    OpenLoop(state, MemberName(17, 1000), true);
    TheDisc().SetPriority(3);
}

}  // namespace

BENCHMARK(BM_OpenArchiveHitFirst);
BENCHMARK(BM_OpenArchiveHitLast);
BENCHMARK(BM_OpenArchiveMiss);
BENCHMARK(BM_OpenFromDisc);
