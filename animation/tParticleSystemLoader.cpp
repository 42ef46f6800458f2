#include "tParticleSystemLoader.h"

#include <cstdint>
#include <new>

#include "m3dFrameRate.h"
#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tColourChannel.h"
#include "tDebug.h"
#include "tEmitter.h"
#include "tFile.h"
#include "tGenerator.h"
#include "tParticle.h"
#include "tParticleChannelLoader.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tParticleSystem.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"

namespace {

enum : unsigned int {
    CHUNK_POINT_EMITTER = 0x15401,
    CHUNK_SPRITE_EMITTER = 0x15402,
    CHUNK_EMITTER_BASE = 0x15400,
    CHUNK_POINT_BLEND = 0x15501,
    CHUNK_SPRITE_BLEND = 0x15502,
    CHUNK_POINT_GENERATOR = 0x15140,
    CHUNK_PLANE_GENERATOR = 0x15141,
    CHUNK_SPHERE_GENERATOR = 0x15142,
    CHUNK_FORCE_LIST = 0x15640,
    CHUNK_FORCE_ENTRY = 0x15641,
    CHUNK_COLLISION_LIST = 0x15740,
    CHUNK_COLLISION_ENTRY = 0x15741,
};

void Warn(const char* what) {
    tDebug::Log(tDebug::DEBUG_WARNING) << "tParticleSystemLoader - " << what << LOG_END;
}

// Skips the chunk's version.
void Version(tChunkFile* file) { file->GetFile()->GetDWord(); }

// A float sub-chunk into an owned slot; one read later replaces it only when it loads.
void Channel(tChunkFile* file, tParticleFloatChannel*& slot, bool temporary) {
    if (tParticleFloatChannel* c = tParticleChannelLoader::LoadFloat(file, temporary)) m3dReplaceChannel(slot, c);
}

// The one nested chunk of a colour, vector or rotation sub-chunk, through `load`.
template <class T, class Load>
T* Nested(tChunkFile* file, Load load) {
    if (!file->ChunksRemaining()) return nullptr;
    file->BeginChunk();
    T* channel = load(file);
    file->EndChunk();
    return channel;
}

tColourChannel* ColourChannel(tChunkFile* file, tColourChannel* previous) {
    tColourChannel* c = Nested<tColourChannel>(file, [](tChunkFile* f) { return tColourChannelLoader::Load(f, true); });
    if (!c) return previous;
    delete previous;
    return c;
}

// The life table of a temporary channel (the fallback without one), the channel then deleted.
void Table(tParticleFloatChannel*& channel, float* table, float span) {
    m3dCalcFloatLookUpTable(channel, table, tEmitter::LIFE_TABLE_SIZE, span, 1.0f);
    delete channel;
    channel = nullptr;
}

int FileParticleCount(float peak) {
    if (!(peak < static_cast<float>(m3d::MAX_FILE_EMITTER_PARTICLES))) {
        Warn("an emitter's maxParticles is above the limit; the limit is kept");
        return m3d::MAX_FILE_EMITTER_PARTICLES;
    }
    return peak > 0.0f ? static_cast<int>(peak) : 0;
}

// Reads one link list (forces or collisions) of the base data.
template <class T, class SetNum, class Set>
void Links(tChunkFile* file, tEntityStore* store, tEmitter* emitter, unsigned int entryID, SetNum setNum, Set set) {
    Version(file);
    uint32_t n = file->GetFile()->GetDWord();
    if (n > static_cast<uint32_t>(m3d::MAX_FILE_EMITTER_LINKS)) {
        Warn("a force or collision list is longer than the limit; the limit is kept");
        n = m3d::MAX_FILE_EMITTER_LINKS;
    }
    (emitter->*setNum)(static_cast<int>(n));
    int i = 0;
    while (file->ChunksRemaining()) {
        if (file->BeginChunk() == entryID) {
            Version(file);
            char name[tChunkFile::STRING_BUFFER_SIZE];
            file->GetString(name);
            tSafeEntityCaster<T> caster;
            T* found = store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
            (emitter->*set)(i++, found);
        }
        file->EndChunk();
    }
}

// A generator handed to the emitter when it is the last one read.
void Keep(tGenerator*& slot, tGenerator* generator) {
    if (!generator) return;
    generator->AddRef();
    if (slot) slot->Release();
    slot = generator;
}

void Spreads(tChunkFile* file, unsigned int id, tParticleFloatChannel** theta, tParticleFloatChannel** phi,
             tParticleFloatChannel** distance, tParticleFloatChannel** width, tParticleFloatChannel** depth,
             tParticleFloatChannel** radius) {
    tParticleFloatChannel** slot = nullptr;
    switch (id) {
        case 0x15101: slot = theta; break;
        case 0x15102: slot = phi; break;
        case 0x15103: slot = distance; break;
        case 0x15104: slot = width; break;
        case 0x15105: slot = depth; break;
        case 0x15106: slot = radius; break;
        default: break;
    }
    if (slot) Channel(file, *slot, false);
}

tParticleFloatChannel* OneKey(float value) {
    auto* c = new (std::nothrow) tParticleFloatChannel(1, false);
    if (c) c->SetValueOnFrame(0, 0, value);
    return c;
}

}  // namespace

