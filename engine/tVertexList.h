// Vertices kept in main memory as one array per attribute, sized by a vertex format and a count:
// the vertices of streamed prim groups, and the shared vertex chunk of the older geometry format.
// A list streams any run of its vertices into the immediate primitive stream or into a locked
// device vertex buffer, one vertex at a time.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tRefCounted.h"

class gcPrimStream;
class mddiPrimBufferStream;
class tChunkFile;

class tVertexList : public tRefCounted {
public:
    typedef OrvanicMathLibrary::Vector Vector;
    // Texture-coordinate sets a list keeps, whatever its format asks for.
    static constexpr unsigned int MAX_UV_SETS = 4;

    // Positions always; normals (0x10), binormals (0x1000), tangents (0x800), colours (0x20) and
    // the texture sets below the format's set count (at most four) when the format has them.
    // Every array starts zeroed, so an attribute a file leaves out reads as zeros.
    tVertexList(unsigned int count, unsigned int format);
    ~tVertexList() override;

    // False when an array could not be allocated (the list must then not be used).
    bool IsComplete() const { return complete; }

    unsigned int GetVertexFormat() const { return format; }
    unsigned int GetVertexCount() const { return count; }
    // The arrays: null where the format has no such attribute.
    Vector* GetPositions() const { return positions; }
    Vector* GetNormals() const { return normals; }
    Vector* GetBinormals() const { return binormals; }
    Vector* GetTangents() const { return tangents; }
    mddiVector2* GetUVs(unsigned int set) const { return set < MAX_UV_SETS ? uvs[set] : nullptr; }
    mddiColour* GetColours() const { return colours; }

    // Vertices first to first + count - 1 (what of the run lies inside the list) into the
    // immediate stream, or into a locked vertex buffer from its current vertex on.
    void Stream(gcPrimStream* stream, int first, int count) const;
    void Stream(mddiPrimBufferStream* stream, int first, int count) const;

    // Vertex v through either kind of stream: the list's five common formats as whole vertices,
    // every other one attribute by attribute (normal, binormal, tangent, colour, texture sets),
    // completed by its position. v must be below the vertex count.
    template <class Writer>
    void StreamVertex(Writer* stream, unsigned int v) const;

private:
    unsigned int format;
    unsigned int count;
    Vector* positions = nullptr;
    Vector* normals = nullptr;
    Vector* binormals = nullptr;
    Vector* tangents = nullptr;
    mddiVector2* uvs[MAX_UV_SETS] = {};
    mddiColour* colours = nullptr;
    bool complete = false;
};

template <class Writer>
inline void tVertexList::StreamVertex(Writer* stream, unsigned int v) const {
    const Vector* p = &positions[v];
    switch (format) {
        case MDDI_VERTEX_COLOUR:
            stream->Vertex(p, colours[v]);
            return;
        case MDDI_VERTEX_NORMAL:
            stream->Vertex(p, &normals[v]);
            return;
        case 0x01:
            stream->Vertex(p, &uvs[0][v]);
            return;
        case MDDI_VERTEX_COLOUR | 0x01:
            stream->Vertex(p, colours[v], &uvs[0][v]);
            return;
        case MDDI_VERTEX_NORMAL | 0x01:
            stream->Vertex(p, &normals[v], &uvs[0][v]);
            return;
        default:
            break;
    }
    if (normals) stream->Normal(normals[v].x, normals[v].y, normals[v].z);
    if (binormals) stream->Binormal(binormals[v].x, binormals[v].y, binormals[v].z);
    if (tangents) stream->Tangent(tangents[v].x, tangents[v].y, tangents[v].z);
    if (colours) stream->Colour(colours[v]);
    for (unsigned int set = 0; set < MAX_UV_SETS; ++set)
        if (uvs[set]) stream->UV(uvs[set][v].u, uvs[set][v].v, static_cast<int>(set));
    stream->Coord(p->x, p->y, p->z);
}

// Reads vertex-list chunk 0x3101: vertex count, vertex type (0 colour, 1 normal, 2 one texture
// set, 3 colour and a texture set, 4 normal and a texture set, any other positions only), then
// per vertex eleven words: position, normal, colour, u, v and two unused words. The list's format
// is the type's format ANDed with the mask; the words of attributes it lacks are dropped.
class tVertexListLoader {
public:
    static constexpr unsigned int VERTEX_LIST_ID = 0x3101;
    static constexpr unsigned int RECORD_WORDS = 11;

    virtual ~tVertexListLoader() = default;
    // A new list (no reference taken), or null: for another chunk id, a vertex count the chunk's
    // bytes cannot hold (with a warning), or no memory (outOfMemory is then set).
    virtual tVertexList* Load(tChunkFile* file, unsigned int mask);

    bool outOfMemory = false;
};
