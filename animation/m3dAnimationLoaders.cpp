#include "m3dAnimationLoaders.h"

#include <new>

#include "m3dDefaultLoaders.h"
#include "tDebug.h"
#include "tPoseAnimationLoader.h"
#include "tSkeletonLoader.h"

namespace {

m3d::FrameControllerHandlerMaker s_HandlerMakers[tFrameControllerLoader::MAX_HANDLERS] = {};

tChunkHandler* NewSkeletonLoader() { return new (std::nothrow) tSkeletonLoader(); }
tChunkHandler* NewPoseAnimationLoader() { return new (std::nothrow) tPoseAnimationLoader(); }

// The loader with a handler from every maker added, ready to register.
tChunkHandler* NewFrameControllerLoader() {
    tFrameControllerLoader* loader = new (std::nothrow) tFrameControllerLoader();
    if (!loader) return nullptr;
    for (m3d::FrameControllerHandlerMaker maker : s_HandlerMakers) {
        if (!maker) continue;
        tFrameControllerLoader::Handler* handler = maker();
        if (!handler) {
            tDebug::Message(tDebug::DEBUG_ERROR, "tFrameControllerLoader: no memory for a handler");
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

void SetAnimationLoaderMakers() {
    SetDefaultLoaderMaker("tSkeletonLoader", NewSkeletonLoader);
    SetDefaultLoaderMaker("tPoseAnimationLoader", NewPoseAnimationLoader);
    SetDefaultLoaderMaker("tFrameControllerLoader", NewFrameControllerLoader);
}

bool AddFrameControllerHandlerMaker(FrameControllerHandlerMaker maker) {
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
    for (FrameControllerHandlerMaker& place : s_HandlerMakers)
        if (maker && place == maker) place = nullptr;
}

}  // namespace m3d
