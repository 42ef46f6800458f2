// Skin buffers written vertex by vertex: the source records, their checks, and the eight display
// routines (the blend and what each writes, into the FIFO or into the ring).
#include "gcSkinBuffer.h"

#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "gcContext.h"
#include "gcExtHardwareSkinning.h"
#include "gcPrimStream.h"
#include "gcSkinTransform.h"
#include "gx.h"
#include "math/orvMath.h"
#include "os.h"
#include "tDebug.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

namespace {

// Fills, checks and draws skinned vertex buffers. Create allocates the records and any display
// list, Lock points the one shared stream at the first record, and Unlock checks the palette
// indices and picks the routine that Display later runs through Transform. Since every buffer
// shares this stream, locking one buffer takes it away from another. Drawing stays off from Lock
// until a successful Unlock, and a refusal lasts until the next Create.
gcSkinBufferStream s_Stream;

}  // namespace

// ---- The stream ----------------------------------------------------------------------------------

gcSkinBufferStream* gcSkinBuffer::GetStream() {
    return &s_Stream;
}

// Null both when no buffer is attached, as after locking a refused one, and when the last record
// has been passed. The writers test it, so such writes are dropped.
uint8_t* gcSkinBufferStream::Record() const {
    return m_Buffer && m_Vertex < m_Buffer->m_VertexCount ? m_Record : nullptr;
}

void gcSkinBufferStream::Coord(float x, float y, float z) {
    if (uint8_t* r = Record()) {
        WriteBEFloat(r + gcSkinBuffer::POSITION, x);
        WriteBEFloat(r + gcSkinBuffer::POSITION + 4, y);
        WriteBEFloat(r + gcSkinBuffer::POSITION + 8, z);
    }
    // Moving on here means that a vertex's other attributes have to be written before its
    // position.
    Next();
}

void gcSkinBufferStream::Normal(float x, float y, float z) {
    uint8_t* r = Record();
    if (!r) return;
    // The normal and the colour share offset 16, so a record holds one or the other and the later
    // write wins. A component of 1.0 is stored as 32767 and read back as 32767 / 32768, just under
    // 1.
    const float c[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        WriteBE16(r + gcSkinBuffer::NORMAL + 2 * i,
                  static_cast<uint16_t>(static_cast<int16_t>(gcSkinClampToInt(c[i] * 32767.0f, -32768, 32767))));
}

void gcSkinBufferStream::Colour(mddiColour colour) {
    // Stored with red in the first byte, since indexed draws let the processor read the colour
    // straight from the record: 0x80FF0000 becomes 0xFF000080.
    if (uint8_t* r = Record()) WriteBE32(r + gcSkinBuffer::COLOUR, gcPrimStream::Hardware(colour));
}

void gcSkinBufferStream::UV(float u, float v, int set) {
    uint8_t* r = Record();
    // A record has room for one coordinate pair, in its last eight bytes.
    if (!r || set != 0) return;
    WriteBEFloat(r + gcSkinBuffer::UV, u);
    WriteBEFloat(r + gcSkinBuffer::UV + 4, v);
}

// The palette range is not checked here but in Unlock, and there only for as many indices as the
// record's influence count covers.
void gcSkinBufferStream::SkinIndices(unsigned int a, unsigned int b, unsigned int c, unsigned int d) {
    uint8_t* r = Record();
    if (!r) return;
    r[gcSkinBuffer::INDICES] = static_cast<uint8_t>(a);
    r[gcSkinBuffer::INDICES + 1] = static_cast<uint8_t>(b);
    r[gcSkinBuffer::INDICES + 2] = static_cast<uint8_t>(c);
    r[gcSkinBuffer::INDICES + 3] = static_cast<uint8_t>(d);
}

void gcSkinBufferStream::SkinWeights(float a, float b, float c) {
    uint8_t* r = Record();
    if (!r) return;
    // Weights of 0.5, 0.25 and 0.25 leave 0 for the fourth and are stored as 32768, 16384, 16384
    // and 0, which makes three influences. Blending reads the first that many entries, so the
    // weights in use have to come first.
    const float w[4] = {a, b, c, 1.0f - (a + b + c)};
    unsigned int count = 1;
    for (int i = 0; i < 4; ++i) {
        const uint16_t stored = static_cast<uint16_t>(gcSkinClampToInt(65535.0f * w[i] + 0.5f, 0, 65535));
        WriteBE16(r + gcSkinBuffer::WEIGHTS + 2 * i, stored);
        if (i > 0 && stored != 0) ++count;
    }
    gcSkinBuffer& buffer = *m_Buffer;
    // The record's old count comes off before the new one goes on, so writing the same vertex
    // twice keeps the total right. Create starts each record at 1 to match.
    buffer.m_TotalInfluences -= ReadBE16(r + gcSkinBuffer::INFLUENCES);
    WriteBE16(r + gcSkinBuffer::INFLUENCES, static_cast<uint16_t>(count));
    // This maximum only grows until the next Create, so rewriting a vertex with fewer influences
    // does not bring back a one-bone routine.
    if (count > buffer.m_MostInfluences) buffer.m_MostInfluences = count;
    buffer.m_TotalInfluences += static_cast<int32_t>(count);
}

void gcSkinBufferStream::Vertex(const mddiVector* position, mddiColour colour) {
    Colour(colour);
    Coord(position->x, position->y, position->z);
}
void gcSkinBufferStream::Vertex(const mddiVector* position, const mddiVector* normal) {
    Normal(normal->x, normal->y, normal->z);
    Coord(position->x, position->y, position->z);
}
void gcSkinBufferStream::Vertex(const mddiVector* position, const mddiVector2* uv) {
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}
void gcSkinBufferStream::Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) {
    Colour(colour);
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}
void gcSkinBufferStream::Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) {
    Normal(normal->x, normal->y, normal->z);
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}