// ---- Generators ----

tGenerator* tGeneratorLoader::LoadPointGenerator(tChunkFile* file) {
    auto* g = new (std::nothrow) tPointGenerator();
    if (!g) return nullptr;
    Version(file);
    tParticleFloatChannel *theta = nullptr, *phi = nullptr, *distance = nullptr;
    while (file->ChunksRemaining()) {
        Spreads(file, file->BeginChunk(), &theta, &phi, &distance, nullptr, nullptr, nullptr);
        file->EndChunk();
    }
    if (!theta || !phi) Warn("a point generator without an angle spread; spread 0");
    g->SetThetaSpreadChannel(theta ? theta : OneKey(0.0f));
    g->SetPhiSpreadChannel(phi ? phi : OneKey(0.0f));
    g->SetDistanceSpreadChannel(distance ? distance : OneKey(0.0f));
    return g;
}

tGenerator* tGeneratorLoader::LoadPlaneGenerator(tChunkFile* file) {
    auto* g = new (std::nothrow) tPlaneGenerator();
    if (!g) return nullptr;
    Version(file);
    g->uAxis.x = file->GetFloat(), g->uAxis.y = file->GetFloat(), g->uAxis.z = file->GetFloat();
    g->vAxis.x = file->GetFloat(), g->vAxis.y = file->GetFloat(), g->vAxis.z = file->GetFloat();
    tParticleFloatChannel *theta = nullptr, *phi = nullptr, *distance = nullptr, *width = nullptr, *depth = nullptr;
    while (file->ChunksRemaining()) {
        Spreads(file, file->BeginChunk(), &theta, &phi, &distance, &width, &depth, nullptr);
        file->EndChunk();
    }
    if (!theta || !phi) Warn("a plane generator without an angle spread; spread 0");
    g->SetThetaSpreadChannel(theta ? theta : OneKey(0.0f));
    g->SetPhiSpreadChannel(phi ? phi : OneKey(0.0f));
    g->SetDistanceSpreadChannel(distance ? distance : OneKey(0.0f));
    g->SetWidthChannel(width ? width : OneKey(g->uAxis.x));
    g->SetDepthChannel(depth ? depth : OneKey(g->vAxis.z));
    return g;
}

tGenerator* tGeneratorLoader::LoadSphereGenerator(tChunkFile* file) {
    auto* g = new (std::nothrow) tSphereGenerator();
    if (!g) return nullptr;
    Version(file);
    g->radius = file->GetFloat();
    tParticleFloatChannel *distance = nullptr, *radius = nullptr;
    while (file->ChunksRemaining()) {
        Spreads(file, file->BeginChunk(), nullptr, nullptr, &distance, nullptr, nullptr, &radius);
        file->EndChunk();
    }
    g->SetDistanceSpreadChannel(distance ? distance : OneKey(0.0f));
    g->SetRadiusChannel(radius ? radius : OneKey(g->radius));
    return g;
}

// ---- Emitters ----

void tEmitterLoader::LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem*, tEmitter* emitter) {
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    emitter->SetName(name);
    emitter->particleType = static_cast<int>(file->GetFile()->GetDWord() & 0x7FFFFFFFu);
    emitter->motionMode = file->GetFile()->GetWord();
    while (file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        if (id == CHUNK_FORCE_LIST)
            Links<tParticleForce>(file, store, emitter, CHUNK_FORCE_ENTRY, &tEmitter::SetNumForces, &tEmitter::SetForce);
        else if (id == CHUNK_COLLISION_LIST)
            Links<tParticleCollision>(file, store, emitter, CHUNK_COLLISION_ENTRY, &tEmitter::SetNumCollisions,
                                      &tEmitter::SetCollision);
        file->EndChunk();
    }
}

