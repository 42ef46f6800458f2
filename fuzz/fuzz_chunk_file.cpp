// Fuzz target: the input as a scene file in memory (plain or compressed, either byte order),
// walked to the end by the chunk reader with every chunk the field tables know read field by
// field. Seeded with the scene writer's fixtures (zvscene seeds).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/scene_walk.h"
#include "orvDebug.h"
#include "scene_tables.h"
#include "tFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The reader's warnings would flood the output.
    g_pDebugHandler = [](const char*) {};
    auto* bytes = new unsigned char[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    tFileMem* file = new tFileMem(bytes, static_cast<unsigned int>(size), true);
    file->AddRef();
    bool error = false;
    WalkScene(file, zvtools::SceneChunkTables(), &error);
    file->Release();
    return 0;
}