void gcSkinBufferStream::Next() {
    // After the last vertex the index stays at the vertex count and m_Record points at the spare
    // record that Create allocates, still inside the block.
    if (!m_Buffer || m_Vertex >= m_Buffer->m_VertexCount) return;
    ++m_Vertex;
    m_Record = m_Buffer->m_Records + static_cast<size_t>(m_Vertex) * gcSkinBuffer::RECORD_BYTES;
}

// ---- The buffer ----------------------------------------------------------------------------------

gcSkinBuffer::~gcSkinBuffer() {
    // Otherwise the shared stream would keep a pointer to a destroyed buffer and to its freed
    // records.
    if (s_Stream.m_Buffer == this) s_Stream = gcSkinBufferStream();
    Free();
}

void gcSkinBuffer::Refuse(const char* why) {
    // Only the first reason is logged; later ones are dropped until Create clears the flag.
    if (m_Refused) return;
    m_Refused = true;
    tDebug::Log(tDebug::DEBUG_ERROR) << "gcSkinBuffer: " << why << "; the buffer is not drawn" << LOG_END;
}

void gcSkinBuffer::Free() {
    freealigned(m_Records);
    freealigned(m_DisplayList);
    // Cleared because Free runs from both Create and the destructor, and because the other methods
    // take a null pointer to mean that there is nothing to write or draw.
    m_Records = nullptr;
    m_DisplayList = nullptr;
    m_DisplayListSize = 0;
}

bool gcSkinBuffer::Textured() const {
    return (m_VertexFormat & MDDI_VERTEX_UV_COUNT_MASK) != 0;
}
bool gcSkinBuffer::Lit() const {
    return (m_VertexFormat & MDDI_VERTEX_NORMAL) != 0;
}

int gcSkinBuffer::Attributes() const {
    // A format with neither a normal nor a colour sends the position (and texture coordinates)
    // alone, so the list matches the vertex description.
    const bool second = (m_VertexFormat & (MDDI_VERTEX_NORMAL | MDDI_VERTEX_COLOUR)) != 0;
    // The normal and the colour count as one attribute, because Display describes the colour only
    // when there is no normal. Position, normal and texture coordinates make three.
    return 1 + (second ? 1 : 0) + (Textured() ? 1 : 0);
}

