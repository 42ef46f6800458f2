// Static geometry: a drawable entity owning a table of prim groups (one shader each) with a
// bounding box and sphere, and the loaders of its two chunk generations, 0x10000 and the older
// 0x3100, with the readers of their prim-group sub-chunks.
//
// Files are not trusted: a count a chunk states is held against the bytes the chunk has left
// before anything is allocated, every write stays inside the array it goes to, and every index
// is checked against the vertices (and every matrix index against the palette) once, at load. A
// prim group that breaks a rule is refused with a warning and leaves its table entry empty;
// elements past what the header declares are dropped with a warning. A geometry whose memory
// cannot be allocated is refused as a whole (LOAD_ERROR).
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tDrawable.h"
#include "tFileHandler.h"

class mddiPrimBuffer;
class mddiPrimBufferStream;
class tPrimGroup;
class tPrimGroupSkinned;
class tShader;
class tVertexList;

class tGeometry : public tDrawable {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    // A table of `count` empty entries, a zero box and a unit sphere at the origin. A count the
    // table cannot be allocated for leaves the geometry with no table (IsComplete is false).
    explicit tGeometry(int count);
    // Frees the face normals, releases every prim group.
    ~tGeometry() override;

    bool IsComplete() const { return primGroupCount == 0 || primGroups != nullptr; }

    // Each prim group that is there, in table order.
    void Display() override;
    void GetBoundingBox(tBox3D* box) override;
    void GetBoundingSphere(tSphere* sphere) override;
    virtual void SetBoundingBox(float lowX, float lowY, float lowZ, float highX, float highY, float highZ);
    virtual void SetBoundingSphere(float x, float y, float z, float radius);

    // One shader a prim group: shader i is prim group i's (null for an empty entry).
    virtual int GetNumShader() { return primGroupCount; }
    virtual tShader* GetShader(int i);
    virtual void SetShader(int i, tShader* shader);
    virtual int GetNumPrimGroup() { return primGroupCount; }
    // Entry i (no reference taken); null for an empty entry or an index outside the table.
    virtual tPrimGroup* GetPrimGroup(int i);
    // Takes a reference on the new group, releases the old entry; an index outside the table is
    // ignored.
    virtual void SetPrimGroup(int i, tPrimGroup* group);
    virtual int GetNumFaceNormals() { return faceNormalCount; }
    virtual Vector* GetFaceNormals() { return faceNormals; }

private:
    bool Valid(int i) const { return primGroups && i >= 0 && i < primGroupCount; }

    tBox3D box;
    tSphere sphere;
    int32_t faceNormalCount = 0;
    Vector* faceNormals = nullptr;  // no loader fills them
    int32_t primGroupCount;
    tPrimGroup** primGroups = nullptr;
};

// Reads one prim-group sub-chunk (0x10002) in the form its caller asks for. Made on the stack for
// each prim group. Each Load gives the new group (no reference taken) or null: for another chunk
// id, or for a group that breaks a rule (with one warning); outOfMemory is set when an
// allocation failed.
class tPrimGroupLoader {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    static constexpr unsigned int PRIM_GROUP_ID = 0x10002;
    static constexpr unsigned int POSITIONS_ID = 0x10005;
    static constexpr unsigned int NORMALS_ID = 0x10006;
    static constexpr unsigned int UVS_ID = 0x10007;
    static constexpr unsigned int COLOURS_ID = 0x10008;
    static constexpr unsigned int INDICES_ID = 0x1000A;
    static constexpr unsigned int MATRIX_INDICES_ID = 0x1000B;
    static constexpr unsigned int WEIGHTS_ID = 0x1000C;
    static constexpr unsigned int PALETTE_ID = 0x1000D;
    static constexpr unsigned int OFFSET_LIST_ID = 0x1000E;
    static constexpr unsigned int INSTANCE_INFO_ID = 0x1000F;
    static constexpr unsigned int PACKED_NORMALS_ID = 0x10010;
    static constexpr unsigned int VERTEX_IMAGE_ID = 0x10012;
    static constexpr unsigned int INDEX_IMAGE_ID = 0x10013;
    static constexpr unsigned int DESCRIPTOR_ID = 0x10014;
    static constexpr unsigned int TANGENTS_ID = 0x10015;
    static constexpr unsigned int BINORMALS_ID = 0x10016;
    // The largest buffer descriptor, and the most palette matrices a group may name.
    static constexpr unsigned int MAX_DESCRIPTOR_BYTES = 256;
    static constexpr unsigned int MAX_PALETTE = 64;

