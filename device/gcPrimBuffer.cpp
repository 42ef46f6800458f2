// Primitive buffers, their writers, memory images and the check of index lists.
#include "gcPrimBuffer.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "gcPrimStream.h"
#include "gcVertexTables.h"
#include "gx.h"
#include "math/orvMath.h"
#include "os.h"
#include "tDebug.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

namespace {

// One pool of writers serves all buffers. A writer is free while its m_Owner is null; Lock claims
// one, and Unlock or the owner's destructor resets it.
gcPrimBufferStream s_LockGroup[gcPrimBuffer::LOCK_GROUP];

// The order in which attributes stand in a vertex: position, the normal or the triple, colours,
// texture coordinates.
constexpr uint8_t kVertexOrder[] = {HOST_GX_VA_POS,      HOST_GX_VA_NRM,      HOST_GX_VA_NBT,      HOST_GX_VA_CLR0,
                                    HOST_GX_VA_CLR1,     HOST_GX_VA_TEX0,     HOST_GX_VA_TEX0 + 1, HOST_GX_VA_TEX0 + 2,
                                    HOST_GX_VA_TEX0 + 3, HOST_GX_VA_TEX0 + 4, HOST_GX_VA_TEX0 + 5, HOST_GX_VA_TEX0 + 6,
                                    HOST_GX_VA_TEX0 + 7};

// An unknown component type gives 0, which makes the whole element 0 bytes in ElementBytes and so
// gets the descriptor refused by AddToLayout.
uint32_t ComponentBytes(uint8_t type) {
    switch (type) {
        case HOST_GX_U8:
        case HOST_GX_S8:
            return 1;
        case HOST_GX_U16:
        case HOST_GX_S16:
            return 2;
        case HOST_GX_F32:
            return 4;
        default:
            return 0;
    }
}

bool IsNormal(uint8_t attribute) {
    return attribute == HOST_GX_VA_NRM || attribute == HOST_GX_VA_NBT;
}

// Bytes of an attribute's values in a vertex or one array element, by its count and type codes;
// 0 for codes a buffer cannot draw.
uint32_t ElementBytes(uint8_t attribute, uint8_t count, uint8_t type) {
    if (attribute == HOST_GX_VA_POS) {
        // Counts past the last known code are refused. Three 16-bit components take 6 bytes, three
        // floats 12.
        if (count > HOST_GX_POS_XYZ) return 0;
        return (count == HOST_GX_POS_XY ? 2 : 3) * ComponentBytes(type);
    }
    if (IsNormal(attribute)) {
        // The triple attribute cannot carry the count for a lone normal, whereas the normal
        // attribute may carry either of the nine-component counts.
        if (count > HOST_GX_NRM_NBT3 || (attribute == HOST_GX_VA_NBT && count == HOST_GX_NRM_XYZ)) return 0;
        return (count == HOST_GX_NRM_XYZ ? 3 : 9) * ComponentBytes(type);
    }
    // Colours are accepted in one storage format, four bytes each, whether the count names three
    // or four components.
    if (attribute == HOST_GX_VA_CLR0) return count <= HOST_GX_CLR_RGBA && type == HOST_GX_RGBA8 ? 4 : 0;
    if (attribute >= HOST_GX_VA_TEX0 && attribute < HOST_GX_VA_TEX0 + 8) {
        if (count > HOST_GX_TEX_ST) return 0;
        return (count == HOST_GX_TEX_S ? 1 : 2) * ComponentBytes(type);
    }
    return 0;
}

// Finds the primitive whose table entry equals the opcode. A byte that is no draw command, such as
// a leading NOP, falls back to triangles.
mddiPrimType TypeOfOpcode(uint8_t opcode) {
    for (int t = 0; t < 5; ++t)
        if (gcDisplayListPrimTypes[t] == opcode) return static_cast<mddiPrimType>(t);
    return PRIM_TRIANGLES;
}

// Compares the whole byte, including the low bits that select a vertex format, so a draw in
// another format is not recognised.
bool IsDrawOpcode(uint8_t command) {
    for (uint16_t opcode : gcDisplayListPrimTypes)
        if (command == opcode) return true;
    return false;
}

// n vertices of `words` 32-bit words each from `values` into `to`, `step` bytes a vertex, as
// big-endian words: values in host order are byte-reversed (`swap`), big-endian ones copied.
// Colours (one 0xAARRGGBB word) are turned to red, green, blue, alpha. Plain loops of whole words,
// which the compiler turns into vector byte shuffles where the run is contiguous.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void StoreRun(uint8_t* to, uint32_t step, const void* values, uint32_t words, int n, bool colour, bool swap) {
    const auto* from = static_cast<const uint8_t*>(values);
    if (colour) {
        constexpr bool little = std::endian::native == std::endian::little;
        // Works on the colour's value, then puts the result into memory order. `swap` means
        // host-order input on a little-endian host; without it on such a host, the loaded word
        // must first be reversed to get its value.
        auto convert = [swap](uint32_t w) {
            if (!swap && little) w = __builtin_bswap32(w);  // big-endian in: the word's value first
            w = gcPrimStream::Hardware(w);
            return little ? __builtin_bswap32(w) : w;
        };
        if (step == 4 && little) {  // a colour array: loops the compiler can widen
            // 0xAARRGGBB to the bytes red, green, blue, alpha: from a host-order word a byte
            // swap of its rotation, from a big-endian one (bytes AA RR GG BB) a rotation.
            if (swap)
                for (size_t v = 0; v < static_cast<size_t>(n); ++v) {
                    uint32_t w;
                    // Copying through memcpy allows source and target addresses that are not
                    // aligned to four bytes.
                    std::memcpy(&w, from + 4 * v, 4);
                    // For 0x11223344 the rotation gives 0x22334411 and the swap 0x11443322, which
                    // a little-endian store writes as bytes 22 33 44 11: red, green, blue, alpha.
                    w = __builtin_bswap32((w << 8) | (w >> 24));
                    std::memcpy(to + 4 * v, &w, 4);
                }
            else
                for (size_t v = 0; v < static_cast<size_t>(n); ++v) {
                    uint32_t w;
                    std::memcpy(&w, from + 4 * v, 4);
                    // Big-endian bytes 11 22 33 44 load as 0x44332211. Rotating right by eight
                    // bits gives 0x11443322, stored as 22 33 44 11, the same result as the branch
                    // above.
                    w = (w >> 8) | (w << 24);
                    std::memcpy(to + 4 * v, &w, 4);
                }
            return;
        }
        // Reached for interleaved vertices, where colours lie a whole vertex apart, and on a
        // big-endian host.
        for (int v = 0; v < n; ++v) {
            uint32_t w;
            std::memcpy(&w, from + 4 * static_cast<size_t>(v), 4);
            w = convert(w);
            std::memcpy(to + static_cast<size_t>(v) * step, &w, 4);
        }
        return;
    }
    // When the step equals the attribute's own size there are no gaps, so the run is treated as
    // one flat array of words. Positions with a step of 12 and three words qualify.
    if (step == 4 * words) {
        const size_t total = static_cast<size_t>(n) * words;
        if (!swap) {
            std::memcpy(to, from, 4 * total);
            return;
        }
        for (size_t i = 0; i < total; ++i) {
            uint32_t w;
            std::memcpy(&w, from + 4 * i, 4);
            w = __builtin_bswap32(w);
            std::memcpy(to + 4 * i, &w, 4);
        }
        return;
    }
    // The target has other data between the values, so each vertex is written by itself and the
    // bytes in between stay untouched.
    for (int v = 0; v < n; ++v, from += 4 * words, to += step)
        for (uint32_t k = 0; k < words; ++k) {
            uint32_t w;
            std::memcpy(&w, from + 4 * k, 4);
            if (swap) w = __builtin_bswap32(w);
            std::memcpy(to + 4 * k, &w, 4);
        }
}

