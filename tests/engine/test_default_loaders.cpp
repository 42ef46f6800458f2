// The default loaders: the registry table against the fixture rows, the order InstallDefaultLoaders
// registers the built loaders in, the loaders still to be built, and a scene of one chunk of each
// id loaded through the loader of its id.
//
// A loader that lands gets its maker (in the engine's table, or handed in by its layer before the
// install; an executable that links that layer calls its registration here) and leaves `kPending`.
#include <set>
#include <utility>

#include "loader_table.h"
#include "load_test_support.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"

namespace {

using namespace load_test;

// Loaders not built yet. Empty once every loader of the engine, animation and effects has landed.
const std::set<std::string> kPending = {
};

bool IsFileHandler(const m3d::DefaultLoader& row) { return row.extension != nullptr; }
bool IsBuilt(const m3d::DefaultLoader& row) {
    return IsFileHandler(row) ? row.makeFileHandler != nullptr : row.makeChunkLoader != nullptr;
}

// Stand-ins for loaders, one per row: a chunk loader makes an object that keeps the ids it was
// made from; a file handler takes its row's extension.
struct Made final : tEntity {
    int row = -1;
    uint32_t chunkId = 0;
};
template <int Row>
struct StandInLoader final : tSimpleChunkHandler {
    StandInLoader() : tSimpleChunkHandler(m3d::GetDefaultLoader(Row)->chunkID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore*) override {
        Made* made = new Made();
        made->row = Row;
        made->chunkId = file->GetCurrentID();
        made->SetUID(static_cast<uint64_t>(Row) + 1);
        return made;
    }
};
template <int Row>
struct StandInHandler final : tFileHandler {
    bool CheckExtension(const char* name) override {
        return std::string(name).ends_with(std::string(".") + m3d::GetDefaultLoader(Row)->extension);
    }
    tLoadStatus Load(tFile*, tEntityStore*) override { return LOAD_OK; }
};
template <int Row>
tChunkHandler* MakeStandInLoader() {
    return new StandInLoader<Row>();
}
template <int Row>
tFileHandler* MakeStandInHandler() {
    return new StandInHandler<Row>();
}
template <int... Rows>
constexpr m3d::ChunkLoaderMaker kStandInLoaders[] = {MakeStandInLoader<Rows>...};
template <int... Rows>
constexpr m3d::ChunkLoaderMaker const* StandInLoaders(std::integer_sequence<int, Rows...>) {
    return kStandInLoaders<Rows...>;
}
// Every row's stand-in loader (null for the file handlers' rows).
m3d::ChunkLoaderMaker StandInLoaderFor(int row) {
    return IsFileHandler(*m3d::GetDefaultLoader(row))
               ? nullptr
               : StandInLoaders(std::make_integer_sequence<int, m3d::DEFAULT_LOADER_ROWS>())[row];
}

class DefaultLoadersTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        for (int i = 0; i < m3d::DEFAULT_LOADER_ROWS; ++i) kept.push_back(*m3d::GetDefaultLoader(i));
        fresh = new tLoadManager(64);
        fresh->AddRef();
        fresh->SetDefaultStore(inventory);
    }
    void TearDown() override {
        fresh->Release();
        // Makers back as they were.
        for (const m3d::DefaultLoader& row : kept) {
            if (IsFileHandler(row)) m3d::SetDefaultLoaderMaker(row.name, row.makeFileHandler);
            else m3d::SetDefaultLoaderMaker(row.name, row.makeChunkLoader);
        }
        LoadTest::TearDown();
    }
    tM3DFileHandler* SceneHandler() const { return dynamic_cast<tM3DFileHandler*>(fresh->GetHandler(0)); }

    std::vector<m3d::DefaultLoader> kept;
    tLoadManager* fresh = nullptr;
};