void gcSkinBuffer::Create(mddiPrimType type, unsigned int vertexFormat, mddiHint, int vertexCount, int indexCount) {
    // The stream lets go before Free, since its record pointer leads into the memory about to be
    // released.
    if (s_Stream.m_Buffer == this) s_Stream = gcSkinBufferStream();
    Free();
    m_Refused = false;
    m_Routine = ROUTINE_NONE;
    m_VertexFormat = vertexFormat;
    m_VertexCount = 0;
    m_IndexCount = m_ListIndices = 0;
    m_MostInfluences = 1;
    m_TotalInfluences = 0;
    if (type < PRIM_TRIANGLES || type > PRIM_POINTS || vertexCount < 0 || vertexCount > MAX_COUNT || indexCount < 0 ||
        indexCount > MAX_COUNT || (indexCount > 0 && vertexCount == 0)) {
        Refuse("Create was given a type or counts it cannot hold");
        return;
    }
    // The type is used as a table index only after the range check above.
    m_Primitive = primTypeTable[type];
    // Set before the list is sized, because IndexBytes depends on it.
    m_VertexCount = vertexCount;
    m_IndexCount = m_ListIndices = indexCount;
    if (indexCount > 0) {
        // With 300 vertices, 100 indices and three attributes this is 100 x 3 x 2 + 4 = 604 bytes,
        // rounded up to 608. The processor takes display lists in 32-byte units, aligned to 32
        // bytes.
        const uint32_t bytes = static_cast<uint32_t>(indexCount * Attributes() * IndexBytes() + 4);
        m_DisplayListSize = (bytes + 31) & ~31u;
        m_DisplayList = static_cast<uint8_t*>(mallocaligned(m_DisplayListSize, 32));
        if (!m_DisplayList) {
            Refuse("its display list could not be allocated");
            return;
        }
        std::memset(m_DisplayList, 0, m_DisplayListSize);
        // The leading no-op makes the header four bytes, so 16-bit indices start on an even
        // address. Until SetIndices runs, every index in the list is 0.
        m_DisplayList[0] = HOST_GX_NOP;
        m_DisplayList[1] = static_cast<uint8_t>(gcDisplayListPrimTypes[type]);
        WriteBE16(m_DisplayList + 2, static_cast<uint16_t>(indexCount));
    }
    const size_t recordBytes = static_cast<size_t>(vertexCount + 1) * RECORD_BYTES;
    m_Records = static_cast<uint8_t*>(mallocaligned(static_cast<unsigned long>(recordBytes), 32));
    if (!m_Records) {
        Refuse("its vertex records could not be allocated");
        return;
    }
    std::memset(m_Records, 0, recordBytes);
    for (int i = 0; i < vertexCount; ++i) {
        uint8_t* r = m_Records + static_cast<size_t>(i) * RECORD_BYTES;
        // A record that never gets skin data has palette index 0 from the clearing above and so
        // follows the first matrix at full weight.
        WriteBE16(r + INFLUENCES, 1);
        WriteBE16(r + WEIGHTS, 65535);
    }
    m_TotalInfluences = vertexCount;
}

mddiPrimBufferStream* gcSkinBuffer::Lock() {
    // The records are not cleared, so a second Lock can rewrite the first few vertices and leave
    // the rest as they were.
    s_Stream = gcSkinBufferStream();
    if (m_Refused || !m_Records) return &s_Stream;  // a stream that writes nothing
    s_Stream.m_Buffer = this;
    s_Stream.m_Record = m_Records;
    m_Routine = ROUTINE_NONE;  // drawn again once unlocked
    return &s_Stream;
}

