// Channel, animation and frame-controller chunks written by the scene-file writer from keys and
// fields (never as bytes), for loader tests, fuzz seeds and the scenes built on them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "math/orvMathVector.h"
#include "scene_writer.h"
#include "tVectorChannel.h"

namespace chunk_test {

using zvtools::SceneChunk;

template <class Value>
using Keys = std::vector<std::pair<uint16_t, Value>>;

// u32 n, u16 frame[n], then the values as `put` writes each; n is the number of keys unless a
// count is stated.
template <class Value, class Put>
SceneChunk KeyedChunk(uint32_t id, const Keys<Value>& keys, Put put, int64_t statedCount = -1) {
    SceneChunk c(id);
    c.U32(statedCount < 0 ? static_cast<uint32_t>(keys.size()) : static_cast<uint32_t>(statedCount));
    for (const auto& key : keys) c.U16(key.first);
    for (const auto& key : keys) put(c, key.second);
    return c;
}

inline SceneChunk Vector3DOF(const Keys<tKey3DOF>& keys) {
    return KeyedChunk(0x4801, keys, [](SceneChunk& c, const tKey3DOF& v) { c.F32(v.x).F32(v.y).F32(v.z); });
}

// 0x4800: the constant vector is in the file only for mode 3.
inline SceneChunk Vector1DOF(uint32_t component, uint32_t mode, tKey3DOF constant, const Keys<float>& keys) {
    SceneChunk c(0x4800);
    c.U32(static_cast<uint32_t>(keys.size())).U32(component).U32(mode);
    if (mode == 3) c.F32(constant.x).F32(constant.y).F32(constant.z);
    for (const auto& key : keys) c.U16(key.first);
    for (const auto& key : keys) c.F32(key.second);
    return c;
}

// 0x4802: the constant angles are always there.
inline SceneChunk Euler1DOF(uint32_t component, uint32_t mode, tKey3DOF constant, const Keys<uint16_t>& keys) {
    SceneChunk c(0x4802);
    c.U32(static_cast<uint32_t>(keys.size())).U32(component).U32(mode);
    c.F32(constant.x).F32(constant.y).F32(constant.z);
    for (const auto& key : keys) c.U16(key.first);
    for (const auto& key : keys) c.U16(key.second);
    return c;
}

inline SceneChunk Euler3DOF(const Keys<uint32_t>& keys) {
    return KeyedChunk(0x4803, keys, [](SceneChunk& c, uint32_t v) { c.U32(v); });
}

inline SceneChunk Quaternions(const Keys<OrvanicMathLibrary::Quaternion>& keys) {
    return KeyedChunk(0x4806, keys, [](SceneChunk& c, const OrvanicMathLibrary::Quaternion& q) {
        c.F32(q.w).F32(q.x).F32(q.y).F32(q.z);
    });
}

inline SceneChunk Colours(const Keys<uint32_t>& keys) {
    return KeyedChunk(0x4216, keys, [](SceneChunk& c, uint32_t v) { c.U32(v); });
}

inline SceneChunk Entities(const Keys<std::string>& keys) {
    return KeyedChunk(0x42A0, keys, [](SceneChunk& c, const std::string& name) { c.String(name); });
}

inline SceneChunk Floats(uint32_t id, std::initializer_list<float> values) {
    SceneChunk c(id);
    for (float v : values) c.F32(v);
    return c;
}

// The joint-channel wrapper around one channel chunk.
inline SceneChunk JointChannel(const std::string& name, uint32_t index, SceneChunk channel) {
    SceneChunk c(0x4702);
    c.String(name).U32(0).U32(index);
    c.Add(std::move(channel));
    return c;
}

// 0x4520: name, version, type; the type's own fields follow.
inline SceneChunk Controller(const std::string& name, uint32_t version, uint32_t type) {
    SceneChunk c(0x4520);
    c.String(name).U32(version).U32(type);
    return c;
}

// A controller of a type whose fields are a target name and an animation name, as the built-in
// types have.
inline SceneChunk Controller(const std::string& name, uint32_t type, const std::string& target,
                             const std::string& animation) {
    SceneChunk c = Controller(name, 1, type);
    c.String(target).String(animation);
    return c;
}

// A channel chunk inside a holder sub-chunk of the given id.
inline SceneChunk Holding(uint32_t id, SceneChunk channel) {
    SceneChunk c(id);
    c.Add(std::move(channel));
    return c;
}

// 0x48A0 multi-controller; track records go in 0x48A1 lists or 0x48A2 chunks added after.
inline SceneChunk MultiControllerChunk(const std::string& name, float frames, float rate, uint32_t tracks) {
    SceneChunk c(0x48A0);
    c.String(name).U32(1).F32(frames).F32(rate).U32(tracks);
    return c;
}
// A track record (controller name, window start and end, the unused third float) written on c.
inline SceneChunk& TrackRecord(SceneChunk& c, const std::string& controller, float start, float end, float extra = 0) {
    c.String(controller).F32(start).F32(end).F32(extra);
    return c;
}

// 0x4900 camera animation; channels are (0x4902 position, 0x4903 direction, 0x4904 up, 0x4905
// field of view) holders, each around a vector-channel chunk, inside the 0x4901 sub-chunk.
inline SceneChunk CameraAnimationChunk(const std::string& name, std::vector<std::pair<uint32_t, SceneChunk>> channels,
                                       uint32_t frames = 30, float rate = 30.0f, uint32_t cyclic = 1) {
    SceneChunk c(0x4900);
    c.String(name).U32(1).String("unused").U32(frames).F32(rate).U32(cyclic);
    SceneChunk holder(0x4901);
    for (auto& [id, channel] : channels) holder.Add(Holding(id, std::move(channel)));
    c.Add(std::move(holder));
    return c;
}

// 0x4980 light animation; channels are (0x4982 colour, 0x4983 position or direction, 0x4985
// enable) holders inside the 0x4981 sub-chunk.
inline SceneChunk LightAnimationChunk(const std::string& name, std::vector<std::pair<uint32_t, SceneChunk>> channels,
                                      uint32_t frames = 30, float rate = 30.0f, uint32_t cyclic = 0) {
    SceneChunk c(0x4980);
    c.String(name).U32(1).U32(frames).F32(rate).U32(cyclic);
    SceneChunk holder(0x4981);
    for (auto& [id, channel] : channels) holder.Add(Holding(id, std::move(channel)));
    c.Add(std::move(holder));
    return c;
}

// 0x3520 texture animation over the shader, its keys naming textures.
inline SceneChunk TextureAnimationChunk(const std::string& name, const std::string& shader,
                                        const Keys<std::string>& keys, uint32_t frames = 12, float rate = 30.0f,
                                        uint32_t cyclic = 1) {
    SceneChunk c(0x3520);
    c.String(name).U32(1).String(shader).U32(frames).F32(rate).U32(cyclic);
    c.Add(Holding(0x3521, Entities(keys)));
    return c;
}

struct VisibilityChannelSpec {
    std::string node;
    uint16_t start;
    std::vector<uint32_t> toggles;
};
// 0x4290 visibility animation with the stated channel count and one 0x4291 per channel given.
inline SceneChunk VisibilityAnimationChunk(const std::string& name, const std::string& scene, uint32_t count,
                                           const std::vector<VisibilityChannelSpec>& channels, uint32_t frames = 40) {
    SceneChunk c(0x4290);
    c.String(name).String(scene).U32(1).U32(frames).U32(0).U32(count);
    for (const VisibilityChannelSpec& spec : channels) {
        SceneChunk channel(0x4291);
        channel.String(spec.node).U16(spec.start).U32(static_cast<uint32_t>(spec.toggles.size()));
        for (uint32_t t : spec.toggles) channel.U32(t);
        c.Add(std::move(channel));
    }
    return c;
}

}  // namespace chunk_test
