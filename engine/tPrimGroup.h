// Prim groups: runs of primitives of one type drawn with one shader, the parts that geometry and
// skinned meshes are made of. Four forms:
// - streamed: the vertices in a vertex list in main memory, sent through the immediate primitive
//   stream at every draw (indexed groups expanded into a plain run of vertices);
// - optimised: a device vertex buffer filled once at load, drawn with one call;
// - skinned streamed: per-vertex skinning data in main memory, blended with four palette matrices
//   on the processor at every draw, written into a device vertex buffer and drawn;
// - skinned optimised: a skin buffer of the device's hardware-skinning extension, which is handed
//   the matrix palette and blends the vertices itself.
// Prim groups are counted references but not entities: they live inside the mesh that holds
// them. Their loaders check every index against the vertices and every matrix index against the
// palette, so drawing checks nothing.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tRefCounted.h"
#include "tVertexList.h"

class gcPrimStream;
class mddiPrimBuffer;
class mddiRenderContext;
class mddiShader;
class tShader;

class tPrimGroup : public tRefCounted {
public:
    typedef OrvanicMathLibrary::Vector Vector;
    typedef OrvanicMathLibrary::Matrix Matrix;

    // Takes a reference on the shader (which may be null).
    tPrimGroup(tShader* shader, mddiPrimType type, unsigned int vertexFormat);
    ~tPrimGroup() override;

    virtual void Display() = 0;

    // Takes a reference on the new shader, releases the old one.
    void SetShader(tShader* shader);
    tShader* GetShader() const { return shader; }
    mddiPrimType GetPrimType() const { return primType; }
    unsigned int GetVertexFormat() const { return vertexFormat; }

protected:
    // The shader's device shader; null without a shader.
    mddiShader* DeviceShader() const;
    // The render context of the engine's one context.
    static mddiRenderContext* RenderContext();

    tShader* shader = nullptr;
    mddiPrimType primType;
    unsigned int vertexFormat;
};

// Streams vertices indices[0] .. indices[count - 1] of the list, in that order. Every index must
// be below the list's vertex count.
template <class Stream>
inline void IndexedDisplayInternal(const tVertexList* list, Stream* stream, const unsigned short* indices, int count) {
    for (int k = 0; k < count; ++k) list->StreamVertex(stream, indices[k]);
}

class tPrimGroupStreamed : public tPrimGroup {
public:
    // Takes a reference on the list and owns the indices (indexCount entries; null for none).
    tPrimGroupStreamed(tShader* shader, mddiPrimType type, unsigned int vertexFormat, int vertexCount, int indexCount,
                       unsigned short* indices, tVertexList* list);
    ~tPrimGroupStreamed() override;

    // One immediate primitive of the list's format with as many vertices as are streamed: the
    // index count of an indexed group, the list's vertex count otherwise.
    void Display() override;
    void Display(gcPrimStream* stream);
    void IndexedDisplay(gcPrimStream* stream);
    void NonIndexedDisplay(gcPrimStream* stream);

    int GetVertexCount() const { return vertexCount; }
    int GetIndexCount() const { return indexCount; }
    const unsigned short* GetIndices() const { return indices; }
    tVertexList* GetVertexList() const { return vertexList; }

private:
    int32_t vertexCount;
    int32_t indexCount;  // 0 or less: unindexed
    unsigned short* indices;
    tVertexList* vertexList;  // one reference
};

class tPrimGroupOptimised : public tPrimGroup {
public:
    // Takes a reference on the buffer.
    tPrimGroupOptimised(tShader* shader, mddiPrimType type, unsigned int vertexFormat, mddiPrimBuffer* buffer);
    ~tPrimGroupOptimised() override;

    // DrawPrimBuffer with the shader's device shader.
    void Display() override;
    mddiPrimBuffer* GetBuffer() const { return buffer; }

private:
    mddiPrimBuffer* buffer;  // one reference
};

// The skinned forms' common part: the vertex count, instancing, and the vertex-offset lists that
// vertex-offset expressions deform the group's positions with.
class tPrimGroupSkinned : public tPrimGroup {
public:
    static constexpr unsigned int MAX_OFFSET_LISTS = 32;

    struct Offset {
        uint32_t index;  // vertex index, checked where it is used
        Vector offset;
    };
    struct OffsetList {
        uint32_t count = 0;
        uint32_t key = 0;  // the number vertex-offset expressions pick the list by
        Offset* offsets = nullptr;  // owned
    };

    tPrimGroupSkinned(tShader* shader, mddiPrimType type, unsigned int vertexFormat, int vertexCount);
    ~tPrimGroupSkinned() override;

    void Display() override = 0;
    // The positions of vertices first .. first + count - 1; false when they are not kept or the
    // run leaves the vertices.
    virtual bool GetVertices(unsigned int first, unsigned int count, Vector* out) = 0;
    // New positions for those vertices, drawn from the next Display on; false when the run
    // leaves the vertices.
    virtual bool SetVertices(unsigned int first, unsigned int count, Vector* in) = 0;
    virtual void ReleaseTempVertices() {}
    virtual bool HasDeformation() { return deformation; }
    // Draws with the buffer's used size set to count instances, then puts it back to 0.
    virtual void DisplayInstanced(unsigned int count) = 0;

    // List i, or null past the lists.
    OffsetList* GetOffsetList(unsigned int i) const { return i < offsetListCount ? offsetLists[i] : nullptr; }
    unsigned int GetNumOffsetLists() const { return offsetListCount; }
    // Appends a list (owned from then on) and marks the group as deformed; false, the list not
    // taken, when the group already holds 32 lists or the table cannot be allocated.
    bool AddOffsetList(OffsetList* list);

