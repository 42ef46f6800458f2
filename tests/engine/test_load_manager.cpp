// The load manager: synchronous loads into the current section, queued loads streamed from the
// disc on the load task while frames go on, completions on the main thread inside EndFrame, the
// full ring and the full completion list, allocator switching, and the destructor.
#include <algorithm>
#include <map>
#include <set>

#include "load_test_support.h"

namespace {

using namespace load_test;

// ---- Synchronous loads ----

TEST_F(LoadTest, LoadPutsEveryKnownChunkIntoTheCurrentSectionAndSkipsTheRest) {
    zvtools::SceneChunk root;
    root.Add(ThingChunk("a", 1));
    root.Child(0x7F0000AA).U32(5).U32(6);  // no handler takes it
    root.Add(ThingChunk("b", 2));
    Put("mixed.m3d", zvtools::WriteScene(root));
    inventory->SelectSection(tEntity::MakeUID("default"));
    const int section = inventory->AddSection("level");
    inventory->SelectSection(tEntity::MakeUID("level"));

    EXPECT_EQ(manager->Load(Disc("mixed.m3d", true)), LOAD_OK);
    ASSERT_NE(InSection("level", "a"), nullptr);
    ASSERT_NE(InSection("level", "b"), nullptr);
    EXPECT_EQ(InSection("level", "a")->value, 1u);
    EXPECT_EQ(InSection("level", "b")->value, 2u);
    EXPECT_EQ(inventory->GetSection(section)->GetCount(), 2);
    EXPECT_TRUE(loader->made[0].onMainThread);

    // The file is destroyed once loaded; a null file and a file no handler takes.
    EXPECT_EQ(manager->Load(nullptr), LOAD_ERROR);
    EXPECT_EQ(manager->Load(Disc("mixed.tga", true)), LOAD_OK);
    EXPECT_EQ(inventory->GetSection(section)->GetCount(), 2);
    Pump([&] { return dvd->OpenHandles() == 0; });  // the closes run through the service
    EXPECT_EQ(dvd->OpenHandles(), 0);
}

TEST_F(LoadTest, LoadingAFileTwiceKeepsTheFirstObjects) {
    Put("two.m3d", ThingScene("t", 2));
    EXPECT_EQ(manager->Load(Disc("two.m3d", true)), LOAD_OK);
    EXPECT_EQ(manager->Load(Disc("two.m3d", true)), LOAD_OK);
    ASSERT_EQ(loader->made.size(), 4u);
    EXPECT_EQ(destroyed, 2);  // the second load's objects
    EXPECT_EQ(inventory->GetSection(0)->GetCount(), 2);
    EXPECT_EQ(InSection("default", "t0"), loader->made[0].thing);
    EXPECT_EQ(InSection("default", "t1"), loader->made[1].thing);
}

// Broken and unusual files, in memory and streamed: what loads, and the status.
TEST_F(LoadTest, MalformedFilesKeepWhatCameBeforeTheFaultAndReportAnError) {
    const std::string whole = ThingScene("m", 3);
    const size_t chunk = 12 + 1 + 2 + 4;  // header, name "m0", value
    struct Case {
        const char* name;
        std::string bytes;
        tLoadStatus status;
        int loaded;
    } cases[] = {
        {"whole", whole, LOAD_OK, 3},
        {"little-endian", ThingScene("m", 3, zvtools::SceneWriteOptions{.order = zvtools::ByteOrder::Little, .lengths = {}}), LOAD_OK, 3},
        {"packed", zvtools::PackScene(whole, zvtools::ByteOrder::Big), LOAD_OK, 3},
        {"cut inside the third chunk", whole.substr(0, 12 + 2 * chunk + 14), LOAD_ERROR, 2},
        {"cut inside the second header", whole.substr(0, 12 + chunk + 6), LOAD_ERROR, 1},
        {"second chunk's data length below 12",
         ThingScene("m", 3, {.lengths = {{.chunk = 2, .field = zvtools::LengthField::Data, .zero = true}}}), LOAD_ERROR,
         1},
        {"first chunk longer than the root",
         ThingScene("m", 3, {.lengths = {{.chunk = 1, .field = zvtools::LengthField::Chunk, .delta = 1000}}}),
         LOAD_ERROR, 0},
        {"empty", "", LOAD_ERROR, 0},
    };
    for (const bool streamed : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (streamed ? ", streamed" : ", in memory"));
            inventory->GetSection(0)->RemoveAll();
            g_debugText.clear();
            const std::string name = std::string(k.name) + ".m3d";
            if (streamed) Put(name, k.bytes);
            EXPECT_EQ(manager->Load(streamed ? Disc(name, true) : InMemory(k.bytes)), k.status);
            EXPECT_EQ(inventory->GetSection(0)->GetCount(), k.loaded);
            for (int i = 0; i < k.loaded; ++i) EXPECT_NE(InSection("default", "m" + std::to_string(i)), nullptr);
            // A broken file is reported in the debug log.
            EXPECT_EQ(g_debugText.find("tChunkFile") != std::string::npos, k.status != LOAD_OK) << g_debugText;
        }
    }
}

