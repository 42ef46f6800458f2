// The particle loaders of the animation layer in the engine's default-loader table: forces
// (chunks 0x15650 to 0x15652) and collisions (0x15750, 0x15751).
#pragma once

namespace m3d {

// Hands the makers of the force and collision loaders to the default-loader table; call it before
// InstallDefaultLoaders.
void SetParticleLoaderMakers();

}  // namespace m3d
