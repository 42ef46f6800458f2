// Scene chunks of optic effects for tests, benchmarks and fuzz seeds, written from their fields:
// the corona (0x16000, position sub-chunk 0x16F00; older 0x2400 with the position inline) and the
// lens flare (0x16001 with flares 0x16002 and the position 0x16F00; older 0x2401 with flares
// 0x2402), and a sample scene of them all.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kCoronaChunk = 0x16000;
inline constexpr uint32_t kLensFlareChunk = 0x16001;
inline constexpr uint32_t kFlareChunk = 0x16002;
inline constexpr uint32_t kOpticPositionChunk = 0x16F00;
inline constexpr uint32_t kCoronaChunkV13 = 0x2400;
inline constexpr uint32_t kLensFlareChunkV13 = 0x2401;
inline constexpr uint32_t kFlareChunkV13 = 0x2402;

typedef std::array<float, 3> Point3;

struct CoronaFields {
    std::string name = "corona";
    uint32_t version = 0;
    std::string shader = "m3d_default";
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t framesPerCell = 1, cells = 1;
    float width = 2.0f, height = 2.0f;
    float visibilityRadius = 0.25f;
    float fadeTime = 5.0f;    // the older chunk writes it as its fade rate
    float edgeRadius = 0.0f;
    uint32_t worldSize = 1;
    float frameRate = 30.0f;  // newer chunk only
    uint32_t orientation = 0; // newer chunk only
    std::optional<Point3> position = Point3{0, 0, 0};  // the older chunk writes (0, 0, 0) when unset
};
SceneChunk CoronaChunk(const CoronaFields& fields);
SceneChunk CoronaChunkV13(const CoronaFields& fields);

struct FlareFields {
    std::string shader = "m3d_default";
    uint32_t colour = 0xFFFFFFFFu;
    float distance = 0.0f;
    float width = 1.0f, height = 1.0f;
};
struct LensFlareFields {
    std::string name = "flare";
    uint32_t version = 0;
    int64_t declaredFlares = -1;  // the flares' count unless set
    float visibilityRadius = 0.25f;
    float fadeTime = 5.0f;        // the older chunk writes it as its fade rate
    float edgeRadius = 0.0f;
    float frameRate = 30.0f;      // newer chunk only
    std::optional<Point3> position = Point3{0, 0, 0};
    std::vector<FlareFields> flares = {FlareFields{}};
};
SceneChunk LensFlareChunk(const LensFlareFields& fields);
SceneChunk LensFlareChunkV13(const LensFlareFields& fields);

// Coronas of every orientation, with cells and a constant screen size, and lens flares of both
// generations (one with more flare sub-chunks than its count, one with none, one with a frame rate
// of 0), then chunks cut short and a flare count no primitive holds.
SceneChunk SampleOpticScene();

}  // namespace zvtools
