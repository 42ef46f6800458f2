// The skinning extension: palette, origin, the skinned-vertex ring with its reservation and the
// draw-sync interrupt that frees it.
#include "gcExtHardwareSkinning.h"

#include <cstdio>
#include <new>

#include "gcContext.h"
#include "gcMISkinBuffer.h"
#include "gcSkinBuffer.h"
#include "gx.h"
#include "math/orvMath.h"
#include "os.h"
#include "tDebug.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

// Keeps the matrix palette for skinned drawing and one ring of vertex memory that the CPU fills
// while the graphics processor reads it. The ring and its counters are static, so all extension
// objects share them and the newest object owns the memory. Reserve advances the sent count as it
// hands out blocks; SyncCallback advances the completed count as draw-sync tokens come back, and
// the difference is what is still in flight. Code outside the callback changes the completed count
// and the last token with interrupts off.
uint8_t* gcExtHardwareSkinning::mVertexBuffer = nullptr;
// Counted in entries of ENTRY_BYTES, not in bytes, and 0 while there is no ring.
int gcExtHardwareSkinning::mVertexBufferSize = 0;
int gcExtHardwareSkinning::mVerticesSent = 0;
volatile int gcExtHardwareSkinning::mVerticesCompleted = 0;
// The ring position carried by the last token; the next token is measured from it.
volatile int gcExtHardwareSkinning::mPreviousSyncToken = 0;
uint32_t gcExtHardwareSkinning::mQuantisation[8] = {};
gcExtHardwareSkinning* gcExtHardwareSkinning::s_RingOwner = nullptr;

gcExtHardwareSkinning::gcExtHardwareSkinning(gcContext* context) : m_Context(context) {
    m_Palette = static_cast<mddiMatrix*>(mallocaligned(sizeof(mddiMatrix) * PALETTE_SIZE, 32));
    // The memory is raw, so each matrix is constructed in place, as identity. If the allocation
    // failed, SetMatrix and DrawSkin return without doing anything.
    if (m_Palette)
        for (int i = 0; i < PALETTE_SIZE; ++i) new (&m_Palette[i]) mddiMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The ring is taken over: a previous object's ring is freed, not left behind.
    s_RingOwner = this;
    hostGxSetDrawSyncCallback(SyncCallback);
    mPreviousSyncToken = 0;
    SetVertexBufferSize(RING_ENTRIES);
    hostGxSetDrawSync(0);
    hostGxSetDrawSync(0);
}

gcExtHardwareSkinning::~gcExtHardwareSkinning() {
    // An older object that outlives its turn as owner must not free the ring its successor is
    // using.
    if (s_RingOwner == this) {
        FreeRing();
        s_RingOwner = nullptr;
    }
    freealigned(m_Palette);
}

mddiPrimBuffer* gcExtHardwareSkinning::NewPrimBuffer(unsigned int, mddiHint hint) {
    if (hint == 1) return new gcMISkinBuffer();
    return new gcSkinBuffer();
}

void gcExtHardwareSkinning::Begin() {
    mQuantisation[5] = GQR5;
    mQuantisation[6] = GQR6;
    mQuantisation[7] = GQR7;
    const bool enabled = hostOsDisableInterrupts();
    if (mVertexBufferSize > 0) {
        // Whole turns of the ring come off both counts, which keeps them small without changing
        // their difference or the write position. With size 1000, 2700 sent and 2500 completed
        // become 700 and 500: still 200 in flight, still position 700.
        const int turns = mVerticesCompleted / mVertexBufferSize;
        mVerticesSent -= turns * mVertexBufferSize;
        mVerticesCompleted = mVerticesCompleted - turns * mVertexBufferSize;
    }
    hostOsRestoreInterrupts(enabled);
}

void gcExtHardwareSkinning::SetMatrix(unsigned int index, const mddiMatrix* matrix) {
    if (!matrix || index >= PALETTE_SIZE || !m_Palette) return;
    // Matrix 0 has to be set first, because every entry is stored relative to the origin held at
    // that moment. With matrix 0 at x = 100, a matrix at x = 103 is stored with 3, and entry 0
    // itself with 0.
    if (index == 0) {
        m_Origin[0] = matrix->m[12];
        m_Origin[1] = matrix->m[13];
        m_Origin[2] = matrix->m[14];
    }
    mddiMatrix& entry = m_Palette[index];
    entry = *matrix;
    entry.m[12] -= m_Origin[0];
    entry.m[13] -= m_Origin[1];
    entry.m[14] -= m_Origin[2];
}

void gcExtHardwareSkinning::DrawSkin(mddiShader* shader, mddiPrimBuffer* buffer) {
    if (!m_Context || !m_Palette || !buffer) return;
    m_Context->PushMatrix(MATRIX_MODELVIEW);
    const mddiMatrix origin(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, m_Origin[0], m_Origin[1], m_Origin[2], 1);
    // Puts back the translation that SetMatrix took out of the palette.
    m_Context->MultMatrix(MATRIX_MODELVIEW, &origin);
    if (gcSkinBuffer* skin = dynamic_cast<gcSkinBuffer*>(buffer)) {
        skin->Display(m_Context, shader, m_Palette, this);
    } else if (gcMISkinBuffer* image = dynamic_cast<gcMISkinBuffer*>(buffer)) {
        image->Display(m_Context, shader, m_Palette, this);
    }
    m_Context->PopMatrix(MATRIX_MODELVIEW);
}

// ---- The ring ----------------------------------------------------------------------------------

void gcExtHardwareSkinning::FreeRing() {
    if (!mVertexBuffer) return;
    // The processor may still be reading vertices from the ring, so it must be idle before the
    // memory goes.
    hostGxDrawDone();
    freealigned(mVertexBuffer);
    mVertexBuffer = nullptr;
    mVertexBufferSize = 0;
}

