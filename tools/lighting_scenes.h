// Camera, light and light-group chunks for tests, benchmarks and fuzz seeds, written field by field
// in the order of their tables (scene_tables.h): camera 0x2200, light 0x2300, new light 0x13000
// with its direction 0x13001, position 0x13002 and cone-and-range 0x13003 sub-chunks, and light
// group 0x2380; and the faulty variants the loaders must survive.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kCameraChunk = 0x2200;
inline constexpr uint32_t kLightChunk = 0x2300;
inline constexpr uint32_t kNewLightChunk = 0x13000;
inline constexpr uint32_t kLightDirectionChunk = 0x13001;
inline constexpr uint32_t kLightPositionChunk = 0x13002;
inline constexpr uint32_t kLightConeChunk = 0x13003;
inline constexpr uint32_t kLightGroupChunk = 0x2380;

// The files' light type codes.
inline constexpr uint32_t kFilePointLight = 1;
inline constexpr uint32_t kFileDirectionalLight = 2;
inline constexpr uint32_t kFileSpotLight = 3;

struct CameraFields {
    std::string name = "camera";
    uint32_t version = 0;
    float fov = 1.5707964f;
    float aspect = 4.0f / 3.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    std::array<float, 3> position = {0, 0, 0};
    std::array<float, 3> direction = {0, 0, 1};
    std::array<float, 3> up = {0, 1, 0};
};
SceneChunk CameraChunk(const CameraFields& camera);

struct LightFields {
    std::string name = "light";
    uint32_t version = 0;
    uint32_t type = kFilePointLight;
    std::array<float, 3> vector = {0, 0, 1};  // 0x2300: position or direction
    uint32_t colour = 0xFFFFFFFF;
    std::array<float, 3> attenuation = {1, 0, 0};
    uint32_t enabled = 1;
    // 0x13000 only: the sub-chunks, each written when set.
    std::optional<std::array<float, 3>> direction;
    std::optional<std::array<float, 3>> position;
    std::optional<std::array<float, 4>> coneAndRange;  // phi, theta, falloff, range
};
// Light chunk 0x2300 (the sub-chunk fields are not used).
SceneChunk LightChunk(const LightFields& light);
// New light chunk 0x13000 with the sub-chunks that are set, in the order direction, position,
// cone.
SceneChunk NewLightChunk(const LightFields& light);

// A light group of the names; the count written is theirs unless one is given.
SceneChunk LightGroupChunk(const std::string& name, const std::vector<std::string>& lights,
                           int64_t count = -1);

struct NamedScene {
    std::string name;
    SceneChunk root;
};
// Scenes of one or a few camera and light chunks: a valid one of each kind, then the faulty
// variants (a zero, a negative and a not-a-number field of view, planes out of order, a zero
// aspect, an unknown light type, a new light of each type without its sub-chunks, a light group
// naming a light that is not there, a light-group count past the chunk's end, cut fields).
std::vector<NamedScene> LightingScenes();

}  // namespace zvtools
