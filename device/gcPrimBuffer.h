// Retained primitive buffers: a display list replayed by the processor, with the vertices inside
// it, in separate arrays addressed by indices, or as a memory image loaded whole from a scene
// file (a table of vertex descriptors, vertex data and an index list). gcPrimBufferStream writes
// a locked buffer's vertices.
//
// Index lists and memory images come from scene files: before such a buffer is drawn, its list
// is walked once as the processor will read it and every index is checked against its array; a
// buffer that fails (or whose memory could not be allocated) is refused, logged once, and never
// drawn. Draws themselves check nothing.
#pragma once
#include <cstdint>

#include "gx.h"
#include "mddiPrimBuffer.h"

class gcContext;
class gcPrimBuffer;

class gcPrimBufferStream final : public mddiPrimBufferStream {
public:
    // Component writes into the current vertex; Coord also advances. Writes past the buffer's
    // vertex count, into attributes the format lacks, or into texture sets it does not have are
    // dropped.
    void Coord(float x, float y, float z) override;
    void Normal(float x, float y, float z) override;
    void Binormal(float x, float y, float z) override;
    void Tangent(float x, float y, float z) override;
    void Colour(mddiColour colour) override;
    void UV(float u, float v, int set) override;
    void Specular(mddiColour) override {}
    void SkinIndices(unsigned int, unsigned int, unsigned int, unsigned int) override {}
    void SkinWeights(float, float, float) override {}
    // Whole vertices (uv into set 0); each advances.
    void Vertex(const mddiVector* position, mddiColour colour) override;
    void Vertex(const mddiVector* position, const mddiVector* normal) override;
    void Vertex(const mddiVector* position, const mddiVector2* uv) override;
    void Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) override;
    void Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) override;
    // On to the next vertex: by the stride in an interleaved list; in separate arrays by 12
    // (position), 36 or 12 (normal, binormal, tangent), 8 a set (texture coordinates), 4 (colour).
    void Next() override;
    // Whole runs of one attribute, stored a 32-bit big-endian word at a time.
    void Attributes(mddiStreamAttribute which, const void* values, int count, int set = 0,
                    bool bigEndian = false) override;
    // Separate arrays of positions, of normals (not the triple) and of a single texture set.
    void* AttributeMemory(mddiStreamAttribute which, int count, int set, int* room) override;

    // Memory images: only version 0x30002 is known.
    bool CheckMemImageVersion(int version) override;
    // The owner's vertex data and its length (null and 0 before SetMemImageParam).
    char* GetMemImagePtr() override;
    int GetMemImageLength() override;
    // Allocates the owner's vertex data of `length` bytes and resolves each array descriptor
    // (not direct, not a built-in table) to the data plus its offset. A length above the
    // buffer's limit or a failed allocation refuses the buffer.
    void SetMemImageParam(unsigned int length) override;

    gcPrimBuffer* GetOwner() const { return m_Owner; }

private:
    friend class gcPrimBuffer;
    bool Room() const { return m_Index < m_Count; }
    // Where a run of `which` starts (null for none), its bytes a vertex, words a value and region.
    uint8_t* RunBase(mddiStreamAttribute which, int set, uint32_t* step, uint32_t* words, int* region) const;
    // Single writes may land anywhere in an element: the owner's arrays are zeroed first.
    void Unpend() const;
    // Where attribute `base` of the current vertex is, `step` bytes a vertex in separate arrays.
    uint8_t* At(uint8_t* base, uint32_t step) const {
        return base ? base + static_cast<size_t>(m_Index) * (m_Stride ? m_Stride : step) : nullptr;
    }

    gcPrimBuffer* m_Owner = nullptr;
    // Each attribute of the first vertex (null where the buffer has none).
    uint8_t* m_Position = nullptr;
    uint8_t* m_Normal = nullptr;
    uint8_t* m_Binormal = nullptr;
    uint8_t* m_Tangent = nullptr;
    uint8_t* m_UV = nullptr;
    uint8_t* m_Colour = nullptr;
    uint32_t m_Stride = 0;  // 0 for separate arrays
    // The vertex being written and how many the buffer holds; the texture sets and the step of
    // the normal pointers in separate arrays.
    int32_t m_Index = 0;
    int32_t m_Count = 0;
    int32_t m_Sets = 0;
    uint32_t m_NormalStep = 12;
};

