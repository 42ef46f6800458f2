// Shared fixture of the load-manager tests: the engine files' fixture, with a scripted "DVD:" whose
// operations stay pending for a few polls (so a streamed read completes only inside
// orvFileService), the engine platform, and a render context made over the device double, whose
// load manager has a scene-file handler with a loader of small test objects ("things").
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_double.h"
#include "engine/engine_file_test.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"

namespace load_test {

// A chunk id no default loader takes.
constexpr uint32_t kThingChunk = 0x7F000001;

// A small loaded object; counts its destructions.
struct Thing final : tEntity {
    explicit Thing(int* destroyed) : destroyed(destroyed) {}
    ~Thing() override {
        if (destroyed) ++*destroyed;
    }
    uint32_t value = 0;
    int* destroyed;
};

// A thing chunk: its name and a value.
inline zvtools::SceneChunk ThingChunk(const std::string& name, uint32_t value) {
    zvtools::SceneChunk chunk(kThingChunk);
    chunk.String(name).U32(value);
    return chunk;
}

// A scene file of thing chunks named prefix + index, with the values 1, 2, ...
inline std::string ThingScene(const std::string& prefix, int count, const zvtools::SceneWriteOptions& options = {}) {
    zvtools::SceneChunk root;
    for (int i = 0; i < count; ++i) root.Add(ThingChunk(prefix + std::to_string(i), static_cast<uint32_t>(i + 1)));
    return zvtools::WriteScene(root, options);
}

// What the thing loader saw of each object it made.
struct LoadRecord {
    Thing* thing;
    bool onMainThread;
};

class ThingLoader final : public tSimpleChunkHandler {
public:
    ThingLoader() : tSimpleChunkHandler(kThingChunk) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore*) override {
        char name[tChunkFile::STRING_BUFFER_SIZE];
        file->GetString(name);
        Thing* thing = new Thing(destroyed);
        thing->SetName(name);
        thing->value = file->GetFile()->GetDWord();
        made.push_back({thing, hostOsGetCurrentThread() == mainThread});
        if (onLoad) onLoad(thing);
        return thing;
    }

    HostOsThread* mainThread = nullptr;
    int* destroyed = nullptr;
    std::vector<LoadRecord> made;
    std::function<void(Thing*)> onLoad;
};

// The completions reported, in order, and where they ran.
class Reports final : public tLoadManager::AsyncDone {
public:
    struct Report {
        tLoadStatus status;
        unsigned int handle;
        void* userData;
        bool onMainThread;
        bool insideEndFrame;
    };
    void Done(tLoadStatus status, unsigned int handle, void* userData) override {
        list.push_back({status, handle, userData, hostOsGetCurrentThread() == mainThread, *insideEndFrame});
        if (onDone) onDone(list.back());
    }
    std::vector<unsigned int> Handles() const {
        std::vector<unsigned int> handles;
        for (const Report& r : list) handles.push_back(r.handle);
        return handles;
    }

    HostOsThread* mainThread = nullptr;
    const bool* insideEndFrame = nullptr;
    std::vector<Report> list;
    std::function<void(const Report&)> onDone;
};

// A memory manager that keeps a current pool and two saved slots as the game's does, logs every
// call, and counts allocations by the pool current when they are made. It also watches the load
// task: every task turn passes through it (the idle step and LoadThreadIdle), so a main-thread
// wait that stopped servicing the file system, or stopped firing a full completion list, shows as
// many turns without progress. While armed it then notes the stall and makes the progress itself,
// so the test fails instead of hanging.
class TestMemoryManager final : public tLoadManager::MemoryManager {
public:
    static constexpr unsigned int kMainPool = 0;
    static constexpr int kStallTurns = 1000;

    void SetMemoryPool(unsigned int pool) override {
        log.push_back("Set(" + std::to_string(pool) + ")");
        current = pool;
    }
    void SaveState(unsigned int slot) override {
        log.push_back("Save(" + std::to_string(slot) + ")");
        if (slot < 2) saved[slot] = current;
    }
    void RestoreState(unsigned int slot) override {
        log.push_back("Restore(" + std::to_string(slot) + ")");
        if (slot < 2) current = saved[slot];
        if (slot == 1) Watch();
    }
    // An allocation from the current pool.
    void Allocate(std::vector<unsigned int>* pools) { pools->push_back(current); }

    unsigned int current = kMainPool;
    unsigned int saved[2] = {kMainPool, kMainPool};
    std::vector<std::string> log;

