// Scene chunks of characters that draw, for tests, benchmarks and fuzz seeds: skins 0x10001 (with
// skinned prim groups 0x10002 and bounds 0x10003, 0x10004), compound meshes 0x4510 with element
// chunks 0x4511, composite drawables 0x4512 with their lists 0x4513, 0x4514, 0x4517 and elements
// 0x4515, 0x4516, 0x4518; a grid-shaped skin mesh over any number of joints, the small sample
// character and its malformed variants.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "geometry_scenes.h"

namespace zvtools {

inline constexpr uint32_t kSkinChunk = 0x10001;
inline constexpr uint32_t kCompoundMeshChunk = 0x4510;
inline constexpr uint32_t kCompoundElementChunk = 0x4511;
inline constexpr uint32_t kCompositeChunk = 0x4512;
inline constexpr uint32_t kPoseListChunk = 0x4513;
inline constexpr uint32_t kPropListChunk = 0x4514;
inline constexpr uint32_t kPoseElementChunk = 0x4515;
inline constexpr uint32_t kPropElementChunk = 0x4516;
inline constexpr uint32_t kEffectListChunk = 0x4517;
inline constexpr uint32_t kEffectElementChunk = 0x4518;

// A skin of the prim groups after its bounds (when given); the count written is the groups'
// unless one is given.
SceneChunk SkinChunk(const std::string& name, const std::string& skeleton, const std::vector<SceneChunk>& groups,
                     const std::optional<Bounds>& bounds = std::nullopt, int64_t count = -1);

// A strip of quads in the XY plane, `columns` x `rows` vertices on a 1/8 grid, each vertex row
// weighted to joint (row * joints / rows) and the joint after it (0.75 and 0.25; the last joint
// alone). Palette position p names matrix p, so the palette is 0 .. joints - 1.
SkinMesh GridSkinMesh(int joints, int columns, int rows);

struct CompoundElement {
    std::string name;
    uint32_t joint = 0;
    std::string drawable;
    uint32_t visible = 1;
};
SceneChunk CompoundMeshChunk(const std::string& name, const std::string& skeleton,
                             const std::vector<CompoundElement>& elements, int64_t count = -1);

// Composite elements: kind is kPoseElementChunk, kPropElementChunk or kEffectElementChunk (the
// joint is written for the latter two).
struct CompositeElement {
    uint32_t kind = kPropElementChunk;
    std::string drawable;
    uint32_t translucent = 0;
    uint32_t joint = 0;
};
// A list chunk of the elements (the count written is theirs unless one is given).
SceneChunk CompositeListChunk(uint32_t listId, const std::vector<CompositeElement>& elements, int64_t count = -1);
// A composite with one list of each kind that has elements, in the order pose, prop, effect.
SceneChunk CompositeChunk(const std::string& name, const std::string& skeleton,
                          const std::vector<CompositeElement>& elements);

// The sample character over the symmetric skeleton "mino": the skeleton, a pose animation
// "mino_wave", a skin "mino_skin" of two groups (the grid mesh as vertex sub-chunks and as a
// matrix-indexed image) with bounds, quads "hat" and "boot" (geometry), a compound mesh
// "mino_parts" of the two, and a composite "mino_character" of the skin and the compound mesh
// (posed drawables), the hat on the left hand (a prop) and "sparkle", an effect the caller
// stores before loading, on the right hand.
SceneChunk SampleCharacter();
// The names of the sample character's effect and its drawables.
inline constexpr const char* kSampleEffect = "sparkle";

// Malformed characters, each of a complete scene (skeleton, quads) with one fault: a skin without
// a skeleton, more prim groups than the count, fewer, a count past the chunk, a palette matrix
// number at the palette's size, a compound mesh of count 0, one whose elements name no drawable,
// more elements than its count, a joint index past the skeleton, a composite element naming an
// unknown drawable, a prop and an effect with joint indices past the skeleton, an effect element
// naming a geometry, list counts beyond their elements, a composite without a skeleton.
std::vector<NamedScene> BrokenCharacters();

}  // namespace zvtools
