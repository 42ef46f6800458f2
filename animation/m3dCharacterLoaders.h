// The character loaders of the animation layer in the engine's default-loader table: skeletons
// (chunk 0x4500) and pose animations (0x4700).
#pragma once

namespace m3d {

// Hands the makers of tSkeletonLoader and tPoseAnimationLoader to the default-loader table; call
// it before InstallDefaultLoaders.
void SetCharacterLoaderMakers();

}  // namespace m3d
