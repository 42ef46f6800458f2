/*
 * Holds counted references to entities in an open-addressed hash table keyed by UID, where several
 * entities may share one UID. The UID sets where a probe sequence starts and how far it steps, and
 * the sequence ends at the first empty slot, so a removal leaves a marker instead of a gap. Store
 * grows the table as it fills, and a rebuild sweeps the markers out. The filter is a summary of
 * the stored UIDs that is remade with the slots, and an observer is told of entities entering and
 * leaving.
 */
#include "tEntityTable.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "tDebug.h"

tEntityTable::tEntityTable() {
    deletedMarker.SetUID(0xFFFFFFFFFFFFFFFFull);
    deletedMarker.AddRef();
    slots = new (std::nothrow) Slot[INITIAL_CAPACITY]();
    if (slots) capacity = INITIAL_CAPACITY;
    else tDebug::Message(tDebug::DEBUG_ERROR, "tEntityTable: no memory for the slots");
    SetThresholds();
    NewSummary(capacity);
}

tEntityTable::~tEntityTable() {
    RemoveAll();
    delete[] slots;
    if (filter != &allPresent) delete[] filter;
}

bool tEntityTable::NewSummary(int forCapacity) {
    if (filter != &allPresent) delete[] filter;
    const int words = forCapacity / SUMMARY_SLOTS_PER_WORD;
    uint64_t* made = words > 0 ? new (std::nothrow) uint64_t[static_cast<std::size_t>(words)]() : nullptr;
    // Without a summary of its own the table falls back on allPresent, which is not from the heap:
    // the deletes and the clearing in RemoveAll skip it for that reason.
    filter = made ? made : &allPresent;
    filterMask = made ? static_cast<uint64_t>(words - 1) : 0;
    return made != nullptr;
}

void tEntityTable::SetThresholds() {
    // The division comes first and drops the remainder: a capacity of 1024 gives 10 x 80 = 800
    // here and 10 x 60 = 600 below.
    growThreshold = (capacity / 100) * 80;
    repackThreshold = (capacity / 100) * 60;
}

int tEntityTable::EmptySlot(const Slot* slots, int capacity, uint64_t uid) {
    const int mask = capacity - 1;
    const int step = Step(uid);
    int index = Start(uid, mask);
    for (int probes = 0; probes < capacity; ++probes) {
        // Only a null entity counts as free, so markers are not reused. A new entity therefore
        // lands behind the earlier ones of its UID, and lookups meet them in the order they were
        // stored.
        if (!slots[index].entity) return index;
        index = (index + step) & mask;
    }
    return -1;
}

void tEntityTable::Store(tEntity* entity) {
    if (!entity) return;
    if (count >= growThreshold) Grow();
    const uint64_t uid = entity->GetUID();
    int index = capacity ? EmptySlot(slots, capacity, uid) : -1;
    // Markers may have used up the empty slots; a repack at the same capacity turns them back into
    // free ones.
    if (index < 0 && capacity && Repack()) index = EmptySlot(slots, capacity, uid);
    if (index < 0) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tEntityTable: no free slot, entity not stored");
        return;
    }
    slots[index] = Slot{uid, entity};
    Summarise(uid);
    entity->AddRef();
    ++count;
    if (observer) observer->Entered(this, uid, entity);
}

void tEntityTable::Remove(tEntity* entity) {
    if (!entity || !capacity) return;
    const uint64_t uid = entity->GetUID();
    const int mask = capacity - 1;
    const int step = Step(uid);
    int index = Start(uid, mask);
    for (int probes = 0; probes < capacity; ++probes) {
        Slot& slot = slots[index];
        if (!slot.entity) return;
        if (slot.entity == entity) {
            const uint64_t stored = slot.uid;
            slot.entity = &deletedMarker;
            slot.uid = deletedMarker.GetUID();
            --count;
            ++deletedCount;
            if (observer) observer->Left(this, stored, entity);
            // Released only after the observer has been told, because this may destroy the entity.
            entity->Release();
            if (deletedCount > repackThreshold) Repack();
            return;
        }
        index = (index + step) & mask;
    }
}

void tEntityTable::RemoveAll() {
    for (int i = 0; i < capacity; ++i) {
        const Slot slot = slots[i];
        // Emptied before the observer and Release run, so neither can meet the departing entity in
        // this slot.
        slots[i] = Slot{0, nullptr};
        if (!IsLive(slot)) continue;
        if (observer) observer->Left(this, slot.uid, slot.entity);
        slot.entity->Release();
    }
    count = 0;
    deletedCount = 0;
    if (filter != &allPresent) std::memset(filter, 0, static_cast<std::size_t>(filterMask + 1) * sizeof *filter);
}

// Doubling preserves a power of two, which index & mask relies on to wrap around.
bool tEntityTable::Grow() { return capacity ? Rehash(capacity * 2) : false; }
bool tEntityTable::Repack() { return capacity ? Rehash(capacity) : false; }

