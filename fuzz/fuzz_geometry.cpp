// Fuzz target: geometry and prim groups on the console device. The input is a scene file; every
// geometry chunk in it is loaded through the default loaders into a section of its own and drawn
// once, and every prim-group chunk at its top level is also read as the skin loader reads it (in
// both forms, over a palette of eight matrices) and drawn, instanced too. Nothing may crash or read
// or write outside its buffers. Seeded with the geometry scenes of the fixture tool and their
// skinned prim groups on their own (written by geometry_seeds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gx_control.h"
#include "m3dDefaultLoaders.h"
#include "mddiExtensions.h"
#include "orvDebug.h"
#include "os_control.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tGeometry.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tPrimGroup.h"
#include "vi_control.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;

struct Engine {
    Engine() {
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
        hostOsControlSetVirtualTime(true);
        hostGxControlReset();
        hostViControlReset();
        tPlatform* platform = tPlatform::Create();
        if (!platform || !(context = platform->CreateContext(nullptr))) std::abort();
        m3d::InstallDefaultLoaders();
        context->GetInventory()->AddSection("fuzz");
        for (int i = 0; i < 8; ++i) {
            palette[i].Identity();
            palette[i].FillRotateXYZ(0.1f * i, 0.2f, -0.3f * i);
            palette[i].FillTranslate(OrvanicMathLibrary::Vector(i, -i, 2.0f * i));
        }
    }
    tContext* context = nullptr;
    Matrix palette[8];
};

tFile* InMemory(const uint8_t* data, size_t size) {
    auto* bytes = new unsigned char[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    return new tFileMem(bytes, static_cast<unsigned int>(size), true);
}

void DrawSkinned(Engine& engine, tPrimGroupSkinned* group) {
    if (!group) return;
    group->AddRef();
    mddiExtHardwareSkinning* skinning = engine.context->GetHardwareSkinning();
    if (skinning) skinning->Begin();
    group->Display();
    group->DisplayInstanced(2);
    if (skinning) skinning->End();
    group->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    static Engine engine;
    tInventory* inventory = engine.context->GetInventory();

    // Geometry through the default loaders, drawn once.
    inventory->PushSection("fuzz");
    engine.context->GetLoadManager()->Load(InMemory(data, size));
    inventory->PopSection();
    tEntityTable* table = inventory->GetSection(inventory->FindSection(tEntity::MakeUID("fuzz")));
    if (table) {
        tEntityTable::RawIterator it(table);
        for (tEntity* entity = it.First(); entity; entity = it.Next())
            if (auto* geometry = dynamic_cast<tGeometry*>(entity)) geometry->Display();
    }

    // Prim groups at the top level as the skin loader reads them.
    tFile* file = InMemory(data, size);
    file->AddRef();
    {
        tChunkFile chunks(file);
        while (chunks.ChunksRemaining()) {
            if (chunks.BeginChunk() == tPrimGroupLoader::PRIM_GROUP_ID) {
                const int start = file->GetPosition();
                for (bool optimise : {true, false}) {
                    file->SetPosition(start);
                    tPrimGroupLoader loader;
                    DrawSkinned(engine, loader.LoadSkinned(&chunks, inventory, engine.palette, 8, optimise));
                }
            }
            chunks.EndChunk();
        }
    }
    file->Release();
    inventory->RemoveSectionElements("fuzz");
    hostGxControlClearLog();
    return 0;
}
