// The immediate primitive stream.
#include "gcPrimStream.h"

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
    for (float f : v.position) hostGxWriteF32(f);
    if (m_Format & MDDI_VERTEX_NORMAL)
        for (float f : v.normal) hostGxWriteF32(f);
    if (m_Format & MDDI_VERTEX_BINORMAL)
        for (float f : v.binormal) hostGxWriteF32(f);
    if (m_Format & MDDI_VERTEX_TANGENT)
        for (float f : v.tangent) hostGxWriteF32(f);
    if (m_Format & MDDI_VERTEX_COLOUR) hostGxWriteU32(v.colour);
    for (int i = 0; i < Sets(); ++i) {
        hostGxWriteF32(v.uv[i].u);
        hostGxWriteF32(v.uv[i].v);
    }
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
