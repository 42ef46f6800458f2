// The immediate primitive stream.
#include "gcPrimStream.h"

#include <cstring>

// Streams vertices to the graphics processor as they are written. Begin describes the vertex and
// derives m_Values and m_Words, which later writes rely on, so it has to come before them. Single
// vertices are built in one of two slots that NextVertex sends and swaps, while Vertices writes
// packed runs and then refills the slots to match. End pads from those slots, and NextBatch uses
// them to carry a strip on.
const uint32_t primTypeTable[5] = {HOST_GX_TRIANGLES, HOST_GX_TRIANGLESTRIP, HOST_GX_LINES, HOST_GX_LINESTRIP,
                                   HOST_GX_POINTS};
// Keeps the order of primTypeTable, or a skin buffer's indexed and direct draws would use
// different primitives for one type.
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
    // What a vertex is made of, in port order.
    m_Values = 3 + (format & MDDI_VERTEX_NORMAL ? 3 : 0) + (format & MDDI_VERTEX_BINORMAL ? 3 : 0) +
               (format & MDDI_VERTEX_TANGENT ? 3 : 0);
    // The shift takes the count before the increment, so the bit marks the colour's own place:
    // position, normal and colour give bit 6 and seven values, and two texture sets then make
    // eleven.
    m_Words = format & MDDI_VERTEX_COLOUR ? 1u << m_Values++ : 0u;
    m_Values += 2 * Sets();
    hostGxBegin(m_Primitive, HOST_GX_VTXFMT0, static_cast<uint16_t>(m_Remaining));
}

// The order here has to match Unpack, and the number returned has to equal m_Values, since
// Vertices takes that as its stride.
int gcPrimStream::Pack(const gcStreamVertex& v, uint32_t* out) const {
    int n = 0;
    auto put3 = [&](const float (&f)[3]) {
        for (float x : f) std::memcpy(out + n++, &x, 4);
    };
    put3(v.position);
    if (m_Format & MDDI_VERTEX_NORMAL) put3(v.normal);
    if (m_Format & MDDI_VERTEX_BINORMAL) put3(v.binormal);
    if (m_Format & MDDI_VERTEX_TANGENT) put3(v.tangent);
    if (m_Format & MDDI_VERTEX_COLOUR) out[n++] = v.colour;
    for (int i = 0; i < Sets(); ++i) {
        std::memcpy(out + n++, &v.uv[i].u, 4);
        std::memcpy(out + n++, &v.uv[i].v, 4);
    }
    return n;
}

void gcPrimStream::Unpack(const uint32_t* values, gcStreamVertex* v) const {
    int n = 0;
    auto get3 = [&](float (&f)[3]) {
        for (float& x : f) std::memcpy(&x, values + n++, 4);
    };
    get3(v->position);
    if (m_Format & MDDI_VERTEX_NORMAL) get3(v->normal);
    if (m_Format & MDDI_VERTEX_BINORMAL) get3(v->binormal);
    if (m_Format & MDDI_VERTEX_TANGENT) get3(v->tangent);
    if (m_Format & MDDI_VERTEX_COLOUR) v->colour = values[n++];
    for (int i = 0; i < Sets(); ++i) {
        std::memcpy(&v->uv[i].u, values + n++, 4);
        std::memcpy(&v->uv[i].v, values + n++, 4);
    }
}

void gcPrimStream::Send(const gcStreamVertex& v) const {
    // The largest vertex is 21 values: 3 each for position, normal, binormal and tangent, 1 for
    // the colour, and 2 for each of four texture sets.
    uint32_t out[21];
    const int n = Pack(v, out);
    hostGxWriteVertices(out, 1, static_cast<uint32_t>(n), m_Words);
}

void gcPrimStream::NextVertex() {
    ++m_Emitted;
    Send(m_Vertices[m_Current]);
    m_Current ^= 1;
    --m_Remaining;
    if (m_Remaining <= 0 && m_OpenEnded) NextBatch();
}

void gcPrimStream::NextBatch() {
    // Both callers get here with nothing remaining, so this pads nothing.
    End();
    m_Remaining = BATCH;
    hostGxBegin(m_Primitive, HOST_GX_VTXFMT0, BATCH);
    // The resent pair takes two of the 48 places and leaves 46 for new vertices; the slot index
    // flips twice and ends where it was. As 48 is even, the strip's winding carries on unchanged.
    if (m_Primitive == HOST_GX_TRIANGLESTRIP) {
        // The current slot holds the one but last vertex, the other the last.
        NextVertex();
        NextVertex();
    }
}

void gcPrimStream::Vertices(const uint32_t* values, int count) {
    const int per = m_Values;
    while (count > 0) {
        // An open-ended stream's run stops at the end of its batch.
        const int run = m_OpenEnded && count > m_Remaining ? m_Remaining : count;
        hostGxWriteVertices(values, static_cast<uint32_t>(run), static_cast<uint32_t>(per), m_Words);
        // Where single writes would leave the last two vertices: the last in the slot before the
        // current one, the one before it in the current slot.
        m_Current ^= run & 1;
        Unpack(values + (run - 1) * per, &m_Vertices[m_Current ^ 1]);
        // After a run of one, the other slot already holds the vertex before it.
        if (run >= 2) Unpack(values + (run - 2) * per, &m_Vertices[m_Current]);
        m_Emitted += run;
        m_Remaining -= run;
        values += run * per;
        count -= run;
        // The slots are refilled first because a strip's restart sends them again: 100 strip
        // vertices go out as runs of 48, 46 and 6.
        if (m_Remaining <= 0 && m_OpenEnded) NextBatch();
    }
}

void gcPrimStream::End() {
    // A primitive given more vertices than it declared has a negative count: nothing to pad.
    while (m_Remaining > 0) {
        // The slot before the current one holds the last vertex sent. Repeating it adds only
        // triangles without area to a strip.
        Send(m_Vertices[m_Current ^ 1]);
        --m_Remaining;
    }
}
