// The engine's store of loaded objects: up to 256 named sections, each an entity table. Loaders
// store into the current section; lookups search the current section first and then the others in
// index order. A 16-entry stack lets code make a section current for a while (to load into it)
// and return to the previous one: PushSection(name) ... PopSection().
//
// An index of every UID stored in any section, kept in step by the sections' tables, counts the
// entities stored under each UID and, for a UID held once, records which entity and where: a
// lookup of such a UID (the common case) or of a UID stored nowhere answers from one probe of the
// index instead of a search through the sections, with the same result. A UID held more than
// once is searched section by section.
#pragma once
#include <cstdint>

#include "tEntityTable.h"

class tInventory : public tEntityStore, private tEntityTableObserver {
public:
    static constexpr int MAX_SECTIONS = 256;
    static constexpr int STACK_ENTRIES = 16;

    // One section, "default", which lives as long as the inventory.
    tInventory();
    ~tInventory() override;

    // The current section's first entity with the UID that the caster passes; failing that (and
    // unless only the current section is searched) the first in the other sections, in order.
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override;
    // Into the current section.
    void Store(tEntity* entity) override;
    virtual void Remove(tEntity* entity);

    // The index of the section of that name; a new, empty section when there is none (the current
    // section does not change). A 257th section is refused with a warning: -1.
    int AddSection(const char* name);
    // Deletes a section other than "default"; the sections behind it move down one place (indices
    // kept as current or on the stack follow their section; a deleted one becomes "default").
    // Unknown names and "default" are ignored.
    void DeleteSection(const char* name);
    // Deletes every section but "default", which becomes current.
    void DeleteAllSections();
    // Empties the section, which stays. Unknown names and "default" are ignored.
    void RemoveSectionElements(const char* name);
    // The index of the section with the UID, or -1.
    int FindSection(uint64_t uid);
    // Makes the section current and returns its index; an unknown UID prints a message, returns
    // -1 and keeps the current section.
    int SelectSection(uint64_t uid);
    uint64_t GetSelectedSection();
    // Makes the named section current and pushes its index. An unknown name prints a message and
    // pushes the current index, which stays current. A push beyond 16 entries is refused with a
    // warning.
    void PushSection(const char* name);
    // Drops the top entry and makes the one below current. Popping the last entry is refused with
    // a warning.
    void PopSection();
    // The first entity with the UID in the section, in probe order, that the caster passes.
    tEntity* SearchSection(int index, tSafeEntityCasterBase& caster, uint64_t uid);
    // True when the current section already holds an entity with the entity's UID and exactly its
    // class.
    bool TestCollision(tEntity* entity);

    void SetCurrentSectionOnly(bool only) { currentSectionOnly = only; }
    bool GetCurrentSectionOnly() const { return currentSectionOnly; }
    int GetSectionCount() const { return sectionCount; }
    int GetCurrentSection() const { return currentSection; }
    int GetStackTop() const { return stackTop; }
    tEntityTable* GetSection(int index) const {
        return index >= 0 && index < sectionCount ? sections[index] : nullptr;
    }

private:
    int FindSectionByName(const char* name) { return FindSection(tEntity::MakeUID(name)); }
    // The current section, then the others in index order.
    tEntity* SearchSections(tSafeEntityCasterBase& caster, uint64_t uid);

    // One UID of the index. Empty: count 0.
    struct IndexEntry {
        uint64_t uid;
        tEntity* entity;  // the one entity when count is 1; null while not yet known
        tEntityTable* table;
        int count;
    };
    static constexpr int INDEX_INITIAL_CAPACITY = 1024;

    void Entered(tEntityTable* table, uint64_t uid, tEntity* entity) override;
    void Left(tEntityTable* table, uint64_t uid, tEntity* entity) override;
    // Linear probing from the UID's hashed home; at most half the entries are in use.
    int IndexHome(uint64_t uid) const { return static_cast<int>((uid * 0x9E3779B97F4A7C15ull) >> indexShift); }
    // The UID's entry, or the empty entry where it would go.
    IndexEntry& IndexSlot(uint64_t uid) const;
    void EraseIndexEntry(int at);
    bool GrowIndex();
    // Without memory for the index, lookups search the sections from then on.
    void LoseIndex();
    // Finds the one entity of a UID held once; false when none is stored (not expected).
    bool Resolve(IndexEntry& entry);

    int sectionCount = 0;
    int currentSection = 0;
    bool currentSectionOnly = false;
    int sectionStack[STACK_ENTRIES] = {};
    int stackTop = 0;
    tEntityTable* sections[MAX_SECTIONS] = {};

    IndexEntry* uidIndex = nullptr;  // null: no index
    int indexCapacity = 0;           // a power of two
    int indexShift = 64;             // 64 - log2(indexCapacity)
    int indexCount = 0;              // entries in use
};
