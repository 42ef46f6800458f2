/*
 * Keeps one fixed table of loader rows and walks it to fill a load manager. The table is shared,
 * writable state: the setters replace a row's maker, and the install walk calls whatever makers
 * the rows hold at that moment, so a maker set afterwards changes nothing in a manager already
 * filled. A row's kind is told by its extension alone, null meaning a chunk loader. Chunk loaders
 * are added to the scene-file handler that the same walk has just registered, so that handler's
 * row must come before theirs.
 */
#include "m3dDefaultLoaders.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "tBillboardQuad.h"
#include "tCamera.h"
#include "tContext.h"
#include "tDebug.h"
#include "tGameAttr.h"
#include "tImageHandlers.h"
#include "tImageLoader.h"
#include "tLightLoader.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"
#include "tPlatform.h"
#include "tShaderLoader.h"
#include "tTextureLoader.h"
#include "tSprite.h"
#include "tTextureFont.h"
#include "tTypeFace.h"

namespace {

// Needs its own function because this constructor takes the slot count, while a maker takes no
// arguments. With nothrow, a failed allocation comes back as null, which the install walk tests
// for.
tFileHandler* NewSceneFileHandler() { return new (std::nothrow) tM3DFileHandler(m3d::SCENE_FILE_HANDLER_SLOTS); }
// Each instantiation is a plain function returning the base pointer, so its address fits a
// FileHandlerMaker. Handler must derive from tFileHandler and be constructible without arguments.
template <class Handler>
tFileHandler* NewFileHandler() {
    return new (std::nothrow) Handler();
}
template <class Loader>
tChunkHandler* NewChunkLoader() {
    return new (std::nothrow) Loader();
}

m3d::DefaultLoader FileHandler(const char* name, const char* extension, m3d::FileHandlerMaker maker = nullptr) {
    return {name, extension, 0, maker, nullptr};
}
// The extension stays null here, and that is what marks the row as a chunk loader; an id alone
// would not.
m3d::DefaultLoader ChunkLoader(const char* name, unsigned int id, m3d::ChunkLoaderMaker maker = nullptr) {
    return {name, nullptr, id, nullptr, maker};
}

// Registration order. A row without a maker is a loader not built yet.
m3d::DefaultLoader s_Loaders[m3d::DEFAULT_LOADER_ROWS] = {
    FileHandler("tM3DFileHandler", "m3d", NewSceneFileHandler),
    FileHandler("tTargaHandler", "tga", NewFileHandler<tTargaHandler>),
    FileHandler("tPNGHandler", "png", NewFileHandler<tPNGHandler>),
    FileHandler("tIPUHandler", "ipu", NewFileHandler<tIPUHandler>),
    FileHandler("tBMPHandler", "bmp", NewFileHandler<tBMPHandler>),
    FileHandler("tTypeFaceHandler", "ttf", NewFileHandler<tTypeFaceHandler>),
    ChunkLoader("tGeometryLoader", 0x10000),
    ChunkLoader("tGeometryLoaderV13", 0x3100),
    ChunkLoader("tTextureLoader", 0x19000, NewChunkLoader<tTextureLoader>),
    ChunkLoader("tTextureLoaderV13", 0x3500, NewChunkLoader<tTextureLoaderV13>),
    ChunkLoader("tMaterialLoader", 0x3120, NewChunkLoader<tMaterialLoader>),
    ChunkLoader("tShaderLoader", 0x11000, NewChunkLoader<tShaderLoader>),
    ChunkLoader("tCameraLoader", 0x2200, NewChunkLoader<tCameraLoader>),
    ChunkLoader("tGameAttrLoader", 0x12000, NewChunkLoader<tGameAttrLoader>),
    ChunkLoader("tLightLoader", 0x2300, NewChunkLoader<tLightLoader>),
    ChunkLoader("tLocatorLoader", 0x14000, NewChunkLoader<tLocatorLoader>),
    ChunkLoader("tNewLightLoader", 0x13000, NewChunkLoader<tNewLightLoader>),
    ChunkLoader("tLightGroupLoader", 0x2380, NewChunkLoader<tLightGroupLoader>),
    ChunkLoader("tImageLoader", 0x3510, NewChunkLoader<tImageLoader>),
    ChunkLoader("tTextureFontLoader", 0x3064, NewChunkLoader<tTextureFontLoader>),
    ChunkLoader("tImageFontLoader", 0x3066, NewChunkLoader<tImageFontLoader>),
    ChunkLoader("tSpriteLoader", 0x19005, NewChunkLoader<tSpriteLoader>),
    ChunkLoader("tSpriteLoaderV13", 0x3041, NewChunkLoader<tSpriteLoaderV13>),
    ChunkLoader("tBillboardQuadLoader", 0x17000, NewChunkLoader<tBillboardQuadLoader>),
    ChunkLoader("tSkeletonLoader", 0x4500),
    ChunkLoader("tPolySkinLoader", 0x10001),
    ChunkLoader("tCompoundMeshLoader", 0x4510),
    ChunkLoader("tCompositeDrawableLoader", 0x4512),
    ChunkLoader("tPoseAnimationLoader", 0x4700),
    ChunkLoader("tCameraAnimationLoader", 0x4900),
    ChunkLoader("tLightAnimationLoader", 0x4980),
    ChunkLoader("tVisibilityAnimationLoader", 0x4290),
    ChunkLoader("tTextureAnimationLoader", 0x3520),
    ChunkLoader("tFrameControllerLoader", 0x4520),
    ChunkLoader("tMultiControllerLoader", 0x48A0),
    ChunkLoader("tParticleForceLoader", 0x15650),
    ChunkLoader("tParticlePointForceLoader", 0x15651),
    ChunkLoader("tParticlePlaneForceLoader", 0x15652),
    ChunkLoader("tParticleCollisionLoader", 0x15750),
    ChunkLoader("tParticlePlaneCollisionLoader", 0x15751),
    ChunkLoader("tParticleSystemLoader", 0x15000),
    ChunkLoader("tParticleSystemLoaderV13", 0x2100),
    ChunkLoader("tCoronaLoader", 0x16000),
    ChunkLoader("tCoronaLoaderV13", 0x2400),
    ChunkLoader("tLensFlareLoader", 0x16001),
    ChunkLoader("tLensFlareLoaderV13", 0x2401),
    ChunkLoader("Scenegraph::Loader", 0x120100),
    ChunkLoader("Scenegraph::Loader16", 0x9100),
    ChunkLoader("Scenegraph::TransformAnimationLoader", 0x9150),
    ChunkLoader("tExpressionGroupLoader", 0x4A01),
    ChunkLoader("tExpressionAnimationLoader", 0x4A10),
    ChunkLoader("tExpressionMixerLoader", 0x4A20),
    ChunkLoader("tVertexOffsetExpressionLoader", 0x4A82),
    ChunkLoader("tVertexOffsetAnimationLoader", 0x4A81),
    FileHandler("tSEQFileHandler", "seq"),
};

void Refuse(const char* name, const char* why) {
    // A longer message is cut to 159 characters and still terminated. A null name is replaced
    // because %s must not be given one.
    char text[160];
    std::snprintf(text, sizeof text, "m3d: %s: %s", name ? name : "(null)", why);
    tDebug::Message(tDebug::DEBUG_ERROR, text);
}

// Finds the row and checks its kind before a setter writes to it. Otherwise a maker could land in
// the field that the install walk never reads for that row.
m3d::DefaultLoader* RowToSet(const char* name, bool fileHandler) {
    const int row = m3d::FindDefaultLoader(name);
    if (row < 0) {
        Refuse(name, "not a default loader, no maker set");
        return nullptr;
    }
    m3d::DefaultLoader& loader = s_Loaders[row];
    // For example, "tCameraLoader" has no extension, so asking for it with fileHandler true
    // compares false with true and is refused.
    if ((loader.extension != nullptr) != fileHandler) {
        Refuse(name, fileHandler ? "a chunk loader, no file-handler maker set" : "a file handler, no chunk-loader maker set");
        return nullptr;
    }
    return &loader;
}

}  // namespace

