// Character drawables: skins, compound meshes, composites, the sample character and its faults.
#include "character_drawables.h"

#include <utility>

namespace zvtools {

namespace {

// Builds character scenes as trees of chunks: skins, compound meshes and composites that refer to
// skeletons and drawables by name. The public builders write each chunk's fields in a fixed order
// and let most counts be overridden, so the same code makes sound and inconsistent chunks.
// SampleCharacter assembles one complete character from the shared sample pieces. BrokenCharacters
// starts from the same skeleton and a quad, and adds chunks with one kind of fault per scene,
// partly by editing fields by position.
constexpr uint32_t kFormatColour = 0x20;  // the vertex format's colour bit

// A negative count means the real size. Any other value is written as given, so a chunk can claim
// 1 element while holding 2.
uint32_t CountOf(size_t size, int64_t count) {
    return static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(size));
}

// Any kind other than pose or prop is taken as an effect.
uint32_t ListOf(uint32_t kind) {
    return kind == kPoseElementChunk ? kPoseListChunk : kind == kPropElementChunk ? kPropListChunk : kEffectListChunk;
}

// Pose elements have no joint field, so the joint given for one is ignored; prop and effect
// elements carry it last.
SceneChunk ElementChunk(const CompositeElement& e) {
    SceneChunk chunk(e.kind);
    chunk.String(e.drawable).U32(e.translucent);
    if (e.kind != kPoseElementChunk) chunk.U32(e.joint);
    return chunk;
}

SceneChunk Quad(const std::string& name, float size, const Vec3& centre) {
    // The qualifier is needed: inside this namespace a plain Quad would find this function and not
    // the mesh builder.
    const QuadMesh quad = zvtools::Quad(size, centre);
    // The box's corners lie about 1.41 times size from the centre, so 1.8 leaves room: for 0.25
    // the radius is 0.45 against 0.354.
    const float r = size * 1.8f;
    const Bounds bounds{{centre[0] - size, centre[1] - size, centre[2], centre[0] + size, centre[1] + size, centre[2]},
                        {centre[0], centre[1], centre[2], r}};
    return GeometryChunk(name, 2, {QuadPrimGroup(quad, kFormatColour, true)}, bounds);
}

// The sample's pieces, each fault built from them.
SceneChunk SampleSkeleton() { return SkeletonChunk("mino", SymmetricCharacter()); }

// The skeleton is only a name here, which lets BrokenCharacters pass one that no chunk defines.
SceneChunk SampleSkin(const std::string& name, const std::string& skeleton) {
    const SkinMesh mesh = GridSkinMesh(static_cast<int>(SymmetricCharacter().size()), 4, 8);
    // The second group is the same grid moved half a unit along x, so the two groups can be told
    // apart by position.
    SkinMesh shifted = mesh;
    for (SkinMesh::Vertex& v : shifted.vertices) v.position[0] += 0.5f;
    // The grid spans x from -0.25 to 0.125 and its shifted copy reaches 0.625; y runs from 0 to
    // 7/8. Box and sphere cover both groups, so a change of grid size or shift must be carried
    // over here.
    const Bounds bounds{{-0.25f, 0, 0, 0.75f, 0.875f, 0}, {0.25f, 0.4375f, 0, 0.75f}};
    return SkinChunk(name, skeleton, {SkinPrimGroup(mesh, true), SkinImagePrimGroup(shifted)}, bounds);
}

std::vector<CompositeElement> SampleElements() {
    return {{kPoseElementChunk, "mino_skin", 0, 0},
            {kPoseElementChunk, "mino_parts", 0, 0},
            {kPropElementChunk, "hat", 0, 4},
            {kEffectElementChunk, kSampleEffect, 1, 7}};
}

}  // namespace

// The count is the fourth field, after name, zero and skeleton; BrokenCharacters relies on that
// position. Without bounds the box and sphere children are left out.
SceneChunk SkinChunk(const std::string& name, const std::string& skeleton, const std::vector<SceneChunk>& groups,
                     const std::optional<Bounds>& bounds, int64_t count) {
    SceneChunk skin(kSkinChunk);
    skin.String(name).U32(0).String(skeleton).U32(CountOf(groups.size(), count));
    if (bounds) {
        SceneChunk& box = skin.Child(kBoxChunk);
        for (float f : bounds->box) box.F32(f);
        SceneChunk& sphere = skin.Child(kSphereChunk);
        for (float f : bounds->sphere) sphere.F32(f);
    }
    for (const SceneChunk& g : groups) skin.Add(g);
    return skin;
}

