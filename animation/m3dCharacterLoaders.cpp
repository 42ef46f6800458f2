/*
 * Sets makers for the skeleton and pose-animation loaders only, under the same two names that
 * SetAnimationLoaderMakers uses; each maker returns null when memory runs out.
 */
#include "m3dCharacterLoaders.h"

#include <new>

#include "m3dDefaultLoaders.h"
#include "tPoseAnimationLoader.h"
#include "tSkeletonLoader.h"

namespace {
tChunkHandler* NewSkeletonLoader() { return new (std::nothrow) tSkeletonLoader(); }
tChunkHandler* NewPoseAnimationLoader() { return new (std::nothrow) tPoseAnimationLoader(); }
}  // namespace

namespace m3d {

void SetCharacterLoaderMakers() {
    SetDefaultLoaderMaker("tSkeletonLoader", NewSkeletonLoader);
    SetDefaultLoaderMaker("tPoseAnimationLoader", NewPoseAnimationLoader);
}

}  // namespace m3d