class gcPrimBuffer final : public mddiPrimBuffer {
public:
    static constexpr int MEM_IMAGE_VERSION = 0x30002;
    static constexpr int LOCK_GROUP = 3;            // writers: at most three buffers locked at once
    static constexpr int DESCRIPTOR_BYTES = 12;
    static constexpr int MAX_INDEX8_VERTICES = 254;  // more vertices take 16-bit indices
    static constexpr int MAX_COUNT = 0xFFFF;         // a list's vertex or index count is 16 bits
    static constexpr uint32_t MAX_BYTES = 0x1000000;  // largest vertex data or index list taken

    // A memory-image descriptor: the fields of its 12 bytes, and the array it names once known.
    struct Descriptor {
        uint32_t offset;  // as stored: a byte offset into the image's vertex data
        uint8_t attribute;
        uint8_t type;  // none, direct, 8-bit or 16-bit index
        uint8_t count;
        uint8_t componentType;
        uint8_t frac;
        uint8_t stride;
        const uint8_t* table;    // a built-in table, or null
        const uint8_t* address;  // the table, or the vertex data plus the offset once attached
    };

    // How each attribute reaches the processor, for the check of a list: how it arrives, the
    // bytes of its value (in the vertex when direct, of what one index selects otherwise), the
    // indices it takes, and for indices the array's stride and the bytes from its start to the
    // end of its memory.
    struct Layout {
        struct Entry {
            uint8_t desc = HOST_GX_NONE;
            uint32_t element = 0;
            uint32_t indices = 1;
            uint32_t stride = 0;
            uint64_t available = 0;
            bool hasArray = false;
        };
        Entry entry[HOST_GX_MAX_ATTR];
    };

    // The fields of the 12 big-endian bytes at `p`; a fraction byte of 0xFF on the normal or
    // colour attribute takes the built-in table (fraction 0).
    static void ReadDescriptor(const uint8_t* p, Descriptor& d);
    // Enters a memory-image descriptor whose array holds `available` bytes from its address;
    // false when it names what cannot be drawn, an attribute already entered, or an array it has
    // no address for.
    static bool AddToLayout(const Descriptor& d, uint64_t available, Layout& layout);
    // The bytes a descriptor's array reaches from its address: its built-in table's, or the
    // vertex data's from its offset on.
    static uint64_t ImageArrayBytes(const Descriptor& d, uint32_t dataSize);
    // Walks `size` bytes of list as the processor reads them: only no-operations and the five
    // draws in vertex format 0, every vertex inside the list, every index inside its array.
    static bool CheckList(const Layout& layout, const uint8_t* list, uint32_t size);
    // Replaces `data` (`size` bytes) with `length` zeroed bytes of a memory image's vertex data
    // (none for 0) and points the `count` descriptors that name arrays into it. Null, or the reason
    // the data could not be taken (too large, no memory), with `data` then empty.
    static const char* AttachVertexData(unsigned int length, uint8_t*& data, uint32_t& size, Descriptor* descriptors,
                                        int count);
    // A zeroed list of `bytes` (1 to MAX_BYTES), 32-byte aligned, for freealigned; null when too
    // large (`tooLarge` set) or when there is no memory.
    static uint8_t* NewList(int bytes, bool* tooLarge);

    explicit gcPrimBuffer(gcContext* context);
    // Frees the display list, the descriptor table and the vertex data.
    ~gcPrimBuffer() override;

    // Room for the vertices (in separate arrays when there is an index count, else inside the
    // list after its 4-byte header) and the indices. Counts outside 0..65535 or a type outside
    // the five refuse the buffer. The hint is ignored.
    void Create(mddiPrimType type, unsigned int vertexFormat, mddiHint hint, int vertexCount,
                int indexCount) override;
    // A memory image: size / 12 descriptors from `image` (big-endian), marked normal and colour
    // arrays taken from the built-in tables.
    void Create(int size, char* image) override;
    // A new list of `bytes` bytes (32-byte aligned) for LockIndexBuffer.
    void SetIndexBufferSize(int bytes) override;
    // A free writer of the lock group pointed at the vertices, or null when all three are taken
    // or the buffer is refused.
    mddiPrimBufferStream* Lock() override;
    // Flushes what was written, drops the vertex cache and frees this buffer's writer.
    void Unlock(mddiPrimBufferStream* stream) override;
    // The list, for a complete list (primitive opcode, 16-bit count, the vertices) to be written
    // into; null when no list was sized. The list is not drawn until UnlockIndexBuffer.
    unsigned short* LockIndexBuffer() override;
    // Takes the primitive type and vertex count from the list's head, then checks the list.
    void UnlockIndexBuffer(int count) override;
    // Writes each index once per attribute of the vertex format from byte 4 of the list and
    // zeroes the rest. An index past the vertices refuses the buffer.
    void SetIndices(const unsigned short* indices, int count) override;