TEST_F(LoadTest, TheSceneFileHandlerTakesTheM3dExtensionInAnyCase) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"level.m3d", true}, {".M3D", true},  {"m3d", true},      {"M3d", true},   {"a.b.m3D", true},
        {"x.m3dx", false},   {"m3dx", false}, {"level.tga", false}, {"", false}, {"3d", false},
    };
    for (const auto& k : cases) EXPECT_EQ(scene->CheckExtension(k.name), k.accepted) << k.name;
    EXPECT_FALSE(scene->CheckExtension(nullptr));
    EXPECT_EQ(manager->GetM3DHandler(), scene);
}

TEST_F(LoadTest, HandlerArraysRefuseEntriesBeyondTheirCapacity) {
    g_debugText.clear();
    tM3DFileHandler* small = new tM3DFileHandler(2);
    small->AddRef();
    int gone = 0;
    struct Counted final : tSimpleChunkHandler {
        explicit Counted(int* gone) : tSimpleChunkHandler(1), gone(gone) {}
        ~Counted() override { ++*gone; }
        tEntity* LoadObject(tChunkFile*, tEntityStore*) override { return nullptr; }
        int* gone;
    };
    EXPECT_TRUE(small->AddHandler(new Counted(&gone)));
    EXPECT_TRUE(small->AddHandler(new Counted(&gone)));
    EXPECT_FALSE(small->AddHandler(new Counted(&gone)));
    EXPECT_EQ(gone, 1);  // the refused one, held by nobody
    EXPECT_NE(g_debugText.find("no room"), std::string::npos);
    // Emptied entries are filled again first; the count stays.
    small->RemoveAllHandlers();
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(small->GetHandlerCount(), 2);
    EXPECT_TRUE(small->AddHandler(new Counted(&gone)));
    EXPECT_NE(small->GetHandlerAt(0), nullptr);
    EXPECT_EQ(small->GetHandlerAt(1), nullptr);
    small->Release();
    EXPECT_EQ(gone, 4);
    EXPECT_EQ(manager->GetHandlerCapacity(), 64);
}

// ---- Queued loads ----

