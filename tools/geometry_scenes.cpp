// Geometry chunks for tests, benchmarks and fuzz seeds.
#include "geometry_scenes.h"

#include <cmath>

#include "gx.h"

namespace zvtools {

namespace {

// The low four bits of a vertex format are a number of UV sets, not separate flags, so this means
// one set and a plain 2 means two. The other constants are single bits above them.
constexpr uint32_t kFormatUV1 = 0x01;
constexpr uint32_t kFormatNormal = 0x10;
constexpr uint32_t kFormatColour = 0x20;
constexpr uint32_t kFormatTangent = 0x800;
constexpr uint32_t kFormatBinormal = 0x1000;

// Lets a caller write a false count. A negative one means the real size, while 0 is kept as a
// literal 0.
uint32_t CountOf(size_t size, int64_t count) {
    return count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(size);
}

// Writes the box and then the sphere, or neither. The ids are passed in because the newer and
// older geometry chunks use different ones for the same contents.
void AddBounds(SceneChunk& geometry, const std::optional<Bounds>& bounds, uint32_t boxId, uint32_t sphereId) {
    if (!bounds) return;
    SceneChunk& box = geometry.Child(boxId);
    for (float f : bounds->box) box.F32(f);
    SceneChunk& sphere = geometry.Child(sphereId);
    for (float f : bounds->sphere) sphere.F32(f);
}

// Builds the string from a range, so zero bytes inside the data are kept.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Writes seven fields: version, shader, primitive type, vertex format, vertex count, index count
// and matrix count. GeometryScenes patches one of them by its position, so a new field must not
// shift them unnoticed.
SceneChunk PrimGroupChunk(const PrimGroupHeader& h) {
    SceneChunk group(kPrimGroupChunk);
    group.U32(h.version).String(h.shader).U32(h.primType).U32(h.vertexFormat).U32(h.vertexCount).U32(h.indexCount);
    group.U32(h.matrixCount);
    return group;
}

// Serves every stream of three floats; the id tells them apart. It returns the group and not the
// new child, as the other Add functions do, so further streams can be attached to the result.
SceneChunk& AddVectors(SceneChunk& group, uint32_t id, const std::vector<Vec3>& values, int64_t count) {
    SceneChunk& c = group.Child(id);
    c.U32(CountOf(values.size(), count));
    for (const Vec3& v : values) c.F32(v[0]).F32(v[1]).F32(v[2]);
    return group;
}

SceneChunk& AddUVs(SceneChunk& group, uint32_t set, const std::vector<Vec2>& values, int64_t count) {
    SceneChunk& c = group.Child(kUVsChunk);
    // The set number comes after the count and before the values.
    c.U32(CountOf(values.size(), count)).U32(set);
    for (const Vec2& v : values) c.F32(v[0]).F32(v[1]);
    return group;
}

SceneChunk& AddColours(SceneChunk& group, const std::vector<uint32_t>& colours, int64_t count) {
    SceneChunk& c = group.Child(kColoursChunk);
    c.U32(CountOf(colours.size(), count));
    for (uint32_t colour : colours) c.U32(colour);
    return group;
}

SceneChunk& AddIndices(SceneChunk& group, const std::vector<uint32_t>& indices, int64_t count) {
    SceneChunk& c = group.Child(kIndicesChunk);
    c.U32(CountOf(indices.size(), count));
    for (uint32_t i : indices) c.U32(i);
    return group;
}

SceneChunk& AddMatrixIndices(SceneChunk& group, const std::vector<std::array<uint8_t, 4>>& indices) {
    SceneChunk& c = group.Child(kMatrixIndicesChunk);
    c.U32(static_cast<uint32_t>(indices.size()));
    // The count is in vertices, with four separate byte fields for each; the matrix_index_64 scene
    // relies on this when it changes one byte.
    for (const auto& four : indices) c.U8(four[0]).U8(four[1]).U8(four[2]).U8(four[3]);
    return group;
}

SceneChunk& AddWeights(SceneChunk& group, const std::vector<Vec3>& weights) { return AddVectors(group, kWeightsChunk, weights); }

SceneChunk& AddPalette(SceneChunk& group, const std::vector<uint32_t>& matrices) {
    SceneChunk& c = group.Child(kPaletteChunk);
    c.U32(static_cast<uint32_t>(matrices.size()));
    for (uint32_t m : matrices) c.U32(m);
    return group;
}

SceneChunk& AddOffsetList(SceneChunk& group, uint32_t key, const std::vector<std::pair<uint32_t, Vec3>>& offsets) {
    SceneChunk& c = group.Child(kOffsetListChunk);
    // The key stands between the count and the entries. Each entry is a vertex index followed by
    // its offset, so untouched vertices need no entry.
    c.U32(static_cast<uint32_t>(offsets.size())).U32(key);
    for (const auto& [index, v] : offsets) c.U32(index).F32(v[0]).F32(v[1]).F32(v[2]);
    return group;
}

SceneChunk& AddInstanceInfo(SceneChunk& group, uint32_t count, uint32_t vertices, uint32_t indices) {
    group.Child(kInstanceInfoChunk).U32(count).U32(vertices).U32(indices);
    return group;
}

SceneChunk& AddPackedNormals(SceneChunk& group, const std::vector<uint8_t>& normals) {
    SceneChunk& c = group.Child(kPackedNormalsChunk);
    c.U32(static_cast<uint32_t>(normals.size()));
    for (uint8_t n : normals) c.U8(n);
    return group;
}

SceneChunk& AddVertexImage(SceneChunk& group, const std::vector<uint8_t>& data, int64_t param) {
    // param replaces only the second word; the third is always the true number of bytes.
    group.Child(kVertexImageChunk).U32(0).U32(CountOf(data.size(), param)).U32(static_cast<uint32_t>(data.size())).Bytes(
        Bytes(data));
    return group;
}

SceneChunk& AddIndexImage(SceneChunk& group, const std::vector<uint8_t>& list) {
    group.Child(kIndexImageChunk).U32(0).U32(0).U32(static_cast<uint32_t>(list.size())).Bytes(Bytes(list));
    return group;
}

SceneChunk& AddDescriptor(SceneChunk& group, const std::vector<uint8_t>& descriptors, int64_t length) {
    // Here the override replaces the length itself, while the bytes are still written in full.
    group.Child(kDescriptorChunk).U32(0).U32(0).U32(CountOf(descriptors.size(), length)).Bytes(Bytes(descriptors));
    return group;
}

// The descriptor goes first, then the vertex data, then the index list. The image_before_buffer
// scene breaks this order on purpose.
SceneChunk& AddMemImage(SceneChunk& group, const MemImage& image) {
    AddDescriptor(group, image.descriptors());
    AddVertexImage(group, image.data());
    return AddIndexImage(group, image.PaddedList());
}

// The bounds, when given, come before the primitive groups. The count covers the groups alone, not
// the bounds children.
SceneChunk GeometryChunk(const std::string& name, uint32_t version, const std::vector<SceneChunk>& groups,
                         const std::optional<Bounds>& bounds, int64_t count) {
    SceneChunk geometry(kGeometryChunk);
    geometry.String(name).U32(version).U32(CountOf(groups.size(), count));
    AddBounds(geometry, bounds, kBoxChunk, kSphereChunk);
    for (const SceneChunk& g : groups) geometry.Add(g);
    return geometry;
}

SceneChunk VertexListChunk(uint32_t type, const std::vector<ListVertex>& vertices, int64_t count) {
    SceneChunk list(kVertexListChunk);
    list.U32(CountOf(vertices.size(), count)).U32(type);
    // Each vertex takes eleven 32-bit words whatever the type is: position, normal, colour, UV and
    // two zeros. The type therefore changes how a list is labelled, not how long it is.
    for (const ListVertex& v : vertices) {
        list.F32(v.position[0]).F32(v.position[1]).F32(v.position[2]);
        list.F32(v.normal[0]).F32(v.normal[1]).F32(v.normal[2]);
        list.U32(v.colour).F32(v.uv[0]).F32(v.uv[1]).U32(0).U32(0);
    }
    return list;
}

// The indices are 16-bit fields of the chunk itself, not a child as in the newer group. first and
// vertexCount name a range of vertices in a separate vertex list chunk.
SceneChunk PrimGroupV13Chunk(const std::string& shader, uint32_t primType, uint32_t first, uint32_t vertexCount,
                             const std::vector<uint16_t>& indices, int64_t indexCount) {
    SceneChunk group(kPrimGroupV13Chunk);
    group.String(shader).U32(primType).U32(first).U32(vertexCount).U32(CountOf(indices.size(), indexCount));
    for (uint16_t i : indices) group.U16(i);
    return group;
}

// The caller must supply the count, because the children mix vertex lists with primitive groups
// and their number would be too high.
SceneChunk GeometryV13Chunk(const std::string& name, uint32_t count, const std::vector<SceneChunk>& children,
                            const std::optional<Bounds>& bounds) {
    SceneChunk geometry(kGeometryV13Chunk);
    geometry.String(name).U32(0).U32(count);
    AddBounds(geometry, bounds, kBoxV13Chunk, kSphereV13Chunk);
    for (const SceneChunk& c : children) geometry.Add(c);
    return geometry;
}

// ---- Sample meshes ----

QuadMesh Quad(float size, const Vec3& c) {
    // size is half the edge: with size 1 around the origin the corners run from -1 to 1.
    QuadMesh q;
    // The corners go in strip order, so the four vertices draw the quad without indices as well as
    // with them.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const uint32_t colours[4] = {0xFFFF4020, 0xFF20FF40, 0xFF4020FF, 0xFFFFFF20};
    for (int i = 0; i < 4; ++i) {
        q.positions.push_back({c[0] + size * corners[i][0], c[1] + size * corners[i][1], c[2]});
        q.normals.push_back({0, 0, 1});
        q.colours.push_back(colours[i]);
        // V runs downwards: a corner at y = -1 gets 1 and one at y = +1 gets 0.
        q.uvs.push_back({(corners[i][0] + 1) / 2, (1 - corners[i][1]) / 2});
    }
    // Both triangles turn the same way, anticlockwise when seen from +z, where the normals point.
    q.indices = {0, 1, 2, 2, 1, 3};
    return q;
}

QuadMesh Box(float edge, const Vec3& c, uint8_t alpha) {
    // Corner k is at -/+ half the edge along x, y and z by its bits 0, 1 and 2; each face lists
    // its four corners around it.
    static const uint32_t colours[8] = {0xE03030, 0xE0A030, 0xE0E040, 0x40D040,
                                        0x30C0C0, 0x3050E0, 0xA040E0, 0xF0F0F0};
    // All six faces run the same way round: the cross product of the edges from the first corner
    // to the second and third points against the face's normal. A face listed in the other
    // direction would be wound against the rest.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    QuadMesh box;
    const float half = edge / 2;
    for (const auto& face : faces) {
        // Corners are not shared between faces, since each face needs its own normal and UVs. That
        // makes 24 vertices and 36 indices.
        const auto base = static_cast<uint32_t>(box.positions.size());
        // The normal lies along the axis whose bit all four corners share, set or clear.
        const int all = face[0] & face[1] & face[2] & face[3], any = face[0] | face[1] | face[2] | face[3];
        Vec3 normal{0, 0, 0};
        for (size_t axis = 0; axis < 3; ++axis) {
            const int bit = 1 << axis;
            if (all & bit) normal[axis] = 1.0f;
            if (!(any & bit)) normal[axis] = -1.0f;
        }
        for (int k = 0; k < 4; ++k) {
            const int corner = face[k];
            // With an edge of 2, corner 5 has bits 0 and 2 set and lies at (+1, -1, +1) from the
            // centre.
            box.positions.push_back({c[0] + ((corner & 1) ? half : -half), c[1] + ((corner & 2) ? half : -half),
                                     c[2] + ((corner & 4) ? half : -half)});
            box.normals.push_back(normal);
            // The table's colours leave the top byte clear for the alpha: 0x80 over 0xE03030 gives
            // 0x80E03030.
            box.colours.push_back(uint32_t{alpha} << 24 | colours[corner]);
            box.uvs.push_back(uvs[k]);
        }
        // Two triangles share the diagonal from the face's first corner to its third. The second
        // face starts at base 4 and gets 4, 5, 6, 4, 6, 7.
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) box.indices.push_back(base + k);
    }
    return box;
}

// The same format word goes into the header and selects the streams, so the two agree. Without
// indices the vertices are drawn as one strip, which suits the corner order of Quad but not the
// separate faces of Box.
SceneChunk QuadPrimGroup(const QuadMesh& quad, uint32_t format, bool indexed, const std::string& shader) {
    const auto vertices = static_cast<uint32_t>(quad.positions.size());
    PrimGroupHeader h;
    h.shader = shader;
    h.primType = indexed ? 0u : 1u;  // triangles by index, else a strip of the corners
    h.vertexFormat = format;
    h.vertexCount = vertices;
    h.indexCount = indexed ? static_cast<uint32_t>(quad.indices.size()) : 0;
    SceneChunk group = PrimGroupChunk(h);
    AddVectors(group, kPositionsChunk, quad.positions);
    if (format & kFormatNormal) AddVectors(group, kNormalsChunk, quad.normals);
    if (format & kFormatColour) AddColours(group, quad.colours);
    for (uint32_t set = 0; set < (format & 0xF); ++set) {
        std::vector<Vec2> uvs = quad.uvs;
        // Moves U by the set number so that the sets can be told apart: U runs from 0 to 1 in set
        // 0 and from 1 to 2 in set 1.
        for (Vec2& uv : uvs) uv[0] += static_cast<float>(set);
        AddUVs(group, set, uvs);
    }
    // Constant axes that suit a quad facing +z, as +x cross +y is +z; they are not derived from
    // the mesh.
    if (format & kFormatTangent) AddVectors(group, kTangentsChunk, std::vector<Vec3>(vertices, Vec3{1, 0, 0}));
    if (format & kFormatBinormal) AddVectors(group, kBinormalsChunk, std::vector<Vec3>(vertices, Vec3{0, 1, 0}));
    if (indexed) AddIndices(group, quad.indices);
    return group;
}

// Lays the positions and colours out as two arrays in one buffer, describes them, then adds a draw
// with its index list. It reads exactly four vertices, so it takes a mesh from Quad and not one
// from Box.
MemImage QuadMemImage(const QuadMesh& quad) {
    MemImage m;
    uint32_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t at = m.AddFloats({quad.positions[i][0], quad.positions[i][1], quad.positions[i][2]});
        // Only the first offset is kept, because the descriptor needs the start of the array and
        // its stride covers the rest.
        if (i == 0) pos = at;
    }
    uint32_t clr = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = quad.colours[i];
        // Turns a 0xAARRGGBB word into the bytes R, G, B, A: 0xFFFF4020 is stored as FF 40 20 FF.
        const uint32_t at = m.AddBytes({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                        static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)});
        if (i == 0) clr = at;
    }
    // The last number is the stride: 12 bytes for three floats here and 4 for a colour below.
    m.Describe({pos, HOST_GX_VA_POS, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
    m.Describe({clr, HOST_GX_VA_CLR0, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0, 4});
    m.Draw(HOST_GX_TRIANGLES, static_cast<uint16_t>(quad.indices.size()));
    // One index per described attribute, position then colour, matching the order of the Describe
    // calls. They are equal because the two arrays run in parallel, and one byte each limits them
    // to 255.
    for (uint32_t i : quad.indices) m.Index8(static_cast<uint8_t>(i)), m.Index8(static_cast<uint8_t>(i));
    return m;
}

SkinMesh SampleSkinMesh() {
    SkinMesh mesh;
    // Positions on a 1/256 grid; normals among the axis and icosahedron entries.
    mesh.vertices = {
        {{-1.5f, -1.0f, 0.25f}, 1, 1, {0, 0, 0}, {1.0f, 0.0f}},
        {{1.25f, -1.0f, 0.0f}, 6, 2, {0, 1, 0}, {0.5f, 0.5f}},
        {{-1.0f, 1.5f, -0.5f}, 7, 3, {1, 2, 0}, {0.25f, 0.25f}},
        {{1.0f, 1.0f, 0.125f}, 3, 2, {2, 1, 0}, {0.75f, 0.25f}},
        {{0.0f, 2.0f, 0.0f}, 16, 1, {2, 0, 0}, {1.0f, 0.0f}},
    };
    // Three triangles that use all five vertices.
    mesh.indices = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    // Three entries, and the matrix numbers of the vertices above stay below 3.
    mesh.palette = {3, 1, 2};
    return mesh;
}

namespace {

// Weights w0, w1, w2 of the file (the fourth gets the rest, 0 here).
Vec3 FileWeights(const SkinMesh::Vertex& v) {
    // A single influence gets full weight whatever the vertex stores.
    if (v.influences == 1) return {1.0f, 0.0f, 0.0f};
    if (v.influences == 2) return {v.weights[0], v.weights[1], 0.0f};
    // Only two weights are stored, so the third is what remains: 0.25 and 0.25 leave 0.5.
    return {v.weights[0], v.weights[1], 1.0f - v.weights[0] - v.weights[1]};
}

}  // namespace

// Splits the mesh into one array per stream and writes each as its own child. Packed or plain, the
// normals come from the same indices, so the two forms describe the same directions for the sample
// mesh.
SceneChunk SkinPrimGroup(const SkinMesh& mesh, bool packedNormals, const std::string& shader) {
    PrimGroupHeader h;
    h.shader = shader;
    h.vertexFormat = kFormatNormal;
    h.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    h.indexCount = static_cast<uint32_t>(mesh.indices.size());
    h.matrixCount = static_cast<uint32_t>(mesh.palette.size());
    SceneChunk group = PrimGroupChunk(h);
    std::vector<Vec3> positions, normals, weights;
    std::vector<uint8_t> packed;
    std::vector<std::array<uint8_t, 4>> matrices;
    for (const SkinMesh::Vertex& v : mesh.vertices) {
        positions.push_back(v.position);
        packed.push_back(v.normal);
        weights.push_back(FileWeights(v));
        // Unused influences are written as matrix 0, and FileWeights gives them a weight of 0.
        const uint8_t second = v.influences > 1 ? v.matrices[1] : 0, third = v.influences > 2 ? v.matrices[2] : 0;
        // A vertex with three influences on matrices 1, 2 and 0 is written as 0, 0, 2, 1.
        matrices.push_back({0, third, second, v.matrices[0]});  // the first index in the fourth byte
    }
    AddPalette(group, mesh.palette);
    AddVectors(group, kPositionsChunk, positions);
    if (packedNormals) {
        AddPackedNormals(group, packed);
    } else {
        // The same directions as plain normals: the first few porcupine entries.
        for (uint8_t n : packed) {
            static const Vec3 kEntries[] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0},
                                            {0.8944272f, 0, 0.4472136f}, {0.2763932f, 0.8506508f, 0.4472136f}};
            // Every index from 8 up falls back to one vector, which stands for entry 16, the only
            // such index in the sample. A mesh using another one needs its own entry here.
            normals.push_back(n < 8 ? kEntries[n] : Vec3{0.2196247f, 0.0f, 0.9755844f});
        }
        AddVectors(group, kNormalsChunk, normals);
    }
    AddMatrixIndices(group, matrices);
    AddWeights(group, weights);
    AddIndices(group, mesh.indices);
    return group;
}

