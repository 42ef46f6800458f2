// Loaders of particle forces from their top-level scene-file chunks (u16, u32 and f32 in the
// file's byte order, strings a length byte and that many bytes):
//   0x15650 force        u32 version, string name, f32 frame rate, s32 frames, u16 cyclic;
//                        sub-chunk 0x15F00 the local matrix (16 f32, row order)
//   0x15651 point force  u32 version, string name, u32 fall-off type; sub-chunks 0x15650 (the
//                        force data, its name replacing the first), 0x15600 range and 0x15601
//                        strength (float channels)
//   0x15652 plane force  u32 version, string name, u16 infinite (1 infinite, else finite);
//                        sub-chunks 0x15651 (the point-force data, names replaced again), 0x15602
//                        half-width and 0x15603 half-depth (float channels)
// Other sub-chunks are skipped. Each loader makes its force, reads it, resets it (frame 0 and an
// update under the context's world matrix) and hands it to the store.
//
// Bad input is defaulted with a warning: a frame rate that is not a number above 0 takes 30; a
// cyclic force without frames is made not cyclic; a missing or refused channel becomes one key of
// 0 at frame 0 (for a finite plane the half-width and half-depth too), so the force moves nothing.
// A chunk whose own fields run past its own data is refused.
#pragma once

#include "tFileHandler.h"

class tParticleForce;
class tParticlePointForce;
class tParticlePlaneForce;

namespace m3d {
inline constexpr unsigned int CHUNK_PARTICLE_FORCE = 0x15650;
inline constexpr unsigned int CHUNK_PARTICLE_POINT_FORCE = 0x15651;
inline constexpr unsigned int CHUNK_PARTICLE_PLANE_FORCE = 0x15652;
inline constexpr unsigned int CHUNK_FORCE_RANGE = 0x15600;
inline constexpr unsigned int CHUNK_FORCE_STRENGTH = 0x15601;
inline constexpr unsigned int CHUNK_FORCE_HALF_WIDTH = 0x15602;
inline constexpr unsigned int CHUNK_FORCE_HALF_DEPTH = 0x15603;
}  // namespace m3d

class tParticleForceLoader : public tSimpleChunkHandler {
public:
    tParticleForceLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_FORCE) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tParticlePointForceLoader : public tSimpleChunkHandler {
public:
    tParticlePointForceLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_POINT_FORCE) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tParticlePlaneForceLoader : public tSimpleChunkHandler {
public:
    tParticlePlaneForceLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_PLANE_FORCE) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
