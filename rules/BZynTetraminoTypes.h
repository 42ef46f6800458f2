// The registry of piece types a rule script defines: for each type a name, an id, its weight in
// the randomiser's bag, its minos in each of the four rotations and the four ordered lists of
// rotation offsets from which the wall kicks of a rotation are taken. The loader gives the minos
// of rotation 0 only; the registry turns them for the other three.
//
// Lookups with an unregistered type or a rotation above 3 read as empty (id 0, weight 0, no
// minos, no offsets) and writes to them are ignored, so a script without pieces cannot make a
// query read outside the registry.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"
#include "BUtlString.h"
#include "SZynMino.h"

class BZynTetraminoTypes {
public:
    struct TetraminoInfo {
        TetraminoInfo();

        BUtlString name;
        uint32_t pieceId = 0;
        uint32_t numberInBag = 0;
        BUtlObjectVector<SZynMino> minos[ROTATION_COUNT];
        BUtlObjectVector<SZynPoint> offsets[ROTATION_COUNT];
    };

    BZynTetraminoTypes();

    // Appends a type with no minos and no offsets; its index is the number of types before the
    // call (0xFFFFFFFF when the registry cannot grow).
    uint32_t RegisterTetramino(const BUtlString& name, uint32_t numberInBag, uint32_t id);
    // The first type of that name, case ignored; false (index untouched) when there is none.
    bool GetIndex(const BUtlString& name, uint32_t& index) const;

    uint32_t GetPieceID(uint32_t type) const;
    uint32_t GetNumberInBag(uint32_t type) const;
    void SetNumberInBag(uint32_t type, uint32_t count);

    // Adds a mino given in rotation 0 at (x, y) to all four rotations, turned a quarter turn
    // clockwise about the origin each time: (y, -x), (-x, -y), (-y, x). Every list keeps the
    // order of the calls, so mino i of every rotation is the same square.
    void AddMinoToPattern(uint32_t type, const SZynMino& mino);
    void InsertOffset(uint32_t type, EZynRotation rotation, const SZynPoint& offset);
    uint32_t GetOffsetCount(uint32_t type, EZynRotation rotation) const;
    // Entry k of the rotation's offset list; offset is untouched when there is no such entry.
    void GetOffset(uint32_t type, EZynRotation rotation, uint32_t k, SZynPoint& offset) const;
    // How many kicks a turn from one rotation to another can try: the shorter of the two offset
    // lists, so lists of unequal length never make the turn read past one of them.
    uint32_t GetKickCount(uint32_t type, EZynRotation from, EZynRotation to) const;
    // Replaces the list's contents with the type's minos of that rotation, in stored order.
    void GetMinoList(uint32_t type, EZynRotation rotation, BUtlObjectVector<SZynMino>& list) const;

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Types.Size()); }

private:
    const TetraminoInfo* Find(uint32_t type) const;
    TetraminoInfo* Find(uint32_t type);

    BUtlObjectVector<TetraminoInfo> m_Types;
};
