// Field tables of scene-file chunks, in the order each chunk stores its fields, and scenes made
// from them. A table drives both sides of a fixture: the values a generated chunk is filled with,
// and how a walk reads them back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

struct SceneFieldSpec {
    SceneFieldKind kind;
    const char* name;
    int count = 1;       // values of this kind in a row ("three floats")
    int countFrom = -1;  // or: as many as the value of this earlier field (a u32) says
};

struct SceneChunkSpec {
    uint32_t id;
    const char* name;
    std::vector<SceneFieldSpec> fields;
    std::vector<uint32_t> subChunks;  // ids that may appear below it
};

// Camera, lights, light group, locator and game attributes with their sub-chunks.
const std::vector<SceneChunkSpec>& SceneChunkTables();
// The table of an id among `tables`, or null.
const SceneChunkSpec* FindSceneChunkSpec(const std::vector<SceneChunkSpec>& tables, uint32_t id);

// A chunk of the table's id with its fields filled from the seed (repeat counts 0 to 3, texts of
// 0 to 24 letters); no sub-chunks.
SceneChunk FillChunk(const SceneChunkSpec& spec, uint32_t seed);

// A scene of every table's chunk (those with sub-chunks get one of each), two chunks no table
// knows, one of which holds sub-chunks, and an empty one.
SceneChunk SampleScene(uint32_t seed);

// A scene of about `bytes` bytes of geometry-like chunks (a name, float positions on a smooth
// surface, u16 indices, colour words) for benchmarks; it packs about as well as real scene data.
SceneChunk BulkScene(uint32_t seed, size_t bytes);

}  // namespace zvtools
