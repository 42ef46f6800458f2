/*
 * Sets makers for three force and two collision loaders, under the same five names that
 * SetAnimationLoaderMakers uses for them.
 */
#include "m3dParticleLoaders.h"

#include <new>

#include "m3dDefaultLoaders.h"
#include "tParticleCollisionLoader.h"
#include "tParticleForceLoader.h"

namespace {
template <class Loader>
tChunkHandler* NewLoader() {
    // With nothrow, a failed allocation gives the caller null to check instead of an exception.
    return new (std::nothrow) Loader();
}
}  // namespace

namespace m3d {

void SetParticleLoaderMakers() {
    SetDefaultLoaderMaker("tParticleForceLoader", NewLoader<tParticleForceLoader>);
    SetDefaultLoaderMaker("tParticlePointForceLoader", NewLoader<tParticlePointForceLoader>);
    SetDefaultLoaderMaker("tParticlePlaneForceLoader", NewLoader<tParticlePlaneForceLoader>);
    SetDefaultLoaderMaker("tParticleCollisionLoader", NewLoader<tParticleCollisionLoader>);
    SetDefaultLoaderMaker("tParticlePlaneCollisionLoader", NewLoader<tParticlePlaneCollisionLoader>);
}

}  // namespace m3d
