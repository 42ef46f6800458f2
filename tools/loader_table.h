// The engine's default loaders as fixtures see them: one row per file handler and chunk loader, in
// the engine's registration order, with the smallest chunk each chunk loader accepts. The rows are
// written independently of the engine's own table, so tests can hold one against the other.
// Loaders that are not built yet have no fields here; each loader adds its smallest valid chunk as
// it lands.
#pragma once
#include <cstdint>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

struct LoaderRow {
    const char* name;       // the loader's class
    const char* extension;  // a file handler's extension; null for a chunk loader
    uint32_t chunkId;       // a chunk loader's id; 0 for a file handler
    // Writes the loader's smallest valid chunk: its fields and sub-chunks (null: none known yet).
    void (*minimal)(SceneChunk& chunk);
};

// The 7 file handlers and 48 chunk loaders in registration order.
const std::vector<LoaderRow>& LoaderRows();
// The chunk loaders' rows alone, in order.
std::vector<LoaderRow> ChunkLoaderRows();

// A chunk of the row's id holding its smallest valid fields.
SceneChunk MinimalChunk(const LoaderRow& row);
// A scene with one minimal chunk of each id given, in that order; ids no row holds get empty
// chunks.
SceneChunk OneChunkOfEach(const std::vector<uint32_t>& ids);

}  // namespace zvtools
