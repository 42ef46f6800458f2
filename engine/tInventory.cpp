/*
 * Keeps loaded entities in sections and finds them by UID. Store() and Remove() act on the current
 * section's table, which reports changes back through Entered() and Left(); these keep a hash
 * index of UIDs. Find() asks the index first and searches section by section when a UID is held
 * more than once or the index was lost. Deleting a section shifts the indices behind it, so the
 * current index and the stack are adjusted with it.
 */
#include "tInventory.h"

#include <bit>
#include <cstddef>
#include <new>

#include "tDebug.h"

namespace {
constexpr const char* kDefaultSection = "default";
}

tInventory::tInventory() {
    uidIndex = new (std::nothrow) IndexEntry[INDEX_INITIAL_CAPACITY]();
    if (uidIndex) {
        indexCapacity = INDEX_INITIAL_CAPACITY;
        // IndexHome() takes the top bits of a 64-bit product: 1024 has 10 trailing zeros, so the
        // shift is 54 and homes run from 0 to 1023.
        indexShift = 64 - std::countr_zero(static_cast<unsigned>(indexCapacity));
    } else {
        LoseIndex();
    }
    AddSection(kDefaultSection);
}

tInventory::~tInventory() {
    delete[] uidIndex;
    uidIndex = nullptr;
    DeleteAllSections();
    if (sections[0]) {
        sections[0]->SetObserver(nullptr);
        sections[0]->Release();
    }
}

tEntity* tInventory::Find(tSafeEntityCasterBase& caster, uint64_t uid) {
    if (uidIndex) {
        IndexEntry& entry = IndexSlot(uid);
        if (!entry.count) return nullptr;
        // An entry that is back to one holder after removals has a null entity until Resolve()
        // fills it in. Duplicates, and a Resolve() that finds nothing, fall through to the section
        // search.
        if (entry.count == 1 && (entry.entity || Resolve(entry))) {
            if (currentSectionOnly && entry.table != sections[currentSection]) return nullptr;
            return caster.safe_cast(entry.entity);
        }
    }
    return SearchSections(caster, uid);
}

tEntity* tInventory::SearchSections(tSafeEntityCasterBase& caster, uint64_t uid) {
    // Each section's summary first: most sections a search passes do not hold the UID.
    const uint64_t key = tEntityTable::SummaryKey(uid);
    tEntityTable* current = GetSection(currentSection);
    if (current && current->MayHold(key))
        if (tEntity* found = current->Probe(caster, uid)) return found;
    if (currentSectionOnly) return nullptr;
    for (int i = 0; i < sectionCount; ++i) {
        tEntityTable* table = sections[i];
        if (i == currentSection || !table->MayHold(key)) continue;
        if (tEntity* found = table->Probe(caster, uid)) return found;
    }
    return nullptr;
}

tEntity* tInventory::SearchSection(int index, tSafeEntityCasterBase& caster, uint64_t uid) {
    tEntityTable* table = GetSection(index);
    return table ? table->Find(caster, uid) : nullptr;
}

void tInventory::Store(tEntity* entity) {
    if (tEntityTable* table = GetSection(currentSection)) table->Store(entity);
}

void tInventory::Remove(tEntity* entity) {
    if (tEntityTable* table = GetSection(currentSection)) table->Remove(entity);
}

// ---- The index ----

tInventory::IndexEntry& tInventory::IndexSlot(uint64_t uid) const {
    const int mask = indexCapacity - 1;
    // The probe ends because at least half the entries are empty; a full table would loop forever
    // on an unknown UID.
    int at = IndexHome(uid);
    while (uidIndex[at].count && uidIndex[at].uid != uid) at = (at + 1) & mask;
    return uidIndex[at];
}

void tInventory::Entered(tEntityTable* table, uint64_t uid, tEntity* entity) {
    if (!uidIndex) return;
    IndexEntry* entry = &IndexSlot(uid);
    if (entry->count) {
        // The stored entity and table are not used while the count is above 1, so they stay as
        // they were.
        ++entry->count;
        return;
    }
    // With 1024 entries and indexCount 512, 513 * 2 = 1026 exceeds 1024, so the index doubles
    // before the insert.
    if ((indexCount + 1) * 2 > indexCapacity) {
        if (!GrowIndex()) return;
        // Growing frees the old array, so the earlier entry pointer is no longer valid.
        entry = &IndexSlot(uid);
    }
    *entry = IndexEntry{uid, entity, table, 1};
    ++indexCount;
}

void tInventory::Left(tEntityTable*, uint64_t uid, tEntity*) {
    if (!uidIndex) return;
    IndexEntry& entry = IndexSlot(uid);
    if (!entry.count) return;
    if (--entry.count == 0) {
        EraseIndexEntry(static_cast<int>(&entry - uidIndex));
    } else if (entry.count == 1) {
        // Which of the two stays is looked up when the UID is next wanted.
        entry.entity = nullptr;
        entry.table = nullptr;
    }
}

// Backward shift: each later entry of the run moves into the hole when its home lies at or
// before the hole, so every entry stays reachable from its home without deleted markers.
void tInventory::EraseIndexEntry(int hole) {
    const int mask = indexCapacity - 1;
    for (int next = (hole + 1) & mask; uidIndex[next].count; next = (next + 1) & mask) {
        const int home = IndexHome(uidIndex[next].uid);
        // Distances wrap through the mask. With the hole at 5 and an entry at 7, a home of 4 gives
        // 3 >= 2 and the entry moves; a home of 6 gives 1 >= 2, which fails, and it stays, since a
        // probe from 6 does not pass the hole.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            uidIndex[hole] = uidIndex[next];
            hole = next;
        }
    }
    uidIndex[hole] = IndexEntry{};
}

