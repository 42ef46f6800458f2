// Loaders of particle collisions from their top-level scene-file chunks (u16, u32 and f32 in the
// file's byte order, strings a length byte and that many bytes):
//   0x15750 collision        u32 version, string name, u16 response (0 kill, 1 bounce);
//                            sub-chunk 0x15F00 the local matrix (16 f32, row order)
//   0x15751 plane collision  u32 version, string name, u16 infinite (1 infinite, else finite),
//                            f32 half-width, f32 half-depth, f32 bounce (kept when 0 or more),
//                            f32 friction (slide = 1 - friction, kept when friction is 0 to 1);
//                            sub-chunk 0x15750 (the collision data, its name replacing the first)
// Other sub-chunks are skipped. Each loader makes its collision, reads it and hands it to the
// store; it is not updated, so its planes stay those of the constructor until its first update.
// A chunk whose own fields run past its own data is refused with a warning.
#pragma once

#include "tFileHandler.h"

namespace m3d {
inline constexpr unsigned int CHUNK_PARTICLE_COLLISION = 0x15750;
inline constexpr unsigned int CHUNK_PARTICLE_PLANE_COLLISION = 0x15751;
}  // namespace m3d

class tParticleCollisionLoader : public tSimpleChunkHandler {
public:
    tParticleCollisionLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_COLLISION) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tParticlePlaneCollisionLoader : public tSimpleChunkHandler {
public:
    tParticlePlaneCollisionLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_PLANE_COLLISION) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
