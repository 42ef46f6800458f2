// A hash table of entities keyed by UID: one inventory section. Open addressing over a power-of-two
// number of slots: a UID starts at its low bits and steps by an odd stride taken from bits 9-16,
// so its sequence visits every slot. Several entities may share a UID; they lie along one probe
// sequence in the order they were stored, and a grow or repack keeps that order. The table holds
// one reference on every entity in it.
#pragma once
#include <cstdint>

#include "tEntity.h"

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
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) const;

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
    // A slot keeps the UID the entity was stored under beside it, so probes need not touch the
    // entity. Empty: entity null.
    struct Slot {
        uint64_t uid;
        tEntity* entity;
    };

    bool IsLive(const Slot& slot) const { return slot.entity && slot.entity != &deletedMarker; }
    static int Start(uint64_t uid, int mask) { return static_cast<int>(static_cast<uint32_t>(uid) & static_cast<uint32_t>(mask)); }
    static int Step(uint64_t uid) { return static_cast<int>(((static_cast<uint32_t>(uid) >> 9) & 0xFF) | 1); }
    // The first empty slot of the UID's sequence in slots of the capacity, or -1 when it has none.
    static int EmptySlot(const Slot* slots, int capacity, uint64_t uid);
    bool Rehash(int newCapacity);
    void SetThresholds();

    int capacity = 0;
    Slot* slots = nullptr;
    int count = 0;
    int growThreshold = 0;
    int deletedCount = 0;
    int repackThreshold = 0;
    // A removed entity's slot points at it; UID all ones.
    tEntity deletedMarker;
};
