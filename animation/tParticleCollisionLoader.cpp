/*
 * Turns a collision chunk into a new collision entity for the store. The loader allocates its
 * object first, then a reader made for that one chunk fills it, and the reader's last step either
 * hands the object over or gives it up. A plane's chunk can nest a plain collision chunk, so one
 * reading method serves both levels. The reader carries a single name buffer and success flag
 * across them.
 */
#include "tParticleCollisionLoader.h"

#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tParticleChannelLoader.h"
#include "tParticleCollision.h"

namespace {

// Reads the collision chunks into one collision.
class CollisionReader {
public:
    explicit CollisionReader(tChunkFile* chunkFile) : chunks(chunkFile), file(chunkFile->GetFile()) {}

    // The current chunk, begun, is a 0x15750 or 0x15751 chunk.
    void Collision(tParticleCollision* collision) {
        const tParticleChunkData own(chunks);
        file->GetDWord();  // version
        Name(collision);
        collision->response = file->GetWord();
        // Checked before the loop, because reading sub-chunks moves the file on past this chunk's
        // own fields.
        Check(own);
        while (chunks->ChunksRemaining()) {
            if (chunks->BeginChunk() == m3d::CHUNK_PARTICLE_MATRIX) m3dReadParticleMatrix(chunks, &collision->localMatrix);
            chunks->EndChunk();
        }
    }

    void Plane(tParticlePlaneCollision* collision) {
        const tParticleChunkData own(chunks);
        file->GetDWord();  // version
        Name(collision);
        collision->infinite = file->GetWord() == 1;
        collision->halfWidth = chunks->GetFloat();
        collision->halfDepth = chunks->GetFloat();
        const float bounce = chunks->GetFloat();
        const float friction = chunks->GetFloat();
        // Values out of range leave what the constructor set: a friction of 0.25 gives slide 0.75,
        // while 1.5 or a NaN fails the test and changes nothing.
        if (bounce >= 0.0f) collision->bounce = bounce;
        if (friction >= 0.0f && friction <= 1.0f) collision->slide = 1.0f - friction;
        Check(own);
        while (chunks->ChunksRemaining()) {
            // Response and local matrix come only from this nested chunk; a plane without one
            // keeps those it was constructed with.
            if (chunks->BeginChunk() == m3d::CHUNK_PARTICLE_COLLISION) Collision(collision);
            chunks->EndChunk();
        }
    }

    // The collision for the store, or null (destroyed) when a chunk's fields ran past its data.
    tEntity* Finish(tParticleCollision* collision) {
        if (sound) return collision;
        tDebug::Log(tDebug::DEBUG_WARNING) << "tParticleCollisionLoader - collision " << name << ": refused" << LOG_END;
        collision->Release();
        return nullptr;
    }

private:
    void Name(tEntity* entity) {
        chunks->GetString(name);
        entity->SetName(name);
    }
    void Check(const tParticleChunkData& own) {
        // The flag is never set back to true, so one overrun at either level refuses the whole
        // collision.
        if (!own.Check(name)) sound = false;
    }

    tChunkFile* chunks;
    tFile* file;
    char name[tChunkFile::STRING_BUFFER_SIZE] = "";
    bool sound = true;
};

}  // namespace

tEntity* tParticleCollisionLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    tParticleCollision* collision = new (std::nothrow) tParticleCollision();
    if (!collision) return nullptr;
    CollisionReader reader(file);
    reader.Collision(collision);
    return reader.Finish(collision);
}

tEntity* tParticlePlaneCollisionLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    tParticlePlaneCollision* collision = new (std::nothrow) tParticlePlaneCollision();
    if (!collision) return nullptr;
    CollisionReader reader(file);
    reader.Plane(collision);
    return reader.Finish(collision);
}