// Makes a flat grid in the z = 0 plane, with points 1/8 apart, whose rows are spread over the
// joints from bottom to top. Joint numbers are stored in 8 bits, so joints must not exceed 256.
SkinMesh GridSkinMesh(int joints, int columns, int rows) {
    SkinMesh mesh;
    for (int r = 0; r < rows; ++r) {
        // With 8 joints and 8 rows each row has its own joint; with 8 joints and 2 rows the rows
        // get joints 0 and 4.
        const int joint = r * joints / rows;
        // The last joint has no successor to blend with, so its rows follow it alone at full
        // weight; other rows take a quarter from the next joint.
        const bool last = joint + 1 >= joints;
        for (int c = 0; c < columns; ++c) {
            SkinMesh::Vertex v{};
            // The halving is done in integers, so 4 columns run from -0.25 to 0.125 and are not
            // centred on zero.
            v.position = {static_cast<float>(c - columns / 2) / 8.0f, static_cast<float>(r) / 8.0f, 0.0f};
            v.normal = 1;  // +z
            v.influences = last ? 1 : 2;
            v.matrices = {static_cast<uint8_t>(joint), static_cast<uint8_t>(last ? 0 : joint + 1), 0};
            v.weights = last ? std::array<float, 2>{1.0f, 0.0f} : std::array<float, 2>{0.75f, 0.25f};
            mesh.vertices.push_back(v);
        }
    }
    // Both loops stop one short because each square needs a right and an upper neighbour: 4 by 8
    // points give 3 x 7 squares and 126 indices.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const uint32_t a = static_cast<uint32_t>(r * columns + c), b = a + 1;
            const uint32_t d = a + static_cast<uint32_t>(columns), e = d + 1;
            // Both triangles run counter-clockwise seen from +z, in line with the normal. In a
            // grid of 4 columns the first square gives 0 1 4 and 4 1 5.
            for (uint32_t i : {a, b, d, d, b, e}) mesh.indices.push_back(i);
        }
    // Entry j holds j, so the joint numbers stored in the vertices also serve as palette
    // positions.
    for (int j = 0; j < joints; ++j) mesh.palette.push_back(static_cast<uint32_t>(j));
    return mesh;
}

// The elements are all written whatever count says; only the count field changes.
SceneChunk CompoundMeshChunk(const std::string& name, const std::string& skeleton,
                             const std::vector<CompoundElement>& elements, int64_t count) {
    SceneChunk mesh(kCompoundMeshChunk);
    mesh.String(name).String(skeleton).U32(CountOf(elements.size(), count));
    for (const CompoundElement& e : elements)
        mesh.Child(kCompoundElementChunk).String(e.name).U32(e.joint).String(e.drawable).U32(e.visible);
    return mesh;
}

SceneChunk CompositeListChunk(uint32_t listId, const std::vector<CompositeElement>& elements, int64_t count) {
    SceneChunk list(listId);
    list.U32(CountOf(elements.size(), count));
    for (const CompositeElement& e : elements) list.Add(ElementChunk(e));
    return list;
}

// Sorts the elements into one list per kind, in the order pose, prop, effect, and keeps their
// given order within a kind. Elements of another kind are dropped.
SceneChunk CompositeChunk(const std::string& name, const std::string& skeleton,
                          const std::vector<CompositeElement>& elements) {
    SceneChunk composite(kCompositeChunk);
    composite.String(name).String(skeleton);
    for (uint32_t kind : {kPoseElementChunk, kPropElementChunk, kEffectElementChunk}) {
        std::vector<CompositeElement> these;
        for (const CompositeElement& e : elements)
            if (e.kind == kind) these.push_back(e);
        // A kind without elements gets no list at all, rather than an empty one.
        if (!these.empty()) composite.Add(CompositeListChunk(ListOf(kind), these));
    }
    return composite;
}

