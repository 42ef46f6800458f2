// Locators and game-attribute sets from scene files: what game code finds by name, and the
// faulty forms of their chunks.
#include <bit>
#include <cstring>

#include "engine/scene_test_support.h"
#include "game_data_scenes.h"
#include "tGameAttr.h"
#include "tLoadManager.h"

namespace {

using scene_test::SceneTest;
using namespace zvtools;

using GameDataTest = SceneTest;

int32_t Integer(const BaseMap& entry) {
    int32_t v;
    std::memcpy(&v, entry.value, 4);
    return v;
}
float Float(const BaseMap& entry, int i = 0) {
    float v;
    std::memcpy(&v, static_cast<const unsigned char*>(entry.value) + 4 * i, 4);
    return v;
}

TEST_F(GameDataTest, ParametersFillTheFirstUnsetEntryOfTheirKindInFileOrderInBothByteOrders) {
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        const std::string name = order == ByteOrder::Big ? "big" : "little";
        SceneChunk root;
        root.Add(GameAttrChunk(name, 0x2A, 3,
                               {IntegerParameter("A", 3), FloatParameter("B", 1.5f), IntegerParameter("C", 7),
                                ColourParameter("tint", 0x80FF8040), VectorParameter("drift", {0, -1, 0.5f}),
                                MatrixParameter("frame", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}));
        root.Add(LocatorChunk(name + "_spot", 0xDEADBEEF, {100, 250, -50}));
        LoadScene(root, order);

        tGameAttr* set = Find<tGameAttr>(name.c_str());
        ASSERT_NE(set, nullptr) << name;
        EXPECT_EQ(set->GetVersion(), 0x2Au);
        EXPECT_EQ(set->GetParameterCount(), 3u);
        ASSERT_EQ(set->GetTableSize(), 3);
        const BaseMap* ints = set->GetTable(tGameAttr::INTEGER);
        ASSERT_NE(ints, nullptr);
        EXPECT_STREQ(ints[0].name, "A");
        EXPECT_EQ(Integer(ints[0]), 3);
        EXPECT_STREQ(ints[1].name, "C");
        EXPECT_EQ(Integer(ints[1]), 7);
        EXPECT_EQ(ints[2].name, nullptr);
        EXPECT_EQ(ints[2].value, nullptr);
        const BaseMap* floats = set->GetTable(tGameAttr::FLOAT);
        ASSERT_NE(floats, nullptr);
        EXPECT_STREQ(floats[0].name, "B");
        EXPECT_EQ(Float(floats[0]), 1.5f);
        EXPECT_EQ(floats[1].name, nullptr);
        EXPECT_EQ(floats[2].name, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(Integer(*set->Find(tGameAttr::COLOUR, "tint"))), 0x80FF8040u);
        const BaseMap* drift = set->Find(tGameAttr::VECTOR, "drift");
        ASSERT_NE(drift, nullptr);
        EXPECT_EQ(Float(*drift, 0), 0.0f);
        EXPECT_EQ(Float(*drift, 1), -1.0f);
        EXPECT_EQ(Float(*drift, 2), 0.5f);
        const BaseMap* frame = set->Find(tGameAttr::MATRIX, "frame");
        ASSERT_NE(frame, nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Float(*frame, i), float(i + 1));
        EXPECT_EQ(set->Find(tGameAttr::FLOAT, "A"), nullptr);  // found only among its own kind

        tLocator* spot = Find<tLocator>((name + "_spot").c_str());
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->GetPosition().x, 100.0f);
        EXPECT_EQ(spot->GetPosition().y, 250.0f);
        EXPECT_EQ(spot->GetPosition().z, -50.0f);
        EXPECT_EQ(spot->GetHeaderWord(), 0xDEADBEEFu);
        EXPECT_EQ(Find<tGameAttr>((name + "_spot").c_str()), nullptr);  // the class filter holds
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(GameDataTest, ASetWithoutParametersIsNamedAndHasFiveNullTables) {
    SceneChunk root;
    root.Add(GameAttrChunk("empty", 5, 4, {}));
    LoadScene(root);
    tGameAttr* set = Find<tGameAttr>("empty");
    ASSERT_NE(set, nullptr);
    for (int kind = 0; kind < tGameAttr::KINDS; ++kind) EXPECT_EQ(set->GetTable(tGameAttr::Kind(kind)), nullptr);
    EXPECT_EQ(set->GetVersion(), 5u);
    EXPECT_EQ(set->GetParameterCount(), 4u);
}

TEST_F(GameDataTest, ParametersWithoutRoomOrWithShortValuesAreDroppedWithAWarning) {
    GameAttrParameter shortVector = VectorParameter("short", {1, 2, 3});
    shortVector.words.resize(2);
    const std::string longName(255, 'n'), longParameter(255, 'p');
    SceneChunk root;
    root.Add(GameAttrChunk("over", 0, 1, {IntegerParameter("first", 1), IntegerParameter("second", 2)}));
    root.Add(GameAttrChunk("zero", 0, 0, {FloatParameter("f", 2.0f)}));
    // The count stays as read, but the tables get room only for what the chunk can hold.
    root.Add(GameAttrChunk("huge", 0, 0xFFFFFFFFu, {IntegerParameter("one", 1)}));
    root.Add(GameAttrChunk("short", 0, 2, {shortVector, IntegerParameter("ok", 5)}));
    root.Add(GameAttrChunk(longName, 0, 1, {IntegerParameter(longParameter, 1)}));
    LoadScene(root);

    const BaseMap* over = Find<tGameAttr>("over")->GetTable(tGameAttr::INTEGER);
    ASSERT_NE(over, nullptr);
    EXPECT_STREQ(over[0].name, "first");
    EXPECT_EQ(Integer(over[0]), 1);
    EXPECT_EQ(Find<tGameAttr>("over")->Find(tGameAttr::INTEGER, "second"), nullptr);
    EXPECT_EQ(Find<tGameAttr>("zero")->GetTable(tGameAttr::FLOAT), nullptr);
    tGameAttr* huge = Find<tGameAttr>("huge");
    EXPECT_EQ(huge->GetParameterCount(), 0xFFFFFFFFu);
    EXPECT_EQ(huge->GetTableSize(), 1);
    EXPECT_EQ(Integer(*huge->Find(tGameAttr::INTEGER, "one")), 1);
    tGameAttr* shortSet = Find<tGameAttr>("short");
    EXPECT_EQ(shortSet->GetTable(tGameAttr::VECTOR), nullptr);
    EXPECT_EQ(Integer(*shortSet->Find(tGameAttr::INTEGER, "ok")), 5);
    // A long name is kept whole: the set is found by all of it, not by the first 127 characters.
    tGameAttr* named = Find<tGameAttr>(longName.c_str());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Find<tGameAttr>(longName.substr(0, 127).c_str()), nullptr);
    ASSERT_NE(named->Find(tGameAttr::INTEGER, longParameter.c_str()), nullptr);

    const std::vector<std::string> warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("over: parameter second finds no room"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("zero: parameter f finds no room"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("short: parameter short has a value shorter"), std::string::npos) << warnings[2];
}

// The loader's joined copy of name and value, then either replaced on its own: each keeps the other.
TEST(BaseMapTest, NameAndValueStayOwnedWhicheverWayTheyWereSet) {
    const uint32_t one = 1, two[2] = {2, 3};
    BaseMap entry;
    ASSERT_TRUE(entry.Set("speed", &one, 4));
    ASSERT_TRUE(entry.SetParam(two, 8));
    EXPECT_STREQ(entry.name, "speed");
    EXPECT_EQ(std::memcmp(entry.value, two, 8), 0);
    ASSERT_TRUE(entry.Set("lives", &one, 4));
    ASSERT_TRUE(entry.SetName("level"));
    EXPECT_EQ(std::memcmp(entry.value, &one, 4), 0);
    ASSERT_TRUE(entry.SetParam(two, 8));
    EXPECT_STREQ(entry.name, "level");
}

TEST_F(GameDataTest, EveryFaultySceneLoadsOrFailsWithoutHarm) {
    for (const NamedScene& scene : GameDataScenes()) {
        tFile* file = InMemory(WriteScene(scene.root));
        const tLoadStatus status = Context()->GetLoadManager()->Load(file);
        const bool cut = scene.name.find("cut") != std::string::npos;
        EXPECT_EQ(status, cut ? LOAD_ERROR : LOAD_OK) << scene.name;
    }
    EXPECT_NE(Find<tLocator>("gridOrigin"), nullptr);
    EXPECT_EQ(Find<tLocator>("cut"), nullptr);
    TakeWarnings();
}

}  // namespace