    virtual ~tPrimGroupLoader() = default;
    // Vertices in a vertex list, sent to the device at every draw.
    virtual tPrimGroup* LoadStreamed(tChunkFile* file, tEntityStore* store);
    // Vertices written once into a device vertex buffer, or a vertex memory image.
    virtual tPrimGroup* LoadOptimised(tChunkFile* file, tEntityStore* store);
    // A skinned group over the caller's array of paletteMatrices matrices at paletteBase: skinned
    // by the hardware-skinning extension when the context has it and optimise is set, else
    // LoadSkinnedStreamed. Palette entries name matrices of that array.
    virtual tPrimGroupSkinned* LoadSkinned(tChunkFile* file, tEntityStore* store, Matrix* paletteBase,
                                           unsigned int paletteMatrices, bool optimise);
    // A group skinned on the processor at every draw.
    virtual tPrimGroupSkinned* LoadSkinnedStreamed(tChunkFile* file, tEntityStore* store, Matrix* paletteBase,
                                                   unsigned int paletteMatrices);

    // ANDed into the header's vertex format: a cleared bit drops that attribute on load.
    unsigned int vertexFormatMask = 0xFFFFFFFFu;
    bool outOfMemory = false;

    // The header, as the last Load read it.
    tShader* shader = nullptr;  // no reference held
    uint32_t primType = 0;
    uint32_t vertexFormat = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t matrixCount = 0;  // read, not used

private:
    struct Reader;
};

// Reads the older prim-group chunk 0x3107 over the current vertex list of its geometry.
class tPrimGroupLoaderV13 {
public:
    static constexpr unsigned int PRIM_GROUP_ID = 0x3107;

    virtual ~tPrimGroupLoaderV13() = default;
    // A group over a device vertex buffer filled from vertices first .. first + count - 1 of the
    // list, with the chunk's indices; null for another chunk id, no list, a run outside the list
    // or an index past it (with a warning). The flag is not used.
    virtual tPrimGroup* LoadOptimised(tChunkFile* file, tEntityStore* store, tVertexList* list, bool flag);

    bool outOfMemory = false;
};

// Geometry chunk 0x10000: name, version (1: streamed prim groups; any other: optimised ones,
// when the optimise flag is set), prim-group count; sub-chunks 0x10002 (a prim group, in table
// order), 0x10003 (bounding box: low, high), 0x10004 (bounding sphere: centre, radius).
class tGeometryLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int GEOMETRY_ID = 0x10000;
    static constexpr unsigned int BOX_ID = 0x10003;
    static constexpr unsigned int SPHERE_ID = 0x10004;

    tGeometryLoader() : tSimpleChunkHandler(GEOMETRY_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // A new geometry with that many empty entries, or null.
    virtual tGeometry* Allocate(int count);

    bool optimise = true;
    unsigned int vertexFormatMask = 0xFFFFFFFFu;
};

// Older geometry chunk 0x3100: name, version (ignored), prim-group count; sub-chunks 0x2008
// (bounding box), 0x2009 (bounding sphere), 0x3101 (a vertex list, which becomes the current one)
// and 0x3107 (a prim group over the current vertex list, in table order).
class tGeometryLoaderV13 : public tSimpleChunkHandler {
public:
    static constexpr unsigned int GEOMETRY_ID = 0x3100;
    static constexpr unsigned int BOX_ID = 0x2008;
    static constexpr unsigned int SPHERE_ID = 0x2009;

    tGeometryLoaderV13() : tSimpleChunkHandler(GEOMETRY_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    virtual tGeometry* Allocate(int count);

    bool optimise = true;
    unsigned int vertexFormatMask = 0xFFFFFFFFu;
};