namespace m3d {

const DefaultLoader* GetDefaultLoader(int row) {
    // The pointer leads into the live table, so a maker set later shows through it.
    return row >= 0 && row < DEFAULT_LOADER_ROWS ? &s_Loaders[row] : nullptr;
}

int FindDefaultLoader(const char* name) {
    if (!name) return -1;
    // The match is exact and case-sensitive. The row constant must equal the number of rows
    // written in the table: a larger one would leave trailing rows with a null name, which strcmp
    // must not receive.
    for (int i = 0; i < DEFAULT_LOADER_ROWS; ++i)
        if (std::strcmp(s_Loaders[i].name, name) == 0) return i;
    return -1;
}

// A bare nullptr fits both overloads equally and does not compile, so a caller clearing a row must
// cast it to the maker type, which also picks the kind.
bool SetDefaultLoaderMaker(const char* name, FileHandlerMaker maker) {
    DefaultLoader* loader = RowToSet(name, true);
    if (loader) loader->makeFileHandler = maker;
    return loader != nullptr;
}

bool SetDefaultLoaderMaker(const char* name, ChunkLoaderMaker maker) {
    DefaultLoader* loader = RowToSet(name, false);
    if (loader) loader->makeChunkLoader = maker;
    return loader != nullptr;
}

void InstallDefaultLoaders() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    if (!context) {
        tDebug::Message(tDebug::DEBUG_ERROR, "m3d: no render context to install the default loaders into");
        return;
    }
    // A null load manager is passed on as it is; the other overload then returns without a
    // message.
    InstallDefaultLoaders(context->GetLoadManager());
}

void InstallDefaultLoaders(tLoadManager* loadManager) {
    if (!loadManager) return;
    // Stays null until a scene-file handler has been registered. While it is null, chunk rows are
    // skipped silently and their makers are not called.
    tM3DFileHandler* sceneFiles = nullptr;
    for (const DefaultLoader& loader : s_Loaders) {
        if (loader.extension) {
            if (!loader.makeFileHandler) continue;
            tFileHandler* handler = loader.makeFileHandler();
            if (!handler) {
                // One failed allocation costs only its own row; the walk goes on with the next.
                Refuse(loader.name, "no memory for the handler");
                continue;
            }
            // The handler is recognised by its run-time type, not its row, since any file row's
            // maker can be replaced. The first one registered is kept, and later handlers are not
            // tested.
            tM3DFileHandler* scene = sceneFiles ? nullptr : dynamic_cast<tM3DFileHandler*>(handler);
            // AddHandler must stay the left operand: with the test of scene first, the && would
            // skip registration for every handler that is not a scene-file handler.
            if (loadManager->AddHandler(handler) && scene) sceneFiles = scene;
        } else if (loader.makeChunkLoader && sceneFiles) {
            tChunkHandler* chunkLoader = loader.makeChunkLoader();
            if (!chunkLoader) {
                Refuse(loader.name, "no memory for the loader");
                continue;
            }
            sceneFiles->AddHandler(chunkLoader);
        }
    }
}

}  // namespace m3d
