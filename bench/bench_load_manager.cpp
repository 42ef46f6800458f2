// Loading a generated 10 MB scene file of geometry-like chunks, beside baselines from the same run:
// - BM_LoadSync: the load manager's synchronous Load from memory, through the scene-file handler
//   and a loader that reads each chunk's fields and stores a small entity, beside the bare chunk
//   walk of the same file reading the same fields (timed in turn in every iteration); figures in
//   ms per MiB, and load_over_walk (goal at most 1.3);
// - BM_LoadAsync: the same file streamed from an in-memory drive on the load task under a frame
//   loop of 9 service passes a frame with at most 8 ms of task time a frame, beside the
//   synchronous Load of the same streamed file: frames to completion, task ms a frame, the
//   longest frame and the longest single task turn, and async_over_sync of the wall times
//   (goal at most 2; the task yields about every 4 KB, so the hand-over cost counts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvFileSystem.h"
#include "orvMemory.h"
#include "os_control.h"
#include "scene_tables.h"
#include "scene_writer.h"
#include "support/scripted_drive.h"
#include "tChunkFile.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"
#include "tPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAllocator = 3;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kFrameTaskBudget = 0.008;  // seconds of task time a frame
constexpr int kServicePasses = 9;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// What the loader keeps of a geometry chunk.
struct Mesh final : tEntity {
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// Reads a geometry chunk's fields as a loader does: its name and version, then each sub-chunk's
// count and arrays (positions as floats, indices as 16-bit words, colours as words).
struct FieldReader {
    void Read(tChunkFile& chunks, Mesh* mesh) {
        char name[tChunkFile::STRING_BUFFER_SIZE];
        chunks.GetString(name);
        mesh->SetName(name);
        chunks.GetFile()->GetDWord();  // version
        while (chunks.ChunksRemaining()) {
            const unsigned int id = chunks.BeginChunk();
            tFile* file = chunks.GetFile();
            const uint32_t own = chunks.GetCurrentDataLength() - tChunkFile::HEADER_SIZE;
            if (id == geometry + 1 && own >= 4) {
                mesh->vertices = std::min(file->GetDWord(), (own - 4) / 12);
                Array(file, floats, mesh->vertices * 3, tFile::DWORD);
            } else if (id == geometry + 2 && own >= 4) {
                mesh->indices = std::min(file->GetDWord(), (own - 4) / 2);
                Array(file, words, mesh->indices, tFile::WORD);
            } else if (id == geometry + 3) {
                Array(file, colours, own / 4, tFile::DWORD);
            }
            chunks.EndChunk();
        }
    }
    template <class T>
    static void Array(tFile* file, std::vector<T>& buffer, uint32_t count, tFile::DataType type) {
        if (buffer.size() < count) buffer.resize(count);
        if (count) file->GetData(buffer.data(), count, type);
    }
    uint32_t geometry = 0;
    std::vector<uint32_t> floats, colours;
    std::vector<uint16_t> words;
};

class MeshLoader final : public tSimpleChunkHandler {
public:
    MeshLoader(uint32_t id, FieldReader* reader) : tSimpleChunkHandler(id), reader(reader) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore*) override {
        Mesh* mesh = new Mesh();
        reader->Read(*file, mesh);
        return mesh;
    }
    FieldReader* reader;
};

