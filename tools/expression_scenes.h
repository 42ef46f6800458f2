// Scene chunks of expressions for tests, benchmarks and fuzz seeds: expression groups (0x4A01)
// with presets (0x4A00), expression mixers (0x4A20), expression animations (0x4A10) with their
// channels (0x4A11), vertex-offset expressions (0x4A82) and vertex-offset animations (0x4A81 with
// offsets 0x4A80).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "character_drawables.h"
#include "character_scenes.h"
#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kExpressionPresetChunk = 0x4A00;
inline constexpr uint32_t kExpressionGroupChunk = 0x4A01;
inline constexpr uint32_t kExpressionAnimationChunk = 0x4A10;
inline constexpr uint32_t kExpressionChannelChunk = 0x4A11;
inline constexpr uint32_t kExpressionMixerChunk = 0x4A20;
inline constexpr uint32_t kVertexOffsetChunk = 0x4A80;
inline constexpr uint32_t kVertexOffsetAnimationChunk = 0x4A81;
inline constexpr uint32_t kVertexOffsetExpressionChunk = 0x4A82;

struct PresetEntry {
    std::string expression;
    float state;
    float weight;
};
SceneChunk ExpressionPresetChunk(const std::string& name, const std::vector<PresetEntry>& entries);

// A group's own fields: one set number per expression; the counts written are the sets' and
// `presets` unless an expression count is given. Presets and expressions are added as children.
SceneChunk ExpressionGroupChunk(const std::string& name, const std::string& target, const std::vector<uint32_t>& sets,
                                uint32_t presets, int64_t expressionCount = -1);

SceneChunk ExpressionMixerChunk(const std::string& name, uint32_t type, const std::string& target,
                                const std::string& group);

struct ExpressionKey {
    uint16_t frame;
    float state;
    float weight;
};
SceneChunk ExpressionChannelChunk(const std::string& expression, const std::vector<ExpressionKey>& keys);
// The animation's own fields; the channel count written is `channels`. Channels are children.
SceneChunk ExpressionAnimationChunk(const std::string& name, uint32_t frames, float rate, uint32_t cyclic,
                                    uint32_t channels);

struct OffsetKey {
    float weight;
    uint32_t key;
};
SceneChunk VertexOffsetExpressionChunk(const std::string& name, const std::vector<OffsetKey>& keys);

struct VertexOffsetEntry {
    uint32_t index;
    float x, y, z;
};
// The count written is the offsets' unless one is given.
SceneChunk VertexOffsetAnimationChunk(const std::string& name, const std::vector<VertexOffsetEntry>& offsets,
                                      int64_t count = -1);

// A face driven by pose expressions: skeleton "face" (a chain of `joints` joints), group
// "faceGroup" (target "face") of `expressions` pose animations "e0", "e1", ..., each keying every
// `stride`-th joint from its own first one (rotations and translations, 40 frames, drawn from the
// seed), in sets 0 and 1 alternately, with one preset; expression animations "talk" (every
// expression keyed over 60 frames) and "smile" (the even ones). The mixer (type 1 on "face") is
// not included: its target must be in the store first.
SceneChunk PoseFaceScene(int joints, int expressions, int stride, uint32_t seed);
// The name of expression i of the face scenes.
std::string FaceExpressionName(int i);

// The face: skeleton "faceBones" (root, jaw, brow), skin "face" of one grid-shaped skinned prim
// group (6 x 6 vertices, row r at height r / 8) whose offset lists have keys 1 (the mouth rows
// down by 1/16 at full strength), 2 (the mouth rows wide), 3 (the brow row up) and 4 (vertex 0
// forward); group "faceExpressions" (target "face") of pose expressions "jawOpen" (set 0) and
// "browUp" (set 1) and vertex-offset expressions "smile" (keys 1 at 0.5 and 2 at 1.0, set 0),
// "raise" (key 3, set 1) and "poke" (key 4, set 2), with the preset "happy"; mixers "facePose"
// (type 1) and "faceShape" (type 3) on the skin; expression animation "talk" (all five, with a
// channel "nobody" that names none) and vertex-offset animation "drift".
SceneChunk SampleFace();
// The face with one fault each: a channel naming an unknown expression, more expression and
// preset sub-chunks than the header counts, a set number of 3, offsets whose vertex indices lie
// past the prim group, a group that uses set 2 only, and a mixer chunk of type 2.
std::vector<NamedScene> BrokenFaces();

}  // namespace zvtools
