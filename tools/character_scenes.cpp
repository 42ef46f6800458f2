// Character scene chunks: skeletons, pose animations, their channels and broken variants.
#include "character_scenes.h"

#include <cmath>
#include <utility>

#include "math/orvMathVector.h"

namespace zvtools {

namespace {

// A small deterministic generator (the same stream on every host).
class Draw {
public:
    // The added constant keeps seed 0 from starting the state at 0, a value the shifts and xors in
    // Signed could never leave. The multiplier is odd, so two different seeds never start from the
    // same state.
    explicit Draw(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    // (-1, 1).
    float Signed() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The 32 state bits are read as a signed number and divided by 2^31: 0x40000000 gives 0.5
        // and 0xC0000000 gives -0.5.
        return static_cast<float>(static_cast<int32_t>(state_)) / 2147483648.0f;
    }

private:
    uint32_t state_;
};

CharacterJoint Joint(const char* name, int32_t parent, Float3 translation, Float3 angles, int32_t mirror) {
    CharacterJoint joint;
    joint.name = name;
    joint.parent = parent;
    joint.translation = translation;
    joint.angles = angles;
    joint.mirror = mirror;
    joint.factors = {1, -1, -1};
    return joint;
}

}  // namespace

// Table position is the joint number that parent and mirror refer to, so inserting a row means
// renumbering both. Parents stand before their children, and partners name each other: 2 and 5, 3
// and 6, 4 and 7. The right arm negates the x translation and the y and z angles of the left. The
// table is built on the first call and shared by reference, so callers that need changes copy it.
const std::vector<CharacterJoint>& SymmetricCharacter() {
    static const std::vector<CharacterJoint> joints = {
        Joint("root", -1, {0, 1, 0}, {0.2f, 0, 0}, 0),
        Joint("spine", 0, {0, 0.5f, 0.1f}, {-0.1f, 0, 0}, 1),
        Joint("l_shoulder", 1, {0.3f, 0.4f, 0}, {0.1f, 0.4f, 0.3f}, 5),
        Joint("l_elbow", 2, {0.4f, 0, 0.05f}, {0.2f, -0.3f, 0.5f}, 6),
        Joint("l_hand", 3, {0.3f, -0.05f, 0}, {-0.4f, 0.2f, 0.1f}, 7),
        Joint("r_shoulder", 1, {-0.3f, 0.4f, 0}, {0.1f, -0.4f, -0.3f}, 2),
        Joint("r_elbow", 5, {-0.4f, 0, 0.05f}, {0.2f, 0.3f, -0.5f}, 3),
        Joint("r_hand", 6, {-0.3f, -0.05f, 0}, {-0.4f, -0.2f, -0.1f}, 4),
    };
    return joints;
}

std::array<float, 16> RestMatrix(const CharacterJoint& joint) {
    OrvanicMathLibrary::Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(joint.angles[0], joint.angles[1], joint.angles[2]);
    m.FillTranslate(OrvanicMathLibrary::Vector(joint.translation[0], joint.translation[1], joint.translation[2]));
    std::array<float, 16> out;
    for (int i = 0; i < 16; ++i) out[i] = m.m[i];
    return out;
}

SceneChunk JointChunk(const CharacterJoint& joint) {
    SceneChunk chunk(kJointChunk);
    // A root's parent of -1 is written as 0xFFFFFFFF.
    chunk.String(joint.name).U32(static_cast<uint32_t>(joint.parent)).U32(0xA5A5A5A5u);
    for (int i = 0; i < 4; ++i) chunk.U32(0);
    for (float element : RestMatrix(joint)) chunk.F32(element);
    if (joint.hasMirror) {
        SceneChunk& mirror = chunk.Child(kJointMirrorChunk);
        mirror.U32(static_cast<uint32_t>(joint.mirror));
        for (float factor : joint.factors) mirror.F32(factor);
    }
    if (joint.hasLock) chunk.Child(kJointLockChunk).U32(joint.lock);
    return chunk;
}

// A negative jointCount means "use the table's size", while 0 is a real count to write. The count
// changes only the header word: a chunk is added for each joint in the table either way, which is
// how BrokenSkeletons makes the two disagree.
SceneChunk SkeletonChunk(const std::string& name, const std::vector<CharacterJoint>& joints, int64_t jointCount) {
    SceneChunk chunk(kSkeletonChunk);
    chunk.String(name).U32(1).U32(static_cast<uint32_t>(jointCount >= 0 ? jointCount : static_cast<int64_t>(joints.size())));
    for (const CharacterJoint& joint : joints) chunk.Add(JointChunk(joint));
    return chunk;
}

// The frames and the values are two separate runs, and the count comes from the frames alone.
// Nothing compares the lengths, so the caller must pass one value per frame.
SceneChunk VectorKeysChunk(const std::vector<uint16_t>& frames, const std::vector<Float3>& values) {
    SceneChunk chunk(0x4801);
    chunk.U32(static_cast<uint32_t>(frames.size()));
    for (uint16_t frame : frames) chunk.U16(frame);
    for (const Float3& v : values) chunk.F32(v[0]).F32(v[1]).F32(v[2]);
    return chunk;
}

uint32_t PackAngles(const Float3& angles) {
    auto field = [](float a, long steps) {
        long v = std::lround(a / 6.28318530718f * static_cast<float>(steps));
        // The % operator keeps the sign of a negative value, so steps is added and the remainder
        // taken again. With 2048 steps, -pi/2 rounds to -512 and becomes 1536, and a full turn of
        // 2048 becomes 0. Unwrapped, either would spill into the bits of the neighbouring angle.
        return static_cast<uint32_t>(((v % steps) + steps) % steps);
    };
    // The fields fill the word exactly: x in bits 0 to 10, y in 11 to 21, z in 22 to 31. Angles
    // (pi/2, pi, -pi/2) pack as 512, 1024 and 768.
    return field(angles[0], 2048) | (field(angles[1], 2048) << 11) | (field(angles[2], 1024) << 22);
}

SceneChunk EulerKeysChunk(const std::vector<uint16_t>& frames, const std::vector<Float3>& angles) {
    SceneChunk chunk(0x4803);
    chunk.U32(static_cast<uint32_t>(frames.size()));
    for (uint16_t frame : frames) chunk.U16(frame);
    for (const Float3& a : angles) chunk.U32(PackAngles(a));
    return chunk;
}

SceneChunk StaticVectorChunk(const Float3& value) {
    SceneChunk chunk(0x4804);
    chunk.F32(value[0]).F32(value[1]).F32(value[2]);
    return chunk;
}

// Unlike the keyed form, these angles stay full floats, neither rounded to a step nor wrapped.
SceneChunk StaticEulerChunk(const Float3& angles) {
    SceneChunk chunk(0x4805);
    chunk.F32(angles[0]).F32(angles[1]).F32(angles[2]);
    return chunk;
}

SceneChunk QuaternionKeysChunk(const std::vector<uint16_t>& frames, const std::vector<std::array<float, 4>>& values) {
    SceneChunk chunk(0x4806);
    chunk.U32(static_cast<uint32_t>(frames.size()));
    for (uint16_t frame : frames) chunk.U16(frame);
    for (const auto& q : values) chunk.F32(q[0]).F32(q[1]).F32(q[2]).F32(q[3]);
    return chunk;
}

SceneChunk JointChannelChunk(int32_t joint, SceneChunk channel) {
    SceneChunk chunk(kJointChannelChunk);
    chunk.String("channel").U32(0).U32(static_cast<uint32_t>(joint));
    chunk.Add(std::move(channel));
    return chunk;
}

// The type is field 0 and the count field 1. PoseFaceScene rewrites the count by that position, so
// the order of these two must stay.
SceneChunk ChannelGroupChunk(uint32_t type, std::vector<SceneChunk> jointChannels, int64_t count) {
    SceneChunk chunk(kChannelGroupChunk);
    chunk.U32(type).U32(static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(jointChannels.size())));
    for (SceneChunk& channel : jointChannels) chunk.Add(std::move(channel));
    return chunk;
}

