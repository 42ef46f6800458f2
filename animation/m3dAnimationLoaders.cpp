/*
 * Supplies the default-loader table with functions that make this layer's loaders, so that no
 * loader is built until its maker is called. The frame-controller loader is the special case: its
 * maker also fills it with handlers, one from each entry of a second table kept here. That table
 * is read at the moment the loader is made, so handler makers have to be added before then; later
 * additions do not reach a loader already built.
 */
#include "m3dAnimationLoaders.h"

#include <new>

#include "ScenegraphLoader.h"
#include "ScenegraphTransformAnimation.h"
#include "m3dDefaultLoaders.h"
#include "tCameraAnimation.h"
#include "tCompositeDrawable.h"
#include "tCompoundMesh.h"
#include "tLightAnimation.h"
#include "tMultiController.h"
#include "tOpticEffect.h"
#include "tTextureAnimation.h"
#include "tVisibilityAnimation.h"
#include "tDebug.h"
#include "tExpressionAnimation.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tVertexOffsetExpression.h"
#include "tParticleCollisionLoader.h"
#include "tParticleForceLoader.h"
#include "tParticleSystemLoader.h"
#include "tPolySkin.h"
#include "tPoseAnimationLoader.h"
#include "tSequencer.h"
#include "tSkeletonLoader.h"

namespace {

// A null entry is a free place, and removal can leave one between two used places. No maker is in
// the table twice.
m3d::FrameControllerHandlerMaker s_HandlerMakers[tFrameControllerLoader::MAX_HANDLERS] = {};

template <class Loader>
tChunkHandler* NewLoader() {
    return new (std::nothrow) Loader();
}

// The counterpart of NewLoader for handlers passed on as tFileHandler, since the return type is
// part of the maker's function type.
template <class Handler>
tFileHandler* NewFileHandler() {
    return new (std::nothrow) Handler();
}

// Returns the base Handler pointer so that its type matches FrameControllerHandlerMaker.
tFrameControllerLoader::Handler* NewTransformControllerHandler() {
    return new (std::nothrow) Scenegraph::TransformFrameControllerLoader();
}

// The loader with a handler from every maker added, ready to register.
tChunkHandler* NewFrameControllerLoader() {
    tFrameControllerLoader* loader = new (std::nothrow) tFrameControllerLoader();
    if (!loader) return nullptr;
    for (m3d::FrameControllerHandlerMaker maker : s_HandlerMakers) {
        // Skips a gap left by a removed maker; stopping here would lose the makers behind it.
        if (!maker) continue;
        tFrameControllerLoader::Handler* handler = maker();
        if (!handler) {
            tDebug::Message(tDebug::DEBUG_ERROR, "tFrameControllerLoader: no memory for a handler");
            // One failed allocation costs only that handler: the loader is still returned with the
            // others.
            continue;
        }
        // Held around AddHandler, so a handler the loader did not keep is destroyed.
        handler->AddRef();
        loader->AddHandler(handler);
        handler->Release();
    }
    return loader;
}

}  // namespace