tEmitter* tPointEmitterLoader::LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) {
    auto* emitter = new (std::nothrow) tPointEmitter(system, nullptr);
    if (emitter) LoadEmitterData(file, store, system, emitter);
    return emitter;
}

void tPointEmitterLoader::LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem* system,
                                          tEmitter* base) {
    auto* emitter = static_cast<tPointEmitter*>(base);
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    emitter->SetName(name);
    file->GetString(name);
    const uint64_t shaderUID = tEntity::MakeUID(name);
    emitter->SetShaderUID(shaderUID);
    emitter->SetShader(m3dFindEmitterShader(store, shaderUID));
    const uint32_t declaredStates = file->GetFile()->GetDWord();
    const bool ownStates = !pointPartOfSprite;

    tParticleFloatChannel *speedLife = nullptr, *weightLife = nullptr, *opacityLife = nullptr;
    tParticleFloatChannel *colourVariance = nullptr, *opacity = nullptr, *opacityVariance = nullptr;
    tColourChannel *colour = nullptr, *colourLife = nullptr;
    tVectorChannel* translation = nullptr;
    tRotationChannel* rotation = nullptr;
    tGenerator* generator = nullptr;
    bool droppedStates = false;
    while (file->ChunksRemaining()) {
        switch (file->BeginChunk()) {
            case CHUNK_POINT_GENERATOR: Keep(generator, tGeneratorLoader::LoadPointGenerator(file)); break;
            case CHUNK_PLANE_GENERATOR: Keep(generator, tGeneratorLoader::LoadPlaneGenerator(file)); break;
            case CHUNK_SPHERE_GENERATOR: Keep(generator, tGeneratorLoader::LoadSphereGenerator(file)); break;
            case 0x15214: Channel(file, speedLife, true); break;
            case 0x15217: Channel(file, weightLife, true); break;
            case 0x1521d: Channel(file, opacityLife, true); break;
            case 0x15219: Channel(file, colourVariance, false); break;
            case 0x1521b: Channel(file, opacity, false); break;
            case 0x1521c: Channel(file, opacityVariance, false); break;
            case 0x15218: colour = ColourChannel(file, colour); break;
            case 0x1521a: colourLife = ColourChannel(file, colourLife); break;
            case 0x15227:
                if (tVectorChannel* c = Nested<tVectorChannel>(file, [](tChunkFile* f) { return tVectorChannelLoader().LoadChannel(f); })) {
                    delete translation;
                    translation = c;
                }
                break;
            case 0x15228:
                if (tRotationChannel* c = Nested<tRotationChannel>(file, [](tChunkFile* f) { return tRotationChannelLoader().LoadChannel(f); })) {
                    delete rotation;
                    rotation = c;
                }
                break;
            case CHUNK_EMITTER_BASE: tEmitterLoader::LoadEmitterData(file, store, system, emitter); break;
            case CHUNK_POINT_BLEND:
                if (!ownStates || static_cast<uint32_t>(emitter->GetNumBlendStates()) >= declaredStates) {
                    droppedStates = true;
                    break;
                }
                if (auto* state = new (std::nothrow) tPointEmitterBlendData()) {
                    LoadEmitterBlendStateData(file, store, system, emitter, state);
                    emitter->AddBlendState(state);
                }
                break;
            default: break;
        }
        file->EndChunk();
    }
    if (droppedStates) Warn("blend states past an emitter's declared count are dropped");

    const float span = system ? system->lifeFrames : 0.0f;
    if (colourLife) {
        // The colour over life carries the colour; the emitter's own stays white.
        delete colour;
        colour = nullptr;
    } else if (colour) {
        emitter->SetColourChannel(new (std::nothrow) tColourChannel(colour, false));
        delete colour;
    } else {
        Warn("an emitter without a colour channel; opaque white");
    }
    emitter->SetOpacityChannel(opacity);
    emitter->SetColourVarianceChannel(colourVariance);
    emitter->SetOpacityVarianceChannel(opacityVariance);
    // The emitter's cloning copies these two kinds; another kind places nothing.
    auto* translation3 = dynamic_cast<tVectorChannel3DOF*>(translation);
    auto* rotation3 = dynamic_cast<tEulerChannel3DOF*>(rotation);
    if (!translation3 || !rotation3) Warn("an emitter without a translation or rotation channel; no placement");
    if (translation3) emitter->SetTranslationChannel(translation3);
    else delete translation;
    if (rotation3) emitter->SetRotationChannel(rotation3);
    else delete rotation;
    if (generator) {
        emitter->SetGenerator(generator);
        generator->Release();
    }
    Table(speedLife, emitter->speedLife, span);
    Table(weightLife, emitter->weightLife, span);
    Table(opacityLife, emitter->opacityLife, span);
    m3dCalcColourLookUpTable(colourLife, emitter->colourLife, tEmitter::LIFE_TABLE_SIZE, span, mddiColour(0xFFFFFFFFu));
    delete colourLife;
}