void Put3(uint8_t* p, float x, float y, float z) {
    // A null target means the buffer has no place for this attribute, and the value is dropped.
    if (!p) return;
    WriteBEFloat(p, x);
    WriteBEFloat(p + 4, y);
    WriteBEFloat(p + 8, z);
}

}  // namespace

// ---- The writer ----------------------------------------------------------------------------------

void gcPrimBufferStream::Unpend() const {
    // Calls that write one vertex at a time do not track which elements they cover. The first one
    // therefore zeroes whatever is still unwritten in the arrays, and later calls cost one test of
    // the flag.
    if (m_Owner && m_Owner->m_ArraysPending) m_Owner->ZeroPendingArrays();
}

// Writing the position ends the vertex, because Next moves the index on. The vertex's normal,
// colour and texture coordinates have to be given before it. Once the writer is full, the call has
// no effect on the buffer's vertices.
void gcPrimBufferStream::Coord(float x, float y, float z) {
    Unpend();
    if (Room()) Put3(At(m_Position, 12), x, y, z);
    Next();
}
void gcPrimBufferStream::Normal(float x, float y, float z) {
    Unpend();
    // Lock sets the normal step to 36 where the arrays hold triples, so each of the three vectors
    // skips over the other two. The index does not move here.
    if (Room()) Put3(At(m_Normal, m_NormalStep), x, y, z);
}
void gcPrimBufferStream::Binormal(float x, float y, float z) {
    Unpend();
    if (Room()) Put3(At(m_Binormal, m_NormalStep), x, y, z);
}
void gcPrimBufferStream::Tangent(float x, float y, float z) {
    Unpend();
    if (Room()) Put3(At(m_Tangent, m_NormalStep), x, y, z);
}
void gcPrimBufferStream::Colour(mddiColour colour) {
    Unpend();
    uint8_t* p = Room() ? At(m_Colour, 4) : nullptr;
    // The colour is reordered to red, green, blue, alpha and stored big-endian, so those four
    // bytes lie in that order on either kind of host.
    if (p) WriteBE32(p, gcPrimStream::Hardware(colour));
}
void gcPrimBufferStream::UV(float u, float v, int set) {
    Unpend();
    // All sets of one vertex lie side by side. With two sets a vertex takes 16 bytes, and set 1
    // puts u at byte 8 and v at byte 12. A set outside the format is dropped.
    uint8_t* p = Room() && set >= 0 && set < m_Sets ? At(m_UV, 8u * static_cast<uint32_t>(m_Sets)) : nullptr;
    if (!p) return;
    WriteBEFloat(p + 8 * set, u);
    WriteBEFloat(p + 8 * set + 4, v);
}

void gcPrimBufferStream::Vertex(const mddiVector* position, mddiColour colour) {
    // Coord comes last in each of these overloads, since it moves on to the next vertex and a
    // colour written afterwards would land there.
    Colour(colour);
    Coord(position->x, position->y, position->z);
}
void gcPrimBufferStream::Vertex(const mddiVector* position, const mddiVector* normal) {
    Normal(normal->x, normal->y, normal->z);
    Coord(position->x, position->y, position->z);
}
void gcPrimBufferStream::Vertex(const mddiVector* position, const mddiVector2* uv) {
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}
void gcPrimBufferStream::Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) {
    Colour(colour);
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}
void gcPrimBufferStream::Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) {
    Normal(normal->x, normal->y, normal->z);
    UV(uv->u, uv->v, 0);
    Coord(position->x, position->y, position->z);
}

void gcPrimBufferStream::Next() {
    // The index stops at the vertex count, so surplus vertices cannot run past the memory.
    if (Room()) ++m_Index;
}

// Tells Attributes and AttributeMemory where an attribute begins, how far apart its values lie in
// separate arrays, how many words each has, and which region tracks its filling. Normal, binormal
// and tangent share one region because their vectors alternate in the triples.
uint8_t* gcPrimBufferStream::RunBase(mddiStreamAttribute which, int set, uint32_t* step, uint32_t* words,
                                     int* region) const {
    *step = 12, *words = 3, *region = gcPrimBuffer::REGION_NORMAL;
    switch (which) {
        case MDDI_STREAM_POSITION: *region = gcPrimBuffer::REGION_POSITION; return m_Position;
        case MDDI_STREAM_NORMAL: *step = m_NormalStep; return m_Normal;
        case MDDI_STREAM_BINORMAL: *step = m_NormalStep; return m_Binormal;
        case MDDI_STREAM_TANGENT: *step = m_NormalStep; return m_Tangent;
        case MDDI_STREAM_COLOUR: *step = 4, *words = 1, *region = gcPrimBuffer::REGION_COLOUR; return m_Colour;
        case MDDI_STREAM_UV:
            *step = 8u * static_cast<uint32_t>(m_Sets), *words = 2, *region = gcPrimBuffer::REGION_UV;
            // A set the format lacks gives null, as do missing texture coordinates; the base of a
            // valid set is shifted by 8 bytes for each set before it.
            return m_UV && set >= 0 && set < m_Sets ? m_UV + 8 * set : nullptr;
    }
    return nullptr;
}

