// What the particle chunk readers share: the float-channel sub-chunk, the matrix sub-chunk and a
// check that a chunk's own fields lay inside its own data.
//
// A float-channel sub-chunk has no data of its own and holds one nested chunk of any id with
// u32 n, then n s32 key frames, then n f32 values (in the file's byte order). A count of 0, or
// one whose keys do not fit in the nested chunk's data, is not loaded: the reader warns, naming
// the sub-chunk, and gives null, so the caller's default applies.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tParticleFloatChannel.h"

class tChunkFile;

namespace m3d {
// The placement sub-chunk of forces and collisions: 16 f32 in row order.
inline constexpr uint32_t CHUNK_PARTICLE_MATRIX = 0x15F00;
}  // namespace m3d

class tParticleChannelLoader {
public:
    // The channel of the current sub-chunk (begun, nothing of it read yet), in temporary memory
    // when asked; null when refused or when the memory cannot be had.
    static tParticleFloatChannel* LoadFloat(tChunkFile* file, bool temporary);
};

// The own data of the current chunk, noted when the chunk is begun: whether the fields read since
// stayed inside it.
class tParticleChunkData {
public:
    explicit tParticleChunkData(tChunkFile* file);
    // False, with a warning naming the chunk and `what`, when the fields read so far ran past the
    // chunk's own data (into its sub-chunks or beyond).
    bool Check(const char* what) const;

private:
    tChunkFile* file;
    uint32_t id;
    int64_t end;
};

// The 16 floats of the current matrix sub-chunk, in row order; false (with a warning) when they do
// not fit in its data, leaving the matrix as it was.
bool m3dReadParticleMatrix(tChunkFile* file, OrvanicMathLibrary::Matrix* matrix);