TEST_F(LoadTest, AQueuedLoadStreamsIntoItsSectionWhileFramesGoOnAndReportsOnceInsideEndFrame) {
    // Three things behind 600 KB of data no loader takes: three reads from a slow disc.
    zvtools::SceneChunk root;
    root.Child(0x7F0000AA).Bytes(std::string(600000, 'x'));
    for (int i = 0; i < 3; ++i) root.Add(ThingChunk("a" + std::to_string(i), static_cast<uint32_t>(i)));
    Put("a.m3d", zvtools::WriteScene(root));
    dvd->latency = 20;
    inventory->AddSection("A");
    inventory->AddSection("B");
    inventory->SelectSection(tEntity::MakeUID("B"));
    int user = 0;
    reports.onDone = [&](const Reports::Report&) {
        // The objects are in their section when the callback runs.
        EXPECT_NE(InSection("A", "a2"), nullptr);
    };
    const unsigned int handle = Queue("a.m3d", "A", &user);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(manager->GetQueuedCount(), 1);
    ASSERT_TRUE(FramesUntil([&] { return !reports.list.empty(); }));
    EXPECT_GT(frames, 1);  // the disc's answers take frames; the main thread went on meanwhile
    ASSERT_EQ(reports.list.size(), 1u);
    const Reports::Report& r = reports.list[0];
    EXPECT_EQ(r.status, LOAD_OK);
    EXPECT_EQ(r.handle, handle);
    EXPECT_EQ(r.userData, &user);
    EXPECT_TRUE(r.onMainThread);
    EXPECT_TRUE(r.insideEndFrame);
    for (const LoadRecord& made : loader->made) EXPECT_FALSE(made.onMainThread);
    EXPECT_EQ(inventory->GetSelectedSection(), tEntity::MakeUID("B"));
    EXPECT_EQ(inventory->GetSection(inventory->FindSection(tEntity::MakeUID("A")))->GetCount(), 3);
    EXPECT_EQ(inventory->GetSection(inventory->FindSection(tEntity::MakeUID("B")))->GetCount(), 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(reports.list.size(), 1u);
    EXPECT_EQ(manager->GetQueuedCount(), 0);
    EXPECT_TRUE(manager->GetLoadTask()->idle);
}

TEST_F(LoadTest, AnUnknownSectionTakesTheObjectsIntoTheCurrentOneAndANullNameIsDefault) {
    Put("u.m3d", ThingScene("u", 1));
    Put("d.m3d", ThingScene("d", 1));
    inventory->AddSection("B");
    inventory->SelectSection(tEntity::MakeUID("B"));
    g_debugText.clear();
    Queue("u.m3d", "nowhere");
    Queue("d.m3d", nullptr);
    ASSERT_TRUE(FramesUntil([&] { return reports.list.size() == 2; }));
    EXPECT_NE(g_debugText.find("Selected invalid section : <unknown>\n"), std::string::npos);
    EXPECT_NE(InSection("B", "u0"), nullptr);
    EXPECT_NE(InSection("default", "d0"), nullptr);
    EXPECT_EQ(inventory->GetSelectedSection(), tEntity::MakeUID("B"));
}

TEST_F(LoadTest, CompletionsBeforeOneEndFrameReportMostRecentFirstAndHandlesCountUp) {
    Put("a.m3d", ThingScene("a", 1));
    Put("b.m3d", ThingScene("b", 1));
    const unsigned int first = Queue("a.m3d", "default");
    const unsigned int second = Queue("b.m3d", "default");
    EXPECT_EQ(second, first + 1);
    // Both load with the file system serviced but no frame ended.
    for (int i = 0; i < 2000 && manager->GetQueuedCount(); ++i) {
        orvFileService();
        platform->CycleTasks();
    }
    ASSERT_EQ(manager->GetQueuedCount(), 0);
    EXPECT_TRUE(reports.list.empty());
    EXPECT_EQ(manager->GetCompletionCount(), 2);
    Frame();
    EXPECT_EQ(reports.Handles(), (std::vector<unsigned int>{second, first}));
    EXPECT_EQ(Queue("a.m3d", "default"), second + 1);
}

TEST_F(LoadTest, FortyRequestsQueuedBeforeOneEndFrameAllReportOnce) {
    Put("f.m3d", ThingScene("f", 1));
    std::vector<unsigned int> handles;
    for (int i = 0; i < 40; ++i) handles.push_back(Queue("f.m3d", "default"));
    ASSERT_TRUE(FramesUntil([&] { return reports.list.size() >= 40; }));
    for (int i = 0; i < 10; ++i) Frame();
    std::vector<unsigned int> reported = reports.Handles();
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, handles);
    for (const Reports::Report& r : reports.list) {
        EXPECT_TRUE(r.onMainThread);
        EXPECT_EQ(r.status, LOAD_OK);
    }
    // Both loads of one name reach the section; a lookup finds the first.
    EXPECT_EQ(inventory->GetSection(0)->GetCount(), 40);
    EXPECT_EQ(destroyed, 0);
    tSafeEntityCaster<Thing> things;
    EXPECT_EQ(inventory->Find(things, tEntity::MakeUID("f0")), loader->made[0].thing);
}

