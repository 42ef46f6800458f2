// The immediate primitive stream.
#include "gcPrimStream.h"

#include <cstring>

const uint32_t primTypeTable[5] = {HOST_GX_TRIANGLES, HOST_GX_TRIANGLESTRIP, HOST_GX_LINES, HOST_GX_LINESTRIP,
                                   HOST_GX_POINTS};
const uint16_t gcDisplayListPrimTypes[5] = {HOST_GX_TRIANGLES, HOST_GX_TRIANGLESTRIP, HOST_GX_LINES,
                                            HOST_GX_LINESTRIP, HOST_GX_POINTS};

namespace {
gcPrimStream s_Stream;
}  // namespace

gcPrimStream* gcPrimStream::Get() {
    return &s_Stream;
}

int gcPrimStream::Sets() const {
    const int sets = static_cast<int>(m_Format & MDDI_VERTEX_UV_COUNT_MASK);
    return sets < MAX_UV_SETS ? sets : MAX_UV_SETS;
}

void gcPrimStream::Begin(gcContext* context, uint32_t primitive, unsigned int format, int count) {
    m_Context = context;
    m_Primitive = primitive;
    m_Format = format;
    m_Current = 0;
    m_OpenEnded = count == 0;
    m_Remaining = m_OpenEnded ? BATCH : count;

    hostGxClearVtxDesc();
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
    if (format & MDDI_VERTEX_BINORMAL) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NBT, HOST_GX_NRM_NBT, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_NBT, HOST_GX_DIRECT);
    } else if (format & MDDI_VERTEX_NORMAL) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NRM, HOST_GX_NRM_XYZ, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_NRM, HOST_GX_DIRECT);
    }
    if (format & MDDI_VERTEX_COLOUR) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
    }
    for (int i = 0; i < Sets(); ++i) {
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0 + i, HOST_GX_TEX_ST, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_TEX0 + i, HOST_GX_DIRECT);
    }
    hostGxBegin(m_Primitive, HOST_GX_VTXFMT0, static_cast<uint16_t>(m_Remaining));
}

void gcPrimStream::Send(const gcStreamVertex& v) const {
    // The vertex's values in port order, big-endian, handed to the port at once; the colour is
    // the one word among floats.
    uint8_t out[4 * 21];
    uint32_t n = 0, words = 0;
    auto put = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(out + 4 * n++, &bits, 4);
    };
    auto put3 = [&](const float (&f)[3]) { put(f[0]), put(f[1]), put(f[2]); };
    put3(v.position);
    if (m_Format & MDDI_VERTEX_NORMAL) put3(v.normal);
    if (m_Format & MDDI_VERTEX_BINORMAL) put3(v.binormal);
    if (m_Format & MDDI_VERTEX_TANGENT) put3(v.tangent);
    if (m_Format & MDDI_VERTEX_COLOUR) {
        const uint32_t colour = __builtin_bswap32(v.colour);
        std::memcpy(out + 4 * n, &colour, 4);
        words |= 1u << n++;
    }
    for (int i = 0; i < Sets(); ++i) put(v.uv[i].u), put(v.uv[i].v);
    hostGxWriteValues(out, n, words);
}

void gcPrimStream::NextVertex() {
    ++m_Emitted;
    Send(m_Vertices[m_Current]);
    m_Current ^= 1;
    --m_Remaining;
    if (m_Remaining > 0 || !m_OpenEnded) return;
    End();
    m_Remaining = BATCH;
    hostGxBegin(m_Primitive, HOST_GX_VTXFMT0, BATCH);
    if (m_Primitive == HOST_GX_TRIANGLESTRIP) {
        // The current slot holds the one but last vertex, the other the last.
        NextVertex();
        NextVertex();
    }
}

void gcPrimStream::End() {
    // A primitive given more vertices than it declared has a negative count: nothing to pad.
    while (m_Remaining > 0) {
        Send(m_Vertices[m_Current ^ 1]);
        --m_Remaining;
    }
}