MemImage SkinMemImage(const SkinMesh& mesh) {
    SkinImage image;
    for (const SkinMesh::Vertex& v : mesh.vertices) {
        // The defaults suit one influence: 65535 is the largest weight that 16 bits can hold, and
        // the second weight is 0.
        SkinInfluence f{v.influences, {v.matrices[0], v.matrices[1], v.matrices[2]}, 65535, 0};
        if (v.influences > 1) {
            // Weights are scaled by 65536, so 0.75 becomes 49152. A weight of 1.0 would give 65536
            // and wrap to 0, so vertices with several influences must keep each weight below one.
            f.w1 = static_cast<uint16_t>(std::lround(v.weights[0] * 65536.0f));
            f.w2 = static_cast<uint16_t>(std::lround(v.weights[1] * 65536.0f));
        }
        image.positionInfluences.push_back(f);
        image.normalInfluences.push_back(f);  // each normal belongs to its vertex
        // Scaling by 256 goes with the 8 fraction bits set below, and both must change together:
        // 1.25 becomes 320. A 16-bit value then reaches from -128 to just under +128.
        for (float p : v.position) image.positions.push_back(static_cast<int16_t>(std::lround(p * 256.0f)));
        image.normalIndices.push_back(v.normal);
    }
    image.positionFrac = 8;
    // Indices narrow to 16 bits, so the mesh must stay within 65536 vertices.
    for (uint32_t i : mesh.indices) image.indices.push_back(static_cast<uint16_t>(i));
    return image.Build();
}