// What is referred to comes first: the skeleton, then the skin and quads, then the compound mesh
// that uses the quads, and last the composite that names them.
SceneChunk SampleCharacter() {
    SceneChunk root;
    root.Add(SampleSkeleton());
    root.Add(WaveAnimationChunk("mino_wave", "mino", static_cast<int>(SymmetricCharacter().size()), 40, 7));
    root.Add(SampleSkin("mino_skin", "mino"));
    root.Add(Quad("hat", 0.25f, {0, 0.25f, 0}));
    root.Add(Quad("boot", 0.25f, {0, -0.25f, 0}));
    root.Add(CompoundMeshChunk("mino_parts", "mino", {{"hat_part", 4, "hat", 1}, {"boot_part", 7, "boot", 1}}));
    root.Add(CompositeChunk("mino_character", "mino", SampleElements()));
    return root;
}

std::vector<NamedScene> BrokenCharacters() {
    std::vector<NamedScene> out;
    // Every scene gets the skeleton "mino" and the quad "hat", so references to these two resolve
    // and the fault lies in the added chunks.
    auto add = [&](const std::string& what, std::vector<SceneChunk> chunks) {
        NamedScene s{what, SceneChunk()};
        s.root.Add(SampleSkeleton());
        s.root.Add(Quad("hat", 0.25f, {0, 0.25f, 0}));
        for (SceneChunk& c : chunks) s.root.Add(std::move(c));
        out.push_back(std::move(s));
    };
    const SceneChunk skin = SampleSkin("skin", "mino");
    SceneChunk noSkeleton = SampleSkin("skin", "nobody");
    add("skin_without_skeleton", {noSkeleton});
    SceneChunk more = skin;
    // Field 3 is the group count. The skin holds two groups, so 1 is too few here and 3 is too
    // many below.
    more.fields[3].bits = 1;
    add("skin_more_groups_than_count", {more});
    SceneChunk fewer = skin;
    fewer.fields[3].bits = 3;
    add("skin_fewer_groups_than_count", {fewer});
    SceneChunk past = skin;
    past.fields[3].bits = 0x10000000u;
    add("skin_count_past_chunk", {past});
    // Palette matrix number 9 of a palette of 8 joints + 1 matrices.
    SkinMesh mesh = GridSkinMesh(8, 2, 2);
    mesh.palette = {9, 0};
    add("skin_palette_past_matrices", {SkinChunk("skin", "mino", {SkinPrimGroup(mesh, true)})});
    add("compound_count_zero", {CompoundMeshChunk("parts", "mino", {{"a", 1, "hat", 1}}, 0)});
    add("compound_without_drawables", {CompoundMeshChunk("parts", "mino", {{"a", 1, "nothing", 1}, {"b", 2, "none", 1}})});
    add("compound_more_elements_than_count", {CompoundMeshChunk("parts", "mino", {{"a", 1, "hat", 1}, {"b", 2, "hat", 1}}, 1)});
    add("compound_fewer_elements_than_count", {CompoundMeshChunk("parts", "mino", {{"a", 1, "hat", 1}}, 2)});
    // The skeleton's joints are 0 to 7, so 8 is the first one past the end; 0xFFFFFFFF would be -1
    // if read as signed.
    add("compound_joint_past_skeleton", {CompoundMeshChunk("parts", "mino", {{"a", 8, "hat", 1}, {"b", 0xFFFFFFFFu, "hat", 1}})});
    add("compound_without_skeleton", {CompoundMeshChunk("parts", "nobody", {{"a", 1, "hat", 1}})});
    // The unknown name stands beside a valid prop, so the composite still has one usable element.
    add("composite_unknown_drawable",
        {CompositeChunk("composite", "mino", {{kPoseElementChunk, "nothing", 0, 0}, {kPropElementChunk, "hat", 0, 1}})});
    add("composite_joint_past_skeleton",
        {CompositeChunk("composite", "mino", {{kPropElementChunk, "hat", 0, 8}, {kEffectElementChunk, kSampleEffect, 0, 0x80000000u}})});
    // "hat" does exist in the scene, but as a quad, so the lookup by name alone would not show the
    // mismatch.
    add("composite_effect_not_an_effect", {CompositeChunk("composite", "mino", {{kEffectElementChunk, "hat", 1, 1}})});
    SceneChunk counted = CompositeChunk("composite", "mino", {{kPropElementChunk, "hat", 1, 1}});
    // Props are the only kind present, so child 0 is their list and its field 0 the count: 40
    // claimed, one element held.
    counted.children[0].fields[0].bits = 40;
    add("composite_list_count_beyond_elements", {counted});
    add("composite_without_skeleton", {CompositeChunk("composite", "nobody", SampleElements())});
    return out;
}

}  // namespace zvtools