void gcSkinBuffer::Unlock(mddiPrimBufferStream*) {
    if (s_Stream.m_Buffer == this) s_Stream = gcSkinBufferStream();
    // Returning here, or after a refusal below, leaves the routine at ROUTINE_NONE.
    if (m_Refused || !m_Records) return;
    for (int i = 0; i < m_VertexCount; ++i) {
        const uint8_t* r = m_Records + static_cast<size_t>(i) * RECORD_BYTES;
        // Indices past the influence count are not checked, since blending never reads them.
        const unsigned int count = ReadBE16(r + INFLUENCES);
        for (unsigned int j = 0; j < count; ++j)
            if (r[INDICES + j] >= gcExtHardwareSkinning::PALETTE_SIZE) {
                char why[96];
                std::snprintf(why, sizeof why, "vertex %d names palette matrix %u of 64", i, r[INDICES + j]);
                Refuse(why);
                return;
            }
    }
    // Only the indexed routines have a one-bone form; without a list, a single influence is still
    // multiplied by its weight. The indexed choice also ignores texture coordinates, which the
    // processor fetches from the records itself.
    const bool textured = Textured(), lit = Lit(), oneBone = m_MostInfluences < 2;
    if (!m_DisplayList) {
        m_Routine = textured ? (lit ? ROUTINE_TEXTURED_LIT : ROUTINE_TEXTURED_UNLIT)
                             : (lit ? ROUTINE_UNTEXTURED_LIT : ROUTINE_UNTEXTURED_UNLIT);
    } else if (lit) {
        m_Routine = oneBone ? ROUTINE_INDEXED_LIT_ONE_BONE : ROUTINE_INDEXED_LIT;
    } else {
        m_Routine = oneBone ? ROUTINE_INDEXED_UNLIT_ONE_BONE : ROUTINE_INDEXED_UNLIT;
    }
    // Indexed draws read colours and texture coordinates from these records in main memory, so the
    // writes have to leave the data cache first.
    hostOsFlushDataCache(m_Records, static_cast<uint32_t>(m_VertexCount) * RECORD_BYTES);
}

void gcSkinBuffer::SetIndices(const unsigned short* indices, int count) {
    if (m_Refused || !m_DisplayList || !indices) return;
    // Compared with the room made by Create, not with m_IndexCount, so a short list can later be
    // replaced by a longer one.
    if (count < 0 || count > m_ListIndices) {
        Refuse("SetIndices was given more indices than Create made room for");
        return;
    }
    // Every index is checked before the first is written, so a refused call leaves the list as it
    // was.
    for (int i = 0; i < count; ++i)
        if (indices[i] >= m_VertexCount) {
            char why[96];
            std::snprintf(why, sizeof why, "index %u is past its %d vertices", indices[i], m_VertexCount);
            Refuse(why);
            return;
        }
    // Each index is repeated for every attribute: with three attributes, index 7 becomes 07 07 07,
    // or 0007 0007 0007 in the wide form.
    const int attributes = Attributes();
    const bool wide = IndexBytes() == 2;
    uint8_t* p = m_DisplayList + 4;
    for (int i = 0; i < count; ++i)
        for (int a = 0; a < attributes; ++a) {
            if (wide) {
                WriteBE16(p, indices[i]);
                p += 2;
            } else {
                *p++ = static_cast<uint8_t>(indices[i]);
            }
        }
    // The processor reads zero bytes as no-ops. Indices left over from a longer list would be
    // taken for commands.
    std::memset(p, 0, static_cast<size_t>(m_DisplayList + m_DisplayListSize - p));
    // The list draws the indices written, fewer than Create's count too.
    WriteBE16(m_DisplayList + 2, static_cast<uint16_t>(count));
    hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
    m_IndexCount = count;
}

// ---- Drawing -------------------------------------------------------------------------------------