// Has no separate matrix index or weight streams, because the influences are already inside the
// image; the palette remains a child of its own.
SceneChunk SkinImagePrimGroup(const SkinMesh& mesh, const std::string& shader) {
    PrimGroupHeader h;
    h.shader = shader;
    h.vertexFormat = kFormatNormal;
    h.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    h.indexCount = static_cast<uint32_t>(mesh.indices.size());
    h.matrixCount = static_cast<uint32_t>(mesh.palette.size());
    SceneChunk group = PrimGroupChunk(h);
    AddPalette(group, mesh.palette);
    // The reference returned by AddMemImage is to the local group, and returning by value copies
    // it before the local goes away.
    return AddMemImage(group, SkinMemImage(mesh));
}

// ---- Scenes ----

std::vector<NamedScene> GeometryScenes() {
    std::vector<NamedScene> scenes;
    // Takes the chunks by value so that they can be moved into the scene's root.
    auto add = [&](const std::string& name, std::vector<SceneChunk> chunks) {
        NamedScene s{name, SceneChunk()};
        for (SceneChunk& c : chunks) s.root.Add(std::move(c));
        scenes.push_back(std::move(s));
    };
    const QuadMesh quad = Quad(1.0f, {0, 0, 0});
    const Bounds bounds{{-1, -1, 0, 1, 1, 0}, {0, 0, 0, 1.5f}};
    // The plain 2 asks for two UV sets, which with the four flags makes 0x1832.
    const uint32_t every = kFormatNormal | kFormatColour | 2 | kFormatTangent | kFormatBinormal;
    // An indexed group with every stream, an unindexed strip with colours, and an indexed group
    // with normals and one UV set.
    std::vector<SceneChunk> forms = {QuadPrimGroup(quad, every, true), QuadPrimGroup(quad, kFormatColour, false),
                                     QuadPrimGroup(quad, kFormatNormal | kFormatUV1, true)};
    add("streamed", {GeometryChunk("streamed", 1, forms, bounds)});
    // The same three groups again, with only the name and the version changed from 1 to 2.
    add("optimised", {GeometryChunk("optimised", 2, forms, bounds)});
    // A bare header for 4 vertices and 6 indices; the streams come from the image instead of from
    // separate children.
    SceneChunk image = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 4, 6, 0});
    add("memory_image", {GeometryChunk("memory_image", 2, {AddMemImage(image, QuadMemImage(quad))})});
    const SkinMesh skin = SampleSkinMesh();
    SceneChunk skinned = SkinPrimGroup(skin, true);
    AddOffsetList(skinned, 7, {{0, {0.5f, 0, 0}}, {3, {0, 0.25f, 0}}});
    // 5 and 9 are the vertex and index counts of the sample mesh, so they must follow any change
    // to it.
    AddInstanceInfo(skinned, 1, 5, 9);
    add("skinned", {GeometryChunk("skinned", 2, {skinned, SkinPrimGroup(skin, false)})});
    // A skin's matrix-indexed image read as a plain group: the device refuses its buffer.
    add("skin_image", {GeometryChunk("skin_image", 2, {SkinImagePrimGroup(skin)})});
    std::vector<ListVertex> vertices;
    for (int i = 0; i < 4; ++i) vertices.push_back({quad.positions[i], quad.normals[i], quad.colours[i], quad.uvs[i]});
    std::vector<SceneChunk> older;
    // Each vertex type gets its own list, directly followed by a group that draws from it.
    for (uint32_t type = 0; type <= 5; ++type) {
        older.push_back(VertexListChunk(type, vertices));
        older.push_back(PrimGroupV13Chunk("m3d_default", 0, 0, 4, {0, 1, 2, 2, 1, 3}));
    }
    // A strip over vertices 1 to 3 without indices, which follows the list of type 5.
    older.push_back(PrimGroupV13Chunk("m3d_default", 1, 1, 3, {}));
    // 7 counts the six triangle groups and the strip; the six vertex lists are left out of it.
    add("older", {GeometryV13Chunk("older", 7, older, bounds)});

    // Faulty variants, one fault each.
    SceneChunk above = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 4, 6, 0});
    // Five positions under a header that says 4.
    AddVectors(above, kPositionsChunk, {quad.positions[0], quad.positions[1], quad.positions[2], quad.positions[3], {9, 9, 9}});
    AddColours(above, quad.colours);
    AddIndices(above, quad.indices);
    add("counts_above_header", {GeometryChunk("counts_above_header", 1, {above})});
    // Builds a whole group for its header alone: the children are dropped and a new index list is
    // attached. Index 4 is one past the last of the header's four vertices.
    SceneChunk past = QuadPrimGroup(quad, kFormatColour, false);
    past.children.clear();
    AddIndices(past, {0, 1, 2, 2, 1, 4});
    past.fields[5].bits = 6;  // the index count
    add("index_equals_vertex_count", {GeometryChunk("index_equals_vertex_count", 1, {past})});
    SceneChunk matrix = SkinPrimGroup(skin, true);
    // Field 0 is the count, so fields 1 to 4 are the four bytes of the first vertex, and the last
    // of them is its first influence.
    for (SceneChunk& c : matrix.children)
        if (c.id == kMatrixIndicesChunk) c.fields[4].bits = 64;  // the first vertex's fourth byte
    add("matrix_index_64", {GeometryChunk("matrix_index_64", 2, {matrix})});
    SceneChunk shortDescriptor = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 4, 6, 0});
    std::vector<uint8_t> cut = QuadMemImage(quad).descriptors();
    // The length word is taken from the shortened vector, so it says 20 and matches the bytes; it
    // is the descriptor list that breaks off.
    cut.resize(20);
    AddDescriptor(shortDescriptor, cut);
    add("short_descriptor", {GeometryChunk("short_descriptor", 2, {shortDescriptor})});
    add("prim_group_before_vertex_list",
        {GeometryV13Chunk("prim_group_before_vertex_list", 1,
                          {PrimGroupV13Chunk("m3d_default", 0, 0, 3, {}), VertexListChunk(kVertexTypeColour, vertices)})});
    // A vertex image comes ahead of the descriptor, and a complete set in the usual order follows
    // it.
    SceneChunk early = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 4, 6, 0});
    AddVertexImage(early, QuadMemImage(quad).data());
    AddMemImage(early, QuadMemImage(quad));
    add("image_before_buffer", {GeometryChunk("image_before_buffer", 2, {early})});
    // The count claims a million groups where three follow.
    add("prim_group_count_past_chunk", {GeometryChunk("prim_group_count_past_chunk", 1, forms, std::nullopt, 1000000)});
    add("more_prim_groups_than_count",
        {GeometryChunk("more_prim_groups_than_count", 1, {forms[0], forms[1]}, std::nullopt, 1)});
    SceneChunk param = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 4, 6, 0});
    AddDescriptor(param, QuadMemImage(quad).descriptors());
    // The parameter says 4096 while the length word still gives the real size.
    AddVertexImage(param, QuadMemImage(quad).data(), 4096);
    add("vertex_image_parameter_not_length", {GeometryChunk("vertex_image_parameter_not_length", 2, {param})});
    add("vertex_list_past_chunk",
        {GeometryV13Chunk("vertex_list_past_chunk", 1,
                          {VertexListChunk(kVertexTypeNormal, vertices, 100000)})});
    // Three vertices from 2 on means 2, 3 and 4, but the list ends at 3.
    add("vertices_outside_list",
        {GeometryV13Chunk("vertices_outside_list", 1,
                          {VertexListChunk(kVertexTypeColour, vertices), PrimGroupV13Chunk("m3d_default", 0, 2, 3, {})})});
    // At 12 bytes a position this count comes to 3 * 2^32 bytes, whose low 32 bits are all zero,
    // so a size worked out in 32 bits would be 0. Only four positions follow.
    SceneChunk huge = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 0x40000000, 0, 0});
    AddVectors(huge, kPositionsChunk, quad.positions);
    add("header_counts_past_chunk", {GeometryChunk("header_counts_past_chunk", 1, {huge})});
    // The header promises 3 indices for 0 vertices, and no index list is attached.
    SceneChunk empty = PrimGroupChunk({0, "m3d_default", 0, kFormatColour, 0, 3, 0});
    empty.Child(0x10011).U32(0).U32(0).U32(0).U32(0);  // a sub-chunk no loader reads
    add("indices_without_vertices", {GeometryChunk("indices_without_vertices", 1, {empty})});
    return scenes;
}

}  // namespace zvtools
