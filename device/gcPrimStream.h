// The immediate primitive stream: the one writer BeginPrims hands out. Each vertex goes straight
// into the processor's write port; only the slot being filled and the previous vertex are kept,
// for strip restarts and for padding a primitive the caller did not complete.
#pragma once
#include <cstdint>

#include "gx.h"
#include "mddiTypes.h"

class gcContext;

// Processor primitive opcodes by mddiPrimType: triangles, strip, lines, line strip, points.
extern const uint32_t primTypeTable[5];
extern const uint16_t gcDisplayListPrimTypes[5];

class gcPrimStream {
public:
    // A stream opened with no vertex count runs in primitives of this many vertices.
    static constexpr int BATCH = 48;
    // Texture-coordinate sets a slot holds: immediate mode takes at most four.
    static constexpr int MAX_UV_SETS = 4;

    struct gcStreamVertex {
        float position[3];
        float normal[3];
        float binormal[3];
        float tangent[3];
        mddiVector2 uv[MAX_UV_SETS];
        uint32_t colour;  // red, green, blue, alpha from the high byte down
    };

    // The one stream, shared by all contexts.
    static gcPrimStream* Get();

    // Opens a primitive of `count` vertices (0: open-ended, in batches of 48): describes the
    // vertex of the format (position, the triple or the normal, colour, up to four texture sets,
    // all direct) and begins the primitive.
    void Begin(gcContext* context, uint32_t primitive, unsigned int format, int count);
    // Completes the primitive with copies of the last vertex written.
    void End();
    // Sends the slot being filled, then fills the other one. At the end of an open-ended batch
    // a new batch begins; a strip sends its last two vertices again so that it continues.
    void NextVertex();

    // `count` whole vertices at once, the same as writing them one by one: each is the values of
    // every attribute of the format in port order (see Values), floats by their bits and the
    // colour as the processor's word (Hardware). Runs go to the port in one call each; only the
    // last two vertices are kept, as single writes keep them.
    void Vertices(const uint32_t* values, int count);
    // 32-bit values per vertex of the format (position, normal, binormal, tangent, colour, sets).
    int Values() const { return m_Values; }

    // Whole vertices: uv goes to set 0.
    void Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) {
        Position(position);
        m_Vertices[m_Current].colour = Hardware(colour);
        m_Vertices[m_Current].uv[0] = *uv;
        NextVertex();
    }
    void Vertex(const mddiVector* position, mddiColour colour) {
        Position(position);
        m_Vertices[m_Current].colour = Hardware(colour);
        NextVertex();
    }
    void Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) {
        Position(position);
        Normal(normal);
        m_Vertices[m_Current].uv[0] = *uv;
        NextVertex();
    }
    void Vertex(const mddiVector* position, const mddiVector2* uv) {
        Position(position);
        m_Vertices[m_Current].uv[0] = *uv;
        NextVertex();
    }
    void Vertex(const mddiVector* position, const mddiVector* normal) {
        Position(position);
        Normal(normal);
        NextVertex();
    }
    // The position alone; what was written into the slot before (Colour) goes with it, and what
    // was not keeps the values the slot held two vertices earlier.
    void Coord(float x, float y, float z) {
        float* p = m_Vertices[m_Current].position;
        p[0] = x, p[1] = y, p[2] = z;
        NextVertex();
    }
    // The colour of the vertex being filled.
    void Colour(mddiColour colour) { m_Vertices[m_Current].colour = Hardware(colour); }
    // The other attributes of the vertex being filled, for writers that build a vertex attribute
    // by attribute before its Coord; texture sets from the fifth on are dropped.
    void Normal(float x, float y, float z) { Set(m_Vertices[m_Current].normal, x, y, z); }
    void Binormal(float x, float y, float z) { Set(m_Vertices[m_Current].binormal, x, y, z); }
    void Tangent(float x, float y, float z) { Set(m_Vertices[m_Current].tangent, x, y, z); }
    void UV(float u, float v, int set) {
        if (set >= 0 && set < MAX_UV_SETS) m_Vertices[m_Current].uv[set] = mddiVector2(u, v);
    }

    // 0xAARRGGBB as the processor takes it: red, green, blue, alpha.
    static uint32_t Hardware(mddiColour colour) {
        const uint32_t c = colour;
        return (c << 8) | (c >> 24);
    }

    gcContext* GetContext() const { return m_Context; }
    uint32_t GetPrimitive() const { return m_Primitive; }
    unsigned int GetFormat() const { return m_Format; }
    int GetRemaining() const { return m_Remaining; }
    int GetEmitted() const { return m_Emitted; }
    bool IsOpenEnded() const { return m_OpenEnded; }
    void ResetEmitted() { m_Emitted = 0; }

private:
    static void Set(float* to, float x, float y, float z) { to[0] = x, to[1] = y, to[2] = z; }
    void Position(const mddiVector* p) {
        float* to = m_Vertices[m_Current].position;
        to[0] = p->x, to[1] = p->y, to[2] = p->z;
    }
    void Normal(const mddiVector* n) {
        float* to = m_Vertices[m_Current].normal;
        to[0] = n->x, to[1] = n->y, to[2] = n->z;
    }
    void Send(const gcStreamVertex& v) const;
    // The vertex's values in port order; returns their number.
    int Pack(const gcStreamVertex& v, uint32_t* out) const;
    // The slot takes the attributes of the format from a vertex's values.
    void Unpack(const uint32_t* values, gcStreamVertex* v) const;
    // The end of an open-ended batch: the next one begins (a strip resends its last two vertices).
    void NextBatch();
    int Sets() const;

    gcContext* m_Context = nullptr;
    uint32_t m_Primitive = 0;
    unsigned int m_Format = 0;
    int32_t m_Remaining = 0;
    int32_t m_Emitted = 0;
    int32_t m_Current = 0;
    gcStreamVertex m_Vertices[2] = {};
    bool m_OpenEnded = false;
    int32_t m_Values = 0;    // values per vertex of the format
    uint32_t m_Words = 0;    // bit i: value i is a word (the colour), not a float
};