// The 32nd request waits for the task to finish one, whose reads complete only inside the file
// system's service: a wait that does not service it would never end. The watchdog turns that into
// a failure.
TEST_F(LoadTest, AFullRingMakesTheNextRequestWaitWhileTheFileSystemIsServiced) {
    Put("r.m3d", ThingScene("r", 2));
    TestMemoryManager watchdog;
    watchdog.progress = [&] { return uint64_t{static_cast<unsigned int>(dvd->calls[ScriptedDrive::OpPoll])}; };
    watchdog.unblock = [] { orvFileService(); };
    manager->memoryManager = &watchdog;
    for (int i = 0; i < 31; ++i) Queue("r.m3d", "default");
    EXPECT_EQ(manager->GetQueuedCount(), 31);
    EXPECT_EQ(manager->GetCompletionCount(), 0);  // nothing ran yet
    const int pollsBefore = dvd->calls[ScriptedDrive::OpPoll];
    watchdog.armed = true;
    Queue("r.m3d", "default");
    watchdog.armed = false;
    EXPECT_FALSE(watchdog.stalled) << "the wait for room did not service the file system";
    EXPECT_GT(dvd->calls[ScriptedDrive::OpPoll], pollsBefore);
    EXPECT_EQ(manager->GetCompletionCount(), 1);  // the task finished exactly one
    EXPECT_EQ(manager->GetQueuedCount(), 31);
    EXPECT_TRUE(reports.list.empty());
    ASSERT_TRUE(FramesUntil([&] { return reports.list.size() == 32; }));
}

// More completions than the list holds before any frame ends: the task waits for room, and the
// main thread's wait fires the full list, so both go on; every request reports once.
TEST_F(LoadTest, AFullCompletionListIsFiredByTheWaitOnTheMainThread) {
    Put("c.m3d", ThingScene("c", 1));
    Put("sync.m3d", ThingScene("s", 1));
    TestMemoryManager watchdog;
    watchdog.progress = [&] {
        return uint64_t{static_cast<unsigned int>(dvd->calls[ScriptedDrive::OpPoll])} |
               uint64_t{static_cast<unsigned int>(manager->GetCompletionCount())} << 32;
    };
    watchdog.unblock = [&] {
        orvFileService();
        if (manager->GetCompletionCount() == tLoadManager::COMPLETION_ENTRIES) manager->TriggerCallbacks();
    };
    manager->memoryManager = &watchdog;
    std::vector<unsigned int> handles;
    for (int i = 0; i < 31; ++i) handles.push_back(Queue("c.m3d", "default"));
    for (int i = 0; i < 5000 && manager->GetQueuedCount(); ++i) {
        orvFileService();
        platform->CycleTasks();
    }
    ASSERT_EQ(manager->GetCompletionCount(), 31);
    for (int i = 0; i < 31; ++i) handles.push_back(Queue("c.m3d", "default"));
    // The task fills the list with the 32nd completion and then waits; Load waits for the ring.
    int syncLoadedAt = -1;
    loader->onLoad = [&](Thing* thing) {
        if (thing->GetUID() == tEntity::MakeUID("s0")) syncLoadedAt = static_cast<int>(reports.list.size());
    };
    watchdog.armed = true;
    EXPECT_EQ(manager->Load(Disc("sync.m3d", true)), LOAD_OK);
    watchdog.armed = false;
    EXPECT_FALSE(watchdog.stalled) << "the wait did not fire the full completion list";
    EXPECT_EQ(syncLoadedAt, 62);  // every queued request reported before Load's own file
    ASSERT_EQ(reports.list.size(), 62u);
    // The full list of 32, most recent first, then the rest.
    std::vector<unsigned int> expected(handles.rbegin() + 30, handles.rend());
    expected.insert(expected.end(), handles.rbegin(), handles.rbegin() + 30);
    EXPECT_EQ(reports.Handles(), expected);
    for (const Reports::Report& r : reports.list) EXPECT_TRUE(r.onMainThread);
}

