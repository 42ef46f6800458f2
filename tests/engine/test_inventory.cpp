// Entity tables (probing, growth, repacking, the order of entities sharing a UID) and the
// inventory's sections, lookups and section stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "entity_classes.h"
#include "report_capture.h"
#include "tInventory.h"

namespace {

using namespace entity_test;

// A table held by the test (one reference), released at the end of the case.
struct TableTest : testing::Test {
    TableTest() : table(new tEntityTable()) { table->AddRef(); }
    ~TableTest() override { table->Release(); }

    // The entities with the UID, in probe order.
    std::vector<tEntity*> WithUID(uint64_t uid) {
        std::vector<tEntity*> found;
        tEntityTable::Iterator it(table);
        for (tEntity* e = it.First(uid); e; e = it.Next()) found.push_back(e);
        return found;
    }
    // Fillers with UIDs 0x100000 + i * 0x1001 (all distinct from the test's own).
    std::vector<tEntity*> Fill(int n, int first = 0) {
        std::vector<tEntity*> made;
        for (int i = first; i < first + n; ++i) {
            tEntity* e = Make<Light>(0x100000 + static_cast<uint64_t>(i) * 0x1001);
            table->Store(e);
            made.push_back(e);
        }
        return made;
    }

    tEntityTable* table;
};

TEST_F(TableTest, StoringTwiceKeepsTwoReferencesAndRemoveTakesTheFirst) {
    int destroyed = 0;
    Camera* camera = Make<Camera>(42, &destroyed);
    table->Store(camera);
    table->Store(camera);
    table->Store(nullptr);
    EXPECT_EQ(table->GetCount(), 2);
    EXPECT_EQ(camera->GetRefCount(), 2);
    EXPECT_EQ(WithUID(42), (std::vector<tEntity*>{camera, camera}));
    table->Remove(camera);
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->GetDeletedCount(), 1);
    EXPECT_EQ(WithUID(42), (std::vector<tEntity*>{camera}));
    Light stranger;
    stranger.SetUID(42);
    table->Remove(&stranger);  // not in the table
    EXPECT_EQ(table->GetCount(), 1);
    table->Remove(camera);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(WithUID(42).empty());
}

TEST_F(TableTest, EntitiesSharingAUidKeepTheirOrderAcrossGrowAndRepack) {
    // UID 2047 starts in the last slot and steps by 3, so the second lands in slot 2: slot order
    // and probe order differ.
    Camera* first = Make<Camera>(2047);
    Camera* second = Make<Camera>(2047);
    table->Store(first);
    table->Store(second);
    const std::vector<tEntity*> order{first, second};
    EXPECT_EQ(WithUID(2047), order);
    tSafeEntityCaster<Camera> cameras;
    EXPECT_EQ(table->Find(cameras, 2047), first);

    std::vector<tEntity*> fillers = Fill(1598);
    EXPECT_EQ(table->GetCount(), 1600);
    EXPECT_EQ(table->GetCapacity(), 2048);
    table->Store(Make<Light>(7));  // the 1,601st store grows the table first
    EXPECT_EQ(table->GetCapacity(), 4096);
    EXPECT_EQ(table->GetCount(), 1601);
    EXPECT_EQ(table->GetGrowThreshold(), 3200);
    EXPECT_EQ(table->GetRepackThreshold(), 2400);
    EXPECT_EQ(WithUID(2047), order);
    EXPECT_EQ(table->Find(cameras, 2047), first);

    table->RemoveAll();
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_TRUE(WithUID(2047).empty());
    EXPECT_EQ(table->Find(cameras, 2047), nullptr);
    Camera* again = Make<Camera>(2047);
    table->Store(again);
    EXPECT_EQ(table->Find(cameras, 2047), again);
    table->Remove(again);
    EXPECT_EQ(table->Find(cameras, 2047), nullptr);
}

TEST_F(TableTest, TheRemovalPastSixtyPercentMarkersRepacks) {
    Camera* first = Make<Camera>(2047);
    Camera* second = Make<Camera>(2047);
    table->Store(first);
    table->Store(second);
    first->AddRef();  // kept by the test across the removals
    second->AddRef();
    std::vector<tEntity*> fillers = Fill(1201);
    for (int i = 0; i < 1200; ++i) table->Remove(fillers[static_cast<size_t>(i)]);
    EXPECT_EQ(table->GetDeletedCount(), 1200);
    table->Remove(fillers[1200]);  // the 1,201st removal
    EXPECT_EQ(table->GetDeletedCount(), 0);
    EXPECT_EQ(table->GetCount(), 2);
    EXPECT_EQ(table->GetCapacity(), 2048);
    EXPECT_EQ(WithUID(2047), (std::vector<tEntity*>{first, second}));
    first->Release();
    second->Release();
}