TEST_F(DefaultLoadersTest, TheTableHoldsTheFixtureRowsInOrderWithDistinctIds) {
    const std::vector<zvtools::LoaderRow>& rows = zvtools::LoaderRows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(m3d::DEFAULT_LOADER_ROWS));
    std::set<uint32_t> ids;
    std::vector<std::string> extensions;
    for (int i = 0; i < m3d::DEFAULT_LOADER_ROWS; ++i) {
        const m3d::DefaultLoader& row = *m3d::GetDefaultLoader(i);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.name, rows[static_cast<size_t>(i)].name);
        EXPECT_EQ(row.chunkID, rows[static_cast<size_t>(i)].chunkId);
        EXPECT_EQ(IsFileHandler(row), rows[static_cast<size_t>(i)].extension != nullptr);
        if (IsFileHandler(row)) {
            EXPECT_STREQ(row.extension, rows[static_cast<size_t>(i)].extension);
            extensions.push_back(row.extension);
        } else {
            ids.insert(row.chunkID);
        }
        EXPECT_EQ(m3d::FindDefaultLoader(row.name), i);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(m3d::DEFAULT_CHUNK_LOADERS));
    EXPECT_EQ(extensions, (std::vector<std::string>{"m3d", "tga", "png", "ipu", "bmp", "ttf", "seq"}));
    EXPECT_EQ(m3d::GetDefaultLoader(-1), nullptr);
    EXPECT_EQ(m3d::GetDefaultLoader(m3d::DEFAULT_LOADER_ROWS), nullptr);
    EXPECT_EQ(m3d::FindDefaultLoader("tNoSuchLoader"), -1);
}

TEST_F(DefaultLoadersTest, InstallRegistersEveryBuiltLoaderInTableOrderAndTheRestArePending) {
    // The layers above the engine hand their makers in, as the shell does before installing.
    m3d::SetAnimationLoaderMakers();
    std::set<std::string> pending;
    std::vector<const m3d::DefaultLoader*> files, chunks;
    for (int i = 0; i < m3d::DEFAULT_LOADER_ROWS; ++i) {
        const m3d::DefaultLoader* row = m3d::GetDefaultLoader(i);
        if (!IsBuilt(*row)) pending.insert(row->name);
        else (IsFileHandler(*row) ? files : chunks).push_back(row);
    }
    EXPECT_EQ(pending, kPending);

    m3d::InstallDefaultLoaders(fresh);
    ASSERT_EQ(fresh->GetHandlerCount(), static_cast<int>(files.size()));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(fresh->GetHandler(static_cast<int>(i))->CheckExtension((std::string("a.") + files[i]->extension).c_str()))
            << files[i]->name;
    tM3DFileHandler* scene = SceneHandler();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(fresh->GetM3DHandler(), scene);
    EXPECT_EQ(scene->GetHandlerCapacity(), m3d::SCENE_FILE_HANDLER_SLOTS);
    ASSERT_EQ(scene->GetHandlerCount(), static_cast<int>(chunks.size()));
    // Each a simple chunk handler of exactly its row's id.
    for (size_t i = 0; i < chunks.size(); ++i) {
        auto* loader = dynamic_cast<tSimpleChunkHandler*>(scene->GetHandlerAt(static_cast<int>(i)));
        ASSERT_NE(loader, nullptr) << chunks[i]->name;
        EXPECT_EQ(loader->GetChunkID(), chunks[i]->chunkID) << chunks[i]->name;
        EXPECT_TRUE(loader->CheckChunkID(chunks[i]->chunkID)) << chunks[i]->name;
        EXPECT_FALSE(loader->CheckChunkID(chunks[i]->chunkID + 1)) << chunks[i]->name;
    }
}