// Writes one attribute for a run of vertices starting at the current index, in contrast to Coord
// and the other calls that work vertex by vertex.
void gcPrimBufferStream::Attributes(mddiStreamAttribute which, const void* values, int count, int set,
                                    bool bigEndian) {
    if (count <= 0 || !Room() || !values) return;
    // The run is cut to the space left: 10 values offered at index 95 of 100 store 5.
    const int n = count < m_Count - m_Index ? count : m_Count - m_Index;
    uint32_t step = 0, words = 0;
    int region = 0;
    uint8_t* base = RunBase(which, set, &step, &words, &region);
    // This must precede the store, because FillRegion may zero memory that the store is about to
    // fill. Normals inside triples have a step of 36 against 12 bytes of data, so they cover just
    // part of each element.
    if (base && m_Owner && m_Owner->m_ArraysPending && !m_Stride)
        m_Owner->FillRegion(region, m_Index, n, step == 4 * words);  // part of each element or all of it
    if (base)
        StoreRun(At(base, step), m_Stride ? m_Stride : step, values, words, n, which == MDDI_STREAM_COLOUR,
                 !bigEndian && std::endian::native == std::endian::little);
    // The index moves even if the buffer has no such attribute, so the position after the call
    // does not depend on the vertex format.
    m_Index += n;
}

// Lends the caller a stretch of an array to fill directly, sparing a copy. The memory takes
// big-endian values in their final layout, and `room` says how many elements may be written. A
// null return leaves the index where it was.
void* gcPrimBufferStream::AttributeMemory(mddiStreamAttribute which, int count, int set, int* room) {
    *room = 0;
    // Colours are stored in another order than files hold them; interleaved vertices, the triple
    // and several texture sets do not keep one attribute contiguous.
    if (count <= 0 || !Room() || m_Stride || which == MDDI_STREAM_COLOUR) return nullptr;
    uint32_t step = 0, words = 0;
    int region = 0;
    uint8_t* base = RunBase(which, set, &step, &words, &region);
    // Equal sizes prove that the attribute lies without gaps. One texture set passes with 8 bytes
    // against 2 words; two sets, with a step of 16, do not.
    if (!base || step != 4 * words) return nullptr;
    const int n = count < m_Count - m_Index ? count : m_Count - m_Index;
    // The stretch counts as filled before the caller has written it, so elements the caller leaves
    // out keep undefined contents.
    if (m_Owner && m_Owner->m_ArraysPending) m_Owner->FillRegion(region, m_Index, n, true);
    uint8_t* at = At(base, step);
    m_Index += n;
    *room = n;
    return at;
}

bool gcPrimBufferStream::CheckMemImageVersion(int version) {
    return version == gcPrimBuffer::MEM_IMAGE_VERSION;
}
// Null until SetMemImageParam has allocated an image's data. A further SetMemImageParam frees that
// memory, so a pointer fetched earlier must be fetched again.
char* gcPrimBufferStream::GetMemImagePtr() {
    return m_Owner ? reinterpret_cast<char*>(m_Owner->m_VertexData) : nullptr;
}
int gcPrimBufferStream::GetMemImageLength() {
    return m_Owner ? static_cast<int>(m_Owner->m_VertexDataSize) : 0;
}
// Allocates the space that GetMemImagePtr and GetMemImageLength then report, so it has to be
// called before them.
void gcPrimBufferStream::SetMemImageParam(unsigned int length) {
    if (m_Owner) m_Owner->AttachImage(length);
}

// ---- The buffer ----------------------------------------------------------------------------------

gcPrimBufferStream* gcPrimBuffer::LockGroup(int i) {
    return i >= 0 && i < LOCK_GROUP ? &s_LockGroup[i] : nullptr;
}

gcPrimBuffer::gcPrimBuffer(gcContext* context) : m_Context(context) {}

gcPrimBuffer::~gcPrimBuffer() {
    // A writer still pointing here would keep a dangling owner and stay claimed for good, so it
    // goes back to the pool first.
    for (gcPrimBufferStream& w : s_LockGroup)
        if (w.m_Owner == this) w = gcPrimBufferStream();
    // The list comes from mallocaligned and needs its matching free, unlike the arrays made with
    // new[].
    FreeList();
    delete[] m_Descriptors;
    delete[] m_VertexData;
}

// Puts the buffer out of use until Reset clears the flag. Later reasons are not logged, so the
// message shows the first cause and not what followed from it.
void gcPrimBuffer::Refuse(const char* why) {
    m_Checked = false;
    if (m_Refused) return;
    m_Refused = true;
    tDebug::Log(tDebug::DEBUG_ERROR) << "gcPrimBuffer: " << why << "; the buffer is not drawn" << LOG_END;
}

void gcPrimBuffer::ZeroPendingIndices() const {
    if (!m_IndicesPending) return;
    m_IndicesPending = false;
    // The four header bytes written by Create are spared; a 32-byte list has its last 28 bytes
    // cleared.
    if (m_DisplayListSize > 4) std::memset(m_DisplayList + 4, 0, m_DisplayListSize - 4);
}

void gcPrimBuffer::RegionOf(int region, size_t* start, uint32_t* bytes) const {
    const unsigned int f = m_VertexFormat;
    const size_t n = static_cast<size_t>(m_ArrayVertices);
    // The order and sizes here must agree with Lock, ArrayBytes, DescribeArrays and MakeLayout.
    // The binormal flag selects 36-byte triples, and an absent attribute has size 0. With 100
    // vertices holding normals and colours, the colours start at 1200 + 1200 = 2400.
    const uint32_t sizes[REGIONS] = {12, (f & MDDI_VERTEX_BINORMAL) ? 36u : ((f & MDDI_VERTEX_NORMAL) ? 12u : 0u),
                                     (f & MDDI_VERTEX_COLOUR) ? 4u : 0u, 8u * static_cast<uint32_t>(Sets())};
    size_t at = 0;
    for (int r = 0; r < region; ++r) at += sizes[r] * n;
    *start = at;
    *bytes = sizes[region];
}

void gcPrimBuffer::ZeroRegion(int region, int32_t from, int32_t to) const {
    size_t start = 0;
    uint32_t bytes = 0;
    RegionOf(region, &start, &bytes);
    // Clears elements from `from` up to but not including `to`. Absent regions and empty ranges do
    // nothing.
    if (bytes && from < to)
        std::memset(m_VertexData + start + static_cast<size_t>(from) * bytes, 0, static_cast<size_t>(to - from) * bytes);
}

void gcPrimBuffer::ZeroPendingArrays() const {
    if (!m_ArraysPending) return;
    m_ArraysPending = false;
    // m_Filled counts, for each region, the leading elements already written or cleared, so
    // zeroing starts there and leaves stored values alone.
    for (int r = 0; r < REGIONS; ++r) {
        ZeroRegion(r, m_Filled[r], m_ArrayVertices);
        m_Filled[r] = m_ArrayVertices;
    }
}