struct Fixture {
    Fixture() {
        const zvtools::SceneChunk scene = zvtools::BulkScene(5, 10u << 20);
        reader.geometry = scene.children.at(0).id;
        meshes = static_cast<int>(scene.children.size());
        bytes = zvtools::WriteScene(scene);
        orvMemoryInitialize();
        ScriptedDrive::Install();
        ScriptedDrive::s_OnCreate = [this](ScriptedDrive& d) {
            d.keepLog = false;
            d.AddFile("scene.m3d", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        };
        orvFileInitialize(100, 38, kAllocator);
        platform = tPlatform::Create();
        inventory = new tInventory();
        inventory->AddRef();
        inventory->AddSection("scene");
        manager = new tLoadManager(64);
        manager->AddRef();
        manager->SetDefaultStore(inventory);
        tM3DFileHandler* scenes = new tM3DFileHandler(64);
        scenes->AddHandler(new MeshLoader(reader.geometry, &reader));
        manager->AddHandler(scenes);
    }
    tFile* InMemory() const {
        auto* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    }
    // A synchronous load into the "scene" section, which is emptied afterwards (not timed).
    double TimedLoad(tFile* file) {
        inventory->PushSection("scene");
        const auto t0 = Clock::now();
        if (manager->Load(file) != LOAD_OK) std::abort();
        const auto t1 = Clock::now();
        inventory->PopSection();
        Empty();
        return Seconds(t0, t1);
    }
    void Empty() {
        if (inventory->GetSection(1)->GetCount() != meshes) std::abort();  // every mesh arrived
        inventory->RemoveSectionElements("scene");
    }

    std::string bytes;
    int meshes = 0;
    FieldReader reader;
    tPlatform* platform = nullptr;
    tInventory* inventory = nullptr;
    tLoadManager* manager = nullptr;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void PerMiB(benchmark::State& state, const char* name, double seconds, size_t bytes) {
    state.counters[name] = seconds * 1000.0 / (static_cast<double>(bytes) / kMiB * static_cast<double>(state.iterations()));
}

void BM_LoadSync(benchmark::State& state) {
    Fixture& f = TheFixture();
    double loadSeconds = 0, walkSeconds = 0;
    for (auto _ : state) {
        loadSeconds += f.TimedLoad(f.InMemory());

        tFile* file = f.InMemory();
        file->AddRef();
        const auto t0 = Clock::now();
        {
            tChunkFile chunks(file);
            Mesh mesh;
            while (chunks.ChunksRemaining()) {
                if (chunks.BeginChunk() == f.reader.geometry) f.reader.Read(chunks, &mesh);
                chunks.EndChunk();
            }
            if (chunks.HasError()) state.SkipWithError("the walk failed");
            benchmark::DoNotOptimize(mesh.vertices);
        }
        const auto t1 = Clock::now();
        walkSeconds += Seconds(t0, t1);
        file->Release();
    }
    PerMiB(state, "load_ms_per_MiB", loadSeconds, f.bytes.size());
    PerMiB(state, "walk_ms_per_MiB", walkSeconds, f.bytes.size());
    state.counters["load_over_walk"] = loadSeconds / walkSeconds;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

struct Completion final : tLoadManager::AsyncDone {
    void Done(tLoadStatus status, unsigned int, void*) override {
        if (status != LOAD_OK) std::abort();
        done = true;
    }
    bool done = false;
};

void BM_LoadAsync(benchmark::State& state) {
    Fixture& f = TheFixture();
    double syncSeconds = 0, asyncSeconds = 0, taskSeconds = 0, longestFrame = 0, longestTurn = 0;
    int64_t frames = 0, turns = 0;
    std::vector<double> turnTimes;
    for (auto _ : state) {
        syncSeconds += f.TimedLoad(new tFileVXT("scene.m3d", true));

        Completion done;
        const auto t0 = Clock::now();
        f.manager->AsyncLoad(new tFileVXT("scene.m3d", false), "scene", &done, nullptr, 0);
        while (!done.done) {
            double spent = 0;
            for (int pass = 0; pass < kServicePasses; ++pass) {
                orvFileService();
                if (spent >= kFrameTaskBudget) continue;
                const auto a = Clock::now();
                f.platform->CycleTasks();
                const double turn = Seconds(a, Clock::now());
                longestTurn = std::max(longestTurn, turn);
                turnTimes.push_back(turn);
                spent += turn;
                ++turns;
            }
            f.manager->TriggerCallbacks();
            taskSeconds += spent;
            longestFrame = std::max(longestFrame, spent);
            ++frames;
        }
        asyncSeconds += Seconds(t0, Clock::now());
        f.Empty();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["task_ms_per_frame"] = taskSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["longest_frame_ms"] = longestFrame * 1000.0;
    state.counters["longest_turn_ms"] = longestTurn * 1000.0;
    state.counters["turns"] = static_cast<double>(turns) / n;
    std::sort(turnTimes.begin(), turnTimes.end());
    state.counters["median_turn_us"] = turnTimes.empty() ? 0 : turnTimes[turnTimes.size() / 2] * 1e6;
    state.counters["p999_turn_us"] = turnTimes.empty() ? 0 : turnTimes[turnTimes.size() * 999 / 1000] * 1e6;
    state.counters["async_ms"] = asyncSeconds * 1000.0 / n;
    state.counters["sync_ms"] = syncSeconds * 1000.0 / n;
    state.counters["async_over_sync"] = asyncSeconds / syncSeconds;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

}  // namespace

BENCHMARK(BM_LoadSync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
