// The playframe messages (category 2): everything the player sees of a well is driven by them.
// The rule engine sends them; each player's playframe executes those of its own player. A block
// group is named by a 32-bit id that the sender picks and the playframe remembers from the create
// message. None of them carries a body on the wire: only the two-byte header travels.
#pragma once
#include <cstdint>
#include <new>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlObjectVector.h"
#include "BUtlPoint2D.h"
#include "BUtlString.h"
#include "EZentriEnvironment.h"
#include "SZynMino.h"

// A cell or a cell delta of the playframe. Signed whatever the host's char, so that deltas and
// pivots below zero travel as they are.
typedef BUtlPoint2D<int8_t> BMsgCell;

// The element storage of one vector member, kept per pool slot: a message made again in a slot
// finds the room the slot's last message grew, so that sending takes no heap block once warm.
template <class V>
class BMsgSlotStorage {
public:
    constexpr BMsgSlotStorage() = default;
    BMsgSlotStorage(const BMsgSlotStorage&) = delete;
    BMsgSlotStorage& operator=(const BMsgSlotStorage&) = delete;

    // Gives v the storage kept for msg's slot, or room for capacity elements when there is none
    // yet (or msg is not in the pool).
    void Take(const BMsgPool& pool, const void* msg, V& v, int capacity) {
        V* kept = Kept(pool, msg);
        if (kept && kept->Capacity() > 0) {
            v.Swap(*kept);
            v.Truncate(0);
        } else
            v.Reserve(capacity);
    }
    // Gives the storage kept for every slot room for at least capacity elements (the slots whose
    // message is alive now get it with their next message). False when the memory is not there.
    bool ReserveAll(const BMsgPool& pool, int capacity) {
        if (!Kept(pool, nullptr, 0)) return false;
        bool reserved = true;
        for (int slot = 0; slot < pool.GetSize(); ++slot)
            if (!m_Kept[slot].Reserve(capacity)) reserved = false;
        return reserved;
    }
    // Empties v (its elements keep their own storage) and keeps its storage for the next message of msg's slot.
    void Keep(const BMsgPool& pool, const void* msg, V& v) {
        V* kept = Kept(pool, msg);
        if (!kept) return;
        v.Truncate(0);
        v.Swap(*kept);
    }

private:
    V* Kept(const BMsgPool& pool, const void* msg) { return Kept(pool, msg, pool.SlotOf(msg)); }
    V* Kept(const BMsgPool& pool, const void*, int slot) {
        if (slot < 0) return nullptr;
        // Made on first use and kept, like the pool's own storage, for the life of the program.
        if (!m_Kept) m_Kept = new (std::nothrow) V[static_cast<unsigned int>(pool.GetSize())];
        return m_Kept ? &m_Kept[slot] : nullptr;
    }

    V* m_Kept = nullptr;
};

// Sets up a player's playframe for the well's size; sent once per player by the rule-script
// loader. Its Clear sets the player id to 0.
class BMsgPlayframeSetup : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeSetup, 4)
    BMsgPlayframeSetup() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;

    int32_t columns = 0;    // well width in cells
    int32_t rows = 0;       // well height in cells
    float moveRate = 0.0f;  // the playframe moves at 1 / moveRate
    float turnRate = 0.0f;  // the playframe turns at (1 / turnRate) degrees
};

// Creates block groups: a new piece, the ghost piece, hold and next pieces, garbage.
class BMsgPlayframeCreate : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeCreate, 128)
    struct BlkGrp {
        BlkGrp() : minos(32) {}
        uint32_t id = 0;                   // the group's id in later messages
        uint8_t alpha = 255;               // opacity; the playframe uses alpha / 255
        BMsgCell position;                 // cell of the group's origin
        BUtlObjectVector<SZynMino> minos;  // offsets from the origin and mino types
    };

    BMsgPlayframeCreate() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) { s_Groups.Take(s_Msgs, this, groups, 12); }
    ~BMsgPlayframeCreate() override { s_Groups.Keep(s_Msgs, this, groups); }
    // Empties the group list; environment and visible keep their values.
    void Clear() override;
    // Appends a group with default fields, reusing the mino storage of the slot it takes; null
    // when the list cannot grow.
    BlkGrp* AppendGroup();
    // Room in every pool slot for messages of this many groups (rule-engine wells ask for their
    // board's cells when they are made), so that warm sending takes no heap block.
    static bool ReserveGroups(int count) { return s_Groups.ReserveAll(s_Msgs, count); }

    BUtlObjectVector<BlkGrp> groups;
    static inline constinit BMsgSlotStorage<BUtlObjectVector<BlkGrp>> s_Groups;
    int32_t environment = ENVIRONMENT_NONE;  // EZentriEnvironment whose block look is used
    bool visible = true;                     // whether the new groups are shown at once
};