TEST_F(TableTest, AStoreIntoATableWithNoEmptySlotRepacksFirst) {
    // 1,599 live entities (below the growth threshold) and 449 markers fill all 2,048 slots.
    std::vector<tEntity*> live = Fill(1599);
    for (int i = 0; i < 449; ++i) table->Remove(live[static_cast<size_t>(i)]);
    live.erase(live.begin(), live.begin() + 449);
    std::vector<tEntity*> more = Fill(449, 1599);
    live.insert(live.end(), more.begin(), more.end());
    ASSERT_EQ(table->GetCount() + table->GetDeletedCount(), 2048);

    Camera* last = Make<Camera>(99);
    table->Store(last);
    EXPECT_EQ(table->GetDeletedCount(), 0);
    EXPECT_EQ(table->GetCount(), 1600);
    tSafeEntityCaster<tEntity> any;
    EXPECT_EQ(table->Find(any, 99), last);
    for (tEntity* e : live) ASSERT_EQ(table->Find(any, e->GetUID()), e);

    int walked = 0;
    tEntityTable::RawIterator raw(table);
    for (tEntity* e = raw.First(); e; e = raw.Next()) ++walked;
    EXPECT_EQ(walked, 1600);
}

// ---- Inventory ----

struct InventoryTest : testing::Test {
    InventoryTest() : inventory(new tInventory()) { inventory->AddRef(); }
    ~InventoryTest() override { inventory->Release(); }
    tInventory* inventory;
};

TEST_F(InventoryTest, SectionsAreAddedOnceAndDefaultIsProtected) {
    EXPECT_EQ(inventory->GetSectionCount(), 1);
    EXPECT_EQ(inventory->GetSelectedSection(), tEntity::MakeUID("default"));
    EXPECT_EQ(inventory->AddSection("WORLD"), 1);
    EXPECT_EQ(inventory->AddSection("CHAR"), 2);
    EXPECT_EQ(inventory->AddSection("WORLD"), 1);
    EXPECT_EQ(inventory->GetSectionCount(), 3);
    EXPECT_EQ(inventory->GetCurrentSection(), 0);  // adding selects nothing

    int destroyed = 0;
    inventory->Store(Make<Camera>(5, &destroyed));
    inventory->DeleteSection("default");
    inventory->RemoveSectionElements("default");
    inventory->DeleteSection("nothing");
    EXPECT_EQ(inventory->GetSectionCount(), 3);
    EXPECT_EQ(destroyed, 0);
    tSafeEntityCaster<Camera> cameras;
    EXPECT_NE(inventory->Find(cameras, 5), nullptr);

    // Deleting a section before the current one keeps the current section, at its new index.
    inventory->SelectSection(tEntity::MakeUID("CHAR"));
    inventory->Store(Make<Camera>(6, &destroyed));
    inventory->DeleteSection("WORLD");
    EXPECT_EQ(inventory->GetCurrentSection(), 1);
    EXPECT_EQ(inventory->GetSelectedSection(), tEntity::MakeUID("CHAR"));
    inventory->RemoveSectionElements("CHAR");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(inventory->GetSectionCount(), 2);
    // Deleting the current section makes "default" current.
    inventory->DeleteSection("CHAR");
    EXPECT_EQ(inventory->GetCurrentSection(), 0);
    EXPECT_EQ(inventory->GetSectionCount(), 1);
}