namespace {

// One record blended through the palette: its position, and its normal when lit (the stored
// normal read as value / 32768). One-bone records take influence 0 alone, without its weight.
template <bool lit, bool oneBone>
[[gnu::always_inline]] inline void BlendRecord(const uint8_t* r, const mddiMatrix* palette, float position[3], float normal[3]) {
    const float p[3] = {ReadBEFloat(r), ReadBEFloat(r + 4), ReadBEFloat(r + 8)};
    float n[3] = {0.0f, 0.0f, 0.0f};
    if constexpr (lit)
        for (int i = 0; i < 3; ++i)
            n[i] = static_cast<float>(static_cast<int16_t>(ReadBE16(r + gcSkinBuffer::NORMAL + 2 * i))) * (1.0f / 32768.0f);
    if constexpr (oneBone) {
        // The weight is skipped because the single influence counts as exactly 1.
        const mddiMatrix& m = palette[r[gcSkinBuffer::INDICES]];
        gcSkinAddPoint(1.0f, p, m, position);
        if constexpr (lit) gcSkinAddDirection(1.0f, n, m, normal);
        return;
    }
    // The results add up over the influences, so callers pass in arrays already set to zero.
    for (int j = ReadBE16(r + gcSkinBuffer::INFLUENCES) - 1; j >= 0; --j) {
        const mddiMatrix& m = palette[r[gcSkinBuffer::INDICES + j]];
        // Dividing by 65536 turns 32768 into exactly 0.5, while a full weight of 65535 comes out
        // as about 0.99998.
        const float w = static_cast<float>(ReadBE16(r + gcSkinBuffer::WEIGHTS + 2 * j)) * (1.0f / 65536.0f);
        gcSkinAddPoint(w, p, m, position);
        if constexpr (lit) gcSkinAddDirection(w, n, m, normal);
    }
}

// The ring routines: a 16-byte entry a vertex, sent in bursts.
template <bool lit, bool oneBone>
void BlendIntoRing(const uint8_t* r, int count, const mddiMatrix* palette) {
    gcSkinWriter out;
    for (int v = 0; v < count; ++v, r += gcSkinBuffer::RECORD_BYTES) {
        float position[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 0.0f};
        BlendRecord<lit, oneBone>(r, palette, position, normal);
        // Twelve bytes of position and the four below make the entry that Display uses as its
        // array stride, with the normal found at offset 12.
        out.Floats3(position);
        // The entry's last four bytes: the normal's three signed bytes and a fill byte, or a
        // float that is not read.
        out.Word(lit ? uint32_t{gcSkinNormalByte(normal[0])} << 24 | uint32_t{gcSkinNormalByte(normal[1])} << 16 |
                           uint32_t{gcSkinNormalByte(normal[2])} << 8
                     : 0u);
    }
}

}  // namespace

void gcSkinBuffer::Transform(const mddiMatrix* palette) const {
    const Routine routine = m_Routine;
    // This relies on the enum order: the indexed routines have to stay together at the end,
    // starting with ROUTINE_INDEXED_LIT.
    const bool indexed = routine >= ROUTINE_INDEXED_LIT;
    const bool lit = routine == ROUTINE_TEXTURED_LIT || routine == ROUTINE_UNTEXTURED_LIT ||
                     routine == ROUTINE_INDEXED_LIT || routine == ROUTINE_INDEXED_LIT_ONE_BONE;
    const bool oneBone = routine == ROUTINE_INDEXED_LIT_ONE_BONE || routine == ROUTINE_INDEXED_UNLIT_ONE_BONE;
    const bool textured = routine == ROUTINE_TEXTURED_LIT || routine == ROUTINE_TEXTURED_UNLIT;
    // A normal wins over a colour, the same choice Display makes when it describes the vertex.
    const bool colour = !lit && (m_VertexFormat & MDDI_VERTEX_COLOUR) != 0;
    const uint8_t* r = m_Records;
    if (indexed) {
        if (lit) {
            oneBone ? BlendIntoRing<true, true>(r, m_VertexCount, palette)
                    : BlendIntoRing<true, false>(r, m_VertexCount, palette);
        } else {
            oneBone ? BlendIntoRing<false, true>(r, m_VertexCount, palette)
                    : BlendIntoRing<false, false>(r, m_VertexCount, palette);
        }
        return;
    }
    // Into the FIFO, value by value, as the vertex description says.
    for (int v = 0; v < m_VertexCount; ++v, r += RECORD_BYTES) {
        float position[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 0.0f};
        lit ? BlendRecord<true, false>(r, palette, position, normal) : BlendRecord<false, false>(r, palette, position, normal);
        // Position, normal or colour, then texture coordinates: the processor expects this order
        // and exactly the described values. A lit, textured vertex is 12 + 12 + 8 = 32 bytes, and
        // one value too few would shift everything after it.
        for (float c : position) hostGxWriteF32(c);
        if (lit)
            for (float c : normal) hostGxWriteF32(c);
        if (colour) hostGxWriteU32(ReadBE32(r + COLOUR));
        if (textured) {
            hostGxWriteF32(ReadBEFloat(r + UV));
            hostGxWriteF32(ReadBEFloat(r + UV + 4));
        }
    }
}

