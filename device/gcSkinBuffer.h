// Skin buffers filled vertex by vertex: each vertex is a 40-byte source record (position, four
// palette indices, a normal or a colour, influence count, four weights, texture coordinates) that
// is blended through the palette at every draw. Without indices the blended vertices go straight
// into the FIFO; with indices they go into a block of the skinning ring, and the buffer's display
// list draws them from there (positions and normals from the ring, colours and texture
// coordinates from the source records). gcSkinBufferStream writes the records.
//
// The records and indices come from scene files: when the buffer is unlocked every record's
// palette indices are checked, and SetIndices checks every index and the count; a buffer that
// breaks a rule is refused, logged once, and never drawn. Draws check nothing.
#pragma once
#include <cstdint>

#include "mddiPrimBuffer.h"

class gcContext;
class gcExtHardwareSkinning;
class gcSkinBuffer;
class mddiShader;

class gcSkinBufferStream final : public mddiPrimBufferStream {
public:
    // Writes into the current record; writes past the buffer's vertices are dropped. Coord (and
    // so every Vertex form, which writes the position last) moves on to the next record.
    void Coord(float x, float y, float z) override;
    // Each component as (int)(component x 32767), held to the 16-bit range.
    void Normal(float x, float y, float z) override;
    void Colour(mddiColour colour) override;
    // Set 0 only.
    void UV(float u, float v, int set) override;
    void Specular(mddiColour) override {}
    void SkinIndices(unsigned int a, unsigned int b, unsigned int c, unsigned int d) override;
    // The fourth weight is 1 - (a + b + c); each is stored as (int)(65535 x w + 0.5), held to
    // 0..65535, and the influence count is 1 plus the stored second to fourth weights not 0.
    void SkinWeights(float a, float b, float c) override;
    void Vertex(const mddiVector* position, mddiColour colour) override;
    void Vertex(const mddiVector* position, const mddiVector* normal) override;
    void Vertex(const mddiVector* position, const mddiVector2* uv) override;
    void Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) override;
    void Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) override;
    void Next() override;
    bool CheckMemImageVersion(int) override { return false; }
    char* GetMemImagePtr() override { return nullptr; }
    int GetMemImageLength() override { return 0; }

    gcSkinBuffer* GetBuffer() const { return m_Buffer; }
    int GetVertex() const { return m_Vertex; }

private:
    friend class gcSkinBuffer;
    uint8_t* Record() const;

    int m_Vertex = 0;
    gcSkinBuffer* m_Buffer = nullptr;
    uint8_t* m_Record = nullptr;
};

class gcSkinBuffer final : public mddiPrimBuffer {
public:
    static constexpr int RECORD_BYTES = 40;
    static constexpr int MAX_COUNT = 0xFFFF;           // a list's index count is 16 bits
    static constexpr int MAX_INDEX8_VERTICES = 254;    // more vertices take 16-bit indices
    // Record offsets.
    static constexpr int POSITION = 0, INDICES = 12, NORMAL = 16, COLOUR = 16, INFLUENCES = 22, WEIGHTS = 24,
                         UV = 32;

    // The eight ways of drawing, chosen at Unlock.
    enum Routine {
        ROUTINE_NONE,
        ROUTINE_TEXTURED_LIT,
        ROUTINE_TEXTURED_UNLIT,
        ROUTINE_UNTEXTURED_LIT,
        ROUTINE_UNTEXTURED_UNLIT,
        ROUTINE_INDEXED_LIT,
        ROUTINE_INDEXED_LIT_ONE_BONE,
        ROUTINE_INDEXED_UNLIT,
        ROUTINE_INDEXED_UNLIT_ONE_BONE,
    };

    gcSkinBuffer() = default;
    // Frees the records and the display list.
    ~gcSkinBuffer() override;

    // Room for the vertices' records (each with one influence of weight 1) and, with indices, the
    // display list with its header. Counts outside 0..65535, indices without vertices, or a type
    // outside the five refuse the buffer. The hint is ignored.
    void Create(mddiPrimType type, unsigned int vertexFormat, mddiHint hint, int vertexCount,
                int indexCount) override;
    void Create(int, char*) override {}
    void SetIndexBufferSize(int) override {}
    // The one stream, on the first record.
    mddiPrimBufferStream* Lock() override;
    // Chooses the display routine, checks the records' palette indices, flushes the records and
    // takes the stream off the buffer.
    void Unlock(mddiPrimBufferStream* stream) override;
    unsigned short* LockIndexBuffer() override { return nullptr; }
    void UnlockIndexBuffer(int) override {}
    // Writes the indices into the display list (each once per attribute: position, the normal or
    // colour, the texture coordinates) and its header count, zeroes the rest and flushes it. More
    // indices than Create's count, or an index past the vertices, refuse the buffer.
    void SetIndices(const unsigned short* indices, int count) override;

    // Blends the vertices through the palette and draws them (DrawSkin's part): the shader first.
    void Display(gcContext* context, mddiShader* shader, const mddiMatrix* palette, gcExtHardwareSkinning* skinning);

    bool IsRefused() const { return m_Refused; }
    int GetIndexCount() const { return m_IndexCount; }
    int GetVertexCount() const { return m_VertexCount; }
    uint32_t GetPrimitive() const { return m_Primitive; }
    unsigned int GetVertexFormat() const { return m_VertexFormat; }
    unsigned int GetMostInfluences() const { return m_MostInfluences; }
    int GetTotalInfluences() const { return m_TotalInfluences; }
    Routine GetRoutine() const { return m_Routine; }
    const uint8_t* GetRecords() const { return m_Records; }
    const uint8_t* GetDisplayList() const { return m_DisplayList; }
    uint32_t GetDisplayListSize() const { return m_DisplayListSize; }
    // The stream every buffer's Lock hands out.
    static gcSkinBufferStream* GetStream();

private:
    friend class gcSkinBufferStream;
    void Refuse(const char* why);
    void Free();
    bool Textured() const;
    bool Lit() const;
    // Attributes each index stands for in the list, and the bytes of one index.
    int Attributes() const;
    int IndexBytes() const { return m_VertexCount > MAX_INDEX8_VERTICES ? 2 : 1; }
    // Blends every record and writes the routine's values: into the FIFO, or (indexed) into the
    // ring through the write-gather pipe.
    void Transform(const mddiMatrix* palette) const;

    int32_t m_IndexCount = 0;
    uint8_t* m_DisplayList = nullptr;
    int32_t m_VertexCount = 0;
    uint8_t* m_Records = nullptr;  // vertex count + 1 records, 32-byte aligned
    uint32_t m_Primitive = 0;
    unsigned int m_VertexFormat = 0;
    unsigned int m_MostInfluences = 1;
    uint32_t m_DisplayListSize = 0;
    int32_t m_TotalInfluences = 0;
    Routine m_Routine = ROUTINE_NONE;
    // How many indices the list has room for (Create's count), and whether the buffer is refused.
    int32_t m_ListIndices = 0;
    bool m_Refused = false;
};