// Records a coming write so that the later zeroing can skip it. This saves clearing large arrays
// that are about to be filled from end to end.
void gcPrimBuffer::FillRegion(int region, int32_t first, int32_t count, bool whole) {
    if (!m_ArraysPending) return;
    int32_t& filled = m_Filled[region];
    if (!whole) {
        // Part of each element is written: the rest of it must read as zero.
        ZeroRegion(region, filled, m_ArrayVertices);
        filled = m_ArrayVertices;
        return;
    }
    // A gap before the run is cleared now, because one count per region cannot describe a hole.
    // With 10 filled and a run of 5 at 20, elements 10 to 19 are zeroed and the count becomes 25.
    // A run inside the filled part changes nothing.
    if (first > filled) ZeroRegion(region, filled, first);
    if (first + count > filled) filled = first + count;
}

void gcPrimBuffer::FreeList() {
    // The pending mark belongs to the list being freed and must not carry over to the next one.
    m_IndicesPending = false;
    freealigned(m_DisplayList);
    m_DisplayList = nullptr;
    m_DisplayListSize = 0;
}

int gcPrimBuffer::Sets() const {
    return static_cast<int>(m_VertexFormat & MDDI_VERTEX_UV_COUNT_MASK);
}

int gcPrimBuffer::AttributesPerVertex() const {
    const unsigned int f = m_VertexFormat;
    // Counts the indices one vertex takes in an indexed list. Each vector of a triple counts by
    // itself, so position, triple, colour and one texture set make 6.
    return 1 + ((f & MDDI_VERTEX_NORMAL) ? 1 : 0) + ((f & MDDI_VERTEX_BINORMAL) ? 1 : 0) +
           ((f & MDDI_VERTEX_TANGENT) ? 1 : 0) + ((f & MDDI_VERTEX_COLOUR) ? 1 : 0) + Sets();
}

uint32_t gcPrimBuffer::InterleavedBytes() const {
    const unsigned int f = m_VertexFormat;
    // Position, normal, colour and one texture set take 12 + 12 + 4 + 8 = 36 bytes.
    return 12 + ((f & MDDI_VERTEX_NORMAL) ? 12 : 0) + ((f & MDDI_VERTEX_BINORMAL) ? 12 : 0) +
           ((f & MDDI_VERTEX_TANGENT) ? 12 : 0) + ((f & MDDI_VERTEX_COLOUR) ? 4 : 0) + 8u * static_cast<uint32_t>(Sets());
}

// Separate arrays: positions, the triples or the normals, colours, texture coordinates.
uint32_t gcPrimBuffer::ArrayBytes() const {
    const unsigned int f = m_VertexFormat;
    // The binormal flag brings room for the whole triple, as in RegionOf.
    const uint32_t normal = (f & MDDI_VERTEX_BINORMAL) ? 36 : ((f & MDDI_VERTEX_NORMAL) ? 12 : 0);
    const uint32_t each = 12 + normal + ((f & MDDI_VERTEX_COLOUR) ? 4 : 0) + 8u * static_cast<uint32_t>(Sets());
    return each * static_cast<uint32_t>(m_ArrayVertices);
}

// Returns the buffer to its empty state before either Create. Clearing m_Refused here gives a
// refused buffer a fresh start.
void gcPrimBuffer::Reset() {
    FreeList();
    delete[] m_VertexData;
    delete[] m_Descriptors;
    m_VertexData = nullptr;
    m_VertexDataSize = 0;
    m_ArraysPending = false;
    m_Descriptors = nullptr;
    m_DescriptorCount = 0;
    m_PrimType = PRIM_TRIANGLES;
    m_VertexFormat = 0;
    m_VertexCount = m_IndexCount = m_ArrayVertices = 0;
    m_Image = false;
    m_Checked = false;
    m_Refused = false;
}

// Builds one of two forms. With indices, vertices go to separate arrays and the list holds
// indices; without them, the interleaved vertices stand in the list itself. The hint has no
// effect.
void gcPrimBuffer::Create(mddiPrimType type, unsigned int vertexFormat, mddiHint, int vertexCount, int indexCount) {
    Reset();
    m_PrimType = type;
    m_VertexFormat = vertexFormat;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    m_ArrayVertices = vertexCount;
    // The bounds are checked before any size is computed from the counts. The set count matters
    // too, since there are eight texture coordinate attributes to describe.
    if (type < PRIM_TRIANGLES || type > PRIM_POINTS || vertexCount < 0 || vertexCount > MAX_COUNT ||
        indexCount < 0 || indexCount > MAX_COUNT || Sets() > 8) {
        Refuse("Create was given a type, count or format it cannot hold");
        return;
    }
    uint32_t data;
    if (indexCount > 0) {
        m_VertexDataSize = ArrayBytes();
        if (m_VertexDataSize) {
            m_VertexData = new uint8_t[m_VertexDataSize];
            if (!m_VertexData) {
                m_VertexDataSize = 0;
                Refuse("its vertex arrays could not be allocated");
                return;
            }
            // Zeroing is put off: with all counts at 0, ZeroPendingArrays or FillRegion clears
            // just what the writers leave out.
            m_ArraysPending = true;
            for (int32_t& filled : m_Filled) filled = 0;
        }
        // Each index is repeated for every attribute. 300 indices with 3 attributes take 900
        // bytes, or 1800 when they are 16 bits wide.
        data = static_cast<uint32_t>(indexCount) * static_cast<uint32_t>(AttributesPerVertex()) * (Wide() ? 2u : 1u);
    } else {
        data = static_cast<uint32_t>(vertexCount) * InterleavedBytes();
    }
    // Display lists must start on a 32-byte boundary and have a length that is a multiple of 32.
    // With 1800 bytes of data, 1804 is rounded up to 1824.
    const uint32_t size = (4 + data + 31) & ~31u;
    m_DisplayList = static_cast<uint8_t*>(mallocaligned(size, 32));
    if (!m_DisplayList) {
        Refuse("its display list could not be allocated");
        return;
    }
    m_DisplayListSize = size;
    // An interleaved list's vertices start zeroed; an indexed list is zeroed only if it is used
    // before SetIndices fills it (the loaders fill it at once).
    if (indexCount > 0) m_IndicesPending = true;
    else std::memset(m_DisplayList, 0, size);
    // The leading NOP pads the three-byte draw command to four bytes, so the data starts at offset
    // 4. CheckList steps over it to find the opcode at offset 1 and the count at 2.
    m_DisplayList[0] = HOST_GX_NOP;
    m_DisplayList[1] = static_cast<uint8_t>(gcDisplayListPrimTypes[type]);
    WriteBE16(m_DisplayList + 2, static_cast<uint16_t>(indexCount > 0 ? indexCount : vertexCount));
    m_Checked = true;
}