TEST_F(LoadTest, ASynchronousLoadCompletesTheQueuedRequestsAndReportsThemFirst) {
    Put("q1.m3d", ThingScene("p", 1));
    Put("q2.m3d", ThingScene("q", 1));
    Put("now.m3d", ThingScene("n", 1));
    const unsigned int first = Queue("q1.m3d", "default");
    const unsigned int second = Queue("q2.m3d", "default");
    bool loadedBeforeReports = false;
    loader->onLoad = [&](Thing* thing) {
        if (thing->GetUID() == tEntity::MakeUID("n0")) loadedBeforeReports = reports.list.size() < 2;
    };
    EXPECT_EQ(manager->Load(Disc("now.m3d", true)), LOAD_OK);
    EXPECT_FALSE(loadedBeforeReports);
    EXPECT_EQ(reports.Handles(), (std::vector<unsigned int>{second, first}));
    EXPECT_EQ(manager->GetQueuedCount(), 0);
    EXPECT_NE(InSection("default", "n0"), nullptr);
    EXPECT_TRUE(loader->made.back().onMainThread);
}

TEST_F(LoadTest, QueuedDuplicatesAllReachTheSectionAndFindGivesTheFirst) {
    Put("dup.m3d", ThingScene("d", 2));
    Queue("dup.m3d", "default");
    Queue("dup.m3d", "default");
    ASSERT_TRUE(FramesUntil([&] { return reports.list.size() == 2; }));
    EXPECT_EQ(inventory->GetSection(0)->GetCount(), 4);
    EXPECT_EQ(destroyed, 0);
    tSafeEntityCaster<Thing> things;
    EXPECT_EQ(inventory->Find(things, tEntity::MakeUID("d0")), loader->made[0].thing);
    EXPECT_EQ(inventory->Find(things, tEntity::MakeUID("d1")), loader->made[1].thing);
}

TEST_F(LoadTest, QueuedMalformedFilesAndFilesNoHandlerTakesReportTheirStatus) {
    const std::string whole = ThingScene("x", 2);
    Put("cut.m3d", whole.substr(0, whole.size() - 3));
    Put("other.bin", whole);
    const unsigned int cut = Queue("cut.m3d", "default");
    const unsigned int other = Queue("other.bin", "default");
    const unsigned int none = manager->AsyncLoad(nullptr, "default", &reports, nullptr, 0);
    manager->AsyncLoad(Disc("cut.m3d", false), "default", nullptr, nullptr, 0);  // no callback
    ASSERT_TRUE(FramesUntil([&] { return manager->GetQueuedCount() == 0; }));
    Frame();
    std::map<unsigned int, tLoadStatus> status;
    for (const Reports::Report& r : reports.list) status[r.handle] = r.status;
    EXPECT_EQ(status, (std::map<unsigned int, tLoadStatus>{{cut, LOAD_ERROR}, {other, LOAD_OK}, {none, LOAD_ERROR}}));
    EXPECT_EQ(inventory->GetSection(0)->GetCount(), 2);  // the first thing of each cut file
}

