// Fuzz target: the input as a scene file in memory, loaded through the load manager with the
// default loaders into a section of its own, which is then emptied. It reaches every chunk loader
// built so far. A load that fails must say why in the debug log; nothing may crash or read
// outside its buffers. Seeded with the scene writer's fixtures (zvscene seeds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "m3dDefaultLoaders.h"
#include "orvDebug.h"
#include "tDebug.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"

namespace {

int s_Warnings = 0;

struct Loader {
    Loader() {
        // The reader's warnings would flood the output; they are counted instead.
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][1] = [](const char*) { ++s_Warnings; };
        inventory = new tInventory();
        inventory->AddRef();
        inventory->AddSection("fuzz");
        // Loaded at once on this thread: no platform, so no load task.
        manager = new tLoadManager(64);
        manager->AddRef();
        manager->SetDefaultStore(inventory);
        m3d::InstallDefaultLoaders(manager);
    }
    tInventory* inventory;
    tLoadManager* manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static Loader loader;
    auto* bytes = new unsigned char[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    tFileMem* file = new tFileMem(bytes, static_cast<unsigned int>(size), true);
    s_Warnings = 0;
    loader.inventory->PushSection("fuzz");
    const tLoadStatus status = loader.manager->Load(file);
    loader.inventory->PopSection();
    loader.inventory->RemoveSectionElements("fuzz");
    if (status != LOAD_OK && s_Warnings == 0) {
        std::fprintf(stderr, "fuzz_scene_file: a failed load logged no warning\n");
        std::abort();
    }
    return 0;
}