void tPointEmitterLoader::LoadEmitterBlendStateData(tChunkFile* file, tEntityStore*, tParticleSystem*, tEmitter* emitter,
                                                    tEmitterBlendData* base) {
    auto* state = static_cast<tPointEmitterBlendData*>(base);
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    while (file->ChunksRemaining()) {
        tParticleFloatChannel** slot = nullptr;
        switch (file->BeginChunk()) {
            case 0x15210: slot = &state->life; break;
            case 0x15211: slot = &state->lifeVariance; break;
            case 0x15212: slot = &state->speed; break;
            case 0x15213: slot = &state->speedVariance; break;
            case 0x15215: slot = &state->weight; break;
            case 0x15216: slot = &state->weightVariance; break;
            case 0x15224: slot = &state->maxParticles; break;
            case 0x15225: slot = &state->emissionRate; break;
            case 0x15226: slot = &state->gravity; break;
            case 0x15229: slot = &state->drag; break;
            default: break;
        }
        if (slot) Channel(file, *slot, false);
        file->EndChunk();
    }
    if (!state->drag) state->drag = OneKey(0.0f);
    if (state->maxParticles) {
        const int peak = FileParticleCount(state->maxParticles->GetMaxValue());
        if (peak > emitter->maxParticles) emitter->maxParticles = peak;
    }
    if (!state->life || !state->speed || !state->weight || !state->lifeVariance || !state->speedVariance ||
        !state->weightVariance || !state->maxParticles || !state->emissionRate || !state->gravity)
        Warn("a blend state without some of its channels; those take the instance's defaults");
}

tEmitter* tSpriteEmitterLoader::LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) {
    auto* emitter = new (std::nothrow) tSpriteEmitter(system, nullptr);
    if (emitter) LoadEmitterData(file, store, system, emitter);
    return emitter;
}

void tSpriteEmitterLoader::LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem* system,
                                           tEmitter* base) {
    auto* emitter = static_cast<tSpriteEmitter*>(base);
    tFile* data = file->GetFile();
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    emitter->SetName(name);
    emitter->rotationMode = static_cast<int>(data->GetDWord() & 0x7FFFFFFFu);
    emitter->initialAngle = file->GetFloat();
    const int32_t perFrame = static_cast<int32_t>(data->GetDWord());
    if (perFrame > 0) emitter->framesPerTexFrame = perFrame;
    const uint32_t texFrames = data->GetDWord();
    // Bounded like a pool: one bound per frame.
    if (texFrames >= 1) emitter->SetNumTexFrames(texFrames > 4096u ? 4096 : static_cast<int>(texFrames));
    const uint32_t declaredStates = data->GetDWord();

    tParticleFloatChannel *sizeLife = nullptr, *spinLife = nullptr;
    bool droppedStates = false;
    while (file->ChunksRemaining()) {
        switch (file->BeginChunk()) {
            case CHUNK_POINT_EMITTER:
                pointPartOfSprite = true;
                tPointEmitterLoader::LoadEmitterData(file, store, system, emitter);
                pointPartOfSprite = false;
                break;
            case CHUNK_SPRITE_BLEND:
                if (static_cast<uint32_t>(emitter->GetNumBlendStates()) >= declaredStates) {
                    droppedStates = true;
                    break;
                }
                if (auto* state = new (std::nothrow) tSpriteEmitterBlendData()) {
                    LoadEmitterBlendStateData(file, store, system, emitter, state);
                    emitter->AddBlendState(state);
                }
                break;
            case 0x15220: Channel(file, sizeLife, true); break;
            case 0x15223: Channel(file, spinLife, true); break;
            default: break;
        }
        file->EndChunk();
    }
    if (droppedStates) Warn("blend states past an emitter's declared count are dropped");
    const float span = system ? system->lifeFrames : 0.0f;
    Table(sizeLife, emitter->sizeLife, span);
    Table(spinLife, emitter->spinLife, span);
}