// Takes just the descriptor table. The vertex data follows through SetMemImageParam and the list
// through SetIndexBufferSize and LockIndexBuffer; m_Checked stays false, and nothing is drawn,
// until UnlockIndexBuffer has accepted the list.
void gcPrimBuffer::Create(int size, char* image) {
    Reset();
    m_Image = true;
    // Bytes after the last whole descriptor are ignored. A table with more entries than there are
    // attributes is refused.
    const int count = size / DESCRIPTOR_BYTES;
    if (!image || size < DESCRIPTOR_BYTES || count > static_cast<int>(HOST_GX_MAX_ATTR)) {
        Refuse("its memory image has no descriptor table it can read");
        return;
    }
    m_Descriptors = new Descriptor[static_cast<size_t>(count)];
    if (!m_Descriptors) {
        Refuse("its descriptor table could not be allocated");
        return;
    }
    m_DescriptorCount = count;
    const auto* p = reinterpret_cast<const uint8_t*>(image);
    for (int i = 0; i < count; ++i, p += DESCRIPTOR_BYTES) ReadDescriptor(p, m_Descriptors[i]);
}

void gcPrimBuffer::ReadDescriptor(const uint8_t* p, Descriptor& d) {
    // The offset is stored big-endian and counts from the start of the vertex data, which is
    // attached later.
    d.offset = ReadBE32(p);
    d.attribute = p[4];
    d.type = p[5];
    d.count = p[6];
    d.componentType = p[7];
    d.frac = p[8];
    d.stride = p[9];
    d.table = nullptr;
    // A frac of 0xFF on a normal or colour selects a built-in table in place of the image's data.
    // It is a marker and no real scale, so it is reset to 0 before Display passes it on.
    if (d.frac == 0xFF && d.attribute == HOST_GX_VA_NRM) d.table = gcNormalPorcupine.data();
    if (d.frac == 0xFF && d.attribute == HOST_GX_VA_CLR0) d.table = gcGreyScale.data();
    if (d.table) d.frac = 0;
    // Null for ordinary arrays until AttachVertexData works out their place.
    d.address = d.table;
}

// Replaces the vertex data and points the descriptors into it. Returns null on success, otherwise
// the reason for the caller to pass to Refuse.
const char* gcPrimBuffer::AttachVertexData(unsigned int length, uint8_t*& data, uint32_t& size,
                                           Descriptor* descriptors, int count) {
    delete[] data;
    data = nullptr;
    size = 0;
    if (length > MAX_BYTES) return "its memory image's vertex data is larger than a buffer takes";
    if (length) {
        data = new uint8_t[length];
        if (!data) return "its memory image's vertex data could not be allocated";
        // Bytes the caller does not fill read as zero.
        std::memset(data, 0, length);
    }
    size = length;
    for (int i = 0; i < count; ++i) {
        Descriptor& d = descriptors[i];
        // Direct attributes have no array, and those with a built-in table already have their
        // address.
        if (d.type == HOST_GX_DIRECT || d.table) continue;
        // An offset equal to the length already lies outside: offset 1000 in 1000 bytes gives
        // null, which AddToLayout then refuses for an indexed attribute.
        d.address = data && d.offset < length ? data + d.offset : nullptr;
    }
    return nullptr;
}

uint8_t* gcPrimBuffer::NewList(int bytes, bool* tooLarge) {
    *tooLarge = static_cast<uint32_t>(bytes) > MAX_BYTES;
    // The flag lets the caller tell an excessive size from a failed allocation, as both return
    // null.
    if (*tooLarge) return nullptr;
    auto* list = static_cast<uint8_t*>(mallocaligned(static_cast<unsigned long>(bytes), 32));
    if (list) std::memset(list, 0, static_cast<size_t>(bytes));
    return list;
}

void gcPrimBuffer::AttachImage(unsigned int length) {
    if (!m_Image || m_Refused) return;
    // New data may be shorter than the old, so an earlier check of the list no longer counts.
    // UnlockIndexBuffer has to run after this before the buffer draws.
    m_Checked = false;
    if (const char* why = AttachVertexData(length, m_VertexData, m_VertexDataSize, m_Descriptors, m_DescriptorCount))
        Refuse(why);
}

// Gives the buffer an empty list of exactly this many bytes, to be filled through LockIndexBuffer.
// The old list is gone even when the size is zero or negative.
void gcPrimBuffer::SetIndexBufferSize(int bytes) {
    FreeList();
    m_Checked = false;
    if (bytes <= 0 || m_Refused) return;
    bool tooLarge = false;
    m_DisplayList = NewList(bytes, &tooLarge);
    if (!m_DisplayList) {
        Refuse(tooLarge ? "its index list is larger than a buffer takes" : "its index list could not be allocated");
        return;
    }
    m_DisplayListSize = static_cast<uint32_t>(bytes);
}

mddiPrimBufferStream* gcPrimBuffer::Lock() {
    if (m_Refused) return nullptr;
    gcPrimBufferStream* w = nullptr;
    for (gcPrimBufferStream& candidate : s_LockGroup)
        if (!candidate.m_Owner) {
            w = &candidate;
            break;
        }
    // All writers are in use, so callers must be ready for null here as well as for a refused
    // buffer.
    if (!w) return nullptr;
    *w = gcPrimBufferStream();
    w->m_Owner = this;
    if (m_Image) return w;  // the image's data is copied in whole, not written vertex by vertex

    const unsigned int f = m_VertexFormat;
    // Indexed buffers hold as many vertices as their arrays, not as many as there are indices.
    w->m_Count = m_IndexCount > 0 ? m_ArrayVertices : m_VertexCount;
    w->m_Sets = Sets();
    uint8_t* p;
    if (m_IndexCount > 0) {
        // Separate arrays, stride 0.
        const size_t n = static_cast<size_t>(m_ArrayVertices);
        p = m_VertexData;
        if (!p) return w;
        // From here the pointers walk through the arrays in the order of RegionOf, each attribute
        // followed by the next one for all vertices.
        w->m_Position = p;
        p += 12 * n;
        if (f & MDDI_VERTEX_BINORMAL) {
            // The three vectors of one vertex stand together, 12 bytes apart, and the next
            // vertex's follow 36 bytes on.
            w->m_Normal = p;
            w->m_Binormal = p + 12;
            w->m_Tangent = p + 24;
            w->m_NormalStep = 36;
            p += 36 * n;
        } else if (f & MDDI_VERTEX_NORMAL) {
            w->m_Normal = p;
            p += 12 * n;
        }
        if (f & MDDI_VERTEX_COLOUR) {
            w->m_Colour = p;
            p += 4 * n;
        }
        if (w->m_Sets) w->m_UV = p;
        return w;
    }
    // The vertices inside the list, interleaved after its header.
    if (!m_DisplayList) return w;
    // A stride other than zero marks interleaved vertices, which makes Attributes step by whole
    // vertices and AttributeMemory decline.
    w->m_Stride = InterleavedBytes();
    // Skips the NOP, opcode and count that Create wrote.
    p = m_DisplayList + 4;
    w->m_Position = p;
    p += 12;
    // Each pointer is the attribute's place in the first vertex, advanced past those before it;
    // absent attributes take no space.
    if (f & MDDI_VERTEX_NORMAL) w->m_Normal = p, p += 12;
    if (f & MDDI_VERTEX_BINORMAL) w->m_Binormal = p, p += 12;
    if (f & MDDI_VERTEX_TANGENT) w->m_Tangent = p, p += 12;
    if (f & MDDI_VERTEX_COLOUR) w->m_Colour = p, p += 4;
    if (w->m_Sets) w->m_UV = p;
    return w;
}