    int GetVertexCount() const { return vertexCount; }
    int GetInstanceCount() const { return instanceCount; }
    int GetElementsPerInstance() const { return elementsPerInstance; }
    void SetInstanceInfo(int count, int elements) {
        instanceCount = count;
        elementsPerInstance = elements;
    }

protected:
    // DisplayInstanced of either form over its buffer.
    void DisplayInstancedOn(mddiPrimBuffer* buffer, unsigned int count);

    int32_t vertexCount;
    int32_t instanceCount = 0;
    int32_t elementsPerInstance = 0;
    uint32_t offsetListCount = 0;
    OffsetList** offsetLists = nullptr;  // room for 32, made at the first list
    bool deformation = false;
};

class tPrimGroupSkinnedStreamed : public tPrimGroupSkinned {
public:
    // A vertex as the processor skins it: weights of matrices 0 to 2 (the fourth weight is
    // 1 - (w0 + w1 + w2)), four palette positions, the normal and the position at rest.
    struct SkinVertex {
        float w0 = 1.0f, w1 = 0.0f, w2 = 0.0f;
        uint8_t index[4] = {0, 0, 0, 0};
        Vector normal;
        Vector position;
    };

    // Takes a reference on the buffer; owns the skin vertices (vertexCount of them) and the
    // palette (paletteSize pointers into the skin's own matrices).
    tPrimGroupSkinnedStreamed(tShader* shader, mddiPrimType type, unsigned int vertexFormat, int vertexCount,
                              mddiPrimBuffer* buffer, SkinVertex* skinVertices);
    ~tPrimGroupSkinnedStreamed() override;

    // Blends every vertex with its four matrices into the buffer (the normal through matrix 0's
    // rotation alone), then draws the buffer.
    void Display() override;
    bool GetVertices(unsigned int first, unsigned int count, Vector* out) override;
    bool SetVertices(unsigned int first, unsigned int count, Vector* in) override;
    void DisplayInstanced(unsigned int count) override { DisplayInstancedOn(buffer, count); }

    // Takes over the palette array (its old one is freed).
    void SetPalette(Matrix** palette, unsigned int size);
    unsigned int GetPaletteSize() const { return paletteSize; }
    Matrix* const* GetPalette() const { return palette; }
    SkinVertex* GetSkinVertices() const { return skinVertices; }
    mddiPrimBuffer* GetBuffer() const { return buffer; }

    // p' = w0 (p M0) + w1 (p M1) + w2 (p M2) + w3 (p M3), every matrix applied whatever its weight.
    static void Blend(const SkinVertex& v, Matrix* const* palette, Vector* out) {
        const Matrix& m0 = *palette[v.index[0]];
        const Matrix& m1 = *palette[v.index[1]];
        const Matrix& m2 = *palette[v.index[2]];
        const Matrix& m3 = *palette[v.index[3]];
        const float w0 = v.w0, w1 = v.w1, w2 = v.w2, w3 = 1.0f - (w0 + (w1 + w2));
        const float x = v.position.x, y = v.position.y, z = v.position.z;
        for (int c = 0; c < 3; ++c) {
            const float a = x * m0.m[c] + y * m0.m[4 + c] + z * m0.m[8 + c] + m0.m[12 + c];
            const float b = x * m1.m[c] + y * m1.m[4 + c] + z * m1.m[8 + c] + m1.m[12 + c];
            const float d = x * m2.m[c] + y * m2.m[4 + c] + z * m2.m[8 + c] + m2.m[12 + c];
            const float e = x * m3.m[c] + y * m3.m[4 + c] + z * m3.m[8 + c] + m3.m[12 + c];
            (&out->x)[c] = w0 * a + w1 * b + w2 * d + w3 * e;
        }
    }

private:
    mddiPrimBuffer* buffer;  // one reference
    uint32_t paletteSize = 0;
    Matrix** palette = nullptr;
    SkinVertex* skinVertices;
};

class tPrimGroupSkinnedOptimised : public tPrimGroupSkinned {
public:
    // Takes a reference on the skin buffer (may be null until the loader makes one) and owns the
    // position copy (temporary memory; null when none is kept).
    tPrimGroupSkinnedOptimised(tShader* shader, mddiPrimType type, unsigned int vertexFormat, int vertexCount);
    ~tPrimGroupSkinnedOptimised() override;

    // The palette to the hardware-skinning extension, then DrawSkin.
    void Display() override;
    bool GetVertices(unsigned int first, unsigned int count, Vector* out) override;
    // Writes the positions into the skin buffer through its lock.
    bool SetVertices(unsigned int first, unsigned int count, Vector* in) override;
    // Frees the position copy; GetVertices answers false from then on.
    void ReleaseTempVertices() override;
    void DisplayInstanced(unsigned int count) override { DisplayInstancedOn(buffer, count); }

    // Takes a reference on the new buffer, releases the old one.
    void SetBuffer(mddiPrimBuffer* buffer);
    mddiPrimBuffer* GetBuffer() const { return buffer; }
    // Takes over the position copy (temporary memory), freeing the old one.
    void SetPositions(Vector* positions);
    const Vector* GetPositions() const { return positions; }
    void SetPalette(Matrix** palette, unsigned int size);
    unsigned int GetPaletteSize() const { return paletteSize; }
    Matrix* const* GetPalette() const { return palette; }

private:
    mddiPrimBuffer* buffer = nullptr;  // one reference
    Vector* positions = nullptr;
    uint32_t paletteSize = 0;
    Matrix** palette = nullptr;
};
