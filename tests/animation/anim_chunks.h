// Channel and frame-controller chunks written by the scene-file writer from keys and fields (never
// as bytes), for loader tests, fuzz seeds and the scenes built on them.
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

}  // namespace chunk_test
