// Loading 1,000 game-attribute chunks of 16 parameters each (all five kinds) through the load
// manager's synchronous Load, beside the bare chunk walk of the same file reading the same
// names and values into locals (timed in turn in every iteration): load_over_walk, goal at
// most 3 (each parameter copies its name and value once).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_data_scenes.h"
#include "orvMemory.h"
#include "scene_writer.h"
#include "tChunkFile.h"
#include "tFile.h"
#include "tGameAttr.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"
#include "tPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSets = 1000;
constexpr int kParameters = 16;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Writes the scene bytes once and sets up the manager that loads them; every pass then works on a
// fresh copy of those bytes.
struct Fixture {
    Fixture() {
        zvtools::SceneChunk root;
        const std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
        for (int s = 0; s < kSets; ++s) {
            std::vector<zvtools::GameAttrParameter> parameters;
            for (int p = 0; p < kParameters; ++p) {
                const std::string name = "parameter_" + std::to_string(p);
                // With 16 parameters, integers come up four times (p = 0, 5, 10 and 15) and the
                // other four kinds three times each.
                switch (p % 5) {
                    case 0: parameters.push_back(zvtools::IntegerParameter(name, p)); break;
                    case 1: parameters.push_back(zvtools::FloatParameter(name, p * 0.5f)); break;
                    case 2: parameters.push_back(zvtools::ColourParameter(name, 0xFF000000u | p)); break;
                    case 3: parameters.push_back(zvtools::VectorParameter(name, {1, 2, float(p)})); break;
                    default: parameters.push_back(zvtools::MatrixParameter(name, m)); break;
                }
            }
            root.Add(zvtools::GameAttrChunk("set_" + std::to_string(s), 1, kParameters, parameters));
        }
        bytes = zvtools::WriteScene(root);
        orvMemoryInitialize();
        platform = tPlatform::Create();
        inventory = new tInventory();
        inventory->AddRef();
        // The section is added once here; each pass pushes it by name and later empties it.
        inventory->AddSection("scene");
        manager = new tLoadManager(64);
        manager->AddRef();
        // Load is called below without naming a store, so what it loads goes to this inventory.
        manager->SetDefaultStore(inventory);
        // The attribute loader is registered with the scene handler, and that handler with the
        // manager, so a Load reaches tGameAttrLoader through both.
        tM3DFileHandler* scenes = new tM3DFileHandler(64);
        scenes->AddHandler(new tGameAttrLoader());
        manager->AddHandler(scenes);
    }
    // Each call makes its own copy, so the load and the walk never share a buffer and bytes stays
    // intact for the next pass. Callers do this before starting the clock.
    tFile* InMemory() const {
        auto* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    }

    std::string bytes;
    tPlatform* platform = nullptr;
    tInventory* inventory = nullptr;
    tLoadManager* manager = nullptr;
};

Fixture& TheFixture() {
    // Being local to the function, the fixture is built on the first benchmark call rather than
    // before main.
    static Fixture fixture;
    return fixture;
}

// The walk reads what the loader reads: the set's fields, then each parameter's name and value.
uint32_t Walk(tChunkFile& chunks) {
    // The sum ties the reads to a result. The caller passes it to DoNotOptimize, so the walk
    // cannot be optimised away.
    uint32_t sum = 0;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    while (chunks.ChunksRemaining()) {
        chunks.BeginChunk();
        tFile* file = chunks.GetFile();
        chunks.GetString(name);
        // The set's two words follow its name and must be read before the parameter chunks, which
        // start right after them.
        sum += file->GetDWord();
        sum += file->GetDWord();
        while (chunks.ChunksRemaining()) {
            const unsigned int id = chunks.BeginChunk();
            chunks.GetString(name);
            // A vector takes 3 words, a matrix 16 and the other three kinds 1, so value is sized
            // for the matrix. Floats are read as raw words too, since only the amount of reading
            // matters.
            const int words = id == tGameAttrLoader::VECTOR_ID ? 3 : id == tGameAttrLoader::MATRIX_ID ? 16 : 1;
            uint32_t value[16];
            file->GetData(value, static_cast<unsigned int>(words), tFile::DWORD);
            sum += value[0];
            sum += static_cast<unsigned char>(name[0]);
            chunks.EndChunk();
        }
        chunks.EndChunk();
    }
    return sum;
}

void BM_GameAttrLoad(benchmark::State& state) {
    Fixture& f = TheFixture();
    double loadSeconds = 0, walkSeconds = 0;
    for (auto _ : state) {
        tFile* load = f.InMemory();
        // The push makes "scene" the section that receives the sets, and the pop after the load
        // undoes it. Both stay outside the timing.
        f.inventory->PushSection("scene");
        auto t0 = Clock::now();
        if (f.manager->Load(load) != LOAD_OK) std::abort();
        auto t1 = Clock::now();
        f.inventory->PopSection();
        loadSeconds += Seconds(t0, t1);
        // A load that dropped sets would look fast, so a count other than 1,000 ends the run.
        if (f.inventory->GetSection(1)->GetCount() != kSets) std::abort();
        // Without this the next pass would load the same 1,000 names on top of the old ones, and
        // the count check would no longer describe a single load.
        f.inventory->RemoveSectionElements("scene");

        tFile* file = f.InMemory();
        // This reference keeps the file alive until after the chunk reader is gone; the matching
        // Release comes once the clock has stopped.
        file->AddRef();
        t0 = Clock::now();
        {
            // The inner block ends before the clock is read, so making and destroying the chunk
            // reader both count towards the walk.
            tChunkFile chunks(file);
            benchmark::DoNotOptimize(Walk(chunks));
            if (chunks.HasError()) state.SkipWithError("the walk failed");
        }
        t1 = Clock::now();
        walkSeconds += Seconds(t0, t1);
        file->Release();
    }
    state.counters["load_ms"] = loadSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["walk_ms"] = walkSeconds * 1000.0 / static_cast<double>(state.iterations());
    // Both totals cover the same number of iterations, so dividing them gives the same ratio as
    // dividing the per-pass figures.
    state.counters["load_over_walk"] = loadSeconds / walkSeconds;
}
// Manual time is not used here, so the reported time per iteration also covers the buffer copies,
// the checks and the walk. The counters hold the separate figures.
BENCHMARK(BM_GameAttrLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
