/*
 * Keeps a table of mino types addressed by index, in which one type may refer to another by name
 * before that other exists. A link to a known name is stored at once; an unknown one waits in a
 * pending map until RegisterMinoType appends that name and ResolvePending writes the new index
 * into the type that asked. Methods taking a type index check it with IsRegistered before they
 * touch m_Types.
 */
#include "BZynMinoTypes.h"

#include "BErrHandler.h"
#include "BZynFindByName.h"

namespace {

void ReportIgnored(const char* what, uint32_t value, uint32_t limit) {
    // Without an error handler the value is still ignored, just silently.
    if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
        handler->SoftError("", 0, "BZynMinoTypes: %s %u is not below %u, ignored", what, value, limit);
}

// Resolves the first pending request for name to index; the map holds (name, requester).
void ResolvePending(BUtlMap<BUtlString, uint32_t>& pending, const BUtlString& name, uint32_t index,
                    BUtlObjectVector<BZynMinoTypes::MinoInfo>& types,
                    uint32_t BZynMinoTypes::MinoInfo::*field) {
    int i = pending.Find(name);
    if (i < 0) return;
    uint32_t requester = pending.PairAt(i).second;
    // The requester is an index into the same table, checked again before it is used to write
    // through the member pointer.
    if (requester < static_cast<uint32_t>(types.Size())) types[static_cast<int>(requester)].*field = index;
    pending.Erase(name);
}

}  // namespace

// m_Sticky has no initializer in the class; the empty parentheses zero it, so no tag sticks until
// SetSticky says so.
BZynMinoTypes::BZynMinoTypes() : m_Types(32), m_Sticky(), m_PendingAlternatives(32), m_PendingMutations(32) {}

uint32_t BZynMinoTypes::RegisterMinoType(const BUtlString& name, bool antigravity) {
    MinoInfo info;
    info.name = name;
    info.antigravity = antigravity;
    // Appending comes first because its index is what the waiting types receive: if type 0 asked
    // for "B" and "B" lands at 1, type 0's link becomes 1. On failure the requests stay pending.
    int index = m_Types.Append(info);
    if (index < 0) return NONE;
    uint32_t u = static_cast<uint32_t>(index);
    ResolvePending(m_PendingAlternatives, name, u, m_Types, &MinoInfo::altType);
    ResolvePending(m_PendingMutations, name, u, m_Types, &MinoInfo::mutateType);
    return u;
}

void BZynMinoTypes::SetTag(uint32_t mino, uint32_t tag) {
    if (!IsRegistered(mino)) return;
    if (tag >= TAG_COUNT) return ReportIgnored("tag", tag, TAG_COUNT);
    m_Types[static_cast<int>(mino)].tags |= 1u << tag;
}

void BZynMinoTypes::SetSticky(uint32_t tagA, uint32_t tagB) {
    if (tagA >= TAG_COUNT || tagB >= TAG_COUNT)
        return ReportIgnored("sticky tag", tagA >= TAG_COUNT ? tagA : tagB, TAG_COUNT);
    // Both words are written because IsStickyByMinoIndex reads only the words of the first type's
    // tags; with one, the answer would depend on argument order.
    m_Sticky[tagA] |= 1u << tagB;
    m_Sticky[tagB] |= 1u << tagA;
}

void BZynMinoTypes::SetDataVal(uint32_t mino, uint32_t slot, float value) {
    if (!IsRegistered(mino)) return;
    if (slot >= DATA_COUNT) return ReportIgnored("data slot", slot, DATA_COUNT);
    m_Types[static_cast<int>(mino)].data[slot] = value;
}

void BZynMinoTypes::SetAltMino(uint32_t mino, const BUtlString& name, uint32_t chance) {
    if (!IsRegistered(mino)) return;
    MinoInfo& info = m_Types[static_cast<int>(mino)];
    // Stored even while the name is unknown, so ResolvePending has only the type to fill in.
    info.altChance = chance <= 100 ? chance : 0;
    uint32_t index;
    if (GetIndex(name, index))
        info.altType = index;
    else
        m_PendingAlternatives.Append(name, mino);
}

void BZynMinoTypes::SetMutateMino(uint32_t mino, const BUtlString& name) {
    if (!IsRegistered(mino)) return;
    uint32_t index;
    if (GetIndex(name, index))
        m_Types[static_cast<int>(mino)].mutateType = index;
    else
        m_PendingMutations.Append(name, mino);
}

bool BZynMinoTypes::GetIndex(const BUtlString& name, uint32_t& index) const {
    return BZynFindByName(m_Types, name, index);
}

bool BZynMinoTypes::CompareTagBits(uint32_t mino, uint32_t mask) const {
    // A mask of 0 matches no type, so callers that mean "any tag" must test for that themselves,
    // as BZynPattern::Accepts does.
    return IsRegistered(mino) && (m_Types[static_cast<int>(mino)].tags & mask) != 0;
}

float BZynMinoTypes::GetDataVal(uint32_t mino, uint32_t slot) const {
    if (!IsRegistered(mino) || slot >= DATA_COUNT) return 0.0f;
    return m_Types[static_cast<int>(mino)].data[slot];
}

bool BZynMinoTypes::GetAntigravity(uint32_t mino) const {
    return IsRegistered(mino) && m_Types[static_cast<int>(mino)].antigravity;
}

bool BZynMinoTypes::GetAltMino(uint32_t mino, uint32_t& alt, uint32_t& chance) const {
    if (!IsRegistered(mino)) return false;
    const MinoInfo& info = m_Types[static_cast<int>(mino)];
    alt = info.altType;
    chance = info.altChance;
    return info.altType != NONE;
}

bool BZynMinoTypes::GetMutateMino(uint32_t mino, uint32_t& mutation) const {
    if (!IsRegistered(mino)) return false;
    // Written even when no mutation is set: the caller then gets NONE along with false.
    mutation = m_Types[static_cast<int>(mino)].mutateType;
    return mutation != NONE;
}