SceneChunk PoseAnimationChunk(const std::string& name, const std::string& skeleton, uint32_t frames, float rate,
                              uint32_t cyclic) {
    SceneChunk chunk(kPoseAnimationChunk);
    chunk.String(name).U32(1).String(skeleton).U32(frames).F32(rate).U32(cyclic);
    return chunk;
}

SceneChunk PoseMirrorChunk(const std::string& name) {
    SceneChunk chunk(kPoseMirrorChunk);
    chunk.String(name);
    return chunk;
}

SceneChunk WaveAnimationChunk(const std::string& name, const std::string& skeleton, int joints, uint32_t frames,
                              uint32_t seed) {
    Draw draw(seed);
    std::vector<uint16_t> keys;
    // The loop stops short of `frames` and the last key is pushed separately, so the final frame
    // is keyed exactly once: 40 gives 0, 10, 20, 30, 40, and 45 gives 0 to 40 and then 45. Frame
    // numbers are stored in 16 bits, so `frames` must not exceed 65535.
    for (uint32_t f = 0; f < frames; f += 10) keys.push_back(static_cast<uint16_t>(f));
    keys.push_back(static_cast<uint16_t>(frames));
    std::vector<SceneChunk> rotations, translations;
    for (int j = 0; j < joints; ++j) {
        std::vector<Float3> angles, positions;
        for (size_t k = 0; k < keys.size(); ++k) {
            // Braced lists evaluate left to right, so the draws fall on x, y, z in the same order
            // with every compiler. Each key takes three draws for its angles and then three for
            // its position; extra joints leave the earlier joints' values alone, but extra keys
            // shift the values of every joint after the first.
            angles.push_back({draw.Signed() * 1.2f, draw.Signed() * 1.2f, draw.Signed() * 1.2f});
            positions.push_back({draw.Signed(), draw.Signed(), draw.Signed()});
        }
        rotations.push_back(JointChannelChunk(j, EulerKeysChunk(keys, angles)));
        translations.push_back(JointChannelChunk(j, VectorKeysChunk(keys, positions)));
    }
    SceneChunk chunk = PoseAnimationChunk(name, skeleton, frames, 30.0f, 1);
    chunk.Add(ChannelGroupChunk(kRotationGroup, std::move(rotations)));
    chunk.Add(ChannelGroupChunk(kTranslationGroup, std::move(translations)));
    return chunk;
}

