/*
 * Stores the piece types in one growing array, where the index RegisterTetramino returns is the
 * handle that later calls take. A type is registered first, then its minos and offsets are
 * appended one at a time, and the queries read them back. Reads and writes by index reach a type
 * through Find, whose range check turns a bad index into null.
 */
#include "BZynTetraminoTypes.h"

#include "BZynFindByName.h"

namespace {

// Negation of an 8-bit coordinate, wrapping as 8-bit arithmetic does (-(-128) is -128).
int8_t Negate(int8_t v) {
    return static_cast<int8_t>(-static_cast<int>(v));
}

}  // namespace

BZynTetraminoTypes::TetraminoInfo::TetraminoInfo() {
    for (uint32_t r = 0; r < ROTATION_COUNT; ++r) {
        minos[r].Reserve(16);
        offsets[r].Reserve(16);
    }
}

BZynTetraminoTypes::BZynTetraminoTypes() : m_Types(16) {}

const BZynTetraminoTypes::TetraminoInfo* BZynTetraminoTypes::Find(uint32_t type) const {
    // The comparison is unsigned, so the 0xFFFFFFFF of a failed registration is refused here too
    // and never becomes index -1 in the cast.
    return type < GetCount() ? &m_Types[static_cast<int>(type)] : nullptr;
}

BZynTetraminoTypes::TetraminoInfo* BZynTetraminoTypes::Find(uint32_t type) {
    return type < GetCount() ? &m_Types[static_cast<int>(type)] : nullptr;
}

uint32_t BZynTetraminoTypes::RegisterTetramino(const BUtlString& name, uint32_t numberInBag, uint32_t id) {
    TetraminoInfo info;
    info.name = name;
    info.pieceId = id;
    info.numberInBag = numberInBag;
    int index = m_Types.Append(info);
    return index < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(index);
}

bool BZynTetraminoTypes::GetIndex(const BUtlString& name, uint32_t& index) const {
    return BZynFindByName(m_Types, name, index);
}

uint32_t BZynTetraminoTypes::GetPieceID(uint32_t type) const {
    const TetraminoInfo* info = Find(type);
    return info ? info->pieceId : 0;
}

uint32_t BZynTetraminoTypes::GetNumberInBag(uint32_t type) const {
    const TetraminoInfo* info = Find(type);
    return info ? info->numberInBag : 0;
}

void BZynTetraminoTypes::SetNumberInBag(uint32_t type, uint32_t count) {
    if (TetraminoInfo* info = Find(type)) info->numberInBag = count;
}

void BZynTetraminoTypes::AddMinoToPattern(uint32_t type, const SZynMino& mino) {
    TetraminoInfo* info = Find(type);
    if (!info) return;
    const int8_t x = mino.position.x;
    const int8_t y = mino.position.y;
    const int t = mino.minoType;
    // A mino at (2, 1) is stored as (2, 1), (1, -2), (-2, -1) and (-1, 2), with the same type t
    // each time.
    info->minos[ROTATION_0].Append(SZynMino(x, y, t));
    info->minos[ROTATION_90].Append(SZynMino(y, Negate(x), t));
    info->minos[ROTATION_180].Append(SZynMino(Negate(x), Negate(y), t));
    info->minos[ROTATION_270].Append(SZynMino(Negate(y), x, t));
}

void BZynTetraminoTypes::InsertOffset(uint32_t type, EZynRotation rotation, const SZynPoint& offset) {
    TetraminoInfo* info = Find(type);
    if (info && rotation < ROTATION_COUNT) info->offsets[rotation].Append(offset);
}

uint32_t BZynTetraminoTypes::GetOffsetCount(uint32_t type, EZynRotation rotation) const {
    const TetraminoInfo* info = Find(type);
    if (!info || rotation >= ROTATION_COUNT) return 0;
    return static_cast<uint32_t>(info->offsets[rotation].Size());
}

void BZynTetraminoTypes::GetOffset(uint32_t type, EZynRotation rotation, uint32_t k,
                                   SZynPoint& offset) const {
    // The count is 0 for an unknown type or rotation, so passing this test also proves that Find
    // is not null and the rotation is in range.
    if (k < GetOffsetCount(type, rotation)) offset = Find(type)->offsets[rotation][static_cast<int>(k)];
}

uint32_t BZynTetraminoTypes::GetKickCount(uint32_t type, EZynRotation from, EZynRotation to) const {
    uint32_t a = GetOffsetCount(type, from);
    uint32_t b = GetOffsetCount(type, to);
    // Lists of 5 and 2 offsets give 2; an unknown type or rotation counts as 0 and leaves no kick
    // to try.
    return a < b ? a : b;
}

void BZynTetraminoTypes::GetMinoList(uint32_t type, EZynRotation rotation,
                                     BUtlObjectVector<SZynMino>& list) const {
    // Cleared before the checks, so a failed lookup gives an empty list and not what the caller's
    // list held before.
    list.clear();
    const TetraminoInfo* info = Find(type);
    if (!info || rotation >= ROTATION_COUNT) return;
    const BUtlObjectVector<SZynMino>& minos = info->minos[rotation];
    for (int i = 0; i < minos.Size(); ++i) list.Append(minos[i]);
}