void gcPrimBuffer::Unlock(mddiPrimBufferStream*) {
    // For an indexed buffer the writers touched just the arrays, and SetIndices flushes the list
    // itself. Otherwise the vertices may be in the list, and an image may have both.
    if (m_IndexCount > 0 && !m_Image) {
        if (m_VertexData) hostOsFlushDataCache(m_VertexData, m_VertexDataSize);
    } else {
        if (m_DisplayList) hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
        if (m_VertexData) hostOsFlushDataCache(m_VertexData, m_VertexDataSize);
    }
    // Without this the graphics hardware could go on using vertices it fetched before the new data
    // was flushed to memory.
    hostGxInvalidateVtxCache();
    // Releases every writer this buffer holds, whichever one was passed in.
    for (gcPrimBufferStream& w : s_LockGroup)
        if (w.m_Owner == this) w = gcPrimBufferStream();
}

unsigned short* gcPrimBuffer::LockIndexBuffer() {
    if (!m_DisplayList) return nullptr;
    // The caller gets the whole list, header included, and may read it or fill just a part, so
    // bytes not yet set must be zero by now.
    ZeroPendingIndices();
    m_Checked = false;  // whatever is written now is checked at UnlockIndexBuffer
    return reinterpret_cast<unsigned short*>(m_DisplayList);
}

// Takes in a list written as raw commands, derives the primitive and vertex count from its start,
// and decides whether it may be drawn.
void gcPrimBuffer::UnlockIndexBuffer(int count) {
    m_IndexCount = count;
    if (!m_DisplayList || m_Refused) return;
    hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
    m_PrimType = TypeOfOpcode(m_DisplayList[0]);
    // Reads the count of a draw whose opcode is the first byte: bytes 00 24 after it mean 36
    // vertices.
    if (m_DisplayListSize >= 3) m_VertexCount = ReadBE16(m_DisplayList + 1);
    m_Checked = CheckList();
    // Refusal lasts until the buffer is created anew; writing a better list afterwards does not
    // lift it.
    if (!m_Checked) Refuse("its index list does not fit its vertex description and arrays");
}

