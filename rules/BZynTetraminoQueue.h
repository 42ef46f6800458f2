// The pieces a well will play next, in order, refilled from a weighted bag: every piece type holds
// tickets (its number in bag), a draw picks one ticket at random, and with "remove from bag" the
// drawn ticket is used up until the bag is empty and dealt again. A drawn piece may have minos
// replaced by their alternative mino types, each with its type's chance. Rule scripts also insert
// named fixed sequences, refill single bag entries and redraw the back of the queue.
//
// Every draw comes from one of two random sequences seeded from the game's seed, so equal seeds
// and equal input deal equal pieces.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "BUtlObjectQueue.h"
#include "BUtlObjectVector.h"
#include "BUtlRandomSequence.h"
#include "BUtlString.h"
#include "SZynMino.h"

class BZynMinoTypes;
class BZynTetraminoTypes;

class BZynTetraminoQueue {
public:
    static constexpr uint32_t DEFAULT_SIZE = 8;
    // The playframe's next list shows this many queued pieces; a smaller queue is raised to it.
    static constexpr uint32_t MIN_SIZE = 6;
    // The most pieces kept: far more than the next list shows and the scripts' Shuffle and
    // Sequence positions need, and few enough that four players' queues take little of the main
    // heap. The loader refuses a larger size; a larger one set here is cut to it.
    static constexpr uint32_t MAX_SIZE = 255;

    BZynTetraminoQueue(const BZynTetraminoTypes* types, const BZynMinoTypes* minos);
    // Deletes the queued pieces.
    ~BZynTetraminoQueue();
    BZynTetraminoQueue(const BZynTetraminoQueue&) = delete;
    BZynTetraminoQueue& operator=(const BZynTetraminoQueue&) = delete;

    // Loader settings.
    void SetRemovePiecesFromBag(bool remove) { m_RemoveFromBag = remove; }
    // The number of pieces kept (MIN_SIZE to MAX_SIZE). Once a bag has been dealt the queue is
    // filled or trimmed from the back to that number.
    void SetSize(uint32_t size);
    // Appends the piece type to the named sequence (case ignored), created when new.
    void AddToSequence(const BUtlString& name, uint32_t type);

    // New deal at a well reset: the bag is refilled, a seed other than 0 restarts both random
    // sequences there, and the queue is dealt afresh.
    void Initialize(uint32_t seed);
    // Deletes the front piece and draws one when the queue has become shorter than its size.
    void Pop();

    // The queued piece at position (0 = the next to be played), or null beyond the queue.
    const SZynTetramino* GetTetramino(uint32_t position) const;
    const SZynTetramino* GetFront() const { return GetTetramino(0); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Queue.Size()); }
    uint32_t GetSize() const { return m_Size; }

    // Inserts the named sequence (case ignored) so that it comes out in order from position on;
    // a position beyond the queue appends it. Takes no tickets. False for an unknown name.
    bool InsertSequence(const BUtlString& name, uint32_t position);
    // Keeps the first keep pieces and draws the rest anew; nothing when keep >= the size.
    void RegenerateQueueAfter(uint32_t keep);
    // Deals the type's tickets again (its current number in bag); an index outside the bag does
    // nothing.
    void ResetIndexCount(uint32_t type);

    // Draws one piece from the bag and appends it. A bag without tickets deals type 0 and
    // reports it. False when the piece could not be stored.
    bool InsertRandomTetramino();
    // Creates a piece of the type, with its alternative minos drawn, at position (-1 or beyond the
    // queue: at the back). False when the piece could not be stored.
    bool InsertNewTetramino(uint32_t type, int position);
    // Every registered type gets its number in bag as tickets.
    void ResetBag();

    uint64_t GetBagTotal() const { return m_BagTotal; }
    // Tickets left for a type; 0 outside the bag.
    uint32_t GetBagCount(uint32_t type) const {
        return type < static_cast<uint32_t>(m_Bag.Size()) ? m_Bag[static_cast<int>(type)] : 0;
    }
    uint32_t GetBagEntries() const { return static_cast<uint32_t>(m_Bag.Size()); }
    BUtlRandomSequence& GetPieceRandomiser() { return m_PieceRandom; }
    BUtlRandomSequence& GetAlternativeRandomiser() { return m_AltRandom; }

private:
    void DeleteAll();
    void DeleteBack();
    // A piece with default fields (its minos keep their storage), or null without memory.
    SZynTetramino* NewPiece();
    void Recycle(SZynTetramino* piece);
    // Draws while fewer than count pieces are queued, then trims the back while more are.
    void FillTo(uint32_t count);

    BUtlRandomSequence m_PieceRandom;
    BUtlRandomSequence m_AltRandom;
    BUtlMap<BUtlString, BUtlObjectVector<uint32_t>> m_Sequences;
    BUtlObjectQueue<SZynTetramino*> m_Queue;
    // Pieces taken off the queue, made again by later draws so that drawing takes no heap block.
    BUtlObjectVector<SZynTetramino*> m_Spare;
    BUtlObjectVector<uint32_t> m_Bag;
    const BZynTetraminoTypes* m_pTypes;
    const BZynMinoTypes* m_pMinos;
    // Kept in 64 bits: the tickets of many types cannot overflow it.
    uint64_t m_BagTotal = 0;
    uint32_t m_Size = DEFAULT_SIZE;
    bool m_RemoveFromBag = false;
};