// Re-inserts group by group: at the first slot of a UID not yet moved, walks that UID's sequence
// and moves every entity of it in probe order, so entities sharing a UID keep their order. A moved
// slot gets the marker, which keeps the old sequences walkable.
bool tEntityTable::Rehash(int newCapacity) {
    Slot* fresh = new (std::nothrow) Slot[static_cast<std::size_t>(newCapacity)]();
    if (!fresh) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tEntityTable: no memory to rebuild the slots");
        return false;
    }
    const int mask = capacity - 1;
    for (int i = 0; i < capacity; ++i) {
        if (!IsLive(slots[i])) continue;
        const uint64_t uid = slots[i].uid;
        const int step = Step(uid);
        // Slot i only supplies the UID. The sequence may begin at a higher index, so the walk
        // starts from the UID's own first slot to keep probe order.
        int index = Start(uid, mask);
        for (int probes = 0; probes < capacity && slots[index].entity; ++probes) {
            Slot& slot = slots[index];
            if (slot.uid == uid && IsLive(slot)) {
                // A rebuilt slot takes the entity's UID as it is now.
                const uint64_t now = slot.entity->GetUID();
                // The pointer moves together with the table's reference, so no AddRef or Release
                // is needed.
                fresh[EmptySlot(fresh, newCapacity, now)] = Slot{now, slot.entity};
                // An entity renamed since it was stored changes its key here, which the observer
                // sees as leaving under the old UID and entering under the new one.
                if (observer && now != uid) {
                    observer->Left(this, uid, slot.entity);
                    observer->Entered(this, now, slot.entity);
                }
                slot.entity = &deletedMarker;
            }
            index = (index + step) & mask;
        }
    }
    delete[] slots;
    slots = fresh;
    capacity = newCapacity;
    deletedCount = 0;
    SetThresholds();
    if (NewSummary(capacity))
        for (int i = 0; i < capacity; ++i)
            if (slots[i].entity) Summarise(slots[i].uid);
    return true;
}

void tEntityTable::SetObserver(tEntityTableObserver* newObserver) {
    // The old observer sees each live entity leave before the new one sees it enter, so both keep
    // a balanced account; passing null just detaches.
    for (int i = 0; i < capacity && observer; ++i)
        if (IsLive(slots[i])) observer->Left(this, slots[i].uid, slots[i].entity);
    observer = newObserver;
    for (int i = 0; i < capacity && observer; ++i)
        if (IsLive(slots[i])) observer->Entered(this, slots[i].uid, slots[i].entity);
}

tEntity* tEntityTable::Probe(tSafeEntityCasterBase& caster, uint64_t uid) const {
    if (!capacity) return nullptr;
    const int mask = capacity - 1;
    const int step = Step(uid);
    int index = Start(uid, mask);
    for (int probes = 0; probes < capacity; ++probes) {
        const Slot& slot = slots[index];
        if (!slot.entity) return nullptr;
        // A match that the caster rejects does not end the search, as an entity of the wanted
        // class may share the UID further along.
        if (slot.uid == uid && slot.entity != &deletedMarker)
            if (tEntity* passed = caster.safe_cast(slot.entity)) return passed;
        index = (index + step) & mask;
    }
    return nullptr;
}

// ---- Iterators ----

tEntityTable::Iterator::Iterator(tEntityTable* t) : table(t) {
    if (table) table->AddRef();
}

tEntityTable::Iterator::~Iterator() {
    if (table) table->Release();
}

tEntity* tEntityTable::Iterator::First(uint64_t u) {
    if (!table || !table->capacity) return nullptr;
    uid = u;
    index = Start(uid, table->capacity - 1);
    step = Step(uid);
    probes = 0;
    return Next();
}

tEntity* tEntityTable::Iterator::Next() {
    if (!table || !table->capacity) return nullptr;
    const int mask = table->capacity - 1;
    while (probes < table->capacity) {
        const Slot& slot = table->slots[index];
        if (!slot.entity) {
            // Uses up the probes, so another Next at the same capacity returns null as well.
            probes = table->capacity;
            return nullptr;
        }
        // Moves on before the test, so the next call resumes behind the entity returned.
        index = (index + step) & mask;
        ++probes;
        if (slot.uid == uid && table->IsLive(slot)) return slot.entity;
    }
    return nullptr;
}

tEntityTable::RawIterator::RawIterator(tEntityTable* t) : table(t) {
    if (table) table->AddRef();
}

tEntityTable::RawIterator::~RawIterator() {
    if (table) table->Release();
}

tEntity* tEntityTable::RawIterator::First() {
    index = 0;
    return Next();
}

tEntity* tEntityTable::RawIterator::Next() {
    if (!table) return nullptr;
    while (index < table->capacity) {
        // Goes in array order, not probe order, so entities sharing a UID may come out in another
        // order than from Iterator.
        const Slot& slot = table->slots[index++];
        if (table->IsLive(slot)) return slot.entity;
    }
    return nullptr;
}
