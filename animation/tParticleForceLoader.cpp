/*
 * Turns a force chunk into a force object. Each loader makes an empty force and gives it to a
 * short-lived reader, whose methods nest as the chunks do: the plane method meets a point chunk
 * and calls the point method, which in turn calls the plain-force method, all filling the same
 * object. The reader keeps two things across those calls, the last name read and a flag that an
 * overrun clears for good. The order is fixed: read everything, fill the missing channels, then
 * finish, which resets the force or releases it and gives null.
 */
#include "tParticleForceLoader.h"

#include <cstdint>
#include <new>

#include "m3dFrameRate.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tParticleChannelLoader.h"
#include "tParticleForce.h"

namespace {

// Reads the force chunks into one force, keeping the last name read for its warnings.
class ForceReader {
public:
    explicit ForceReader(tChunkFile* chunkFile) : chunks(chunkFile), file(chunkFile->GetFile()) {}

    // The current chunk, begun, is a 0x15650, 0x15651 or 0x15652 chunk of the force's kind.
    void Force(tParticleForce* force);
    void Point(tParticlePointForce* force);
    void Plane(tParticlePlaneForce* force);

    // One key of 0 for every channel the force's kind reads and the file did not give.
    void Defaults(tParticlePointForce* force);
    void Defaults(tParticlePlaneForce* force);

    // The force given back to the store: refused (and destroyed) when a chunk's fields ran past
    // its own data, else reset.
    template <class Force>
    tEntity* Finish(Force* force) {
        // A chunk nested at any depth can clear the flag, so it is looked at once, after all
        // reading has ended.
        if (!sound) {
            Warn("refused");
            force->Release();
            return nullptr;
        }
        force->Reset();
        return force;
    }

private:
    void Name(tEntity* entity) {
        chunks->GetString(name);
        entity->SetName(name);
    }
    void Warn(const char* what) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tParticleForceLoader - force " << name << ": " << what << LOG_END;
    }
    void Check(const tParticleChunkData& own) {
        if (!own.Check(name)) sound = false;
    }
    // A channel sub-chunk replaces the one read before it only when it loads.
    template <class Force, class Set>
    void Channel(Force* force, Set set) {
        // A failed load leaves the earlier channel in place, or the empty slot that Defaults fills
        // later.
        if (tParticleFloatChannel* channel = tParticleChannelLoader::LoadFloat(chunks, false)) (force->*set)(channel);
    }
    template <class Force, class Get, class Set>
    void Default(Force* force, Get get, Set set, const char* what) {
        if ((force->*get)()) return;
        Warn(what);
        (force->*set)(new (std::nothrow) tParticleFloatChannel(1, false));
    }

    tChunkFile* chunks;
    tFile* file;
    char name[tChunkFile::STRING_BUFFER_SIZE] = "";
    bool sound = true;
};

void ForceReader::Force(tParticleForce* force) {
    // Made before the first field is read and checked before the first sub-chunk is begun, so that
    // the check covers this chunk's own fields and not those of its sub-chunks.
    const tParticleChunkData own(chunks);
    file->GetDWord();  // version
    Name(force);
    const float rate = m3d::CheckFrameRate(chunks->GetFloat(), m3d::CHUNK_PARTICLE_FORCE);
    force->framePeriod = 1000.0f / rate;
    // Through a signed integer first: a stored 0xFFFFFFFF becomes -1 frames, not 4294967295, and
    // the test below then treats it as no frames.
    force->numFrames = static_cast<float>(static_cast<int32_t>(file->GetDWord()));
    force->cyclic = file->GetWord() != 0;
    Check(own);
    // The wrap of a cyclic force needs frames to wrap into.
    if (force->cyclic && !(force->numFrames > 0.0f)) {
        Warn("cyclic with no frames; it is not cyclic");
        force->cyclic = false;
    }
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == m3d::CHUNK_PARTICLE_MATRIX) m3dReadParticleMatrix(chunks, &force->localMatrix);
        chunks->EndChunk();
    }
}

void ForceReader::Point(tParticlePointForce* force) {
    const tParticleChunkData own(chunks);
    file->GetDWord();  // version
    Name(force);
    force->SetDistanceFallOffType(static_cast<int>(file->GetDWord()));
    Check(own);
    while (chunks->ChunksRemaining()) {
        switch (chunks->BeginChunk()) {
            // The nested chunk is already begun here and is ended below, so Force reads its fields
            // directly. Its name replaces this chunk's in the object and in later warnings.
            case m3d::CHUNK_PARTICLE_FORCE: Force(force); break;
            case m3d::CHUNK_FORCE_RANGE: Channel(force, &tParticlePointForce::SetRangeChannel); break;
            case m3d::CHUNK_FORCE_STRENGTH: Channel(force, &tParticlePointForce::SetStrengthChannel); break;
            default: break;
        }
        chunks->EndChunk();
    }
}

void ForceReader::Plane(tParticlePlaneForce* force) {
    const tParticleChunkData own(chunks);
    file->GetDWord();  // version
    Name(force);
    force->infinite = file->GetWord() == 1;
    Check(own);
    while (chunks->ChunksRemaining()) {
        switch (chunks->BeginChunk()) {
            case m3d::CHUNK_PARTICLE_POINT_FORCE: Point(force); break;
            case m3d::CHUNK_FORCE_HALF_WIDTH: Channel(force, &tParticlePlaneForce::SetHalfWidthChannel); break;
            case m3d::CHUNK_FORCE_HALF_DEPTH: Channel(force, &tParticlePlaneForce::SetHalfDepthChannel); break;
            default: break;
        }
        chunks->EndChunk();
    }
}

void ForceReader::Defaults(tParticlePointForce* force) {
    Default(force, &tParticlePointForce::GetRangeChannel, &tParticlePointForce::SetRangeChannel, "no range channel; range 0");
    Default(force, &tParticlePointForce::GetStrengthChannel, &tParticlePointForce::SetStrengthChannel,
            "no strength channel; strength 0");
}

void ForceReader::Defaults(tParticlePlaneForce* force) {
    // The cast picks the point overload; without it this call would choose the plane overload
    // again and never return.
    Defaults(static_cast<tParticlePointForce*>(force));
    if (force->infinite) return;
    Default(force, &tParticlePlaneForce::GetHalfWidthChannel, &tParticlePlaneForce::SetHalfWidthChannel,
            "no half-width channel; half-width 0");
    Default(force, &tParticlePlaneForce::GetHalfDepthChannel, &tParticlePlaneForce::SetHalfDepthChannel,
            "no half-depth channel; half-depth 0");
}

}  // namespace

tEntity* tParticleForceLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    tParticleForce* force = new (std::nothrow) tParticleForce();
    if (!force) return nullptr;
    ForceReader reader(file);
    reader.Force(force);
    return reader.Finish(force);
}

tEntity* tParticlePointForceLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    tParticlePointForce* force = new (std::nothrow) tParticlePointForce();
    if (!force) return nullptr;
    ForceReader reader(file);
    reader.Point(force);
    // Runs after Point has returned, since a channel may stand anywhere among the sub-chunks, and
    // before Finish, so that the reset finds the defaults in place.
    reader.Defaults(force);
    return reader.Finish(force);
}

tEntity* tParticlePlaneForceLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    tParticlePlaneForce* force = new (std::nothrow) tParticlePlaneForce();
    if (!force) return nullptr;
    ForceReader reader(file);
    reader.Plane(force);
    // Also covers a plane chunk that held no point chunk: its range and strength are still empty
    // and get their defaults here.
    reader.Defaults(force);
    return reader.Finish(force);
}