TEST_F(DefaultLoadersTest, MakersHandedInInAnyOrderAreInstalledInTableOrder) {
    const int seq = m3d::FindDefaultLoader("tSEQFileHandler");
    const int targa = m3d::FindDefaultLoader("tTargaHandler");
    ASSERT_EQ(seq, 54);
    ASSERT_EQ(targa, 1);
    // Only the makers handed in here count, beside the scene-file handler's.
    for (int i = 1; i < m3d::DEFAULT_LOADER_ROWS; ++i) {
        const m3d::DefaultLoader& row = *m3d::GetDefaultLoader(i);
        if (IsFileHandler(row)) m3d::SetDefaultLoaderMaker(row.name, static_cast<m3d::FileHandlerMaker>(nullptr));
        else m3d::SetDefaultLoaderMaker(row.name, static_cast<m3d::ChunkLoaderMaker>(nullptr));
    }
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tSEQFileHandler", &MakeStandInHandler<54>));
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tVertexOffsetAnimationLoader", StandInLoaderFor(53)));
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tCameraLoader", StandInLoaderFor(12)));
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tTargaHandler", &MakeStandInHandler<1>));
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tFrameControllerLoader", StandInLoaderFor(33)));
    m3d::InstallDefaultLoaders(fresh);
    ASSERT_EQ(fresh->GetHandlerCount(), 3);
    EXPECT_NE(dynamic_cast<tM3DFileHandler*>(fresh->GetHandler(0)), nullptr);
    EXPECT_NE(dynamic_cast<StandInHandler<1>*>(fresh->GetHandler(1)), nullptr);
    EXPECT_NE(dynamic_cast<StandInHandler<54>*>(fresh->GetHandler(2)), nullptr);
    tM3DFileHandler* scene = SceneHandler();
    ASSERT_EQ(scene->GetHandlerCount(), 3);
    EXPECT_TRUE(scene->GetHandlerAt(0)->CheckChunkID(0x2200));
    EXPECT_TRUE(scene->GetHandlerAt(1)->CheckChunkID(0x4520));
    EXPECT_TRUE(scene->GetHandlerAt(2)->CheckChunkID(0x4A81));
    EXPECT_EQ(scene->GetHandler(0x4520), scene->GetHandlerAt(1));
    EXPECT_EQ(scene->GetHandler(0x4A82), nullptr);

    // Null makes a row pending again; unknown names and rows of the other kind are refused.
    EXPECT_TRUE(m3d::SetDefaultLoaderMaker("tCameraLoader", static_cast<m3d::ChunkLoaderMaker>(nullptr)));
    EXPECT_FALSE(IsBuilt(*m3d::GetDefaultLoader(12)));
    g_debugText.clear();
    EXPECT_FALSE(m3d::SetDefaultLoaderMaker("tNoSuchLoader", StandInLoaderFor(12)));
    EXPECT_FALSE(m3d::SetDefaultLoaderMaker(nullptr, StandInLoaderFor(12)));
    EXPECT_FALSE(m3d::SetDefaultLoaderMaker("tCameraLoader", &MakeStandInHandler<1>));
    EXPECT_FALSE(m3d::SetDefaultLoaderMaker("tPNGHandler", StandInLoaderFor(12)));
    EXPECT_FALSE(IsBuilt(*m3d::GetDefaultLoader(12)));
    EXPECT_FALSE(IsBuilt(*m3d::GetDefaultLoader(2)));
    EXPECT_NE(g_debugText.find("tNoSuchLoader"), std::string::npos);
}

TEST_F(DefaultLoadersTest, AFileOfOneChunkOfEachIdLoadsOneObjectPerChunkThroughItsOwnLoader) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < m3d::DEFAULT_LOADER_ROWS; ++i) {
        const m3d::DefaultLoader& row = *m3d::GetDefaultLoader(i);
        if (IsFileHandler(row)) continue;
        m3d::SetDefaultLoaderMaker(row.name, StandInLoaderFor(i));
        ids.push_back(row.chunkID);
    }
    m3d::InstallDefaultLoaders(fresh);
    ASSERT_EQ(SceneHandler()->GetHandlerCount(), m3d::DEFAULT_CHUNK_LOADERS);
    const int section = inventory->AddSection("every");
    inventory->PushSection("every");
    EXPECT_EQ(fresh->Load(InMemory(zvtools::WriteScene(zvtools::OneChunkOfEach(ids)))), LOAD_OK);
    inventory->PopSection();
    tEntityTable* table = inventory->GetSection(section);
    EXPECT_EQ(table->GetCount(), m3d::DEFAULT_CHUNK_LOADERS);
    std::set<int> rows;
    tEntityTable::RawIterator it(table);
    for (tEntity* entity = it.First(); entity; entity = it.Next()) {
        Made* made = dynamic_cast<Made*>(entity);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->chunkId, m3d::GetDefaultLoader(made->row)->chunkID);
        rows.insert(made->row);
    }
    EXPECT_EQ(rows.size(), static_cast<size_t>(m3d::DEFAULT_CHUNK_LOADERS));
}

// The render context's load manager, on the platform's one context.
TEST_F(DefaultLoadersTest, TheRenderContextsLoadManagerGetsThemWithoutBeingNamed) {
    if (!platform->GetContext()) {
        g_debugText.clear();
        m3d::InstallDefaultLoaders();
        EXPECT_NE(g_debugText.find("no render context"), std::string::npos);
        device_double::Reset();
        device_double::Double().record = false;
        ASSERT_NE(platform->CreateContext(nullptr), nullptr);
        ++threadsBefore;  // its load task lives as long as the platform
    }
    tLoadManager* contextManager = platform->GetContext()->GetLoadManager();
    contextManager->RemoveAllHandlers();
    m3d::InstallDefaultLoaders();
    ASSERT_NE(contextManager->GetM3DHandler(), nullptr);
    EXPECT_EQ(contextManager->GetHandler(0), contextManager->GetM3DHandler());
}

}  // namespace
