/*
 * Builds per-attribute vertex arrays, fills them from a vertex-list chunk and streams runs of
 * them. The loader checks the vertex count against the chunk before it constructs a list, then
 * asks IsComplete, because the constructor reports a failed allocation through that flag. The
 * array pointers also record which attributes exist, and both the loader and the streaming code
 * test them for null. Both Stream overloads clip the run first, so StreamVertex gets only valid
 * indices.
 */
#include "tVertexList.h"

#include <bit>
#include <cstring>
#include <new>

#include "gcPrimStream.h"
#include "mddiPrimBuffer.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

namespace {

// The flag is only ever cleared, so one flag can cover a series of calls. A count of 0 still
// allocates one element, which keeps a null pointer meaning an absent attribute or a failed
// allocation, even in an empty list.
template <class T>
T* ZeroedArray(unsigned int count, bool* ok) {
    T* array = new (std::nothrow) T[count ? count : 1];
    if (!array) {
        *ok = false;
        return nullptr;
    }
    std::memset(static_cast<void*>(array), 0, sizeof(T) * (count ? count : 1));
    return array;
}

// The formats of the vertex chunk's vertex types.
unsigned int TypeFormat(uint32_t type) {
    switch (type) {
        case 0: return MDDI_VERTEX_COLOUR;
        case 1: return MDDI_VERTEX_NORMAL;
        case 2: return 0x01;
        case 3: return MDDI_VERTEX_COLOUR | 0x01;
        case 4: return MDDI_VERTEX_NORMAL | 0x01;
        default: return 0;
    }
}

// The part of first .. first + count - 1 that lies in a list of `size` vertices.
bool Clip(int first, int count, unsigned int size, unsigned int* from, unsigned int* to) {
    // A run with a negative start is dropped whole, not trimmed to its valid part.
    if (count <= 0 || first < 0 || static_cast<unsigned int>(first) >= size) return false;
    *from = static_cast<unsigned int>(first);
    // The end is exclusive: first 2 and count 5 in a list of 4 give from 2 and to 4, so vertices 2
    // and 3 are streamed.
    const uint64_t end = uint64_t{*from} + static_cast<unsigned int>(count);
    *to = end < size ? static_cast<unsigned int>(end) : size;
    return true;
}

}  // namespace

tVertexList::tVertexList(unsigned int count, unsigned int format) : format(format), count(count) {
    bool ok = true;
    positions = ZeroedArray<Vector>(count, &ok);
    if (format & MDDI_VERTEX_NORMAL) normals = ZeroedArray<Vector>(count, &ok);
    if (format & MDDI_VERTEX_BINORMAL) binormals = ZeroedArray<Vector>(count, &ok);
    if (format & MDDI_VERTEX_TANGENT) tangents = ZeroedArray<Vector>(count, &ok);
    const unsigned int sets = format & MDDI_VERTEX_UV_COUNT_MASK;
    // A format asking for six sets gets four arrays, though GetVertexFormat still reports the
    // format as given.
    for (unsigned int set = 0; set < MAX_UV_SETS && set < sets; ++set) uvs[set] = ZeroedArray<mddiVector2>(count, &ok);
    if (format & MDDI_VERTEX_COLOUR) colours = ZeroedArray<mddiColour>(count, &ok);
    // After a failure the arrays that were allocated stay in place for the destructor; the others
    // are null, which delete[] ignores.
    complete = ok;
}

tVertexList::~tVertexList() {
    delete[] positions;
    delete[] normals;
    delete[] binormals;
    delete[] tangents;
    for (mddiVector2* set : uvs) delete[] set;
    delete[] colours;
}

void tVertexList::Stream(gcPrimStream* stream, int first, int n) const {
    unsigned int from = 0, to = 0;
    if (!stream || !Clip(first, n, count, &from, &to)) return;
    for (unsigned int v = from; v < to; ++v) StreamVertex(stream, v);
}

void tVertexList::Stream(mddiPrimBufferStream* stream, int first, int n) const {
    unsigned int from = 0, to = 0;
    if (!stream || !Clip(first, n, count, &from, &to)) return;
    for (unsigned int v = from; v < to; ++v) StreamVertex(stream, v);
}

tVertexList* tVertexListLoader::Load(tChunkFile* chunks, unsigned int mask) {
    // Reset on each call, so that after a null result the flag tells a lack of memory from a
    // rejected chunk.
    outOfMemory = false;
    if (chunks->GetCurrentID() != VERTEX_LIST_ID) return nullptr;
    tFile* file = chunks->GetFile();
    const uint32_t count = file->GetDWord();
    const uint32_t type = file->GetDWord();
    // Tested before allocating, so a corrupt count cannot demand a huge list. 100 vertices need
    // 100 x 11 x 4 = 4400 bytes; the 64-bit product keeps large counts from wrapping to a small
    // size.
    if (uint64_t{count} * RECORD_WORDS * 4 > chunks->GetCurrentDataRemaining()) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tVertexListLoader - more vertices than the chunk holds" << LOG_END;
        return nullptr;
    }
    // The mask can remove attributes the type has: type 3 masked with MDDI_VERTEX_COLOUR alone
    // keeps colours and drops the texture set.
    tVertexList* list = new (std::nothrow) tVertexList(count, TypeFormat(type) & mask);
    if (!list || !list->IsComplete()) {
        delete list;
        outOfMemory = true;
        return nullptr;
    }
    tVertexList::Vector* positions = list->GetPositions();
    tVertexList::Vector* normals = list->GetNormals();
    mddiColour* colours = list->GetColours();
    mddiVector2* uv = list->GetUVs(0);
    // Records are read a block at a time, each word in the file's byte order.
    constexpr unsigned int BLOCK = 64;
    uint32_t words[BLOCK * RECORD_WORDS];
    for (uint32_t done = 0; done < count;) {
        // 150 vertices are read as blocks of 64, 64 and 22.
        const uint32_t n = count - done < BLOCK ? count - done : BLOCK;
        file->GetData(words, n * RECORD_WORDS, tFile::DWORD);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t* w = words + i * RECORD_WORDS;
            const uint32_t v = done + i;
            positions[v] = tVertexList::Vector(std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]),
                                               std::bit_cast<float>(w[2]));
            if (normals)
                normals[v] = tVertexList::Vector(std::bit_cast<float>(w[3]), std::bit_cast<float>(w[4]),
                                                 std::bit_cast<float>(w[5]));
            // The colour is stored as the integer word it is, while the other words hold the bits
            // of floats.
            if (colours) colours[v] = w[6];
            if (uv) uv[v] = mddiVector2(std::bit_cast<float>(w[7]), std::bit_cast<float>(w[8]));
        }
        done += n;
    }
    return list;
}
