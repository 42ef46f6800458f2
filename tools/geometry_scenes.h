// Geometry chunks for tests, benchmarks and fuzz seeds, written field by field in the order of the
// scene-file tables: geometry 0x10000 with its bounding volumes 0x10003, 0x10004 and prim groups
// 0x10002 with every sub-chunk 0x10005 to 0x10016; the older geometry 0x3100 with its bounding
// volumes 0x2008, 0x2009, vertex lists 0x3101 and prim groups 0x3107; vertex memory images of
// primitive buffers and of matrix-indexed skin buffers; and the faulty variants the loaders must
// survive.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lighting_scenes.h"
#include "mem_image_writer.h"
#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kGeometryChunk = 0x10000;
inline constexpr uint32_t kPrimGroupChunk = 0x10002;
inline constexpr uint32_t kBoxChunk = 0x10003;
inline constexpr uint32_t kSphereChunk = 0x10004;
inline constexpr uint32_t kPositionsChunk = 0x10005;
inline constexpr uint32_t kNormalsChunk = 0x10006;
inline constexpr uint32_t kUVsChunk = 0x10007;
inline constexpr uint32_t kColoursChunk = 0x10008;
inline constexpr uint32_t kIndicesChunk = 0x1000A;
inline constexpr uint32_t kMatrixIndicesChunk = 0x1000B;
inline constexpr uint32_t kWeightsChunk = 0x1000C;
inline constexpr uint32_t kPaletteChunk = 0x1000D;
inline constexpr uint32_t kOffsetListChunk = 0x1000E;
inline constexpr uint32_t kInstanceInfoChunk = 0x1000F;
inline constexpr uint32_t kPackedNormalsChunk = 0x10010;
inline constexpr uint32_t kVertexImageChunk = 0x10012;
inline constexpr uint32_t kIndexImageChunk = 0x10013;
inline constexpr uint32_t kDescriptorChunk = 0x10014;
inline constexpr uint32_t kTangentsChunk = 0x10015;
inline constexpr uint32_t kBinormalsChunk = 0x10016;

inline constexpr uint32_t kGeometryV13Chunk = 0x3100;
inline constexpr uint32_t kBoxV13Chunk = 0x2008;
inline constexpr uint32_t kSphereV13Chunk = 0x2009;
inline constexpr uint32_t kVertexListChunk = 0x3101;
inline constexpr uint32_t kPrimGroupV13Chunk = 0x3107;

// The vertex types of the vertex-list chunk.
inline constexpr uint32_t kVertexTypeColour = 0;
inline constexpr uint32_t kVertexTypeNormal = 1;
inline constexpr uint32_t kVertexTypeUV = 2;
inline constexpr uint32_t kVertexTypeColourUV = 3;
inline constexpr uint32_t kVertexTypeNormalUV = 4;

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

struct PrimGroupHeader {
    uint32_t version = 0;
    std::string shader = "m3d_default";
    uint32_t primType = 0;  // triangles
    uint32_t vertexFormat = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t matrixCount = 0;
};
SceneChunk PrimGroupChunk(const PrimGroupHeader& header);

// Sub-chunks appended to a prim group; each returns the group. The element count written is the
// elements' own unless one is given (to state more or fewer than follow).
SceneChunk& AddVectors(SceneChunk& group, uint32_t id, const std::vector<Vec3>& values, int64_t count = -1);
SceneChunk& AddUVs(SceneChunk& group, uint32_t set, const std::vector<Vec2>& values, int64_t count = -1);
SceneChunk& AddColours(SceneChunk& group, const std::vector<uint32_t>& colours, int64_t count = -1);
SceneChunk& AddIndices(SceneChunk& group, const std::vector<uint32_t>& indices, int64_t count = -1);
// Four bytes a vertex, in file order.
SceneChunk& AddMatrixIndices(SceneChunk& group, const std::vector<std::array<uint8_t, 4>>& indices);
SceneChunk& AddWeights(SceneChunk& group, const std::vector<Vec3>& weights);
SceneChunk& AddPalette(SceneChunk& group, const std::vector<uint32_t>& matrices);
SceneChunk& AddOffsetList(SceneChunk& group, uint32_t key, const std::vector<std::pair<uint32_t, Vec3>>& offsets);
SceneChunk& AddInstanceInfo(SceneChunk& group, uint32_t count, uint32_t vertices, uint32_t indices);
SceneChunk& AddPackedNormals(SceneChunk& group, const std::vector<uint8_t>& normals);
// The vertex image's parameter is its length unless one is given; the descriptor's stated length
// likewise.
SceneChunk& AddVertexImage(SceneChunk& group, const std::vector<uint8_t>& data, int64_t param = -1);
SceneChunk& AddIndexImage(SceneChunk& group, const std::vector<uint8_t>& list);
SceneChunk& AddDescriptor(SceneChunk& group, const std::vector<uint8_t>& descriptors, int64_t length = -1);
// A memory image as three sub-chunks: its descriptors, vertex data and padded list.
SceneChunk& AddMemImage(SceneChunk& group, const MemImage& image);

