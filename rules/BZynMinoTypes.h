// The registry of mino types a rule script defines: for each type a name, up to 32 tags, ten
// data values for the scripts, an optional alternative type with a chance (taken when pieces
// are drawn), an optional mutation type and the antigravity flag; and the stickiness relation
// between tags that decides which neighbouring minos join into one polymino. Types are numbered
// in order of registration; names compare without regard to case and the first match wins.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "BUtlObjectVector.h"
#include "BUtlString.h"

class BZynMinoTypes {
public:
    static constexpr uint32_t NONE = 0x33B578A9u;  // no type: no index reaches it
    static constexpr uint32_t TAG_COUNT = 32;
    static constexpr uint32_t DATA_COUNT = 10;

    struct MinoInfo {
        BUtlString name;
        uint32_t tags = 0;  // bit t: the type carries tag t
        float data[DATA_COUNT] = {};
        uint32_t altType = NONE;
        uint32_t altChance = 0;  // 0-100
        uint32_t mutateType = NONE;
        bool antigravity = false;
    };

    BZynMinoTypes();

    // Appends a type and returns its index. The first pending alternative request and the first
    // pending mutation request for this name (case ignored) are resolved to it; later requests
    // for the same name stay pending. NONE when the registry cannot grow.
    uint32_t RegisterMinoType(const BUtlString& name, bool antigravity);
    // Tags and sticky indices are 0-31 and data slots 0-9; others are reported and ignored, as
    // are unregistered types.
    void SetTag(uint32_t mino, uint32_t tag);
    // Symmetric: each tag sticks to the other; a tag may stick to itself.
    void SetSticky(uint32_t tagA, uint32_t tagB);
    void SetDataVal(uint32_t mino, uint32_t slot, float value);
    // The alternative is the named type: at once when it is registered, else when a type of that
    // name is registered later. A chance above 100 is stored as 0.
    void SetAltMino(uint32_t mino, const BUtlString& name, uint32_t chance);
    // The same for the type "Mutate Mino" turns this one into.
    void SetMutateMino(uint32_t mino, const BUtlString& name);

    // The first type of that name, case ignored; false (index untouched) when there is none.
    bool GetIndex(const BUtlString& name, uint32_t& index) const;
    // The type's tags share a bit with mask.
    bool CompareTagBits(uint32_t mino, uint32_t mask) const;
    // Some tag of one type sticks to some tag of the other.
    bool IsStickyByMinoIndex(uint32_t minoA, uint32_t minoB) const {
        if (!IsRegistered(minoA) || !IsRegistered(minoB)) return false;
        uint32_t tagsA = m_Types[static_cast<int>(minoA)].tags;
        const uint32_t tagsB = m_Types[static_cast<int>(minoB)].tags;
        // Only the tags A carries: lowest first.
        for (; tagsA; tagsA &= tagsA - 1)
            if (m_Sticky[__builtin_ctz(tagsA)] & tagsB) return true;
        return false;
    }
    float GetDataVal(uint32_t mino, uint32_t slot) const;
    bool GetAntigravity(uint32_t mino) const;
    // False for an unregistered type (outputs untouched); else writes both and tells whether the
    // alternative is set.
    bool GetAltMino(uint32_t mino, uint32_t& alt, uint32_t& chance) const;
    bool GetMutateMino(uint32_t mino, uint32_t& mutation) const;

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Types.Size()); }
    bool IsRegistered(uint32_t mino) const { return mino < GetCount(); }
    // The mask bit of a tag for the tag lists of patterns and iterators; 0 for a tag beyond 31.
    static uint32_t GetTagMask(uint32_t tag) { return tag < TAG_COUNT ? 1u << tag : 0u; }

private:
    BUtlObjectVector<MinoInfo> m_Types;
    uint32_t m_Sticky[TAG_COUNT];  // word t: the tags tag t sticks to
    // Names asked for before they were registered, with the type that asked, in order of request.
    BUtlMap<BUtlString, uint32_t> m_PendingAlternatives;
    BUtlMap<BUtlString, uint32_t> m_PendingMutations;
};