void gcSkinBuffer::Display(gcContext* context, mddiShader* shader, const mddiMatrix* palette,
                           gcExtHardwareSkinning* skinning) {
    // The ROUTINE_NONE test also keeps out a buffer that is still locked.
    if (m_Refused || m_Routine == ROUTINE_NONE || !context || !palette || !skinning) return;
    context->ApplyShader(shader);
    hostGxClearVtxDesc();
    const bool lit = Lit(), colour = (m_VertexFormat & MDDI_VERTEX_COLOUR) != 0, textured = Textured();
    if (!m_DisplayList) {
        const uint32_t direct = HOST_GX_DIRECT;
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_POS, direct);
        if (lit) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NRM, HOST_GX_NRM_XYZ, HOST_GX_F32, 0);
            hostGxSetVtxDesc(HOST_GX_VA_NRM, direct);
        } else if (colour) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
            hostGxSetVtxDesc(HOST_GX_VA_CLR0, direct);
        }
        if (textured) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
            hostGxSetVtxDesc(HOST_GX_VA_TEX0, direct);
        }
        // This promises m_VertexCount vertices, and Transform writes exactly that many.
        hostGxBegin(m_Primitive, HOST_GX_VTXFMT0, static_cast<uint16_t>(m_VertexCount));
        Transform(palette);
        return;
    }
    uint16_t token = 0;
    uint8_t* block = gcExtHardwareSkinning::Reserve(m_VertexCount, &token);
    // Without a block in the ring this draw is skipped, though the shader is already applied and
    // the vertex description cleared.
    if (!block) return;
    hostGxRedirectWriteGatherPipe(block);
    Transform(palette);
    // The pipe goes back to the FIFO before the state calls below; while it is redirected, their
    // commands would land in the block among the vertices.
    hostGxRestoreWriteGatherPipe();
    // This has to agree with the index width SetIndices wrote, as both come from IndexBytes.
    const uint32_t index = IndexBytes() == 2 ? HOST_GX_INDEX16 : HOST_GX_INDEX8;
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_POS, index);
    hostGxSetArray(HOST_GX_VA_POS, block, gcExtHardwareSkinning::ENTRY_BYTES);
    if (lit) {
        // Six fraction bits mean that a stored byte of 64 reads as 1.0.
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NRM, HOST_GX_NRM_XYZ, HOST_GX_S8, 6);
        hostGxSetVtxDesc(HOST_GX_VA_NRM, index);
        hostGxSetArray(HOST_GX_VA_NRM, block + 12, gcExtHardwareSkinning::ENTRY_BYTES);
    } else if (colour) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, index);
        // Skinning does not change colours, so they are fetched from the source records with the
        // 40-byte record stride.
        hostGxSetArray(HOST_GX_VA_CLR0, m_Records + COLOUR, RECORD_BYTES);
    }
    if (textured) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_TEX0, index);
        hostGxSetArray(HOST_GX_VA_TEX0, m_Records + UV, RECORD_BYTES);
    }
    hostGxCallDisplayList(m_DisplayList, m_DisplayListSize);
    // Sent after the list, so the token comes back only when the processor has got past this draw
    // and no longer needs the block.
    hostGxSetDrawSync(token);
}