    bool armed = false;
    bool stalled = false;
    std::function<uint64_t()> progress;
    std::function<void()> unblock;

private:
    void Watch() {
        if (!armed || !progress) return;
        const uint64_t now = progress();
        if (now != last) {
            last = now;
            still = 0;
        } else if (++still >= kStallTurns) {
            stalled = true;
            still = 0;
            if (unblock) unblock();
        }
    }
    uint64_t last = ~0ull;
    int still = 0;
};

class LoadTest : public EngineFileTest {
protected:
    void SetUp() override {
        EngineFileTest::SetUp();
        dvd->latency = 2;  // every drive operation completes two polls after it was started
        dvd->keepLog = false;
        platform = tPlatform::Create();
        ASSERT_NE(platform, nullptr);
        mainThread = hostOsGetCurrentThread();
        threadsBefore = hostOsControlThreadCount();

        device_double::Reset();
        device_double::Double().record = false;
        mddiDevice* device = nullptr;
        ASSERT_EQ(mddiCreate(14, 5, &device), 1);
        mddiDisplay* display = device->NewDisplay(0);
        display->InitDisplay(640, 480, 32);
        context = new tContext(device, display, device->NewRenderContext(display));
        ASSERT_TRUE(context->IsComplete());
        manager = context->GetLoadManager();
        inventory = context->GetInventory();
        ASSERT_TRUE(manager->GetLoadTask()->IsStarted());

        loader = new ThingLoader();
        loader->mainThread = mainThread;
        loader->destroyed = &destroyed;
        loader->AddRef();  // the test's own
        scene = new tM3DFileHandler(64);
        scene->AddHandler(loader);
        manager->AddHandler(scene);
        reports.mainThread = mainThread;
        reports.insideEndFrame = &insideEndFrame;
    }
    void TearDown() override {
        if (context) {
            manager->memoryManager = nullptr;
            delete context;  // ends the load task and joins its thread
        }
        if (loader) loader->Release();
        EXPECT_EQ(hostOsControlThreadCount(), threadsBefore);
        device_double::Reset();
        EngineFileTest::TearDown();
    }

    // Puts a scene file on the drive ("scenes\<name>").
    void Put(const std::string& name, const std::string& bytes) {
        dvd->AddFile("scenes\\" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // New files nobody holds yet (the load manager's release destroys them): a streamed one,
    // asynchronous for AsyncLoad and synchronous for Load, or one over a copy of the bytes.
    static tFile* Disc(const std::string& name, bool synchronous) {
        return new tFileVXT(("scenes/" + name).c_str(), synchronous);
    }
    static tFile* InMemory(const std::string& bytes) {
        auto* copy = new unsigned char[bytes.size() + 1];
        std::copy(bytes.begin(), bytes.end(), copy);
        return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    }
    unsigned int Queue(const std::string& name, const char* section, void* user = nullptr, unsigned int pool = 0) {
        return manager->AsyncLoad(Disc(name, false), section, &reports, user, pool);
    }

    // One frame of the game's loop: the frame's start, nine passes of the file system's service
    // and the tasks' turn, and the frame's end (one more turn, then the callbacks).
    void Frame() {
        context->BeginFrame();
        for (int i = 0; i < 9; ++i) {
            orvFileService();
            platform->CycleTasks();
        }
        insideEndFrame = true;
        context->EndFrame(false);
        insideEndFrame = false;
        ++frames;
    }
    // Frames until `done` holds; false when it did not within the limit.
    bool FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    // The thing of that name in the inventory's section (null when it has none).
    Thing* InSection(const char* section, const std::string& name) {
        tEntityTable* table = inventory->GetSection(inventory->FindSection(tEntity::MakeUID(section)));
        tSafeEntityCaster<Thing> things;
        return table ? static_cast<Thing*>(table->Find(things, tEntity::MakeUID(name.c_str()))) : nullptr;
    }

    tPlatform* platform = nullptr;
    HostOsThread* mainThread = nullptr;
    int threadsBefore = 0;
    tContext* context = nullptr;
    tLoadManager* manager = nullptr;
    tInventory* inventory = nullptr;
    tM3DFileHandler* scene = nullptr;
    ThingLoader* loader = nullptr;
    int destroyed = 0;
    Reports reports;
    bool insideEndFrame = false;
    int frames = 0;
};

}  // namespace load_test
