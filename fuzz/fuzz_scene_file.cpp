// Fuzz target: the input as a scene file in memory, loaded through the load manager with the
// default loaders into a section of its own, which is then emptied. It reaches every chunk loader
// built so far; the render context runs on the console device, so shaders and textures are the
// console's, and the sky-slot buffer is reserved in audio RAM. A load that fails must say why in
// the debug log; nothing may crash or read outside its buffers. Seeded with the scene writer's
// fixtures (zvscene seeds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ar.h"
#include "m3dDefaultLoaders.h"
#include "orvDebug.h"
#include "orvMemory.h"
#include "orvMemorySpace.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tTextureLoader.h"

namespace {

int s_Warnings = 0;

struct Loader {
    Loader() {
        // The reader's warnings would flood the output; they are counted instead.
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][1] = [](const char*) { ++s_Warnings; };
        orvMemoryInitialize();
        hostArqInit();
        void* sky = orvMemoryGetAramAllocator()->GetMemory(tTextureLoader::SKY_BUFFER_BYTES);
        g_pTextureAramAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sky));
        tPlatform* platform = tPlatform::Create();
        tContextInitData init;
        tContext* context = platform ? platform->CreateContext(&init) : nullptr;
        if (!context) std::abort();
        // Loaded at once on this thread, through the render context's load manager.
        inventory = context->GetInventory();
        inventory->AddSection("fuzz");
        manager = context->GetLoadManager();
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
