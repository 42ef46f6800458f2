// Scene chunks of characters for tests, benchmarks and fuzz seeds: skeletons (0x4500 with joint
// chunks 0x4501, mirror 0x4503 and lock 0x4504) from a joint table, pose animations (0x4700 with
// channel groups 0x4201 of joint channels 0x4702, and mirrors 0x4703), the channel chunks they
// hold, the symmetric character the mirror tests use, and broken variants of it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kSkeletonChunk = 0x4500;
inline constexpr uint32_t kJointChunk = 0x4501;
inline constexpr uint32_t kJointMirrorChunk = 0x4503;
inline constexpr uint32_t kJointLockChunk = 0x4504;
inline constexpr uint32_t kPoseAnimationChunk = 0x4700;
inline constexpr uint32_t kChannelGroupChunk = 0x4201;
inline constexpr uint32_t kJointChannelChunk = 0x4702;
inline constexpr uint32_t kPoseMirrorChunk = 0x4703;

// Channel group types: rotations (0 and 3), translations (1); others are skipped by readers.
inline constexpr uint32_t kRotationGroup = 0;
inline constexpr uint32_t kTranslationGroup = 1;
inline constexpr uint32_t kRotationGroupAlt = 3;

typedef std::array<float, 3> Float3;

struct CharacterJoint {
    std::string name;
    int32_t parent;
    Float3 translation;
    Float3 angles;  // the rest rotation as YZX Euler angles (radians)
    bool hasMirror = true;
    int32_t mirror = 0;
    Float3 factors = {1, 1, 1};
    bool hasLock = false;
    uint32_t lock = 0;
};

// Root, spine, and a left and a right arm of three joints each (shoulder, elbow, hand), the
// right arm the left one reflected in the YZ plane (x negated). Each arm joint mirrors onto its
// partner, the root and spine onto themselves, all with factors (1, -1, -1).
const std::vector<CharacterJoint>& SymmetricCharacter();

// The joint's rest matrix in row order (rotation, then the translation in elements 12 to 14).
std::array<float, 16> RestMatrix(const CharacterJoint& joint);

SceneChunk JointChunk(const CharacterJoint& joint);
// A skeleton of the joints; the joint count written is the table's unless one is given.
SceneChunk SkeletonChunk(const std::string& name, const std::vector<CharacterJoint>& joints,
                         int64_t jointCount = -1);

// Channels: keyed vectors (0x4801), keyed packed Euler angles (0x4803), a constant vector
// (0x4804), constant Euler angles (0x4805), keyed quaternions (0x4806, w x y z).
SceneChunk VectorKeysChunk(const std::vector<uint16_t>& frames, const std::vector<Float3>& values);
SceneChunk EulerKeysChunk(const std::vector<uint16_t>& frames, const std::vector<Float3>& angles);
SceneChunk StaticVectorChunk(const Float3& value);
SceneChunk StaticEulerChunk(const Float3& angles);
SceneChunk QuaternionKeysChunk(const std::vector<uint16_t>& frames, const std::vector<std::array<float, 4>>& values);
// The packed word of three angles: x and y in 11 bits (unit 2 pi / 2048), z in 10 bits
// (2 pi / 1024), each wrapped into its field.
uint32_t PackAngles(const Float3& angles);

// A joint-channel wrapper around one channel chunk.
SceneChunk JointChannelChunk(int32_t joint, SceneChunk channel);
// A channel group of the type over joint channels; the count written is theirs unless one is
// given.
SceneChunk ChannelGroupChunk(uint32_t type, std::vector<SceneChunk> jointChannels, int64_t count = -1);
// A pose animation's own fields; groups and mirrors are added as children.
SceneChunk PoseAnimationChunk(const std::string& name, const std::string& skeleton, uint32_t frames, float rate,
                              uint32_t cyclic);
SceneChunk PoseMirrorChunk(const std::string& name);

// An animation of the joint count with a keyed rotation and translation on every joint, the
// values drawn from the seed: keys every 10 frames over `frames` frames.
SceneChunk WaveAnimationChunk(const std::string& name, const std::string& skeleton, int joints, uint32_t frames,
                              uint32_t seed);

struct NamedChunk {
    std::string what;
    SceneChunk chunk;
};
// Skeletons of the symmetric character broken in one way each: no joints, a count beyond what
// the chunk holds, one joint chunk too few, one too many, a parent at or after its joint, a
// negative parent, a mirror joint outside the skeleton.
std::vector<NamedChunk> BrokenSkeletons(const std::string& name);

}  // namespace zvtools
