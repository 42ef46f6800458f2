/*
 * Turns animation chunks into channel objects. Each loader wraps the current chunk in a ChunkData,
 * which tracks how many of the chunk's own bytes are left, then checks the key count against them,
 * allocates the channel, and reads frames and values straight into its arrays. The order is fixed:
 * fields are read in file order, and no array is sized before its count has passed the check. The
 * joint-channel wrapper reads its index first and then hands its sub-chunk to the same LoadChannel
 * that callers can use directly.
 */
#include "tChannelLoader.h"

#include <bit>
#include <cstdio>
#include <memory>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

namespace {

// Gives null when memory runs out, which Built then tests. The cast to int cannot go negative
// because the count has already passed ChunkData::Fits: at 3 bytes a key or more, a 32-bit data
// length allows at most 1431655765 keys.
template <class Channel>
std::unique_ptr<Channel> MakeChannel(uint32_t keyCount) {
    return std::unique_ptr<Channel>(new (std::nothrow) Channel(static_cast<int>(keyCount)));
}

typedef OrvanicMathLibrary::Quaternion Quaternion;

// The own data of the current chunk still to read, for a chunk whose first field is next.
class ChunkData {
public:
    // Must be made before any field is read, since the end is measured from the present file
    // position. The data length includes the header: at position 100 with a length of HEADER_SIZE
    // + 40, the chunk's own data ends at 140. A length below the header size counts as 0 instead
    // of wrapping round.
    explicit ChunkData(tChunkFile* chunkFile)
        : chunks(chunkFile), file(chunkFile->GetFile()), id(chunkFile->GetCurrentID()) {
        const uint32_t dataLength = chunkFile->GetCurrentDataLength();
        const int64_t own = dataLength > tChunkFile::HEADER_SIZE ? dataLength - tChunkFile::HEADER_SIZE : 0;
        end = file ? int64_t{file->GetPosition()} + own : 0;
    }

    // Falls to 0 without a file or after a read error, so the next check for one or more bytes
    // fails and nothing further is read.
    int64_t Left() const {
        if (!file || chunks->HasError()) return 0;
        const int64_t left = end - file->GetPosition();
        return left > 0 ? left : 0;
    }
    bool Has(int64_t bytes) const { return bytes <= Left(); }

    // The reads do not check for themselves: callers first make sure with Has, KeyCount or Fits
    // that the bytes are there.
    uint32_t U32() { return file->GetDWord(); }
    // Reinterprets the 32 bits as a float without converting the number: 0x3F800000 gives 1.0.
    float F32() { return std::bit_cast<float>(file->GetDWord()); }
    void Read(void* destination, unsigned int count, tFile::DataType type) { file->GetData(destination, count, type); }

    // Refuses the chunk with a warning; null for the caller to return.
    std::nullptr_t Refuse(const char* why) const {
        char text[160];
        std::snprintf(text, sizeof text, "chunk 0x%X: %s; no channel", id, why);
        tDebug::Message(tDebug::DEBUG_WARNING, text);
        return nullptr;
    }

    // Reads the key count and checks that the count and `perKey` bytes a key (plus `fixed` bytes
    // of other fields still to come) fit; 0 when they do not (the chunk is then refused).
    uint32_t KeyCount(int64_t perKey, int64_t fixed) {
        // The comma operator issues the warning and then yields 0.
        if (!Has(4)) return Refuse("too short for its key count"), 0;
        const uint32_t n = U32();
        if (n == 0) return Refuse("0 keys"), 0;
        return Fits(n, perKey, fixed) ? n : 0;
    }
    // True when n keys of `perKey` bytes and `fixed` bytes of other fields fit in what is left;
    // otherwise refused.
    bool Fits(uint32_t n, int64_t perKey, int64_t fixed) const {
        // The 64-bit product cannot overflow with the small key sizes used here, even for a count
        // near 4294967295, so a huge count fails the test instead of wrapping to a small size.
        if (Has(fixed + perKey * n)) return true;
        char why[96];
        std::snprintf(why, sizeof why, "%u keys do not fit in the %lld bytes it holds", n, static_cast<long long>(Left()));
        Refuse(why);
        return false;
    }

    tChunkFile* chunks;
    tFile* file;
    uint32_t id;

private:
    int64_t end;
};

// Reads the component index and mode of a 1DOF chunk; false (refused) for a component outside
// x, y and z.
bool ComponentAndMode(ChunkData& data, int32_t* component, int32_t* mode) {
    // The caller must have counted these 8 bytes in the fixed part given to KeyCount. The index is
    // tested while still unsigned, so a value that would be negative as an int is refused as well.
    // The mode is passed on unchecked.
    const uint32_t c = data.U32();
    const uint32_t m = data.U32();
    if (c > 2) {
        char why[64];
        std::snprintf(why, sizeof why, "component index %u is not 0, 1 or 2", c);
        data.Refuse(why);
        return false;
    }
    *component = static_cast<int32_t>(c);
    *mode = static_cast<int32_t>(m);
    return true;
}

// The mode whose vector chunk carries a constant vector of 12 bytes.
constexpr uint32_t kMode3Constant = 3;

// False (refused) for a channel that could not get its arrays: it has no keys.
template <class Channel>
bool Built(const Channel* channel, const ChunkData& data) {
    // Covers both failures: the object itself could not be allocated, or it exists but reports no
    // keys. On refusal the caller's unique_ptr frees the object.
    if (channel && channel->GetNumKeys() > 0) return true;
    data.Refuse("no memory for its keys");
    return false;
}

}  // namespace

