// Channel loaders: each builds one channel from the current chunk of a scene file, reading its
// fields from the first one on (callers hand them a chunk just begun). Bad input is refused with
// a warning naming the chunk: a key count of 0, keys that do not fit in the chunk's own data
// (arrays are sized only after that test), a component index outside x, y and z, a chunk too
// short for its fields. Key frames that do not increase are kept: they sample wrongly but never
// outside the arrays.
//
// Chunks, with n keys (u16, u32 and f32 in the file's byte order, strings a length byte and
// that many bytes):
//   0x4800 vector 1DOF    u32 n, u32 component, u32 mode, f32 x 3 only for mode 3, u16 frame[n], f32 value[n]
//   0x4801 vector 3DOF    u32 n, u16 frame[n], f32 x 3 value[n]
//   0x4802 Euler 1DOF     u32 n, u32 component, u32 mode, f32 x 3 angles, u16 frame[n], u16 angle[n]
//   0x4803 Euler 3DOF     u32 n, u16 frame[n], u32 packed angles[n]
//   0x4804 static vector  f32 x, y, z
//   0x4805 static Euler   f32 x, y, z (radians)
//   0x4806 quaternions    u32 n, u16 frame[n], f32 x 4 quaternion[n] (w, x, y, z)
//   0x4807 static quat.   f32 w, x, y, z
//   0x4216 colour         u32 n, u16 frame[n], u32 colour[n]
//   0x42A0 entity         u32 n, u16 frame[n], n strings (entity names)
//   0x4702 joint channel  string name, u32, u32 index, then a sub-chunk holding one channel
// After the keys every loader appends the end entry (frame 0xFFFF, the last value again).
#pragma once
#include <cstdint>

#include "tColourChannel.h"
#include "tEntityChannel.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"

class tChunkFile;
class tEntityStore;

namespace m3d {
enum ChannelChunkID : uint32_t {
    CHUNK_VECTOR_1DOF = 0x4800,
    CHUNK_VECTOR_3DOF = 0x4801,
    CHUNK_EULER_1DOF = 0x4802,
    CHUNK_EULER_3DOF = 0x4803,
    CHUNK_VECTOR_STATIC = 0x4804,
    CHUNK_EULER_STATIC = 0x4805,
    CHUNK_QUATERNION = 0x4806,
    CHUNK_QUATERNION_STATIC = 0x4807,
    CHUNK_COLOUR = 0x4216,
    CHUNK_ENTITY = 0x42A0,
    CHUNK_JOINT_CHANNEL = 0x4702,
};
}  // namespace m3d

class tVectorChannelLoader {
public:
    // The vector channel of the current chunk (0x4800, 0x4801, 0x4804); null for another id or
    // a refused chunk. The caller owns the channel.
    tVectorChannel* LoadChannel(tChunkFile* file);
    bool HandlesChunk(unsigned int id) const;
    // The joint-channel wrapper 0x4702 (null for another id): its index goes to `index`, and the
    // result is the channel of its first sub-chunk (null when there is none or it is refused).
    tVectorChannel* Load(tChunkFile* file);

    unsigned int index = 0;
};

class tRotationChannelLoader {
public:
    // The rotation channel of the current chunk (0x4802, 0x4803, 0x4805, 0x4806, 0x4807); null
    // for another id or a refused chunk. The caller owns the channel.
    tRotationChannel* LoadChannel(tChunkFile* file);
    bool HandlesChunk(unsigned int id) const;
    // As tVectorChannelLoader::Load, for rotation channels.
    tRotationChannel* Load(tChunkFile* file);

    unsigned int index = 0;
};

class tColourChannelLoader {
public:
    // The colour channel of chunk 0x4216 (null for another id or a refused chunk), in temporary
    // memory when asked.
    static tColourChannel* Load(tChunkFile* file, bool temporary);
};

// The entity channel of chunk 0x42A0 (null for another id or a refused chunk): each name is
// looked up in the store as any entity and holds a reference when found; a name not found (or
// no store) leaves the key without entity.
tEntityChannel* tEntityChannelLoader(tChunkFile* file, tEntityStore* store);