namespace {

// Each of n indices `A` times (one per attribute) from p on: 16-bit big-endian or 8-bit.
template <int A, bool Wide>
[[gnu::always_inline]] inline void ExpandIndices(uint8_t* p, const unsigned short* indices, int n) {
    for (int i = 0; i < n; ++i) {
        const uint16_t index = indices[i];
        if constexpr (Wide) {
            const uint16_t be = __builtin_bswap16(index);
            if constexpr (A == 4) {
                // The multiplication copies the 16-bit value into all four lanes. Index 0x0102 is
                // swapped to 0x0201, and on a little-endian host one 8-byte store writes 01 02
                // four times.
                const uint64_t four = be * 0x0001000100010001ull;
                std::memcpy(p + 8 * static_cast<size_t>(i), &four, 8);
            } else {
                for (int a = 0; a < A; ++a) std::memcpy(p + 2 * (static_cast<size_t>(i) * A + a), &be, 2);
            }
        } else {
            if constexpr (A == 4) {
                // The same trick with bytes: index 5 becomes 0x05050505.
                const uint32_t four = static_cast<uint8_t>(index) * 0x01010101u;
                std::memcpy(p + 4 * static_cast<size_t>(i), &four, 4);
            } else {
                for (int a = 0; a < A; ++a) p[static_cast<size_t>(i) * A + a] = static_cast<uint8_t>(index);
            }
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Compiles a function once for AVX2 and once for the base processor, with the choice made at run
// time. Elsewhere the macro is empty.
#define ZV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZV_VECTOR_CLONES
#endif

ZV_VECTOR_CLONES unsigned int HighestIndex(const unsigned short* indices, int n) {
    unsigned int highest = 0;
    // Runs through all indices without an early exit, which lets the compiler use vectors. An
    // empty list gives 0, so the caller must test n itself.
    for (int i = 0; i < n; ++i) highest = indices[i] > highest ? indices[i] : highest;
    return highest;
}

template <bool Wide>
[[gnu::always_inline]] inline void ExpandIndices(uint8_t* p, const unsigned short* indices, int n, int attributes) {
    // Turns the attribute count into a template constant so that the inner loops have a fixed
    // length. Seven or more attributes use the general loop below.
    switch (attributes) {
        case 1: return ExpandIndices<1, Wide>(p, indices, n);
        case 2: return ExpandIndices<2, Wide>(p, indices, n);
        case 3: return ExpandIndices<3, Wide>(p, indices, n);
        case 4: return ExpandIndices<4, Wide>(p, indices, n);
        case 5: return ExpandIndices<5, Wide>(p, indices, n);
        case 6: return ExpandIndices<6, Wide>(p, indices, n);
        default: break;
    }
    const size_t step = Wide ? 2 : 1;
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < attributes; ++a, p += step) {
            if (Wide) WriteBE16(p, indices[i]);
            else *p = static_cast<uint8_t>(indices[i]);
        }
}

// The templates are forced inline into this function, so their loops are compiled for each
// processor version it has.
ZV_VECTOR_CLONES void ExpandIndices(uint8_t* p, const unsigned short* indices, int n, int attributes, bool wide) {
    if (wide) ExpandIndices<true>(p, indices, n, attributes);
    else ExpandIndices<false>(p, indices, n, attributes);
}

}  // namespace

void gcPrimBuffer::SetIndices(const unsigned short* indices, int count) {
    if (m_Refused || m_Image || m_IndexCount <= 0 || !m_DisplayList || !indices) return;
    // A negative count is taken as 0 and one above the list's capacity is cut to it.
    const int n = count < m_IndexCount ? (count > 0 ? count : 0) : m_IndexCount;
    const unsigned int highest = HighestIndex(indices, n);
    // All indices are tested before the first is written. The n > 0 test matters because
    // HighestIndex returns 0 for no indices, which would look out of range in a buffer without
    // vertices.
    if (n > 0 && highest >= static_cast<unsigned int>(m_ArrayVertices)) {
        // Searches again for the first bad index to name it in the message. The loop ends because
        // the highest index is known to be out of range.
        int i = 0;
        while (indices[i] < m_ArrayVertices) ++i;
        char why[96];
        std::snprintf(why, sizeof why, "index %u is past its %d vertices", indices[i], m_ArrayVertices);
        Refuse(why);
        return;
    }
    const int attributes = AttributesPerVertex();
    uint8_t* p = m_DisplayList + 4;
    ExpandIndices(p, indices, n, attributes, Wide());
    p += static_cast<size_t>(n) * static_cast<size_t>(attributes) * (Wide() ? 2 : 1);
    // The header still counts m_IndexCount vertices, so when 200 of 300 indices are given, the
    // other 100 read as vertex 0. Zero bytes in the padding after them are NOPs.
    std::memset(p, 0, static_cast<size_t>(m_DisplayList + m_DisplayListSize - p));
    // Cleared now that the whole body is written; left set, the next Display would wipe the
    // indices.
    m_IndicesPending = false;
    hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
    m_Checked = true;
}

// ---- Drawing -------------------------------------------------------------------------------------

void gcPrimBuffer::DescribeArrays() const {
    // Walks the arrays in the same order as Lock, so the hardware reads each attribute where the
    // writers put it.
    const unsigned int f = m_VertexFormat;
    const size_t n = static_cast<size_t>(m_ArrayVertices);
    const uint8_t* p = m_VertexData;
    hostGxSetArray(HOST_GX_VA_POS, p, 12);
    p += 12 * n;
    if (f & MDDI_VERTEX_BINORMAL) {
        hostGxSetArray(HOST_GX_VA_NBT, p, 36);
        p += 36 * n;
    } else if (f & MDDI_VERTEX_NORMAL) {
        hostGxSetArray(HOST_GX_VA_NRM, p, 12);
        p += 12 * n;
    }
    if (f & MDDI_VERTEX_COLOUR) {
        hostGxSetArray(HOST_GX_VA_CLR0, p, 4);
        p += 4 * n;
    }
    const int sets = Sets();
    // The sets are interleaved with each other: with two sets, both arrays have a stride of 16 and
    // the second starts 8 bytes later.
    for (int i = 0; i < sets; ++i)
        hostGxSetArray(HOST_GX_VA_TEX0 + static_cast<uint32_t>(i), p ? p + 8 * i : nullptr,
                       static_cast<uint8_t>(8 * sets));
}

void gcPrimBuffer::Display() {
    // A buffer draws nothing unless its list was built by this class or passed CheckList, since
    // the hardware follows indices without checking them.
    if (m_Refused || !m_Checked || !m_DisplayList) return;
    // Both kinds of delayed zeroing must be finished before the hardware reads the memory.
    ZeroPendingIndices();
    ZeroPendingArrays();
    // Otherwise attributes described for the previous draw would still be expected in this list.
    hostGxClearVtxDesc();
    if (m_Image) {
        for (int i = 0; i < m_DescriptorCount; ++i) {
            const Descriptor& d = m_Descriptors[i];
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, d.attribute, d.count, d.componentType, d.frac);
            hostGxSetVtxDesc(d.attribute, d.type);
            // Direct values stand in the list, so they need no array address.
            if (d.type != HOST_GX_DIRECT) hostGxSetArray(d.attribute, d.address, d.stride);
        }
    } else {
        const unsigned int f = m_VertexFormat;
        const bool indexed = m_IndexCount > 0;
        // All attributes of a created buffer use the same form, matching what Create reserved and
        // SetIndices wrote.
        const uint32_t desc = !indexed ? HOST_GX_DIRECT : (Wide() ? HOST_GX_INDEX16 : HOST_GX_INDEX8);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_POS, desc);
        if (f & MDDI_VERTEX_BINORMAL) {
            // By index, the triple takes one index for each of its three vectors.
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NBT, indexed ? HOST_GX_NRM_NBT3 : HOST_GX_NRM_NBT,
                                HOST_GX_F32, 0);
            hostGxSetVtxDesc(HOST_GX_VA_NBT, desc);
        } else if (f & MDDI_VERTEX_NORMAL) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_NRM, HOST_GX_NRM_XYZ, HOST_GX_F32, 0);
            hostGxSetVtxDesc(HOST_GX_VA_NRM, desc);
        }
        if (f & MDDI_VERTEX_COLOUR) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
            hostGxSetVtxDesc(HOST_GX_VA_CLR0, desc);
        }
        for (int i = 0; i < Sets(); ++i) {
            hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0 + i, HOST_GX_TEX_ST, HOST_GX_F32, 0);
            hostGxSetVtxDesc(HOST_GX_VA_TEX0 + i, desc);
        }
        if (indexed) DescribeArrays();
    }
    hostGxCallDisplayList(m_DisplayList, m_DisplayListSize);
}

// ---- The check of a list ---------------------------------------------------------------------------

uint64_t gcPrimBuffer::ImageArrayBytes(const Descriptor& d, uint32_t dataSize) {
    // Built-in tables have a size of their own; for the rest the array runs to the end of the
    // vertex data. Offset 400 in 1000 bytes leaves 600, and an offset past the end leaves none.
    if (d.table) return d.table == gcNormalPorcupine.data() ? gcNormalPorcupine.size() : gcGreyScale.size();
    return d.offset < dataSize ? dataSize - d.offset : 0;
}

