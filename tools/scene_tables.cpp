// Chunk field tables and generated scenes.
#include "scene_tables.h"

#include <cmath>

namespace zvtools {

namespace {

using K = SceneFieldKind;

// Unknown to every table: the walk skips their data.
constexpr uint32_t kUnknownLeaf = 0x7A000001;
constexpr uint32_t kUnknownParent = 0x7A000002;
constexpr uint32_t kUnknownBytes = 0x7A000003;
// The ids of the three sub-chunks that BulkScene makes follow from this one, so the three values
// after it must stay unused too.
constexpr uint32_t kBulkGeometry = 0x7A000010;

// A small deterministic generator (the same stream on every host).
class Draw {
public:
    // Next can never leave a state of 0, and the added constant keeps a seed of 0 from starting
    // there.
    explicit Draw(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1 for one step of the stream; n must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }
    // Takes one draw for the length, 0 to maxLength, then one per letter, so the text's length
    // decides where the stream stands for the fields after it.
    std::string Text(uint32_t maxLength) {
        std::string s(Below(maxLength + 1), 'a');
        for (char& c : s) c = static_cast<char>('a' + Below(26));
        return s;
    }

private:
    uint32_t state_;
};

}  // namespace

// Built once, on the first call, and then shared, so references and pointers into it stay good for
// the rest of the run. The light names of 0x2380 show a counted field: their countFrom of 1 points
// at the "count" word, the second entry of the same list.
const std::vector<SceneChunkSpec>& SceneChunkTables() {
    static const std::vector<SceneChunkSpec> tables = {
        {0x2200, "camera",
         {{K::String, "name"}, {K::U32, "version"}, {K::F32, "field of view"}, {K::F32, "aspect ratio"},
          {K::F32, "near plane"}, {K::F32, "far plane"}, {K::F32, "position", 3}, {K::F32, "direction", 3},
          {K::F32, "up", 3}},
         {}},
        {0x2300, "light",
         {{K::String, "name"}, {K::U32, "version"}, {K::U32, "type"}, {K::F32, "vector", 3}, {K::U32, "colour"},
          {K::F32, "attenuation", 3}, {K::U32, "enabled"}},
         {}},
        {0x13000, "new light",
         {{K::String, "name"}, {K::U32, "version"}, {K::U32, "type"}, {K::U32, "colour"}, {K::F32, "attenuation", 3},
          {K::U32, "enabled"}},
         {0x13001, 0x13002, 0x13003}},
        {0x13001, "light direction", {{K::F32, "direction", 3}}, {}},
        {0x13002, "light position", {{K::F32, "position", 3}}, {}},
        {0x13003, "light cone and range", {{K::F32, "phi, theta, falloff, range", 4}}, {}},
        {0x2380, "light group", {{K::String, "name"}, {K::U32, "count"}, {K::String, "light names", 1, 1}}, {}},
        {0x14000, "locator", {{K::String, "name"}, {K::U32, "header word"}, {K::F32, "position", 3}}, {}},
        {0x12000, "game attributes",
         {{K::String, "name"}, {K::U32, "version"}, {K::U32, "parameter count"}},
         {0x12001, 0x12002, 0x12003, 0x12004, 0x12005}},
        {0x12001, "integer parameter", {{K::String, "name"}, {K::U32, "value"}}, {}},
        {0x12002, "float parameter", {{K::String, "name"}, {K::F32, "value"}}, {}},
        {0x12003, "colour parameter", {{K::String, "name"}, {K::U32, "colour"}}, {}},
        {0x12004, "vector parameter", {{K::String, "name"}, {K::F32, "value", 3}}, {}},
        {0x12005, "matrix parameter", {{K::String, "name"}, {K::F32, "value", 16}}, {}},
    };
    return tables;
}

// The first match wins. The result points into `tables`, so it must not outlive the vector or a
// change to it.
const SceneChunkSpec* FindSceneChunkSpec(const std::vector<SceneChunkSpec>& tables, uint32_t id) {
    for (const SceneChunkSpec& spec : tables)
        if (spec.id == id) return &spec;
    return nullptr;
}

SceneChunk FillChunk(const SceneChunkSpec& spec, uint32_t seed) {
    // Mixing in the id gives chunks of different kinds different streams even when they share a
    // seed.
    Draw draw(seed ^ spec.id);
    SceneChunk chunk(spec.id);
    std::vector<uint64_t> values;  // per field, the last value (for repeat counts)
    for (size_t index = 0; index < spec.fields.size(); ++index) {
        const SceneFieldSpec& field = spec.fields[index];
        // A word that a later field counts by stays small.
        bool counts = false;
        // Looks ahead for a field whose countFrom names this one. Only the U32 case below acts on
        // it, so a count word has to be a U32.
        for (const SceneFieldSpec& other : spec.fields) counts = counts || other.countFrom == static_cast<int>(index);
        int count = field.count;
        // Works only for a field that comes earlier, because `values` gets its entry when a field
        // is finished. If the count word of a light group was drawn as 2, two names follow; at 0
        // none do.
        if (field.countFrom >= 0) count = static_cast<int>(values[static_cast<size_t>(field.countFrom)]);
        uint64_t last = 0;
        for (int i = 0; i < count; ++i) {
            switch (field.kind) {
                case K::U8: chunk.U8(static_cast<uint8_t>(last = draw.Below(256))); break;
                case K::U16: chunk.U16(static_cast<uint16_t>(last = draw.Below(65536))); break;
                case K::U32: chunk.U32(static_cast<uint32_t>(last = counts ? draw.Below(4) : draw.Next())); break;
                case K::U64: chunk.U64(last = (uint64_t{draw.Next()} << 32) | draw.Next()); break;
                // Divides a signed 32-bit draw by 65536, which keeps the value finite and between
                // -32768 and 32768; a draw of 0x00018000 becomes 1.5.
                case K::F32: chunk.F32(static_cast<float>(static_cast<int32_t>(draw.Next())) / 65536.0f); break;
                case K::String: chunk.String(draw.Text(24)); break;
                case K::Bytes: break;
            }
        }
        values.push_back(last);
    }
    return chunk;
}

SceneChunk SampleScene(uint32_t seed) {
    const auto& tables = SceneChunkTables();
    SceneChunk root(kSceneRootId);
    uint32_t n = seed;
    for (const SceneChunkSpec& spec : tables) {
        bool isSub = false;
        // An id that some table lists as a sub-chunk is left out at the top level, as it is
        // written below its parent instead.
        for (const SceneChunkSpec& parent : tables)
            for (uint32_t sub : parent.subChunks) isSub = isSub || sub == spec.id;
        if (isSub) continue;
        // Each chunk gets the next seed, parents before their sub-chunks: camera seed + 1, light
        // seed + 2, new light seed + 3, its three sub-chunks seed + 4 to seed + 6. Adding or
        // moving a table therefore changes the contents of the chunks after it.
        SceneChunk chunk = FillChunk(spec, ++n);
        for (uint32_t sub : spec.subChunks)
            if (const SceneChunkSpec* s = FindSceneChunkSpec(tables, sub)) chunk.Add(FillChunk(*s, ++n));
        root.Add(std::move(chunk));
    }
    Draw draw(seed);
    // This reference lives in the root's list of children, so it must not be used once the next
    // child is added to the root.
    SceneChunk& leaf = root.Child(kUnknownLeaf);
    // In big-endian order the integers come out as the bytes 01 to 0F in sequence, so a swapped or
    // misplaced field is easy to spot in a dump.
    leaf.U8(1).U16(0x0203).U32(0x04050607).U64(0x08090A0B0C0D0E0Full).String("unknown").F32(-2.5f);
    SceneChunk& parent = root.Child(kUnknownParent);
    parent.U32(draw.Next());
    // The lookup is used without a null check, so the locator's table 0x14000 has to stay in the
    // list.
    parent.Add(FillChunk(*FindSceneChunkSpec(tables, 0x14000), ++n));
    parent.Child(kUnknownBytes).Bytes(std::string(37, 'x'));
    root.Child(kUnknownBytes);
    return root;
}

SceneChunk BulkScene(uint32_t seed, size_t bytes) {
    SceneChunk root(kSceneRootId);
    Draw draw(seed);
    // Counts the root's header first, so a request of 12 bytes or fewer gives a root without
    // meshes. Otherwise the loop ends with the mesh that reaches `bytes`, and the scene can be
    // larger by part of that mesh.
    size_t total = kSceneHeaderSize;
    for (int mesh = 0; total < bytes; ++mesh) {
        SceneChunk& geometry = root.Child(kBulkGeometry);
        geometry.String("mesh_" + std::to_string(mesh)).U32(1);
        // The side is 16 to 63 points, so a mesh has at most 3,969 points and its indices fit in a
        // u16.
        const int side = 16 + static_cast<int>(draw.Below(48));
        SceneChunk& positions = geometry.Child(kBulkGeometry + 1);
        positions.U32(static_cast<uint32_t>(side * side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                positions.F32(static_cast<float>(x) * 0.25f);
                // The mesh number shifts the wave, so that meshes of the same side still differ in
                // their heights.
                positions.F32(std::sin(static_cast<float>(x + y) * 0.1f + static_cast<float>(mesh)));
                positions.F32(static_cast<float>(y) * 0.25f);
            }
        SceneChunk& indices = geometry.Child(kBulkGeometry + 2);
        // Six indices for each of the (side - 1) * (side - 1) squares: 1,350 at side 16.
        indices.U32(static_cast<uint32_t>((side - 1) * (side - 1) * 6));
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int a = y * side + x;
                // Two triangles that share an edge of the square; at side 16 the first square
                // gives 0, 1, 16 and 1, 17, 16.
                for (int v : {a, a + 1, a + side, a + 1, a + side + 1, a + side}) indices.U16(static_cast<uint16_t>(v));
            }
        SceneChunk& colours = geometry.Child(kBulkGeometry + 3);
        // One of four opaque greys, 0xFF000000 to 0xFFC0C0C0 in steps of 0x404040, so the words
        // repeat often. Unlike the two lists above, no count is written first.
        for (int i = 0; i < side * side; ++i) colours.U32(0xFF000000u | (draw.Below(4) * 0x00404040u));
        // Must come after the last sub-chunk is filled, since the length is worked out from the
        // tree as it stands.
        total += geometry.ChunkLength();
    }
    return root;
}

}  // namespace zvtools