TEST_F(InventoryTest, FindSearchesTheCurrentSectionThenTheOthersThroughTheFilter) {
    const uint64_t uid = tEntity::MakeUID("brick");
    inventory->AddSection("A");
    inventory->AddSection("B");
    Shader* shader = Make<Shader>(uid);
    Texture* texture = Make<Texture>(uid);
    inventory->Store(shader);  // into "default"
    inventory->SelectSection(tEntity::MakeUID("B"));
    inventory->Store(texture);
    inventory->SelectSection(tEntity::MakeUID("default"));

    tSafeEntityCaster<Texture> textures;
    tSafeEntityCaster<Shader> shaders;
    EXPECT_EQ(inventory->Find(textures, uid), texture);  // skips the shader of that name
    EXPECT_EQ(inventory->Find(shaders, uid), shader);
    inventory->SetCurrentSectionOnly(true);
    EXPECT_EQ(inventory->Find(textures, uid), nullptr);
    inventory->SetCurrentSectionOnly(false);
    EXPECT_EQ(inventory->SearchSection(1, textures, uid), nullptr);
    EXPECT_EQ(inventory->SearchSection(2, textures, uid), texture);
    EXPECT_EQ(inventory->SearchSection(9, textures, uid), nullptr);

    // A later section's object of the same name and class comes after the current section's.
    inventory->SelectSection(tEntity::MakeUID("A"));
    Texture* near = Make<Texture>(uid);
    inventory->Store(near);
    EXPECT_EQ(inventory->Find(textures, uid), near);

    Texture* sameClass = Make<Texture>(uid);
    EXPECT_TRUE(inventory->TestCollision(sameClass));
    sameClass->Release();
    Shader* sameName = Make<Shader>(uid);
    EXPECT_FALSE(inventory->TestCollision(sameName));  // another class
    sameName->Release();
    inventory->Remove(near);
    EXPECT_EQ(inventory->Find(textures, uid), texture);
}

// Each section searched in the order Find promises (the current one, then the others by index).
tEntity* SearchedInOrder(tInventory* inventory, tSafeEntityCasterBase& caster, uint64_t uid) {
    const int current = inventory->GetCurrentSection();
    if (tEntity* found = inventory->SearchSection(current, caster, uid)) return found;
    if (inventory->GetCurrentSectionOnly()) return nullptr;
    for (int i = 0; i < inventory->GetSectionCount(); ++i)
        if (i != current)
            if (tEntity* found = inventory->SearchSection(i, caster, uid)) return found;
    return nullptr;
}

// Find answers from the inventory's index of UIDs; it must give what a search of the sections
// gives after every change: stores (also of one entity twice or into several sections), removals,
// emptied, deleted and added sections, renamed entities and the grows and repacks that pick the
// new names up.
TEST_F(InventoryTest, FindAgreesWithASearchOfTheSectionsThroughEveryKindOfChange) {
    ReportCapture report;  // selecting an unknown section prints a message
    std::mt19937 random(22);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Few UIDs and entities, so that some UIDs are held once and some by several entities within
    // and across sections.
    constexpr uint64_t kUids = 24;
    constexpr std::size_t kKept = 40;
    const char* names[] = {"default", "A", "B", "C", "D"};
    std::vector<tEntity*> kept;  // one reference each, held by the test
    auto make = [&]() -> tEntity* {
        const uint64_t uid = 1 + pick(kUids);
        tEntity* made = nullptr;
        switch (pick(4)) {
        case 0: made = Make<Camera>(uid); break;
        case 1: made = Make<VectorCamera>(uid); break;
        case 2: made = Make<Light>(uid); break;
        default: made = Make<Texture>(uid); break;
        }
        made->AddRef();
        kept.push_back(made);
        return made;
    };
    auto keptOne = [&]() { return kept.size() < kKept ? make() : kept[pick(kept.size())]; };
    tSafeEntityCaster<tEntity> any;
    tSafeEntityCaster<Camera> cameras;
    tSafeEntityCaster<Texture> textures;
    tSafeEntityCaster<Light> lights;
    tSafeEntityCasterBase* casters[] = {&any, &cameras, &textures, &lights};
    int fills = 0;

    for (int step = 0; step < 3000; ++step) {
        const std::size_t op = pick(100);
        const char* name = names[pick(5)];
        if (op < 30) inventory->Store(keptOne());
        else if (op < 50) inventory->Remove(keptOne());
        else if (op < 64) inventory->SelectSection(tEntity::MakeUID(name));
        else if (op < 72) inventory->AddSection(name);
        else if (op < 76) {
            // A table kept alive by an iterator leaves the inventory all the same.
            tEntityTable::Iterator holder(inventory->GetSection(inventory->FindSection(tEntity::MakeUID(name))));
            inventory->DeleteSection(name);
            for (uint64_t uid = 0; uid <= kUids; ++uid)
                ASSERT_EQ(inventory->Find(any, uid), SearchedInOrder(inventory, any, uid)) << "UID " << uid;
        }
        else if (op < 78) inventory->RemoveSectionElements(name);
        else if (op < 82) inventory->SetCurrentSectionOnly(!inventory->GetCurrentSectionOnly());
        else if (op < 88) keptOne()->SetUID(1 + pick(kUids));  // stored ones keep their old UID until a rebuild
        else if (op < 89 && fills < 8) {
            // Enough entities of their own to grow the current section or, taken out again, to
            // repack it.
            ++fills;
            std::vector<tEntity*> fillers;
            for (int i = 0; i < 1650; ++i) {
                // Scattered UIDs (never below 2^32), so that they collide as names do.
                fillers.push_back(Make<Light>(uint64_t{random() | 1} << 32 | random()));
                inventory->Store(fillers.back());
            }
            std::shuffle(fillers.begin(), fillers.end(), random);
            std::vector<uint64_t> removed;
            while (!fillers.empty()) {
                for (tEntity* filler : fillers) ASSERT_EQ(inventory->Find(any, filler->GetUID()), filler);
                for (uint64_t uid : removed) ASSERT_EQ(inventory->Find(any, uid), nullptr);
                removed.clear();
                for (int i = 0; i < 100 && !fillers.empty(); ++i) {
                    removed.push_back(fillers.back()->GetUID());
                    inventory->Remove(fillers.back());
                    fillers.pop_back();
                }
            }
        }
        for (uint64_t uid = 0; uid <= kUids; ++uid)
            for (tSafeEntityCasterBase* caster : casters)
                ASSERT_EQ(inventory->Find(*caster, uid), SearchedInOrder(inventory, *caster, uid))
                    << "step " << step << ", UID " << uid;
    }
    EXPECT_EQ(fills, 8);
    for (tEntity* e : kept) e->Release();
}