// Translates one image descriptor into what CheckList needs: how the attribute stands in a vertex
// and how many bytes its indices may reach.
bool gcPrimBuffer::AddToLayout(const Descriptor& d, uint64_t available, Layout& layout) {
    const bool known = d.attribute == HOST_GX_VA_POS || IsNormal(d.attribute) || d.attribute == HOST_GX_VA_CLR0 ||
                       (d.attribute >= HOST_GX_VA_TEX0 && d.attribute < HOST_GX_VA_TEX0 + 8);
    if (!known || d.type > HOST_GX_INDEX16) return false;
    Layout::Entry& e = layout.entry[d.attribute];
    if (e.desc != HOST_GX_NONE) return false;  // named twice
    if (d.type == HOST_GX_NONE) return true;
    // Size 0 means a component count or type that a buffer cannot draw.
    const uint32_t bytes = ElementBytes(d.attribute, d.count, d.componentType);
    if (bytes == 0) return false;
    e.desc = d.type;
    e.element = bytes;
    if (d.type == HOST_GX_DIRECT) return true;
    // Each of the three indices addresses one vector, so the element shrinks to a third: 36 bytes
    // of floats become 12.
    if (IsNormal(d.attribute) && d.count == HOST_GX_NRM_NBT3) e.indices = 3, e.element = bytes / 3;
    if (!d.address) return false;  // no data attached, or its offset lies past the data
    e.hasArray = true;
    e.stride = d.stride;
    e.available = available;
    return true;
}

// Describes the vertices just as Display will set them up. If the two differed, the check would
// cover other bytes than the hardware reads.
bool gcPrimBuffer::MakeLayout(Layout& layout) const {
    if (m_Image) {
        for (int i = 0; i < m_DescriptorCount; ++i) {
            const Descriptor& d = m_Descriptors[i];
            if (!AddToLayout(d, ImageArrayBytes(d, m_VertexDataSize), layout)) return false;
        }
        return true;
    }
    const unsigned int f = m_VertexFormat;
    const bool indexed = m_IndexCount > 0;
    const uint8_t desc = !indexed ? HOST_GX_DIRECT : (Wide() ? HOST_GX_INDEX16 : HOST_GX_INDEX8);
    const uint64_t n = static_cast<uint64_t>(m_ArrayVertices);
    // An attribute with `direct` bytes in an interleaved vertex, or by index an array at `start`
    // of the vertex data holding `bytes` from the attribute's first value on.
    auto put = [&](uint32_t attribute, uint32_t direct, uint32_t element, uint32_t indices, uint32_t stride,
                   uint64_t start, uint64_t bytes) {
        Layout::Entry& e = layout.entry[attribute];
        e.desc = desc;
        e.element = indexed ? element : direct;
        e.indices = indexed ? indices : 1;
        e.stride = stride;
        e.hasArray = indexed;
        // An array that would run past the vertex data gets 0 bytes, so the first index into it
        // fails the check.
        e.available = indexed && start + bytes <= m_VertexDataSize ? bytes : 0;
    };
    uint64_t start = 0;
    put(HOST_GX_VA_POS, 12, 12, 1, 12, start, 12 * n);
    start += 12 * n;
    if (f & MDDI_VERTEX_BINORMAL) {
        // For indexed triples, three indices each reach a 12-byte vector, while the stride stays
        // at 36 for the whole triple.
        put(HOST_GX_VA_NBT, 36, 12, 3, 36, start, 36 * n);
        start += 36 * n;
    } else if (f & MDDI_VERTEX_NORMAL) {
        put(HOST_GX_VA_NRM, 12, 12, 1, 12, start, 12 * n);
        start += 12 * n;
    }
    if (f & MDDI_VERTEX_COLOUR) {
        put(HOST_GX_VA_CLR0, 4, 4, 1, 4, start, 4 * n);
        start += 4 * n;
    }
    const uint32_t sets = static_cast<uint32_t>(Sets());
    // Set i starts 8 * i bytes in and therefore has that much less to read. With 2 sets and 10
    // vertices, set 1 has 152 bytes; its last element ends at 9 * 16 + 8 = 152 and just fits.
    for (uint32_t i = 0; i < sets; ++i)
        put(HOST_GX_VA_TEX0 + i, 8, 8, 1, 8 * sets, start + 8 * i, 8 * sets * n - 8 * i);
    return true;
}

bool gcPrimBuffer::CheckList() const {
    Layout layout;
    return MakeLayout(layout) && CheckList(layout, m_DisplayList, m_DisplayListSize);
}

// Walks the list as the hardware would and returns false at the first byte or index that leads
// outside the list or an array.
bool gcPrimBuffer::CheckList(const Layout& layout, const uint8_t* list, uint32_t size) {
    // The size of one vertex in the list: position, normal and one texture set by 16-bit index
    // take 6 bytes.
    uint32_t vertexBytes = 0;
    for (const uint8_t a : kVertexOrder) {
        const Layout::Entry& e = layout.entry[a];
        if (e.desc == HOST_GX_DIRECT) vertexBytes += e.element;
        if (e.desc == HOST_GX_INDEX8) vertexBytes += e.indices;
        if (e.desc == HOST_GX_INDEX16) vertexBytes += 2 * e.indices;
    }
    uint32_t i = 0;
    while (i < size) {
        if (list[i] == HOST_GX_NOP) {
            ++i;
            continue;
        }
        // Only the five draws, in vertex format 0, whose vertices all lie in the list.
        if (!IsDrawOpcode(list[i]) || size - i < 3 || vertexBytes == 0) return false;
        const uint32_t count = ReadBE16(list + i + 1);
        i += 3;
        // Counts the whole vertices that still fit. With 40 bytes left and 6 per vertex that is 6,
        // so a count of 7 is refused before any of them is read.
        if ((size - i) / vertexBytes < count) return false;
        const uint8_t* v = list + i;
        for (uint32_t k = 0; k < count; ++k) {
            // Indices carry no names, so they can be matched to attributes by position alone;
            // kVertexOrder has to follow the order the hardware expects.
            for (const uint8_t a : kVertexOrder) {
                const Layout::Entry& e = layout.entry[a];
                if (e.desc == HOST_GX_NONE) continue;
                if (e.desc == HOST_GX_DIRECT) {
                    // Values inside the list were covered by the size test above and just have to
                    // be stepped over.
                    v += e.element;
                    continue;
                }
                for (uint32_t j = 0; j < e.indices; ++j) {
                    const uint32_t index = e.desc == HOST_GX_INDEX16 ? ReadBE16(v) : v[0];
                    v += e.desc == HOST_GX_INDEX16 ? 2 : 1;
                    // The end of the element read, in 64 bits so that it cannot wrap. Index 10
                    // with stride and size 12 ends at 132, past the 120 bytes of 10 vertices, and
                    // is refused. In a triple, j moves on to the second and third vector.
                    const uint64_t end = uint64_t{index} * e.stride + uint64_t{j} * e.element + e.element;
                    if (!e.hasArray || end > e.available) return false;
                }
            }
        }
        // Continues after this draw, so a list may hold several draws with NOPs between them.
        i += count * vertexBytes;
    }
    return true;
}
