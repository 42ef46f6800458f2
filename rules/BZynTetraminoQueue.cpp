/*
 * Deals pieces from a bag of tickets into a queue and hands them out from the front. Initialize
 * deals the bag and fills the queue; after that each Pop takes a piece and tops the queue up.
 * Drawn pieces and those of named sequences both enter through InsertNewTetramino. The draw relies
 * on m_BagTotal being the sum of m_Bag. A stored piece is owned by either the queue or the spare
 * list, and Recycle moves it to the latter.
 */
#include "BZynTetraminoQueue.h"

#include <new>

#include "BErrHandler.h"
#include "BZynMinoTypes.h"
#include "BZynTetraminoTypes.h"

BZynTetraminoQueue::BZynTetraminoQueue(const BZynTetraminoTypes* types, const BZynMinoTypes* minos)
    : m_Queue(static_cast<int>(DEFAULT_SIZE)), m_pTypes(types), m_pMinos(minos) {}

BZynTetraminoQueue::~BZynTetraminoQueue() {
    DeleteAll();
    // DeleteAll has just moved the queued pieces to the spare list, so this loop has to come after
    // it to free them too.
    for (int i = 0; i < m_Spare.Size(); ++i) delete m_Spare[i];
}

SZynTetramino* BZynTetraminoQueue::NewPiece() {
    if (m_Spare.Size() == 0) return new (std::nothrow) SZynTetramino;
    SZynTetramino* piece = m_Spare[m_Spare.Size() - 1];
    m_Spare.Erase(m_Spare.Size() - 1);
    // A reused piece still holds its last values, so a field added to SZynTetramino needs its
    // reset here as well.
    piece->groupId = 0;
    piece->pieceType = 0;
    piece->minos.clear();
    piece->position = SZynPoint();
    piece->rotation = ROTATION_0;
    return piece;
}

void BZynTetraminoQueue::Recycle(SZynTetramino* piece) {
    if (piece && m_Spare.Append(piece) < 0) delete piece;
}

void BZynTetraminoQueue::DeleteAll() {
    while (m_Queue.Size() > 0) DeleteBack();
}

void BZynTetraminoQueue::DeleteBack() {
    Recycle(m_Queue.top());
    m_Queue.pop();
}

void BZynTetraminoQueue::FillTo(uint32_t count) {
    // Stopping at the first failed draw keeps this loop from running forever when no piece can be
    // stored.
    while (GetCount() < count)
        if (!InsertRandomTetramino()) break;
    while (GetCount() > count) DeleteBack();
}

void BZynTetraminoQueue::SetSize(uint32_t size) {
    m_Size = size < MIN_SIZE ? MIN_SIZE : size > MAX_SIZE ? MAX_SIZE : size;
    // Before the first deal (the loader reads the size before any piece type) only the number
    // is kept.
    if (m_Bag.Size() == 0) return;
    FillTo(m_Size);
}

void BZynTetraminoQueue::AddToSequence(const BUtlString& name, uint32_t type) { m_Sequences[name].Append(type); }

void BZynTetraminoQueue::ResetBag() {
    m_BagTotal = 0;
    m_Bag.clear();
    uint32_t count = m_pTypes ? m_pTypes->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t tickets = m_pTypes->GetNumberInBag(i);
        // The total grows only after the entry is stored, so it matches the bag even when the deal
        // is cut short.
        if (m_Bag.Append(tickets) < 0) break;
        m_BagTotal += tickets;
    }
}

bool BZynTetraminoQueue::InsertRandomTetramino() {
    if (m_BagTotal == 0) ResetBag();
    uint32_t type = 0;
    if (m_BagTotal == 0) {
        if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
            handler->SoftError(__FILE__, __LINE__, "BZynTetraminoQueue: the bag has no tickets, dealing piece type 0");
    } else {
        // 1 <= t <= total; the types own consecutive ranges of tickets in type order. The total
        // is the sum of the entries, so the walk ends within one pass.
        uint64_t t = m_PieceRandom.Rand(-1) % m_BagTotal + 1;
        int i = 0;
        // With tickets 2, 0, 3 and t = 3, type 0 takes 2 and leaves t = 1, type 1 has none and is
        // passed, and type 2 is drawn. As t stays at least 1, a type without tickets is not
        // picked.
        while (i + 1 < m_Bag.Size() && t > m_Bag[i]) {
            t -= m_Bag[i];
            ++i;
        }
        type = static_cast<uint32_t>(i);
        if (m_RemoveFromBag) {
            m_Bag[i] -= 1;
            m_BagTotal -= 1;
        }
    }
    return InsertNewTetramino(type, -1);
}