struct Bounds {
    std::array<float, 6> box;     // low x, y, z, high x, y, z
    std::array<float, 4> sphere;  // centre x, y, z, radius
};

// Geometry 0x10000: the prim groups in order after the bounding volumes that are given; the
// prim-group count written is theirs unless one is given.
SceneChunk GeometryChunk(const std::string& name, uint32_t version, const std::vector<SceneChunk>& groups,
                         const std::optional<Bounds>& bounds = std::nullopt, int64_t count = -1);

// A vertex of the vertex-list chunk: every field is written whatever the type.
struct ListVertex {
    Vec3 position{};
    Vec3 normal{};
    uint32_t colour = 0xFFFFFFFF;
    Vec2 uv{};
};
SceneChunk VertexListChunk(uint32_t type, const std::vector<ListVertex>& vertices, int64_t count = -1);
SceneChunk PrimGroupV13Chunk(const std::string& shader, uint32_t primType, uint32_t first, uint32_t vertexCount,
                             const std::vector<uint16_t>& indices, int64_t indexCount = -1);
// Geometry 0x3100 of its sub-chunks in the order given (vertex lists, prim groups, bounds).
SceneChunk GeometryV13Chunk(const std::string& name, uint32_t count, const std::vector<SceneChunk>& children,
                            const std::optional<Bounds>& bounds = std::nullopt);

// ---- Sample meshes ----

// A quad of two triangles in the XY plane: four corners (x, y in -1 .. 1), colours, texture
// coordinates and normals (+z), and the indices 0, 1, 2, 2, 1, 3.
struct QuadMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<uint32_t> colours;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
};
QuadMesh Quad(float size, const Vec3& centre);
// A box of that edge about its centre in the same form: four corners a face with the face's
// normal and texture coordinates 0 to 1, every corner of the box a colour of its own (alpha as
// given), two triangles a face by index.
QuadMesh Box(float edge, const Vec3& centre, uint8_t alpha = 0xFF);

// A prim group of the quad (or box): its format's attributes, indexed or not (a strip of the
// corners in order).
SceneChunk QuadPrimGroup(const QuadMesh& quad, uint32_t format, bool indexed, const std::string& shader = "m3d_default");

// The quad as a memory image of a primitive buffer (positions and colours by 8-bit index, from
// the image's vertex data; triangles).
MemImage QuadMemImage(const QuadMesh& quad);

// A skinned mesh: positions that 16-bit values with 8 fraction bits hold exactly, up to three
// influences a vertex (palette positions and weights that 16-bit weights hold exactly), and the
// packed normal of each vertex.
struct SkinMesh {
    struct Vertex {
        Vec3 position;
        uint8_t normal;                       // a porcupine entry
        uint8_t influences;                   // 1 to 3
        std::array<uint8_t, 3> matrices;      // palette positions
        std::array<float, 2> weights;         // of the first two; the third gets the rest
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> palette;  // matrix numbers of the caller's array
};
SkinMesh SampleSkinMesh();
// The mesh as a skinned prim group of vertex sub-chunks (positions, packed or plain normals,
// matrix indices with the first index in the fourth byte, weights, indices, palette).
SceneChunk SkinPrimGroup(const SkinMesh& mesh, bool packedNormals, const std::string& shader = "m3d_default");
// The mesh as a matrix-indexed skin image (positions as signed 16-bit values with 8 fraction
// bits, each vertex's normal with its own influences; a triangle list), and as a prim group.
MemImage SkinMemImage(const SkinMesh& mesh);
SceneChunk SkinImagePrimGroup(const SkinMesh& mesh, const std::string& shader = "m3d_default");

// ---- Scenes ----

// Valid scenes: geometry of version 1 and 2 with every attribute sub-chunk, memory images,
// skinned groups (which geometry loaders read as plain groups), a skin's matrix-indexed image
// (whose buffer the device refuses when it is read as a plain group), and older geometry of
// every vertex type; then the faulty variants, one fault each (counts above the header, an index equal to the vertex
// count, matrix index 64, a short descriptor, a 0x3107 before any 0x3101, an image sub-chunk
// before the buffer exists, a prim-group count past the chunk, more prim groups than the count,
// a vertex image whose parameter is not its length, a vertex list longer than its chunk, vertices
// outside the vertex list, header counts past the chunk, indices without vertices).
std::vector<NamedScene> GeometryScenes();

}  // namespace zvtools