bool gcExtHardwareSkinning::NewRing(int entries) {
    FreeRing();
    mVertexBuffer = static_cast<uint8_t*>(mallocaligned(static_cast<unsigned long>(entries) * ENTRY_BYTES, 32));
    mVertexBufferSize = mVertexBuffer ? entries : 0;
    // The callback must not run between these resets, or it would add an old distance to a new
    // count.
    const bool enabled = hostOsDisableInterrupts();
    mVerticesSent = 0;
    mVerticesCompleted = 0;
    mPreviousSyncToken = 0;
    hostOsRestoreInterrupts(enabled);
    hostGxSetDrawSync(0);
    if (!mVertexBuffer)
        tDebug::Log(tDebug::DEBUG_ERROR) << "gcExtHardwareSkinning: the vertex ring could not be allocated; skins are not drawn"
                                         << LOG_END;
    return mVertexBuffer != nullptr;
}

void gcExtHardwareSkinning::SetVertexBufferSize(int n) {
    if (n < 1 || n > MAX_RING_ENTRIES) {
        tDebug::Log(tDebug::DEBUG_ERROR) << "gcExtHardwareSkinning::SetVertexBufferSize: a ring of that size cannot be made; "
                                            "the ring is kept"
                                         << LOG_END;
        return;
    }
    // Rounded up to an even count: 5 becomes 6, 6 stays.
    NewRing((n + 1) & ~1);
}

void gcExtHardwareSkinning::Drain(int skipped, int position) {
    hostGxDrawDone();
    const bool enabled = hostOsDisableInterrupts();
    // Reserve afterwards adds the block and the skipped entries to the sent count, so counting the
    // skipped ones as completed here leaves just the block in flight.
    mVerticesCompleted = mVerticesSent + skipped;
    mPreviousSyncToken = position;
    hostOsRestoreInterrupts(enabled);
}

uint8_t* gcExtHardwareSkinning::Reserve(int count, uint16_t* token) {
    if (!mVertexBuffer) return nullptr;
    // Entries are 16 bytes as StartSkinBuffer counts them, so an even count keeps each block on a
    // 32-byte boundary, the unit in which the write gather pipe sends.
    int n = count > 0 ? (count + 1) & ~1 : 0;
    if (n > mVertexBufferSize) {
        // Larger than the whole ring: once the processor is idle, a ring that holds it.
        tDebug::Log(tDebug::DEBUG_WARNING) << "gcExtHardwareSkinning: a skin block is larger than the vertex ring; "
                                              "the ring grows"
                                           << LOG_END;
        if (n > MAX_RING_ENTRIES || !NewRing(n)) return nullptr;
    }
    // Read only now, since NewRing may have changed the size and reset the counts.
    const int size = mVertexBufferSize;
    int position = mVerticesSent % size;
    int skipped = 0;
    // A block that would end exactly at the ring's end also moves to the start. With size 1000,
    // position 900 and 200 entries, 100 are skipped and n becomes 300.
    if (position + n >= size) {
        // The block starts the ring again; the entries at its end are skipped (and counted).
        skipped = size - position;
        n += skipped;
        position = 0;
        // The vertex cache may still hold entries from the previous turn at these addresses.
        hostGxInvalidateVtxCache();
    }
    // For example, 950 entries at position 900 of 1000 come to 1050 with the skipped ones, which
    // no amount of polling could free.
    if (n > size) {
        // With the skipped entries it needs more than the ring: only an idle processor makes room.
        Drain(skipped, position);
    } else if (FreeEntries() < n) {
        // The interrupt raises the completed count during this loop; the poll limit keeps a
        // stalled processor from hanging the caller.
        for (int polls = 0; polls < MAX_POLLS && FreeEntries() < n; ++polls) hostOsYieldThread();
        if (FreeEntries() < n) {
            char text[96];
            hostOsReport("StartSkinBuffer Timeout!!!\n");
            std::snprintf(text, sizeof text, "  Waiting for %d verts, only %d available.\n", n, FreeEntries());
            hostOsReport(text);
            // Nothing in flight is overwritten: the block is written once the processor is idle.
            Drain(skipped, position);
        }
    }
    // Must come after Drain, which works from the old count.
    mVerticesSent += n;
    if (token) *token = static_cast<uint16_t>(position);
    return mVertexBuffer + static_cast<size_t>(position) * ENTRY_BYTES;
}

uint16_t gcExtHardwareSkinning::StartSkinBuffer(void*& block, int count, int bytes) {
    // A byte size, when given, overrides the count: 100 bytes make 7 entries, which Reserve rounds
    // to 8.
    uint16_t token = 0;
    uint8_t* at = Reserve(bytes != 0 ? (bytes + 15) / 16 : count, &token);
    // Callers must test the block for null, because token 0 is also a valid ring position.
    block = at;
    // Until EndSkinBuffer, everything written to the pipe lands in the ring instead of the command
    // FIFO, so no drawing commands may be issued in between.
    if (at) hostGxRedirectWriteGatherPipe(at);
    return token;
}

void gcExtHardwareSkinning::EndSkinBuffer() {
    hostGxRestoreWriteGatherPipe();
}

void gcExtHardwareSkinning::SyncCallback(uint16_t token) {
    int delta = static_cast<int>(token) - mPreviousSyncToken;
    // A smaller token means the ring has started again: with size 1000, going from 900 to 50
    // completes 150 entries. An equal token adds nothing.
    if (delta < 0) delta += mVertexBufferSize;
    mVerticesCompleted = mVerticesCompleted + delta;
    mPreviousSyncToken = token;
}