// Places an existing group.
class BMsgPlayframeSetPos : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeSetPos, 128)
    BMsgPlayframeSetPos() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;

    uint32_t id = 0;
    BMsgCell position;
    uint8_t rotation = 0;   // quarter turns 0-3
    int32_t clockwise = 0;  // > 0 when the last turn was clockwise
    uint8_t active = 0;     // 1 the falling piece, 0 the ghost
    uint8_t landed = 0;     // 1 when the piece could not fall further in this step
    uint8_t hardDrop = 0;   // 1 during a hard drop: a fading trail from the old row
    uint8_t smooth = 0;     // glide and turn to the new place
    uint8_t bounce = 0;     // with hardDrop: the landed blocks bounce
};

// Moves a group to a cell over a time (the falling piece's step).
class BMsgPlayframeMoveToPos : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeMoveToPos, 32)
    BMsgPlayframeMoveToPos() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;

    uint32_t id = 0;
    BMsgCell position;
    uint8_t rotation = 0;  // quarter turns 0-3
    int8_t direction = 0;  // > 0: turn clockwise
    float time = 0.0f;     // duration of the move
    BMsgCell pivot;        // offset the group turns about
};

// Shifts several groups by one cell delta (rows falling after a clear, rows pushed up).
class BMsgPlayframeMoveGrpRelative : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeMoveGrpRelative, 32)
    BMsgPlayframeMoveGrpRelative() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) { s_Ids.Take(s_Msgs, this, ids, 256); }
    ~BMsgPlayframeMoveGrpRelative() override { s_Ids.Keep(s_Msgs, this, ids); }
    void Clear() override;

    BMsgCell delta;
    BUtlObjectVector<unsigned int> ids;
    static inline constinit BMsgSlotStorage<BUtlObjectVector<unsigned int>> s_Ids;
    // Room in every pool slot for this many ids.
    static bool ReserveIds(int count) { return s_Ids.ReserveAll(s_Msgs, count); }
    float time = 0.0f;
};

// Removes groups (rows eliminated, piece locked, ghost removed).
class BMsgPlayframeClear : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeClear, 32)
    struct SClearGroup {
        uint32_t id = 0;
    };

    BMsgPlayframeClear() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) { s_Groups.Take(s_Msgs, this, groups, 256); }
    ~BMsgPlayframeClear() override { s_Groups.Keep(s_Msgs, this, groups); }
    void Clear() override;

    uint8_t kind = 0;       // 1: rows were eliminated (the playframe ripples); 0: plain removal
    uint16_t duration = 0;  // milliseconds
    BUtlObjectVector<SClearGroup> groups;
    static inline constinit BMsgSlotStorage<BUtlObjectVector<SClearGroup>> s_Groups;
    // Room in every pool slot for this many groups.
    static bool ReserveGroups(int count) { return s_Groups.ReserveAll(s_Msgs, count); }
};

// Removes every block of the playframe (well reset).
class BMsgPlayframeDestroyAll : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeDestroyAll, 125)
    BMsgPlayframeDestroyAll() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;
};

// A named custom event of the rule script; the multi-player world passes it to the other players.
class BMsgZentriCustomEvent : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgZentriCustomEvent, 16)
    BMsgZentriCustomEvent() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    // The name keeps its value.
    void Clear() override;

    BUtlString name;
};

// Base of the hold- and next-list messages; not registered.
class BMsgPlayframeList : public BMsgMessage {
public:
    enum { LIST_NEXT = 0, LIST_HOLD = 1 };

    BMsgPlayframeList() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;
    // "List Next" for list 0, else "List Hold".
    BUtlString ToHumanString() const override;

    int32_t list = LIST_NEXT;  // 0 the next-piece list, any other value the hold list
};

// Puts a created group at the end of a list. Its Clear keeps the list.
class BMsgPlayframeListPushPiece : public BMsgPlayframeList {
    BMSG_POOLED_MESSAGE(BMsgPlayframeListPushPiece, 64)
    BMsgPlayframeListPushPiece() { SetReplicationFlag(REP_REPLICATE); }
    void Clear() override;
    BUtlString ToHumanString() const override;

    uint32_t id = 0;
    bool visible = true;
};

// Takes the first piece off a list.
class BMsgPlayframeListPopPiece : public BMsgPlayframeList {
    BMSG_POOLED_MESSAGE(BMsgPlayframeListPopPiece, 64)
    BMsgPlayframeListPopPiece() = default;
    BUtlString ToHumanString() const override;
};

// Shows or hides one group or a whole list. Its Clear is the base one (player NULLID, flag 0).
class BMsgPlayframeSetVisible : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgPlayframeSetVisible, 32)
    enum { TARGET_GROUP = 0, TARGET_HOLD = 1, TARGET_NEXT = 2 };

    BMsgPlayframeSetVisible() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}

    uint32_t target = TARGET_GROUP;  // 0 the group named by id, 1 the hold list, 2 the next list
    uint32_t id = 0;
    bool visible = true;
};