// Allocations made while a queued file loads come from the request's pool; what the main thread
// allocates while the task waits for the disc does not.
TEST_F(LoadTest, TheRequestsPoolIsCurrentWhileItLoadsAndTheMainThreadsWhileTheTaskWaits) {
    Put("pool.m3d", ThingScene("p", 3));
    TestMemoryManager memory;
    manager->memoryManager = &memory;
    Frame();  // the task waits in its idle step
    std::vector<unsigned int> loadPools, mainPools;
    loader->onLoad = [&](Thing*) { memory.Allocate(&loadPools); };
    Queue("pool.m3d", "default", nullptr, 7);
    ASSERT_TRUE(FramesUntil([&] {
        memory.Allocate(&mainPools);
        return !reports.list.empty();
    }));
    EXPECT_EQ(loadPools, (std::vector<unsigned int>{7, 7, 7}));
    EXPECT_EQ(std::count(mainPools.begin(), mainPools.end(), TestMemoryManager::kMainPool),
              static_cast<long>(mainPools.size()));
    EXPECT_EQ(memory.current, TestMemoryManager::kMainPool);

    // The calls: around every turn of the main thread the task saves its own state and restores
    // the main thread's, and the reverse when it resumes; the pool is set once, as a turn ends.
    const std::vector<std::string>& log = memory.log;
    int pool = -1;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == "Set(7)") pool = static_cast<int>(i);
    ASSERT_GE(pool, 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Set(7)"), 1);
    std::vector<std::string> rest(log.begin(), log.end());
    rest.erase(rest.begin() + pool);
    // Pairs: before the main thread's turn, after it, ... and the task waits in its idle step.
    ASSERT_EQ(rest.size() % 4, 2u);
    for (size_t i = 0; i < rest.size(); i += 2) {
        SCOPED_TRACE(i);
        const bool leaving = i % 4 == 0;
        EXPECT_EQ(rest[i], leaving ? "Save(1)" : "Save(0)");
        EXPECT_EQ(rest[i + 1], leaving ? "Restore(0)" : "Restore(1)");
    }
    EXPECT_EQ(log[static_cast<size_t>(pool) - 1], "Restore(1)");
    // The task waited for the disc inside the load (LoadThreadIdle), not only between requests.
    EXPECT_GT(rest.size(), 10u);
}

TEST_F(LoadTest, TheDestructorCompletesQueuedRequestsReportsThemAndJoinsTheTask) {
    Put("e1.m3d", ThingScene("e", 2));
    Put("e2.m3d", ThingScene("f", 1));
    const unsigned int first = Queue("e1.m3d", "default");
    const unsigned int second = Queue("e2.m3d", "default");
    EXPECT_EQ(hostOsControlThreadCount(), threadsBefore + 1);
    tLoadManager::LoadTask* task = manager->GetLoadTask();
    task->AddRef();  // looked at after the load manager has gone
    int stillThere = -1;
    reports.onDone = [&](const Reports::Report&) { stillThere = inventory->GetSection(0)->GetCount(); };
    delete context;  // the load manager goes first, then the inventory
    context = nullptr;
    EXPECT_EQ(reports.Handles(), (std::vector<unsigned int>{second, first}));
    EXPECT_EQ(stillThere, 3);
    EXPECT_EQ(loader->made.size(), 3u);
    EXPECT_EQ(destroyed, 3);  // with the inventory
    EXPECT_TRUE(task->HasEnded());
    EXPECT_EQ(hostOsControlThreadCount(), threadsBefore);
    for (int i = 1; i < tPlatform::TASK_SLOTS; ++i) EXPECT_NE(platform->GetSlot(i).task, static_cast<tTask*>(task));
    task->Release();
}

TEST_F(LoadTest, WithoutATaskAsyncLoadRefusesTheRequest) {
    // Four task slots less the main thread's: the platform's own context (when one exists), this
    // case's context and more load managers fill them.
    std::vector<tLoadManager*> more;
    g_debugText.clear();
    while (more.size() < 4) {
        tLoadManager* extra = new tLoadManager(4);
        extra->AddRef();
        more.push_back(extra);
        if (!extra->GetLoadTask()->IsStarted()) break;
    }
    tLoadManager* idle = more.back();
    ASSERT_FALSE(idle->GetLoadTask()->IsStarted());
    EXPECT_NE(g_debugText.find("not running"), std::string::npos);
    EXPECT_EQ(idle->AsyncLoad(InMemory(ThingScene("z", 1)), "default", &reports, nullptr, 0), 0u);
    EXPECT_NE(g_debugText.find("refused"), std::string::npos);
    for (tLoadManager* extra : more) extra->Release();
    EXPECT_TRUE(reports.list.empty());
}

}  // namespace
