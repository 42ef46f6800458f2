// The levels of a level game: lookups by name, numbers outside the list, and a new level that
// empties the well, drops in the level's trash and runs the level scripts in order.
#include <gtest/gtest.h>

#include "BZynLevelManager.h"
#include "play_well.h"

namespace {

using namespace play_test;

TEST_F(PlayTest, LevelsAreNumberedByTheirNamedBlocksAndFoundByTheFirstName) {
    BZynLevelManager& levels = well->GetLevelManager();
    levels.AddLevel(BUtlString("One"));
    levels.AddLevel(BUtlString(""));  // not added: the next block becomes level 2
    levels.AddLevel(BUtlString("Two"));
    levels.AddLevel(BUtlString("one"));
    ASSERT_EQ(levels.GetLevelCount(), 3);
    EXPECT_STREQ(levels.GetLevel(2)->name.GetChars(), "Two");
    EXPECT_TRUE(levels.SetTrash(BUtlString("ONE"), BUtlString("heap")));
    EXPECT_TRUE(levels.SetBeginScript(BUtlString("one"), Script({Mark("first begin")})));
    EXPECT_TRUE(levels.SetEndScript(BUtlString("two"), Script({Mark("second end")})));
    EXPECT_FALSE(levels.SetTrash(BUtlString("Three"), BUtlString("heap")));
    EXPECT_FALSE(levels.SetBeginScript(BUtlString("Three"), Script({Mark("never")})));
    EXPECT_STREQ(levels.GetLevel(1)->trash.GetChars(), "heap");
    EXPECT_EQ(levels.GetLevel(3)->trash.GetLength(), 0);
    EXPECT_EQ(levels.GetLevel(0), nullptr);
    EXPECT_EQ(levels.GetLevel(4), nullptr);

    levels.RunBeginLevelScript(1);
    levels.RunBeginLevelScript(3);  // the later block of that name has none
    levels.RunEndLevelScript(2);
    levels.RunEndLevelScript(0);
    levels.RunEndLevelScript(12);
    EXPECT_EQ(PumpMarks(), (std::vector<std::string>{"first begin", "second end"}));

    // A script replaced: the level holds the new one only.
    BUtlSmartPointer<BZynScript> old = levels.GetLevel(1)->beginScript;
    EXPECT_EQ(old.GetRefCount(), 2u);
    levels.SetBeginScript(BUtlString("One"), Script({Mark("new begin")}));
    EXPECT_EQ(old.GetRefCount(), 1u);
}

TEST_F(PlayTest, ANewLevelDropsInItsTrashAndRunsTheLevelScriptsInOrder) {
    BZynWellGrid::STrash& heap = well->GetWellGrid().GetTrash(BUtlString("heap"));
    heap.height = 2;
    heap.minos.Append(SZynMino(0, 0, 0));
    heap.minos.Append(SZynMino(9, 1, 0));
    BZynLevelManager& levels = well->GetLevelManager();
    levels.AddLevel(BUtlString("One"));
    levels.AddLevel(BUtlString("Two"));
    levels.SetTrash(BUtlString("Two"), BUtlString("heap"));
    levels.SetBeginScript(BUtlString("One"), Script({Mark("one begin")}));
    levels.SetBeginScript(BUtlString("Two"), Script({Mark("two begin")}));
    levels.SetEndScript(BUtlString("One"), Script({Mark("one end")}));
    On(BZynScriptManager::LEVEL_START, Script({Mark("level start")}));
    well->SetLevelGame(true);

    well->NewGame(4);
    well->NewLevel(4);
    EXPECT_EQ(PumpMarks(), (std::vector<std::string>{"level start", "one begin"}));
    EXPECT_EQ(well->GetWellGrid().GetDangerLevel(), 0);
    EXPECT_EQ(well->GetWellGrid().GetSpace(0, 0)->minoType, -1);
    levels.RunEndLevelScript(1);
    EXPECT_EQ(PumpMarks(), (std::vector<std::string>{"one end"}));

    // Level 2 starts on an emptied well holding its trash.
    Fill({{5, 5}});
    SetProperty(1, 2.0f);
    well->NewLevel(9);
    Pump();
    EXPECT_EQ(Marks(), (std::vector<std::string>{"level start", "two begin"}));
    EXPECT_FALSE(capture->All<BMsgPlayframeDestroyAll>().empty());
    EXPECT_EQ(well->GetWellGrid().GetSpace(5, 5)->minoType, -1);
    EXPECT_EQ(well->GetWellGrid().GetSpace(0, 0)->minoType, 0);
    EXPECT_EQ(well->GetWellGrid().GetSpace(9, 1)->minoType, 0);
    EXPECT_EQ(Property(5), 0.0f);

    // A game that is not a level game never asks the levels.
    well->SetLevelGame(false);
    well->NewLevel(9);
    EXPECT_EQ(PumpMarks(), (std::vector<std::string>{"level start"}));
    EXPECT_EQ(well->GetWellGrid().GetSpace(0, 0)->minoType, 0);
}

}  // namespace