bool tInventory::GrowIndex() {
    IndexEntry* old = uidIndex;
    const int oldCapacity = indexCapacity;
    IndexEntry* grown = new (std::nothrow) IndexEntry[static_cast<std::size_t>(oldCapacity) * 2]();
    if (!grown) {
        // The new UID would be missing from a kept index, and Find() would then report it as
        // stored nowhere, so the index is dropped whole.
        LoseIndex();
        return false;
    }
    uidIndex = grown;
    indexCapacity = oldCapacity * 2;
    // IndexSlot() reads the array, capacity and shift, so all three change before the entries are
    // put in again; one bit less shift doubles the range of homes.
    --indexShift;
    for (int i = 0; i < oldCapacity; ++i)
        if (old[i].count) IndexSlot(old[i].uid) = old[i];
    delete[] old;
    return true;
}

void tInventory::LoseIndex() {
    delete[] uidIndex;
    uidIndex = nullptr;
    indexCapacity = 0;
    indexShift = 64;
    indexCount = 0;
    tDebug::Message(tDebug::DEBUG_ERROR, "tInventory: no memory for the index, lookups search every section");
}

bool tInventory::Resolve(IndexEntry& entry) {
    tSafeEntityCaster<tEntity> any;
    for (int i = 0; i < sectionCount; ++i)
        if (tEntity* found = sections[i]->Find(any, entry.uid)) {
            entry.entity = found;
            entry.table = sections[i];
            return true;
        }
    return false;
}

// ---- Sections ----

int tInventory::AddSection(const char* name) {
    const int existing = FindSectionByName(name);
    if (existing >= 0) return existing;
    if (sectionCount >= MAX_SECTIONS) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tInventory: no room for section " << (name ? name : "") << LOG_END;
        return -1;
    }
    tEntityTable* table = new (std::nothrow) tEntityTable();
    if (!table) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tInventory: no memory for a section");
        return -1;
    }
    table->SetName(name);
    // This reference is the inventory's own, given back when the section is deleted.
    table->AddRef();
    table->SetObserver(this);
    sections[sectionCount] = table;
    return sectionCount++;
}

void tInventory::DeleteSection(const char* name) {
    const int index = FindSectionByName(name);
    if (index <= 0) return;
    sections[index]->SetObserver(nullptr);
    sections[index]->Release();
    for (int i = index; i + 1 < sectionCount; ++i) sections[i] = sections[i + 1];
    sections[--sectionCount] = nullptr;
    // Deleting section 2 turns a kept 2 into 0 and a kept 5 into 4, while 1 stays 1.
    auto follow = [index](int& kept) {
        if (kept == index) kept = 0;
        else if (kept > index) --kept;
    };
    follow(currentSection);
    for (int i = 0; i <= stackTop; ++i) follow(sectionStack[i]);
}

void tInventory::DeleteAllSections() {
    for (int i = 1; i < sectionCount; ++i) {
        sections[i]->SetObserver(nullptr);
        sections[i]->Release();
        sections[i] = nullptr;
    }
    if (sectionCount > 1) sectionCount = 1;
    currentSection = 0;
    // The stack keeps its depth, so pops still owed by callers find an entry.
    for (int i = 0; i <= stackTop; ++i) sectionStack[i] = 0;
}

void tInventory::RemoveSectionElements(const char* name) {
    const int index = FindSectionByName(name);
    if (index > 0) sections[index]->RemoveAll();
}

int tInventory::FindSection(uint64_t uid) {
    for (int i = 0; i < sectionCount; ++i)
        if (sections[i]->GetUID() == uid) return i;
    return -1;
}

int tInventory::SelectSection(uint64_t uid) {
    if (sections[currentSection] && sections[currentSection]->GetUID() == uid) return currentSection;
    const int index = FindSection(uid);
    if (index < 0) {
        m3d::printf("Selected invalid section : <unknown>\n");
        return -1;
    }
    // The stack is not touched, and PopSection() goes by the stack's entries alone.
    currentSection = index;
    return index;
}

uint64_t tInventory::GetSelectedSection() {
    return sections[currentSection] ? sections[currentSection]->GetUID() : 0;
}

void tInventory::PushSection(const char* name) {
    // Entry 0 is there from the start, so 15 pushes fit: at stackTop 15, 16 >= 16 refuses the
    // next.
    if (stackTop + 1 >= STACK_ENTRIES) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tInventory: section stack full, " << (name ? name : "")
                                           << " not pushed" << LOG_END;
        return;
    }
    const uint64_t uid = tEntity::MakeUID(name);
    if (!sections[currentSection] || sections[currentSection]->GetUID() != uid) {
        const int index = FindSection(uid);
        if (index >= 0) currentSection = index;
        else m3d::printf("Selected invalid section : %s\n", name ? name : "");
    }
    // Pushed for an unknown name too, so that the caller's PopSection() has its own entry to drop.
    sectionStack[++stackTop] = currentSection;
}

void tInventory::PopSection() {
    if (stackTop == 0) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tInventory: the section stack's last entry stays");
        return;
    }
    --stackTop;
    const int index = sectionStack[stackTop];
    currentSection = index >= 0 && index < sectionCount ? index : 0;
}

bool tInventory::TestCollision(tEntity* entity) {
    if (!entity) return false;
    tSafeCasterObj sameClass(entity);
    return SearchSection(currentSection, sameClass, entity->GetUID()) != nullptr;
}