// These ids must match the cases of LoadChannel below.
bool tVectorChannelLoader::HandlesChunk(unsigned int id) const {
    return id == m3d::CHUNK_VECTOR_1DOF || id == m3d::CHUNK_VECTOR_3DOF || id == m3d::CHUNK_VECTOR_STATIC;
}

tVectorChannel* tVectorChannelLoader::LoadChannel(tChunkFile* file) {
    if (!file) return nullptr;
    ChunkData data(file);
    switch (data.id) {
        case m3d::CHUNK_VECTOR_1DOF: {
            // A key takes 6 bytes, 2 for the frame and 4 for the value; the 8 are component and
            // mode. Ten keys need 68 bytes after the count.
            const uint32_t n = data.KeyCount(6, 8);
            if (!n) return nullptr;
            int32_t component, mode;
            if (!ComponentAndMode(data, &component, &mode)) return nullptr;
            const int64_t constant = static_cast<uint32_t>(mode) == kMode3Constant ? 12 : 0;
            // Whether the constant vector follows is known only once the mode is read, so the size
            // is tested again: ten keys in mode 3 now need 12 + 60 = 72 bytes.
            if (!data.Fits(n, 6, constant)) return nullptr;
            auto channel = MakeChannel<tVectorChannel1DOF>(n);
            if (!Built(channel.get(), data)) return nullptr;
            channel->component = component;
            channel->mode = mode;
            // Modes 1 and 2 have no constant vector in the file: it stays (0, 0, 0).
            if (constant) channel->constant = {data.F32(), data.F32(), data.F32()};
            data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
            data.Read(channel->values, n, tFile::DWORD);
            // The value array has a place after the n keys for the end entry. KeyCount has ruled
            // out n = 0, so index n - 1 exists.
            channel->values[n] = channel->values[n - 1];
            return channel.release();
        }
        case m3d::CHUNK_VECTOR_3DOF: {
            // 2 bytes of frame and 12 of vector for each key.
            const uint32_t n = data.KeyCount(14, 0);
            if (!n) return nullptr;
            auto channel = MakeChannel<tVectorChannel3DOF>(n);
            if (!Built(channel.get(), data)) return nullptr;
            data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
            // Reads the vectors as one run of 32-bit words, which relies on a vector being three
            // packed floats.
            data.Read(channel->values, 3 * n, tFile::DWORD);
            channel->values[n] = channel->values[n - 1];
            return channel.release();
        }
        case m3d::CHUNK_VECTOR_STATIC: {
            if (!data.Has(12)) return data.Refuse("too short for its vector");
            // Separate initialisers run from left to right, which keeps the file order; as
            // arguments of one call their order would be unspecified.
            const float x = data.F32(), y = data.F32(), z = data.F32();
            return new (std::nothrow) tStaticVectorChannel(x, y, z);
        }
        default:
            return nullptr;
    }
}

bool tRotationChannelLoader::HandlesChunk(unsigned int id) const {
    return id == m3d::CHUNK_EULER_1DOF || id == m3d::CHUNK_EULER_3DOF || id == m3d::CHUNK_EULER_STATIC ||
           id == m3d::CHUNK_QUATERNION || id == m3d::CHUNK_QUATERNION_STATIC;
}