namespace m3d {

// The strings pick the table rows, so each must match its row's name exactly. A second call adds
// no second transform-controller handler, because a maker already present is not added again.
void SetAnimationLoaderMakers() {
    SetDefaultLoaderMaker("tSkeletonLoader", NewLoader<tSkeletonLoader>);
    SetDefaultLoaderMaker("tPoseAnimationLoader", NewLoader<tPoseAnimationLoader>);
    SetDefaultLoaderMaker("tCameraAnimationLoader", NewLoader<tCameraAnimationLoader>);
    SetDefaultLoaderMaker("tLightAnimationLoader", NewLoader<tLightAnimationLoader>);
    SetDefaultLoaderMaker("tVisibilityAnimationLoader", NewLoader<tVisibilityAnimationLoader>);
    SetDefaultLoaderMaker("tTextureAnimationLoader", NewLoader<tTextureAnimationLoader>);
    // Not NewLoader, which would make a loader without any of the handlers added here.
    SetDefaultLoaderMaker("tFrameControllerLoader", NewFrameControllerLoader);
    SetDefaultLoaderMaker("tMultiControllerLoader", NewLoader<tMultiControllerLoader>);
    SetDefaultLoaderMaker("tParticleForceLoader", NewLoader<tParticleForceLoader>);
    SetDefaultLoaderMaker("tParticlePointForceLoader", NewLoader<tParticlePointForceLoader>);
    SetDefaultLoaderMaker("tParticlePlaneForceLoader", NewLoader<tParticlePlaneForceLoader>);
    SetDefaultLoaderMaker("tParticleCollisionLoader", NewLoader<tParticleCollisionLoader>);
    SetDefaultLoaderMaker("tParticlePlaneCollisionLoader", NewLoader<tParticlePlaneCollisionLoader>);
    SetDefaultLoaderMaker("tParticleSystemLoader", NewLoader<tParticleSystemLoader>);
    SetDefaultLoaderMaker("tParticleSystemLoaderV13", NewLoader<tParticleSystemLoaderV13>);
    SetDefaultLoaderMaker("tCoronaLoader", NewLoader<tCoronaLoader>);
    SetDefaultLoaderMaker("tCoronaLoaderV13", NewLoader<tCoronaLoaderV13>);
    SetDefaultLoaderMaker("tLensFlareLoader", NewLoader<tLensFlareLoader>);
    SetDefaultLoaderMaker("tLensFlareLoaderV13", NewLoader<tLensFlareLoaderV13>);
    SetDefaultLoaderMaker("tPolySkinLoader", NewLoader<tPolySkinLoader>);
    SetDefaultLoaderMaker("tCompoundMeshLoader", NewLoader<tCompoundMeshLoader>);
    SetDefaultLoaderMaker("tCompositeDrawableLoader", NewLoader<tCompositeDrawableLoader>);
    SetDefaultLoaderMaker("Scenegraph::Loader", NewLoader<Scenegraph::Loader>);
    SetDefaultLoaderMaker("Scenegraph::Loader16", NewLoader<Scenegraph::Loader16>);
    SetDefaultLoaderMaker("Scenegraph::TransformAnimationLoader", NewLoader<Scenegraph::TransformAnimationLoader>);
    SetDefaultLoaderMaker("tExpressionGroupLoader", NewLoader<tExpressionGroupLoader>);
    SetDefaultLoaderMaker("tExpressionAnimationLoader", NewLoader<tExpressionAnimationLoader>);
    SetDefaultLoaderMaker("tExpressionMixerLoader", NewLoader<tExpressionMixerLoader>);
    SetDefaultLoaderMaker("tVertexOffsetExpressionLoader", NewLoader<tVertexOffsetExpressionLoader>);
    SetDefaultLoaderMaker("tVertexOffsetAnimationLoader", NewLoader<tVertexOffsetAnimationLoader>);
    // The only entry that goes through NewFileHandler.
    SetDefaultLoaderMaker("tSEQFileHandler", NewFileHandler<tSEQFileHandler>);
    // The result can be ignored here, as a full table is already reported in the debug log.
    AddFrameControllerHandlerMaker(NewTransformControllerHandler);
}

// The whole table is searched for the maker before a free place is taken, because a gap may come
// before it. With A, gap, C in the table, adding C in a single pass would store it twice. Adding D
// instead fills the gap, so D's handler is then made before C's.
bool AddFrameControllerHandlerMaker(FrameControllerHandlerMaker maker) {
    // Null marks a free place, so it cannot be stored as a maker; this refusal is not logged.
    if (!maker) return false;
    for (FrameControllerHandlerMaker added : s_HandlerMakers)
        if (added == maker) return true;
    for (FrameControllerHandlerMaker& place : s_HandlerMakers) {
        if (place) continue;
        place = maker;
        return true;
    }
    tDebug::Message(tDebug::DEBUG_ERROR, "tFrameControllerLoader: no room for another handler maker");
    return false;
}

void RemoveFrameControllerHandlerMaker(FrameControllerHandlerMaker maker) {
    // The place becomes a gap and later makers do not move up. A loader already made keeps its
    // handler.
    for (FrameControllerHandlerMaker& place : s_HandlerMakers)
        if (maker && place == maker) place = nullptr;
}

}  // namespace m3d
