/*
 * Builds lights and light groups from the chunks of a scene file. The two light loaders read their
 * fields strictly in file order into a LightFields and vectors, and share the helpers that turn
 * these into point and directional lights. The group loader creates no lights: it finds them by
 * name in the store, so a light has to be stored before a group that names it is read.
 */
#include "tLightLoader.h"

#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tLight.h"

namespace {

typedef OrvanicMathLibrary::Vector Vector;

// The file's light types.
enum : uint32_t { FILE_POINT = 1, FILE_DIRECTIONAL = 2, FILE_SPOT = 3 };

// Three separate statements fix the order of the reads. As arguments of one constructor call they
// could run in another order, since C++ leaves that open, and x, y and z would be mixed up.
Vector GetVector(tChunkFile* chunks) {
    Vector v;
    v.x = chunks->GetFloat();
    v.y = chunks->GetFloat();
    v.z = chunks->GetFloat();
    return v;
}

// The fields both chunks share, in their build order.
struct LightFields {
    char name[tChunkFile::STRING_BUFFER_SIZE];
    mddiColour colour = 0u;
    float attenuation[3] = {};
    bool enabled = false;
};

tPointLight* NewPointLight(const LightFields& f, const Vector& position) {
    tPointLight* light = new (std::nothrow) tPointLight();
    if (!light) return nullptr;
    light->SetName(f.name);
    light->SetColour(f.colour);
    light->SetPosition(position.x, position.y, position.z);
    light->Enable(f.enabled);
    light->SetAttenuation(f.attenuation[0], f.attenuation[1], f.attenuation[2]);
    return light;
}

tDirectionalLight* NewDirectionalLight(const LightFields& f, const Vector& direction) {
    tDirectionalLight* light = new (std::nothrow) tDirectionalLight();
    if (!light) return nullptr;
    light->SetName(f.name);
    light->SetColour(f.colour);
    light->SetDirection(direction.x, direction.y, direction.z);
    light->Enable(f.enabled);
    return light;
}

// The attenuation is read for directional lights too, although they drop it: skipping it would
// make the enabled flag come from the wrong bytes.
void GetAttenuationAndEnabled(tChunkFile* chunks, LightFields* f) {
    for (float& a : f->attenuation) a = chunks->GetFloat();
    f->enabled = chunks->GetFile()->GetDWord() != 0;
}

}  // namespace

tEntity* tLightLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    LightFields f;
    chunks->GetString(f.name);
    file->GetDWord();  // version
    const uint32_t type = file->GetDWord();
    const Vector vector = GetVector(chunks);
    f.colour = file->GetDWord();
    GetAttenuationAndEnabled(chunks, &f);
    if (type == FILE_POINT) return NewPointLight(f, vector);
    if (type == FILE_DIRECTIONAL) return NewDirectionalLight(f, vector);
    return nullptr;
}

tEntity* tNewLightLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    LightFields f;
    chunks->GetString(f.name);
    file->GetDWord();  // version
    const uint32_t type = file->GetDWord();
    f.colour = file->GetDWord();
    GetAttenuationAndEnabled(chunks, &f);
    // Refused before the sub-chunks are walked; the EndChunk of whoever opened this chunk passes
    // over them.
    if (type != FILE_POINT && type != FILE_DIRECTIONAL && type != FILE_SPOT) return nullptr;

    // A sub-chunk that is missing leaves the light's own default.
    Vector direction(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 1.0f);
    // These zeros go to SetCone and SetRange even when no cone sub-chunk was read, replacing the
    // values the spot light was constructed with.
    float cone[4] = {};  // phi, theta, falloff, range
    while (chunks->ChunksRemaining()) {
        switch (chunks->BeginChunk()) {
            case DIRECTION_ID:
                direction = GetVector(chunks);
                break;
            case POSITION_ID:
                position = GetVector(chunks);
                break;
            case CONE_ID:
                for (float& c : cone) c = chunks->GetFloat();
                break;
            default:
                break;
        }
        // Also runs for unknown ids, so that each BeginChunk is paired and the next turn starts at
        // the following sub-chunk.
        chunks->EndChunk();
    }

    if (type == FILE_POINT) return NewPointLight(f, position);
    if (type == FILE_DIRECTIONAL) return NewDirectionalLight(f, direction);
    tSpotLight* light = new (std::nothrow) tSpotLight();
    if (!light) return nullptr;
    light->SetName(f.name);
    light->SetColour(f.colour);
    light->SetDirection(direction.x, direction.y, direction.z);
    light->SetPosition(position.x, position.y, position.z);
    light->SetCone(cone[0], cone[1], cone[2]);
    light->SetRange(cone[3]);
    light->Enable(f.enabled);
    light->SetAttenuation(f.attenuation[0], f.attenuation[1], f.attenuation[2]);
    return light;
}

tEntity* tLightGroupLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    // The chunk's own data starts right after the header, where the reader stands now.
    const int64_t dataEnd =
        int64_t{file->GetPosition()} + chunks->GetCurrentDataLength() - tChunkFile::HEADER_SIZE;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const uint32_t count = file->GetDWord();
    // Every name takes at least its length byte.
    const int64_t left = dataEnd - file->GetPosition();
    // If the name and the count used 10 of 40 data bytes, 30 are left: a count of 30 passes and 31
    // is refused. The comparison is made in 64 bits, so a huge count stays positive and a negative
    // remainder refuses even a count of 0.
    if (file->HasError() || int64_t{count} > left) {
        tDebug::Log(tDebug::DEBUG_WARNING)
            << "tLightGroupLoader - light group " << name << ": more lights than the chunk holds" << LOG_END;
        status = LOAD_ERROR;
        return nullptr;
    }
    tLightGroup* group = new (std::nothrow) tLightGroup();
    if (!group) return nullptr;
    group->SetName(name);
    if (!group->SetNumLights(static_cast<int>(count))) {
        // Nobody else holds the group yet, so this Release destroys it.
        group->Release();
        return nullptr;
    }
    tSafeEntityCaster<tLight> lights;
    for (uint32_t i = 0; i < count; ++i) {
        char lightName[tChunkFile::STRING_BUFFER_SIZE];
        chunks->GetString(lightName);
        // Entry i belongs to name i even when the light is not found, so the group keeps the
        // file's order and count.
        group->SetLight(static_cast<int>(i),
                        tSafeEntityCaster<tLight>::As(store->Find(lights, tEntity::MakeUID(lightName))));
    }
    return group;
}
