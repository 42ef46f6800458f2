// A hash table of entities keyed by UID: one inventory section. Open addressing over a power-of-two
// number of slots: a UID starts at its low bits and steps by an odd stride taken from bits 9-16,
// so its sequence visits every slot. Several entities may share a UID; they lie along one probe
// sequence in the order they were stored, and a grow or repack keeps that order. The table holds
// one reference on every entity in it.
#pragma once
#include <cstdint>

#include "tEntity.h"

class tEntityTable;

// Told of every entity that enters or leaves a table's slots, with the UID it is stored under (a
// rebuild that finds an entity renamed reports it as leaving under the old UID and entering under
// the new one). The inventory keeps its index of all sections with it.
class tEntityTableObserver {
public:
    virtual void Entered(tEntityTable* table, uint64_t uid, tEntity* entity) = 0;
    virtual void Left(tEntityTable* table, uint64_t uid, tEntity* entity) = 0;

protected:
    ~tEntityTableObserver() = default;
};

class tEntityTable : public tEntity {
public:
    static constexpr int INITIAL_CAPACITY = 2048;

    tEntityTable();
    ~tEntityTable() override;

    // Puts the entity into the first empty slot of its UID's sequence (passing every occupied
    // slot, also those of its UID) and takes a reference. Null is ignored. Grows first when the
    // table holds 80% of its capacity; a table with no empty slot left is repacked first.
    void Store(tEntity* entity);
    // Takes the first slot holding this very entity out (releasing it, a deleted marker stays
    // behind); repacks when markers exceed 60% of the capacity. Others are left alone.
    void Remove(tEntity* entity);
    // Releases every entity and empties every slot.
    void RemoveAll();
    // Doubles the capacity; Repack rebuilds at the same capacity. Both drop the markers and keep
    // the references. False when the new slots could not be allocated (the table stays as it is).
    bool Grow();
    bool Repack();

    // The first entity with the UID, in probe order, that the caster passes; null when none.
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) const {
        return MayHold(SummaryKey(uid)) ? Probe(caster, uid) : nullptr;
    }

    // A summary of the UIDs stored since the slots were last rebuilt: two bits of one word per
    // UID, found from its summary key. A UID whose bits are not both set is not in the table, so
    // a lookup that misses (the common case of a search across sections) seldom probes. Removals
    // leave their bits; a rebuild recomputes them.
    static uint64_t SummaryKey(uint64_t uid) { return uid * 0x9E3779B97F4A7C15ull; }
    bool MayHold(uint64_t key) const {
        const uint64_t bits = (1ull << (key >> 58)) | (1ull << ((key >> 52) & 63));
        return (filter[(key >> 20) & filterMask] & bits) == bits;
    }
    // Find without the summary.
    tEntity* Probe(tSafeEntityCasterBase& caster, uint64_t uid) const;

    int GetCapacity() const { return capacity; }
    int GetCount() const { return count; }
    int GetDeletedCount() const { return deletedCount; }
    int GetGrowThreshold() const { return growThreshold; }
    int GetRepackThreshold() const { return repackThreshold; }

    // The entities with one UID, in probe order. Holds a reference on the table.
    class Iterator {
    public:
        explicit Iterator(tEntityTable* table);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;
        tEntity* First(uint64_t uid);
        tEntity* Next();

    private:
        tEntityTable* table;
        uint64_t uid = 0;
        int index = 0;
        int step = 0;
        int probes = 0;
    };

    // Every stored entity in slot order. Holds a reference on the table.
    class RawIterator {
    public:
        explicit RawIterator(tEntityTable* table);
        ~RawIterator();
        RawIterator(const RawIterator&) = delete;
        RawIterator& operator=(const RawIterator&) = delete;
        tEntity* First();
        tEntity* Next();

    private:
        tEntityTable* table;
        int index = 0;
    };

private:
    // Only the inventory watches its sections' tables.
    friend class tInventory;
    // The observer told of every change from now on (null: none). The one before is told that
    // every stored entity left, the new one that every stored entity entered.
    void SetObserver(tEntityTableObserver* newObserver);

    // A slot keeps the UID the entity was stored under beside it, so probes need not touch the
    // entity. Empty: entity null.
    struct Slot {
        uint64_t uid;
        tEntity* entity;
    };

    bool IsLive(const Slot& slot) const { return slot.entity && slot.entity != &deletedMarker; }

    void Summarise(uint64_t uid) {
        const uint64_t key = SummaryKey(uid);
        filter[(key >> 20) & filterMask] |= (1ull << (key >> 58)) | (1ull << ((key >> 52) & 63));
    }
    // A summary sized for the capacity, empty; false without memory for it.
    static constexpr int SUMMARY_SLOTS_PER_WORD = 8;  // 8 bits a slot
    bool NewSummary(int forCapacity);
    static int Start(uint64_t uid, int mask) { return static_cast<int>(static_cast<uint32_t>(uid) & static_cast<uint32_t>(mask)); }
    static int Step(uint64_t uid) { return static_cast<int>(((static_cast<uint32_t>(uid) >> 9) & 0xFF) | 1); }
    // The first empty slot of the UID's sequence in slots of the capacity, or -1 when it has none.
    static int EmptySlot(const Slot* slots, int capacity, uint64_t uid);
    bool Rehash(int newCapacity);
    void SetThresholds();

    int capacity = 0;
    Slot* slots = nullptr;
    tEntityTableObserver* observer = nullptr;
    // Without memory for a summary, one word with every bit set stands for it.
    uint64_t allPresent = ~0ull;
    uint64_t* filter = &allPresent;
    uint64_t filterMask = 0;  // words - 1
    int count = 0;
    int growThreshold = 0;
    int deletedCount = 0;
    int repackThreshold = 0;
    // A removed entity's slot points at it; UID all ones.
    tEntity deletedMarker;
};
