// The console's hardware-skinning extension: a 64-matrix palette kept relative to an origin, and
// the ring of skinned vertices through which both kinds of skin buffer (gcSkinBuffer,
// gcMISkinBuffer) hand their blended vertices to the graphics processor. The processor fills a
// block of the ring for each draw; the graphics processor's draw-sync tokens, each carrying the
// ring position of the block drawn after it, tell the interrupt how far the ring is free again.
//
// The ring and its counters are statics of the class, shared by the skinning object and both kinds
// of buffer: one skinning object exists at a time (the render context makes it, the engine keeps
// it for the context's life). A newer object takes the ring over, and only the object that holds
// the ring frees it.
#pragma once
#include <cstdint>

#include "mddiExtensions.h"
#include "mddiTypes.h"

class gcContext;

class gcExtHardwareSkinning final : public mddiExtHardwareSkinning {
public:
    static constexpr int PALETTE_SIZE = 64;
    static constexpr int RING_ENTRIES = 2048;  // the ring's size at construction
    static constexpr int ENTRY_BYTES = 16;
    // Draw-sync tokens carry ring positions in 16 bits: no ring is larger.
    static constexpr int MAX_RING_ENTRIES = 0x10000;
    static constexpr int MAX_POLLS = 1000000;
    // The quantisation registers Begin loads: signed bytes at 2^6 (ring normals), signed 16-bit
    // at 2^15 (source normals), unsigned 16-bit at 2^16 (weights).
    static constexpr uint32_t GQR5 = 0x06060606u;
    static constexpr uint32_t GQR6 = 0x0F070F07u;
    static constexpr uint32_t GQR7 = 0x10051005u;

    // Stores the context, zeroes the origin, makes the palette of identities, takes the ring over
    // (a ring of 2,048 entries, the previous one freed once the processor is idle), installs the
    // draw-sync callback and sends the token 0 (three times in all).
    explicit gcExtHardwareSkinning(gcContext* context);
    // Frees the palette, and the ring when this object holds it (once the processor is idle).
    ~gcExtHardwareSkinning() override;

    // Hint 1: a buffer made from a memory image (gcMISkinBuffer); any other: a gcSkinBuffer. The
    // format is given to the buffer at Create. Null when it cannot be allocated.
    mddiPrimBuffer* NewPrimBuffer(unsigned int vertexFormat, mddiHint hint) override;
    int MaxMatrixPaletteSize(unsigned int) override { return PALETTE_SIZE; }
    // Loads the quantisation registers and brings the ring counters below the ring size (with
    // interrupts off, so the draw-sync interrupt cannot come between).
    void Begin() override;
    void End() override {}
    // Index 0 sets the origin to the matrix's translation; every entry holds its matrix with the
    // origin taken off its translation. Indices from 64 on are ignored.
    void SetMatrix(unsigned int index, const mddiMatrix* matrix) override;
    // Draws a skin buffer under the model-view moved to the origin.
    void DrawSkin(mddiShader* shader, mddiPrimBuffer* buffer) override;

    // A new ring of n entries rounded up to even (the old one freed once the processor is idle),
    // the counters at 0 and the token 0 sent. A size below 1 or above 65,536 is refused.
    void SetVertexBufferSize(int n);
    // Reserves a block of (bytes + 15) / 16 entries (count entries when bytes is 0) and points
    // the write-gather pipe into it; `block` gets its address (null when there is no ring) and
    // the result is its ring position, the draw-sync token to send after its draw.
    uint16_t StartSkinBuffer(void*& block, int count, int bytes);
    // Points the write-gather pipe back at the FIFO.
    void EndSkinBuffer();
    // The draw-sync interrupt: the ring is free up to the token's position.
    static void SyncCallback(uint16_t token);

    // Reserves `count` entries (rounded up to even) of the ring: waits until they are free and
    // returns the block, with its position in `token`; null when there is no ring.
    static uint8_t* Reserve(int count, uint16_t* token);
    // Free entries of the ring.
    static int FreeEntries() { return mVertexBufferSize - (mVerticesSent - mVerticesCompleted); }

    gcContext* GetContext() const { return m_Context; }
    const float* GetOrigin() const { return m_Origin; }
    const mddiMatrix* GetPalette() const { return m_Palette; }

    // The ring: mVertexBufferSize entries of 16 bytes, 32-byte aligned; the entries reserved so
    // far and the entries the graphics processor has finished with (running counts; the
    // difference is in flight), and the position carried by the last token the interrupt saw.
    // The interrupt writes the last two, so they are read afresh every time.
    static uint8_t* mVertexBuffer;
    static int mVertexBufferSize;
    static int mVerticesSent;
    static volatile int mVerticesCompleted;
    static volatile int mPreviousSyncToken;
    // The processor's quantisation registers as the skinning code last loaded them. The host
    // transforms dequantise with the same scales in plain arithmetic.
    static uint32_t mQuantisation[8];

private:
    // Frees the ring once the processor is idle (nothing in flight reads it any more).
    static void FreeRing();
    // A new ring of `entries` (even) entries, counters at 0, token 0 sent; false when it cannot
    // be allocated (then there is no ring).
    static bool NewRing(int entries);
    // The processor is idle: every entry before the block at `position` is finished, the
    // `skipped` entries at the ring's end too.
    static void Drain(int skipped, int position);

    gcContext* m_Context;
    float m_Origin[3] = {0.0f, 0.0f, 0.0f};
    mddiMatrix* m_Palette = nullptr;  // PALETTE_SIZE matrices, 32-byte aligned
    // The skinning object that holds the ring (the newest), or null.
    static gcExtHardwareSkinning* s_RingOwner;
};