    // Describes the vertex and calls the list; a refused or unchecked buffer draws nothing.
    void Display();

    gcContext* GetContext() const { return m_Context; }
    bool IsRefused() const { return m_Refused; }
    mddiPrimType GetPrimType() const { return m_PrimType; }
    unsigned int GetVertexFormat() const { return m_VertexFormat; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetIndexCount() const { return m_IndexCount; }
    const uint8_t* GetDisplayList() const {
        ZeroPendingIndices();
        return m_DisplayList;
    }
    uint32_t GetDisplayListSize() const { return m_DisplayListSize; }
    const uint8_t* GetVertexData() const {
        ZeroPendingArrays();
        return m_VertexData;
    }
    uint32_t GetVertexDataSize() const { return m_VertexDataSize; }
    int GetDescriptorCount() const { return m_DescriptorCount; }
    const Descriptor* GetDescriptor(int i) const {
        return i >= 0 && i < m_DescriptorCount ? &m_Descriptors[i] : nullptr;
    }
    // Writer i of the lock group (shared by all buffers).
    static gcPrimBufferStream* LockGroup(int i);

private:
    friend class gcPrimBufferStream;

    // Refuses the buffer; the first refusal is logged.
    void Refuse(const char* why);
    // Frees everything and forgets the form, counts and refusal.
    void Reset();
    void AttachImage(unsigned int length);
    void FreeList();
    int Sets() const;
    int AttributesPerVertex() const;
    bool Wide() const { return m_VertexCount > MAX_INDEX8_VERTICES; }
    uint32_t InterleavedBytes() const;
    uint32_t ArrayBytes() const;
    void DescribeArrays() const;
    // The vertex as Display describes it; false when a descriptor names what cannot be drawn.
    bool MakeLayout(Layout& layout) const;
    // The list against the vertex as Display describes it.
    bool CheckList() const;
    // An indexed list is zeroed when first needed, unless SetIndices has filled it by then.
    void ZeroPendingIndices() const;
    // Separate arrays start unzeroed: runs of whole elements from the start of an array on fill it
    // (m_Filled vertices of each), and whatever is still unfilled is zeroed before anything else
    // writes or reads the arrays.
    enum Region { REGION_POSITION, REGION_NORMAL, REGION_COLOUR, REGION_UV, REGIONS };
    // Where a region starts in the vertex data and its bytes a vertex (0: the format has none).
    void RegionOf(int region, size_t* start, uint32_t* bytes) const;
    void ZeroRegion(int region, int32_t from, int32_t to) const;
    void ZeroPendingArrays() const;
    // A run of `count` vertices from vertex `first` into a region, whole elements or not.
    void FillRegion(int region, int32_t first, int32_t count, bool whole);

    gcContext* m_Context;
    mddiPrimType m_PrimType = PRIM_POINTS;  // until Create
    unsigned int m_VertexFormat = 0;
    int32_t m_VertexCount = 0;
    int32_t m_IndexCount = 0;  // 0: the vertices are in the list itself
    uint8_t* m_DisplayList = nullptr;
    uint32_t m_DisplayListSize = 0;
    uint8_t* m_VertexData = nullptr;
    uint32_t m_VertexDataSize = 0;
    int32_t m_DescriptorCount = 0;
    Descriptor* m_Descriptors = nullptr;
    // The vertex count the separate arrays were made for (Create), the memory-image form, and
    // whether the list as it stands is known to be good.
    int32_t m_ArrayVertices = 0;
    bool m_Image = false;
    mutable bool m_IndicesPending = false;
    mutable bool m_ArraysPending = false;
    mutable int32_t m_Filled[REGIONS] = {};
    bool m_Checked = false;
    bool m_Refused = false;
};