TEST_F(InventoryTest, SelectAndTheSectionStack) {
    ReportCapture report;
    inventory->AddSection("A");
    inventory->AddSection("B");
    EXPECT_EQ(inventory->SelectSection(tEntity::MakeUID("B")), 2);
    EXPECT_EQ(inventory->SelectSection(tEntity::MakeUID("nope")), -1);
    EXPECT_EQ(report.Take(), "Selected invalid section : <unknown>\n");
    EXPECT_EQ(inventory->GetCurrentSection(), 2);

    inventory->PushSection("A");
    EXPECT_EQ(inventory->GetCurrentSection(), 1);
    inventory->PushSection("A");  // already current: pushed again
    inventory->PushSection("nope");
    EXPECT_EQ(report.Take(), "Selected invalid section : nope\n");
    EXPECT_EQ(inventory->GetCurrentSection(), 1);
    EXPECT_EQ(inventory->GetStackTop(), 3);
    inventory->PopSection();
    inventory->PopSection();
    EXPECT_EQ(inventory->GetCurrentSection(), 1);
    inventory->PopSection();
    EXPECT_EQ(inventory->GetCurrentSection(), 0);  // the entry made at construction
    EXPECT_EQ(report.Get(), "");
    inventory->PopSection();  // the last entry stays
    EXPECT_EQ(inventory->GetStackTop(), 0);
    EXPECT_NE(report.Take().find("last entry"), std::string::npos);

    // Sixteen entries: the construction's and fifteen pushes.
    for (int i = 0; i < tInventory::STACK_ENTRIES - 1; ++i) inventory->PushSection("B");
    EXPECT_EQ(report.Get(), "");
    inventory->SelectSection(tEntity::MakeUID("A"));
    inventory->PushSection("default");
    EXPECT_NE(report.Take().find("stack full"), std::string::npos);
    EXPECT_EQ(inventory->GetCurrentSection(), 1);
    EXPECT_EQ(inventory->GetStackTop(), tInventory::STACK_ENTRIES - 1);
    inventory->PopSection();
    EXPECT_EQ(inventory->GetCurrentSection(), 2);

    // A stacked section that is deleted comes back as "default".
    inventory->DeleteSection("B");
    inventory->PopSection();
    EXPECT_EQ(inventory->GetCurrentSection(), 0);
}

TEST_F(InventoryTest, The257thSectionIsRefused) {
    ReportCapture report;
    char name[16];
    for (int i = 1; i < tInventory::MAX_SECTIONS; ++i) {
        std::snprintf(name, sizeof name, "S%d", i);
        ASSERT_EQ(inventory->AddSection(name), i);
    }
    EXPECT_EQ(report.Get(), "");
    EXPECT_EQ(inventory->AddSection("one too many"), -1);
    EXPECT_NE(report.Take().find("one too many"), std::string::npos);
    EXPECT_EQ(inventory->GetSectionCount(), tInventory::MAX_SECTIONS);
    inventory->DeleteAllSections();
    EXPECT_EQ(inventory->GetSectionCount(), 1);
    EXPECT_EQ(inventory->AddSection("S1"), 1);
}

}  // namespace