bool BZynTetraminoQueue::InsertNewTetramino(uint32_t type, int position) {
    SZynTetramino* piece = NewPiece();
    if (!piece) return false;
    piece->pieceType = type;
    if (m_pTypes) m_pTypes->GetMinoList(type, ROTATION_0, piece->minos);
    for (int k = 0; k < piece->minos.Size(); ++k) {
        SZynMino& mino = piece->minos[k];
        uint32_t alt = 0;
        uint32_t chance = 0;
        // Only minos with an alternative use up a number of m_AltRandom, and piece draws have
        // their own sequence, so replacements do not change which types are dealt.
        if (!m_pMinos || !m_pMinos->GetAltMino(static_cast<uint32_t>(mino.minoType), alt, chance)) continue;
        // Draws 0-99: chance p replaces in p + 1 cases of 100.
        if (m_AltRandom.Rand(-1) <= chance) mino.minoType = static_cast<int>(alt);
    }
    int at = position < 0 || position > m_Queue.Size() ? m_Queue.Size() : position;
    if (m_Queue.Insert(at, piece) < 0) {
        Recycle(piece);
        return false;
    }
    return true;
}

void BZynTetraminoQueue::Initialize(uint32_t seed) {
    ResetBag();
    if (seed != 0) {
        m_PieceRandom.Seed(seed, 0xFFFFFFFFu);
        m_AltRandom.Seed(seed, 100);
    }
    DeleteAll();
    // Runs after the bag and seeds are set, as each draw uses both.
    for (uint32_t k = 0; k < m_Size; ++k)
        if (!InsertRandomTetramino()) break;
}

void BZynTetraminoQueue::Pop() {
    if (m_Queue.Size() > 0) Recycle(m_Queue.PopFront());
    // A queue made longer by an inserted sequence shrinks first: with size 8 and 12 pieces, four
    // pops draw nothing and the fifth draws one.
    if (GetCount() < m_Size) InsertRandomTetramino();
}

// The pointer is only good while the piece is queued. Pop recycles the front piece and may refill
// the same object as the new back piece at once.
const SZynTetramino* BZynTetraminoQueue::GetTetramino(uint32_t position) const {
    return position < GetCount() ? m_Queue.At(static_cast<int>(position)) : nullptr;
}

bool BZynTetraminoQueue::InsertSequence(const BUtlString& name, uint32_t position) {
    int index = m_Sequences.Find(name);
    if (index < 0) return false;
    const BUtlObjectVector<uint32_t>& sequence = m_Sequences.PairAt(index).second;
    // Every piece goes to the same place, last first, so they come out in order; past the end
    // that place is the back as it was before the insertion.
    int at = static_cast<int>(position > GetCount() ? GetCount() : position);
    for (int k = sequence.Size(); k >= 1; --k) InsertNewTetramino(sequence[k - 1], at);
    return true;
}

// With size 8, keep 3 and 12 queued pieces, nine are trimmed and five drawn. Tickets of trimmed
// pieces do not return to the bag.
void BZynTetraminoQueue::RegenerateQueueAfter(uint32_t keep) {
    if (keep >= m_Size) return;
    if (keep == 0)
        DeleteAll();
    else if (m_Bag.Size() > 0)
        FillTo(keep);
    if (m_Bag.Size() > 0) FillTo(m_Size);
}

void BZynTetraminoQueue::ResetIndexCount(uint32_t type) {
    // Passing this check also means m_pTypes is not null, since the bag gets entries only from it.
    if (type >= static_cast<uint32_t>(m_Bag.Size())) return;
    uint32_t tickets = m_pTypes->GetNumberInBag(type);
    // The old tickets leave the total before the new ones join: a total of 5 with 1 ticket left of
    // 3 becomes 7.
    m_BagTotal = m_BagTotal - m_Bag[static_cast<int>(type)] + tickets;
    m_Bag[static_cast<int>(type)] = tickets;
}
