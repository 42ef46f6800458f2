// A scene of every chunk the animation loaders read so far, for the load-manager tests and the
// fuzz seeds of fuzz_anim_chunks: a skeleton, a pose animation over it with a joint channel of
// each vector and rotation kind, a test channel set (anim_load_fixture.h) with every channel kind,
// and frame controllers of the test types, of built-in types and of types nobody takes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "anim_chunks.h"
#include "character_scenes.h"

namespace anim_scene {

using chunk_test::Keys;
using zvtools::SceneChunk;

// The test channel set: string name, u32 frame count, f32 frame rate, u32 cyclic (exactly 1 is
// cyclic), u32 flags (bit 0: colour channels in temporary memory); then one channel chunk a
// sub-chunk, of any kind. No default loader takes the id.
constexpr uint32_t kChannelSetChunk = 0x7F00A001;
constexpr uint32_t kTemporaryColours = 1;
// Frame-controller types of the test handler: a controller that samples a channel set (target
// name unused), and a pose controller on a new pose of the skeleton named as the target.
constexpr uint32_t kSampledType = 10;
constexpr uint32_t kPosedType = 11;

inline SceneChunk ChannelSet(const std::string& name, uint32_t frames, float rate, uint32_t cyclic, uint32_t flags) {
    SceneChunk c(kChannelSetChunk);
    c.String(name).U32(frames).F32(rate).U32(cyclic).U32(flags);
    return c;
}

// Joint 3's translation keys and joint 1's rotation keys in EveryChannelAnimation.
inline const std::vector<uint16_t> kVectorFrames = {0, 10, 40};
inline const std::vector<zvtools::Float3> kVectorValues = {{0, 0, 0}, {10, 20, 30}, {10, -20, 0}};
inline const std::vector<zvtools::Float3> kEulerValues = {{0, 0, 0}, {0.5f, 1.0f, 1.5f}, {1.0f, 0.25f, 0.0f}};

// A pose animation of 40 frames at 30 per second over the symmetric character: rotations of every
// kind on joints 0 to 4 (Euler 1DOF, Euler 3DOF, static Euler, quaternion keys, static
// quaternion), translations of every kind on joints 0 to 4 (vector 1DOF of modes 0, 2 and 3,
// vector 3DOF, static vector).
inline SceneChunk EveryChannelAnimation(const std::string& name, const std::string& skeleton, uint32_t cyclic) {
    using namespace chunk_test;
    using zvtools::JointChannelChunk;
    SceneChunk animation = zvtools::PoseAnimationChunk(name, skeleton, 40, 30.0f, cyclic);
    animation.Add(zvtools::ChannelGroupChunk(
        zvtools::kRotationGroup,
        {JointChannelChunk(0, Euler1DOF(1, 0, {0, 0, 0}, Keys<uint16_t>{{0, 0}, {20, 0x4000}})),
         JointChannelChunk(1, zvtools::EulerKeysChunk(kVectorFrames, kEulerValues)),
         JointChannelChunk(2, zvtools::StaticEulerChunk({0.1f, 0.2f, 0.3f})),
         JointChannelChunk(3, zvtools::QuaternionKeysChunk({0, 20}, {{1, 0, 0, 0}, {0, 0, 1, 0}})),
         JointChannelChunk(4, Floats(0x4807, {0.6f, 0.8f, 0, 0}))}));
    animation.Add(zvtools::ChannelGroupChunk(
        zvtools::kTranslationGroup,
        {JointChannelChunk(0, Vector1DOF(0, 0, {0, 0, 0}, Keys<float>{{0, 1}, {20, 3}})),
         JointChannelChunk(1, Vector1DOF(1, 2, {0, 0, 0}, Keys<float>{{0, 4}, {30, 7}})),
         JointChannelChunk(2, Vector1DOF(2, 3, {5, 6, 7}, Keys<float>{{0, 0}, {10, 1}})),
         JointChannelChunk(3, zvtools::VectorKeysChunk(kVectorFrames, kVectorValues)),
         JointChannelChunk(4, zvtools::StaticVectorChunk({1, 2, 3}))}));
    return animation;
}

// A channel set of 30 frames (cyclic 1) holding a colour, an entity, a vector and a rotation
// channel; the entity keys name the skeleton, the animation and an entity nobody stored.
inline SceneChunk EveryChannelSet(const std::string& name, const std::string& skeleton, const std::string& animation,
                                  uint32_t flags) {
    using namespace chunk_test;
    SceneChunk set = ChannelSet(name, 30, 30.0f, 1, flags);
    set.Add(Colours({{0, 0xFF0000FFu}, {2, 0x80FF0000u}, {20, 0xFFFFFFFFu}}));
    set.Add(Entities({{0, skeleton}, {10, animation}, {20, "nobody"}}));
    set.Add(Vector3DOF({{0, {0, 0, 0}}, {30, {3, 6, 9}}}));
    set.Add(Quaternions({{0, {1, 0, 0, 0}}, {15, {0, 1, 0, 0}}}));
    return set;
}

// The scene: skeleton "mino", pose animation "every", channel set "set", the controllers
// "sampled" (test type over "set") and "posed" (test pose type: "mino" playing "every"), and
// controllers that yield no object: "seven" (type 7), "zero" (type 0, no handler), "skin"
// (type 4 without its skin), "lost" (the test pose type over a skeleton nobody stored).
inline SceneChunk AnimationScene() {
    using chunk_test::Controller;
    SceneChunk root;
    root.Add(zvtools::SkeletonChunk("mino", zvtools::SymmetricCharacter()));
    root.Add(EveryChannelAnimation("every", "mino", 1));
    root.Add(EveryChannelSet("set", "mino", "every", kTemporaryColours));
    root.Add(Controller("sampled", kSampledType, "", "set"));
    root.Add(Controller("posed", kPosedType, "mino", "every"));
    root.Add(Controller("seven", 7, "mino", "every"));
    root.Add(Controller("zero", 0, "mino", "every"));
    root.Add(Controller("skin", 4, "noskin", "every"));
    root.Add(Controller("lost", kPosedType, "nobody", "every"));
    return root;
}

// The names of AnimationScene's objects that load, and of its chunks that yield none.
inline const std::vector<std::string> kLoaded = {"mino", "every", "set", "sampled", "posed"};
inline const std::vector<std::string> kRefused = {"seven", "zero", "skin", "lost"};

}  // namespace anim_scene
