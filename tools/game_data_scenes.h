// Locator (0x14000) and game-attribute (0x12000, parameters 0x12001-0x12005) chunks for tests,
// benchmarks and fuzz seeds, written field by field in the order of their tables
// (scene_tables.h); and the faulty variants the loaders must survive.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lighting_scenes.h"
#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kLocatorChunk = 0x14000;
inline constexpr uint32_t kGameAttrChunk = 0x12000;
inline constexpr uint32_t kIntegerParameter = 0x12001;
inline constexpr uint32_t kFloatParameter = 0x12002;
inline constexpr uint32_t kColourParameter = 0x12003;
inline constexpr uint32_t kVectorParameter = 0x12004;
inline constexpr uint32_t kMatrixParameter = 0x12005;
inline constexpr uint32_t kBillboardChunk = 0x17000;
inline constexpr uint32_t kBillboardModeVersion = 15000;

SceneChunk LocatorChunk(const std::string& name, uint32_t header, const std::array<float, 3>& position);

// One parameter sub-chunk: its name, then its value as 32-bit words (integers and colours as
// they are, floats by their bit pattern). Any number of words may be given, to write short or
// long values.
struct GameAttrParameter {
    uint32_t id = kIntegerParameter;
    std::string name;
    std::vector<uint32_t> words;
};
GameAttrParameter IntegerParameter(const std::string& name, uint32_t value);
GameAttrParameter FloatParameter(const std::string& name, float value);
GameAttrParameter ColourParameter(const std::string& name, uint32_t colour);
GameAttrParameter VectorParameter(const std::string& name, const std::array<float, 3>& value);
GameAttrParameter MatrixParameter(const std::string& name, const std::array<float, 16>& value);

SceneChunk GameAttrChunk(const std::string& name, uint32_t version, uint32_t count,
                         const std::vector<GameAttrParameter>& parameters);

// A billboard chunk's fields; the axis-mode word is written only when the version is 15000.
struct BillboardFields {
    std::string name;
    uint32_t version = kBillboardModeVersion;
    std::string shader = "m3d_default";
    uint32_t colour = 0xFFFFFFFFu;
    float width = 2.0f, height = 2.0f;
    uint32_t depthTest = 1, depthWrite = 1, fog = 1;
    uint32_t axisMode = 0;
};
SceneChunk BillboardChunk(const BillboardFields& fields);

// Scenes of locators and game-attribute sets: a valid one with every parameter kind, then the
// faulty variants (more parameters of a kind than the count, a count of 0 with parameters, a
// count far past the chunk, short values, a 255-character name, cut fields, an unknown
// sub-chunk); billboards of each axis mode, of another version, with an unknown shader, a
// 255-character shader name, an axis mode past 3 and cut fields.
std::vector<NamedScene> GameDataScenes();

}  // namespace zvtools