void tSpriteEmitterLoader::LoadEmitterBlendStateData(tChunkFile* file, tEntityStore* store, tParticleSystem* system,
                                                     tEmitter* emitter, tEmitterBlendData* base) {
    auto* state = static_cast<tSpriteEmitterBlendData*>(base);
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    bool point = false;
    while (file->ChunksRemaining()) {
        tParticleFloatChannel** slot = nullptr;
        switch (file->BeginChunk()) {
            case CHUNK_POINT_BLEND:
                tPointEmitterLoader::LoadEmitterBlendStateData(file, store, system, emitter, state);
                point = true;
                break;
            case 0x1521e: slot = &state->size; break;
            case 0x1521f: slot = &state->sizeVariance; break;
            case 0x15221: slot = &state->spin; break;
            case 0x15222: slot = &state->spinVariance; break;
            default: break;
        }
        if (slot) Channel(file, *slot, false);
        file->EndChunk();
    }
    if (!point) {
        Warn("a sprite blend state without its point part; the instance's defaults");
        if (!state->drag) state->drag = OneKey(0.0f);
    }
}

// ---- The system ----

namespace {

// Whether an instance can run the emitter; warns when not.
bool Runnable(tEmitter* emitter) {
    const char* why = nullptr;
    auto* point = static_cast<tPointEmitter*>(emitter);
    if (emitter->GetNumBlendStates() <= 0)
        why = "an emitter without a blend state is dropped";
    else if (!point->GetGenerator())
        why = "an emitter without a generator is dropped";
    else if (emitter->particleType < 0 || emitter->particleType > 3)
        why = "an emitter of a particle type no instance runs is dropped";
    if (why) Warn(why);
    return !why;
}

}  // namespace

tEntity* tParticleSystemLoader::LoadObject(tChunkFile* file, tEntityStore* store) {
    tFile* data = file->GetFile();
    auto* system = new (std::nothrow) tParticleSystem();
    if (!system) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    system->SetName(name);
    Version(file);
    const uint32_t declared = data->GetDWord();
    system->framePeriod = 1000.0f / m3d::CheckFrameRate(file->GetFloat(), m3d::CHUNK_PARTICLE_SYSTEM);
    system->numFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    system->lifeFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    system->preloadFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    system->cyclic = data->GetWord() != 0;
    system->sortEmitters = data->GetWord() != 0;

    tEmitter** emitters = nullptr;
    int count = 0, room = 0;
    bool dropped = false;
    while (declared > 0 && file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        if (id == CHUNK_POINT_EMITTER || id == CHUNK_SPRITE_EMITTER) {
            tPointEmitterLoader pointLoader;
            tSpriteEmitterLoader spriteLoader;
            tEmitterLoader& loader = id == CHUNK_POINT_EMITTER ? static_cast<tEmitterLoader&>(pointLoader) : spriteLoader;
            tEmitter* emitter = static_cast<uint32_t>(count) < declared ? loader.LoadEmitter(file, store, system) : nullptr;
            if (static_cast<uint32_t>(count) >= declared) dropped = true;
            if (emitter) {
                emitter->AddRef();
                if (count == room) {
                    const int grown = room ? 2 * room : 4;
                    auto** larger = new (std::nothrow) tEmitter*[static_cast<unsigned>(grown)];
                    if (larger) {
                        for (int i = 0; i < count; ++i) larger[i] = emitters[i];
                        delete[] emitters;
                        emitters = larger;
                        room = grown;
                    }
                }
                if (count < room && Runnable(emitter))
                    emitters[count++] = emitter;
                else
                    emitter->Release();
            }
        } else if (id == m3d::CHUNK_PARTICLE_MATRIX) {
            m3dReadParticleMatrix(file, &system->transform);
        }
        file->EndChunk();
    }
    if (dropped) Warn("emitters past the declared count are dropped");
    if (static_cast<uint32_t>(count) != declared && !dropped)
        Warn("fewer emitters than declared; the template holds those loaded");
    if (count == 0) {
        delete[] emitters;
        emitters = nullptr;
    }
    system->SetEmitters(emitters, count);

    if (store)
        if (auto* instance = new (std::nothrow) tParticleSystemInstance(system, nullptr)) store->Store(instance);
    return system;
}