std::vector<NamedChunk> BrokenSkeletons(const std::string& name) {
    const std::vector<CharacterJoint>& joints = SymmetricCharacter();
    const int64_t count = static_cast<int64_t>(joints.size());
    std::vector<NamedChunk> out;
    // All eight joint chunks are still present here; only the header says 0.
    out.push_back({"no joints", SkeletonChunk(name, joints, 0)});
    out.push_back({"a count beyond the chunk", SkeletonChunk(name, joints, 0x7FFFFFFF)});
    out.push_back({"one joint chunk too few", SkeletonChunk(name, joints, count + 1)});
    out.push_back({"one joint chunk too many", SkeletonChunk(name, joints, count - 1)});
    // Each later case starts again from the unbroken table, so changes don't pile up from one case
    // to the next.
    std::vector<CharacterJoint> changed = joints;
    changed[3].parent = 3;
    out.push_back({"a parent that is the joint itself", SkeletonChunk(name, changed)});
    changed = joints;
    changed[2].parent = 6;
    out.push_back({"a parent after its joint", SkeletonChunk(name, changed)});
    changed = joints;
    changed[4].parent = -1;
    out.push_back({"a negative parent", SkeletonChunk(name, changed)});
    changed = joints;
    // The last valid index is 7, so 8 is the first one past the end; the -2 on the next joint
    // covers the other side of the range.
    changed[5].mirror = static_cast<int32_t>(count);
    changed[6].mirror = -2;
    out.push_back({"mirror joints outside the skeleton", SkeletonChunk(name, changed)});
    return out;
}

}  // namespace zvtools