tRotationChannel* tRotationChannelLoader::LoadChannel(tChunkFile* file) {
    if (!file) return nullptr;
    ChunkData data(file);
    switch (data.id) {
        case m3d::CHUNK_EULER_1DOF: {
            // Each key has a 2-byte frame and a 2-byte angle. Component, mode and the three angles
            // make the fixed 20 bytes; the angles are present in every mode, so no second size
            // test is needed.
            const uint32_t n = data.KeyCount(4, 20);
            if (!n) return nullptr;
            int32_t component, mode;
            if (!ComponentAndMode(data, &component, &mode)) return nullptr;
            auto channel = MakeChannel<tEulerChannel1DOF>(n);
            if (!Built(channel.get(), data)) return nullptr;
            channel->component = component;
            channel->mode = mode;
            channel->constant.x = data.F32();
            channel->constant.y = data.F32();
            channel->constant.z = data.F32();
            data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
            data.Read(channel->values, n, tFile::WORD);
            channel->values[n] = channel->values[n - 1];
            return channel.release();
        }
        case m3d::CHUNK_EULER_3DOF: {
            // The three angles of a key are packed into one 32-bit word, so a key takes 2 + 4
            // bytes.
            const uint32_t n = data.KeyCount(6, 0);
            if (!n) return nullptr;
            auto channel = MakeChannel<tEulerChannel3DOF>(n);
            if (!Built(channel.get(), data)) return nullptr;
            data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
            data.Read(channel->values, n, tFile::DWORD);
            channel->values[n] = channel->values[n - 1];
            return channel.release();
        }
        case m3d::CHUNK_QUATERNION: {
            const uint32_t n = data.KeyCount(18, 0);
            if (!n) return nullptr;
            auto channel = MakeChannel<tQuaternionChannel>(n);
            if (!Built(channel.get(), data)) return nullptr;
            data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
            // Read by component because the file puts w first; this way the result does not depend
            // on the member order of Quaternion.
            for (uint32_t i = 0; i < n; ++i) {
                Quaternion& q = channel->values[i];
                q.w = data.F32();
                q.x = data.F32();
                q.y = data.F32();
                q.z = data.F32();
            }
            channel->values[n] = channel->values[n - 1];
            return channel.release();
        }
        case m3d::CHUNK_EULER_STATIC: {
            if (!data.Has(12)) return data.Refuse("too short for its angles");
            const float x = data.F32(), y = data.F32(), z = data.F32();
            return new (std::nothrow) tStaticEulerChannel(x, y, z);
        }
        case m3d::CHUNK_QUATERNION_STATIC: {
            if (!data.Has(16)) return data.Refuse("too short for its quaternion");
            Quaternion q;
            q.w = data.F32();
            q.x = data.F32();
            q.y = data.F32();
            q.z = data.F32();
            return new (std::nothrow) tStaticQuaternionChannel(q);
        }
        default:
            return nullptr;
    }
}

namespace {

// The joint-channel wrapper: name (not used), a word (not used), the index, then the channel's
// sub-chunk, read by `load`.
template <class Channel, class Loader>
Channel* LoadJointChannel(tChunkFile* file, unsigned int* index, Loader& loader) {
    if (!file || file->GetCurrentID() != m3d::CHUNK_JOINT_CHANNEL) return nullptr;
    ChunkData data(file);
    const unsigned int nameLength = data.Has(1) ? data.file->GetByte() : 0;
    // The name is at most 255 bytes long; the 8 are the word and the index. When refused, the
    // loader's index keeps its former value.
    if (!data.Has(int64_t{nameLength} + 8)) return data.Refuse("too short for its name, word and index");
    data.file->Advance(nameLength);
    data.U32();
    *index = data.U32();
    if (!file->ChunksRemaining()) return nullptr;
    file->BeginChunk();
    Channel* channel = loader.LoadChannel(file);
    // Closed even when the channel was refused, so the reader is back in the wrapper chunk when
    // the caller goes on.
    file->EndChunk();
    return channel;
}

}  // namespace

tVectorChannel* tVectorChannelLoader::Load(tChunkFile* file) {
    return LoadJointChannel<tVectorChannel>(file, &index, *this);
}

tRotationChannel* tRotationChannelLoader::Load(tChunkFile* file) {
    return LoadJointChannel<tRotationChannel>(file, &index, *this);
}

tColourChannel* tColourChannelLoader::Load(tChunkFile* file, bool temporary) {
    if (!file || file->GetCurrentID() != m3d::CHUNK_COLOUR) return nullptr;
    ChunkData data(file);
    const uint32_t n = data.KeyCount(6, 0);
    if (!n) return nullptr;
    // Built here and not by MakeChannel because the constructor also takes the temporary flag.
    std::unique_ptr<tColourChannel> channel(new (std::nothrow) tColourChannel(static_cast<int>(n), temporary));
    if (!Built(channel.get(), data)) return nullptr;
    data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
    data.Read(channel->colours, n, tFile::DWORD);
    channel->colours[n] = channel->colours[n - 1];
    return channel.release();
}

tEntityChannel* tEntityChannelLoader(tChunkFile* file, tEntityStore* store) {
    if (!file || file->GetCurrentID() != m3d::CHUNK_ENTITY) return nullptr;
    ChunkData data(file);
    // A frame and at least the length byte of a name a key.
    const uint32_t n = data.KeyCount(3, 0);
    if (!n) return nullptr;
    auto channel = MakeChannel<tEntityChannel>(n);
    if (!Built(channel.get(), data)) return nullptr;
    data.Read(channel->timeIndex.GetFrames(), n, tFile::WORD);
    tSafeEntityCaster<tEntity> anyEntity;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned int length = data.Has(1) ? data.file->GetByte() : 0;
        if (!data.Has(length)) return data.Refuse("a name runs past the bytes it holds");
        if (length) data.Read(name, length, tFile::BYTE);
        // The length comes from one byte, so the terminator lands at index 255 at most.
        name[length] = '\0';
        tEntity* entity = store ? store->Find(anyEntity, tEntity::MakeUID(name)) : nullptr;
        if (entity) entity->AddRef();
        channel->entities[i] = entity;
    }
    // The end entry repeats the last pointer without another AddRef, so references are taken for
    // the n keys alone.
    channel->entities[n] = channel->entities[n - 1];
    return channel.release();
}
