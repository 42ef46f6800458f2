/*
 * Builds a particle system from a chunk in one of two layouts. LoadSystem reads the template's
 * fields, then gives emitter chunks to a loader, which fills the emitter's fields, life tables,
 * channels and blend states, and it keeps the emitters an instance can run. Nested parts are read
 * by calling the reader of the inner part on the same object, so a sprite passes through the
 * sprite, point and base readers. Channels over a particle's life are baked into tables and freed.
 * The template is completed before its instance is made and stored, as the instance copies from
 * it.
 */
#include "tParticleSystemLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Some ids are used at two levels. A point emitter chunk stands alone or as the inner part of a
// sprite emitter, and a point blend chunk stands in a point emitter or inside a sprite blend
// chunk.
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
    // An empty sub-chunk gives null. The inner chunk is ended even when load fails, so begin and
    // end stay paired for the caller.
    if (!file->ChunksRemaining()) return nullptr;
    file->BeginChunk();
    T* channel = load(file);
    file->EndChunk();
    return channel;
}

// Takes over previous: it is returned unchanged when nothing loads and deleted when a new channel
// does, so the caller must assign the result back.
tColourChannel* ColourChannel(tChunkFile* file, tColourChannel* previous) {
    tColourChannel* c = Nested<tColourChannel>(file, [](tChunkFile* f) { return tColourChannelLoader::Load(f, true); });
    if (!c) return previous;
    delete previous;
    return c;
}

// The life table of a temporary channel (the fallback without one), the channel then deleted.
void Table(tParticleFloatChannel*& channel, float* table, float span) {
    m3dCalcFloatLookUpTable(channel, table, tEmitter::LIFE_TABLE_SIZE, span, 1.0f);
    // The table is baked by now, so the channel is needed no longer and can live in temporary
    // memory. The slot is set to null because OlderEmitterData's destructor deletes whatever is
    // left in its slots.
    delete channel;
    channel = nullptr;
}

int FileParticleCount(float peak) {
    // The negated test also catches NaN, which would otherwise reach the integer cast. Values
    // below the limit are truncated, 12.9 to 12, and zero or less gives 0.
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
    // The length is tested while unsigned, so a stored 0xFFFFFFFF is cut to the limit and does not
    // reach setNum as a negative number.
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
            // The link is by name and is looked up now, so the object must already be in the
            // store. One that is not found, or a null store, gives a null link that still takes
            // its index, so later links keep theirs.
            T* found = store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
            (emitter->*set)(i++, found);
        }
        file->EndChunk();
    }
}

// A generator handed to the emitter when it is the last one read.
void Keep(tGenerator*& slot, tGenerator* generator) {
    if (!generator) return;
    // The slot holds one reference. A generator read earlier is released here, and whoever owns
    // the slot gives the last reference back once the emitter has the generator.
    generator->AddRef();
    if (slot) slot->Release();
    slot = generator;
}

tParticleFloatChannel* OneKey(float value) {
    auto* c = new (std::nothrow) tParticleFloatChannel(1, false);
    if (c) c->SetValueOnFrame(0, 0, value);
    return c;
}

// The sub-chunk ids of a generator's channels in one layout; 0 for a channel it has not.
struct GeneratorIDs {
    unsigned int theta, phi, distance, width, depth, radius;
};
// The generator readers are shared by both layouts and differ in the table they are given. With
// the older one a 0x212e sub-chunk fills theta, while the channels marked 0 stay null and so take
// their defaults.
constexpr GeneratorIDs CURRENT_GENERATOR_IDS{0x15101, 0x15102, 0x15103, 0x15104, 0x15105, 0x15106};
constexpr GeneratorIDs OLDER_GENERATOR_IDS{0x212e, 0x212f, 0, 0, 0, 0};
constexpr GeneratorIDs OLDER_SPHERE_IDS{0, 0, 0, 0, 0, 0};

// A slot that stays null marks a channel the chunk did not give or that failed to load; the
// generator readers test the slots they use to choose a default.
struct GeneratorChannels {
    tParticleFloatChannel *theta = nullptr, *phi = nullptr, *distance = nullptr, *width = nullptr, *depth = nullptr,
                          *radius = nullptr;
};

// The generator's channel sub-chunks, each into its slot; other ids are skipped.
void GeneratorSubChunks(tChunkFile* file, const GeneratorIDs& ids, GeneratorChannels* c) {
    while (file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        // An id of 0 stands for a channel the layout has not: it matches nothing.
        auto is = [id](unsigned int wanted) { return wanted != 0 && id == wanted; };
        tParticleFloatChannel** slot = nullptr;
        if (is(ids.theta)) slot = &c->theta;
        else if (is(ids.phi)) slot = &c->phi;
        else if (is(ids.distance)) slot = &c->distance;
        else if (is(ids.width)) slot = &c->width;
        else if (is(ids.depth)) slot = &c->depth;
        else if (is(ids.radius)) slot = &c->radius;
        if (slot) Channel(file, *slot, false);
        file->EndChunk();
    }
}

template <class G>
void AngleSpreads(G* g, GeneratorChannels& c, const char* what) {
    // A missing theta or phi gets a warning, a missing distance does not: the older layout has no
    // id for it, so it is null for every older generator.
    if (!c.theta || !c.phi) Warn(what);
    g->SetThetaSpreadChannel(c.theta ? c.theta : OneKey(0.0f));
    g->SetPhiSpreadChannel(c.phi ? c.phi : OneKey(0.0f));
    g->SetDistanceSpreadChannel(c.distance ? c.distance : OneKey(0.0f));
}

tGenerator* PointGenerator(tChunkFile* file, const GeneratorIDs& ids) {
    auto* g = new (std::nothrow) tPointGenerator();
    if (!g) return nullptr;
    Version(file);
    GeneratorChannels c;
    GeneratorSubChunks(file, ids, &c);
    AngleSpreads(g, c, "a point generator without an angle spread; spread 0");
    return g;
}

tGenerator* PlaneGenerator(tChunkFile* file, const GeneratorIDs& ids) {
    auto* g = new (std::nothrow) tPlaneGenerator();
    if (!g) return nullptr;
    Version(file);
    // The commas fix the order of the reads, x then y then z. The axes must be read before the
    // sub-chunks, which follow them, and before the defaults below, which take the width from
    // uAxis.x and the depth from vAxis.z.
    g->uAxis.x = file->GetFloat(), g->uAxis.y = file->GetFloat(), g->uAxis.z = file->GetFloat();
    g->vAxis.x = file->GetFloat(), g->vAxis.y = file->GetFloat(), g->vAxis.z = file->GetFloat();
    GeneratorChannels c;
    GeneratorSubChunks(file, ids, &c);
    AngleSpreads(g, c, "a plane generator without an angle spread; spread 0");
    // With axes (4, 0, 0) and (0, 0, 2) and no channels, the width is one key of 4 and the depth
    // one key of 2.
    g->SetWidthChannel(c.width ? c.width : OneKey(g->uAxis.x));
    g->SetDepthChannel(c.depth ? c.depth : OneKey(g->vAxis.z));
    return g;
}

tGenerator* SphereGenerator(tChunkFile* file, const GeneratorIDs& ids) {
    auto* g = new (std::nothrow) tSphereGenerator();
    if (!g) return nullptr;
    Version(file);
    // Kept in the generator and also used as the one-key radius when no radius channel comes,
    // which is always so with OLDER_SPHERE_IDS.
    g->radius = file->GetFloat();
    GeneratorChannels c;
    GeneratorSubChunks(file, ids, &c);
    g->SetDistanceSpreadChannel(c.distance ? c.distance : OneKey(0.0f));
    g->SetRadiusChannel(c.radius ? c.radius : OneKey(g->radius));
    return g;
}

// The emitter takes the placement channels (deleting one of a kind it cannot clone); without
// one, a warning, and the identity placement.
void Placement(tPointEmitter* emitter, tVectorChannel* translation, tRotationChannel* rotation) {
    // Both casts give null for a null pointer and for a channel of another kind, so one warning
    // covers the two cases. The deletes below then free a channel of the wrong kind and do nothing
    // for null. Both pointers are used up here, and callers must not touch them afterwards.
    auto* translation3 = dynamic_cast<tVectorChannel3DOF*>(translation);
    auto* rotation3 = dynamic_cast<tEulerChannel3DOF*>(rotation);
    if (!translation3 || !rotation3) Warn("an emitter without a translation or rotation channel; no placement");
    if (translation3) emitter->SetTranslationChannel(translation3);
    else delete translation;
    if (rotation3) emitter->SetRotationChannel(rotation3);
    else delete rotation;
}

template <class T>
void Replace(T*& slot, T* channel) {
    if (!channel) return;
    delete slot;
    slot = channel;
}

tVectorChannel* VectorChannel(tChunkFile* file) {
    return Nested<tVectorChannel>(file, [](tChunkFile* f) { return tVectorChannelLoader().LoadChannel(f); });
}
tRotationChannel* RotationChannel(tChunkFile* file) {
    return Nested<tRotationChannel>(file, [](tChunkFile* f) { return tRotationChannelLoader().LoadChannel(f); });
}

}  // namespace

// ---- Generators ----

tGenerator* tGeneratorLoader::LoadPointGenerator(tChunkFile* file) { return PointGenerator(file, CURRENT_GENERATOR_IDS); }
tGenerator* tGeneratorLoader::LoadPlaneGenerator(tChunkFile* file) { return PlaneGenerator(file, CURRENT_GENERATOR_IDS); }
tGenerator* tGeneratorLoader::LoadSphereGenerator(tChunkFile* file) { return SphereGenerator(file, CURRENT_GENERATOR_IDS); }
tGenerator* tGeneratorLoaderV13::LoadPointGenerator(tChunkFile* file) { return PointGenerator(file, OLDER_GENERATOR_IDS); }
tGenerator* tGeneratorLoaderV13::LoadPlaneGenerator(tChunkFile* file) { return PlaneGenerator(file, OLDER_GENERATOR_IDS); }
// The older sphere's sub-chunks are skipped: its radius is the one read.
tGenerator* tGeneratorLoaderV13::LoadSphereGenerator(tChunkFile* file) { return SphereGenerator(file, OLDER_SPHERE_IDS); }

// ---- Emitters ----

void tEmitterLoader::LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem*, tEmitter* emitter) {
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    // This chunk is read from inside the point chunk, so its name replaces the one set there.
    emitter->SetName(name);
    // Clearing the top bit keeps the value from turning negative: 0xFFFFFFFF becomes 2147483647,
    // which Runnable then refuses as above 3.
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

// Reads the point part, either a whole point emitter or the inner part of a sprite, where base is
// really a tSpriteEmitter. The loop gathers the channels in local variables, in whatever order
// they come, and the code after it hands them over or bakes them, so a repeated sub-chunk costs a
// replacement and not a second hand-over.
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
    // A sprite's blend states come from its own sprite blend chunks, so point blend chunks met in
    // a sprite's point part are dropped with the warning below.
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
            case 0x15227: Replace(translation, VectorChannel(file)); break;
            case 0x15228: Replace(rotation, RotationChannel(file)); break;
            // Naming the class sends the call to the base reader; a plain call with these
            // arguments would come back to this method.
            case CHUNK_EMITTER_BASE: tEmitterLoader::LoadEmitterData(file, store, system, emitter); break;
            case CHUNK_POINT_BLEND:
                // Counts the states already added: with 2 declared, the third blend chunk finds 2
                // and is left unread.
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
        // The loaded channel lies in temporary memory and is deleted next, so the emitter gets a
        // lasting copy.
        emitter->SetColourChannel(new (std::nothrow) tColourChannel(colour, false));
        delete colour;
    } else {
        Warn("an emitter without a colour channel; opaque white");
    }
    emitter->SetOpacityChannel(opacity);
    emitter->SetColourVarianceChannel(colourVariance);
    emitter->SetOpacityVarianceChannel(opacityVariance);
    Placement(emitter, translation, rotation);
    if (generator) {
        // The emitter must hold a reference of its own after this call, as the one taken in Keep
        // is given back next.
        emitter->SetGenerator(generator);
        generator->Release();
    }
    Table(speedLife, emitter->speedLife, span);
    Table(weightLife, emitter->weightLife, span);
    Table(opacityLife, emitter->opacityLife, span);
    m3dCalcColourLookUpTable(colourLife, emitter->colourLife, tEmitter::LIFE_TABLE_SIZE, span, mddiColour(0xFFFFFFFFu));
    delete colourLife;
}

// Fills the point part of a state; for a sprite state, the sprite reader calls it on the same
// object. The channels go straight into the state's fields, so a sub-chunk that repeats replaces
// the field when it loads.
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
    // Drag alone gets a default here, and without a warning; the other channels stay null and lead
    // to the warning below.
    if (!state->drag) state->drag = OneKey(0.0f);
    if (state->maxParticles) {
        const int peak = FileParticleCount(state->maxParticles->GetMaxValue());
        // The emitter keeps the largest peak among its states, whatever their order: with a limit
        // above both, states of 80 and then 50 leave it at 80 or more.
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

// Reads the sprite's own fields, then its sub-chunks. The point part is filled into the same
// object by the point reader, whose name, and then the base part's, replaces the one set here.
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
    // Zero or a negative count keeps the emitter's own starting value.
    if (perFrame > 0) emitter->framesPerTexFrame = perFrame;
    const uint32_t texFrames = data->GetDWord();
    // Bounded like a pool: one bound per frame.
    if (texFrames >= 1)
        emitter->SetNumTexFrames(texFrames > static_cast<uint32_t>(m3d::MAX_FILE_TEX_FRAMES) ? m3d::MAX_FILE_TEX_FRAMES
                                                                                           : static_cast<int>(texFrames));
    const uint32_t declaredStates = data->GetDWord();

    tParticleFloatChannel *sizeLife = nullptr, *spinLife = nullptr;
    bool droppedStates = false;
    while (file->ChunksRemaining()) {
        switch (file->BeginChunk()) {
            case CHUNK_POINT_EMITTER:
                // The flag is up for this call alone and tells the point reader to leave blend
                // states to the loop here.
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
    // The point reader fills the speed, weight, opacity and colour tables; size and spin are left
    // to this one, which fills them with 1 when their channels did not come.
    Table(sizeLife, emitter->sizeLife, span);
    Table(spinLife, emitter->spinLife, span);
}

void tSpriteEmitterLoader::LoadEmitterBlendStateData(tChunkFile* file, tEntityStore* store, tParticleSystem* system,
                                                     tEmitter* emitter, tEmitterBlendData* base) {
    auto* state = static_cast<tSpriteEmitterBlendData*>(base);
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    // Notes whether the inner point part came, since that is where drag gets its default; without
    // it the default is made at the end.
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

// ---- Older emitters (0x2102) ----

namespace {

enum : unsigned int {
    CHUNK_EMITTER_V13 = 0x2102,
    CHUNK_EMISSION_V13 = 0x2101,
    CHUNK_POINT_GENERATOR_V13 = 0x2128,
    CHUNK_PLANE_GENERATOR_V13 = 0x2129,
    CHUNK_SPHERE_GENERATOR_V13 = 0x212a,
    CHUNK_COLOUR_V13 = 0x211e,
    CHUNK_COLOUR_LIFE_V13 = 0x2126,
    CHUNK_TRANSLATION_V13 = 0x2130,
    CHUNK_ROTATION_V13 = 0x2131,
};

void Warn13(const char* what) {
    tDebug::Log(tDebug::DEBUG_WARNING) << "tParticleSystemLoaderV13 - " << what << LOG_END;
}

// The float channels of an older emitter, by role. Those up to GRAVITY are sub-chunks of the
// emission chunk, the others of the emitter chunk.
enum OlderSlot {
    // The order matters twice: OLDER_ROLES is indexed by these values, and Float searches ranges
    // of them, LIFE to GRAVITY for the emission chunk and SIZE to OPACITY_LIFE for the emitter
    // chunk. A new role must go on its own side of that border and into the table at the same
    // place.
    LIFE, SPEED, WEIGHT, LIFE_VARIANCE, SPEED_VARIANCE, WEIGHT_VARIANCE, SPEED_LIFE, WEIGHT_LIFE, MAX_PARTICLES,
    EMISSION_RATE, GRAVITY,
    SIZE, SPIN, OPACITY, SIZE_VARIANCE, SPIN_VARIANCE, OPACITY_VARIANCE, COLOUR_VARIANCE, SIZE_LIFE, SPIN_LIFE,
    OPACITY_LIFE, OLDER_SLOTS
};

// Which emitters need a channel to run: every one, sprites only, or none (a table fills with 1,
// or the channel has a default of its own).
enum OlderNeed { NEEDED, NEEDED_BY_SPRITES, OPTIONAL };

struct OlderRole {
    unsigned int id;
    OlderNeed need;
    float fallback;  // the instance's starting value, for a one-key default
};

// Runs in step with OlderSlot: entry 0 is LIFE, id 0x2110, one key of 30 when missing. The
// fallback serves Copy; the life-table roles go through Table instead, where the fallback of 1 is
// fixed.
constexpr OlderRole OLDER_ROLES[OLDER_SLOTS] = {
    {0x2110, NEEDED, 30.0f},   {0x2111, NEEDED, 1.0f},  {0x2112, NEEDED, 1.0f},    {0x2113, NEEDED, 0.0f},
    {0x2114, NEEDED, 0.0f},    {0x2115, NEEDED, 0.0f},  {0x2117, OPTIONAL, 1.0f},  {0x2118, OPTIONAL, 1.0f},
    {0x2119, NEEDED, 100.0f},  {0x211a, NEEDED, 0.0f},  {0x212b, NEEDED, 0.0f},
    {0x211b, NEEDED_BY_SPRITES, 0.005f}, {0x211c, OPTIONAL, 0.0f}, {0x211d, NEEDED, 1.0f},
    {0x211f, NEEDED_BY_SPRITES, 0.0f},   {0x2120, OPTIONAL, 0.0f}, {0x2121, NEEDED, 0.0f},
    {0x2122, NEEDED, 0.0f},    {0x2123, OPTIONAL, 1.0f}, {0x2124, OPTIONAL, 1.0f}, {0x2125, OPTIONAL, 1.0f},
};

// What an older emitter chunk holds until the emitter is built; everything read and not handed
// on is freed with it.
struct OlderEmitterData {
    OlderEmitterData() = default;
    // Copying is barred because the destructor frees these pointers, and two copies would free
    // them twice.
    OlderEmitterData(const OlderEmitterData&) = delete;
    OlderEmitterData& operator=(const OlderEmitterData&) = delete;
    ~OlderEmitterData() {
        for (tParticleFloatChannel* c : channels) delete c;
        delete colour;
        delete colourLife;
        delete translation;
        delete rotation;
        // Released and not deleted, as the emitter may hold a reference of its own on the same
        // generator.
        if (generator) generator->Release();
    }

    // A float sub-chunk of the role among [first, last], into temporary memory; false for
    // another id.
    bool Float(tChunkFile* file, unsigned int id, int first, int last) {
        for (int i = first; i <= last; ++i)
            if (OLDER_ROLES[i].id == id) {
                Channel(file, channels[i], true);
                // True means that the id was recognised, not that a channel loaded.
                return true;
            }
        return false;
    }
    // An ordinary-memory copy of the role's channel, or (with its id noted as missing when the
    // emitter needs it) a one-key default.
    tParticleFloatChannel* Copy(int slot, bool sprite) {
        if (const tParticleFloatChannel* c = channels[slot]) return new (std::nothrow) tParticleFloatChannel(c, false);
        const OlderRole& role = OLDER_ROLES[slot];
        // Asked for SIZE on a sprite with no such channel, this notes 0x211B and returns one key
        // of 0.005. SPIN is OPTIONAL, so its key of 0 comes without a note.
        if (role.need == NEEDED || (role.need == NEEDED_BY_SPRITES && sprite)) Missing(role.id);
        return OneKey(role.fallback);
    }
    void Missing(unsigned int id) {
        const size_t used = std::strlen(missing);
        // A four-digit id takes 8 bytes with its space, its 0x and the closing zero, hence the
        // test. An id that would not fit is left out, not cut short.
        if (used + 8 < sizeof missing) std::snprintf(missing + used, sizeof missing - used, " 0x%X", id);
    }
    // The life table of the role's channel (1 without one); the channel is freed.
    void Table(int slot, float* table, float span) { ::Table(channels[slot], table, span); }

    tParticleFloatChannel* channels[OLDER_SLOTS] = {};
    tColourChannel* colour = nullptr;
    tColourChannel* colourLife = nullptr;
    tVectorChannel* translation = nullptr;
    tRotationChannel* rotation = nullptr;
    tGenerator* generator = nullptr;
    bool emission = false;
    char emissionName[tChunkFile::STRING_BUFFER_SIZE] = {};
    uint16_t motionMode = 0;
    char missing[160] = {};  // the ids of needed sub-chunks that were not read
};

// The emission chunk holds the generator, the placement and the channels LIFE to GRAVITY, all
// gathered in d since the emitter does not exist yet. If a second one comes, its name and motion
// mode overwrite the first, while channels give way only to ones that load.
void ReadEmission(tChunkFile* file, OlderEmitterData* d) {
    Version(file);
    file->GetString(d->emissionName);
    d->emission = true;
    d->motionMode = file->GetFile()->GetWord();
    while (file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        switch (id) {
            case CHUNK_POINT_GENERATOR_V13: Keep(d->generator, tGeneratorLoaderV13::LoadPointGenerator(file)); break;
            case CHUNK_PLANE_GENERATOR_V13: Keep(d->generator, tGeneratorLoaderV13::LoadPlaneGenerator(file)); break;
            case CHUNK_SPHERE_GENERATOR_V13: Keep(d->generator, tGeneratorLoaderV13::LoadSphereGenerator(file)); break;
            case CHUNK_TRANSLATION_V13: Replace(d->translation, VectorChannel(file)); break;
            case CHUNK_ROTATION_V13: Replace(d->rotation, RotationChannel(file)); break;
            default: d->Float(file, id, LIFE, GRAVITY); break;
        }
        file->EndChunk();
    }
}

// A count or frame length from a float: truncated toward zero, at least 1, at most `most`.
int AtLeastOne(float value, int most) {
    // Negated so that NaN gives 1 too. With most at 1 << 30, 2.7 gives 2, 0.5 gives 1 and 4e9
    // gives 1 << 30; testing the float first keeps the cast in range.
    if (!(value >= 1.0f)) return 1;
    return value >= static_cast<float>(most) ? most : static_cast<int>(value);
}

}  // namespace

// Unlike the current loaders, this one gathers the whole chunk in d before it makes an emitter.
// Whatever has not been handed on when the method returns, early or not, is freed by d's
// destructor.
tEmitter* tEmitterLoaderV13::LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) {
    tFile* data = file->GetFile();
    Version(file);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    const uint32_t type = data->GetDWord();
    const uint32_t rotationMode = data->GetDWord();
    const float initialAngle = file->GetFloat();
    // Must still be read, as the fields after it are found by position.
    data->GetDWord();  // reserved
    const float framesPerTexFrame = file->GetFloat();
    const int32_t texFrames = static_cast<int32_t>(data->GetDWord());
    char shaderName[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(shaderName);

    OlderEmitterData d;
    while (file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        if (id == CHUNK_EMISSION_V13) ReadEmission(file, &d);
        else if (id == CHUNK_COLOUR_V13) d.colour = ColourChannel(file, d.colour);
        else if (id == CHUNK_COLOUR_LIFE_V13) d.colourLife = ColourChannel(file, d.colourLife);
        else d.Float(file, id, SIZE, OPACITY_LIFE);
        file->EndChunk();
    }
    if (type >= 3) {
        Warn13("an emitter of particle type 3 or above draws nothing; dropped");
        return nullptr;
    }

    // The emitter, of the emission chunk's name when one came.
    const bool sprite = type == 2;
    // One object behind two pointers: sprites stays null for types 0 and 1, so the sprite fields
    // below are touched for type 2 alone.
    tPointEmitter* emitter = nullptr;
    tSpriteEmitter* sprites = nullptr;
    if (sprite) emitter = sprites = new (std::nothrow) tSpriteEmitter(system, nullptr);
    else emitter = new (std::nothrow) tPointEmitter(system, nullptr);
    tPointEmitterBlendData* state = nullptr;
    if (sprite) state = new (std::nothrow) tSpriteEmitterBlendData();
    else state = new (std::nothrow) tPointEmitterBlendData();
    if (!emitter || !state) {
        delete emitter;
        delete state;
        return nullptr;
    }
    emitter->SetName(d.emission ? d.emissionName : name);
    emitter->particleType = static_cast<int>(type);
    emitter->motionMode = d.motionMode;
    if (sprites) {
        sprites->rotationMode = static_cast<int>(rotationMode & 0x7FFFFFFFu);
        sprites->initialAngle = initialAngle;
        // A float in this layout, where the current one stores an integer, hence the truncation.
        sprites->framesPerTexFrame = AtLeastOne(framesPerTexFrame, 1 << 30);
        if (texFrames > m3d::MAX_FILE_TEX_FRAMES) Warn13("a sprite emitter's texture frames are above the limit; the limit is kept");
        sprites->SetNumTexFrames(texFrames > 0 ? (texFrames > m3d::MAX_FILE_TEX_FRAMES ? m3d::MAX_FILE_TEX_FRAMES : texFrames) : 1);
    }

    // Life tables over the template's life, 1 (white) without their channels.
    const float span = system ? system->lifeFrames : 0.0f;
    // These calls free the life channels and clear their slots in d. colourLife is baked too but
    // left for the destructor, as the colour choice below still tests it.
    d.Table(SPEED_LIFE, emitter->speedLife, span);
    d.Table(WEIGHT_LIFE, emitter->weightLife, span);
    d.Table(OPACITY_LIFE, emitter->opacityLife, span);
    m3dCalcColourLookUpTable(d.colourLife, emitter->colourLife, tEmitter::LIFE_TABLE_SIZE, span, mddiColour(0xFFFFFFFFu));
    if (sprites) {
        d.Table(SIZE_LIFE, sprites->sizeLife, span);
        d.Table(SPIN_LIFE, sprites->spinLife, span);
    }

    // Colour and opacity: with a colour over life the emitter's own colour is white.
    if (!d.colourLife && !d.colour) d.Missing(CHUNK_COLOUR_V13);
    emitter->SetColourChannel(new (std::nothrow) tColourChannel(d.colourLife ? nullptr : d.colour, false));
    // A channel from the chunk was loaded into temporary memory, so Copy makes the lasting one and
    // d frees the temporary.
    emitter->SetOpacityChannel(d.Copy(OPACITY, sprite));
    emitter->SetColourVarianceChannel(d.Copy(COLOUR_VARIANCE, sprite));
    emitter->SetOpacityVarianceChannel(d.Copy(OPACITY_VARIANCE, sprite));
    Placement(emitter, d.translation, d.rotation);
    // Placement has taken both channels or deleted them, so they are cleared here; d's destructor
    // would otherwise delete them again.
    d.translation = nullptr;
    d.rotation = nullptr;
    const uint64_t shaderUID = tEntity::MakeUID(shaderName);
    emitter->SetShaderUID(shaderUID);
    emitter->SetShader(m3dFindEmitterShader(store, shaderUID));
    // No warning is given here when there is none: LoadSystem drops an emitter without a generator
    // and warns then.
    if (d.generator) emitter->SetGenerator(d.generator);

    // The one blend state; drag 0.
    state->life = d.Copy(LIFE, sprite);
    state->speed = d.Copy(SPEED, sprite);
    state->weight = d.Copy(WEIGHT, sprite);
    state->lifeVariance = d.Copy(LIFE_VARIANCE, sprite);
    state->speedVariance = d.Copy(SPEED_VARIANCE, sprite);
    state->weightVariance = d.Copy(WEIGHT_VARIANCE, sprite);
    state->maxParticles = d.Copy(MAX_PARTICLES, sprite);
    state->emissionRate = d.Copy(EMISSION_RATE, sprite);
    state->gravity = d.Copy(GRAVITY, sprite);
    state->drag = OneKey(0.0f);
    if (sprites) {
        auto* s = static_cast<tSpriteEmitterBlendData*>(state);
        s->size = d.Copy(SIZE, true);
        s->sizeVariance = d.Copy(SIZE_VARIANCE, true);
        s->spin = d.Copy(SPIN, true);
        s->spinVariance = d.Copy(SPIN_VARIANCE, true);
    }
    // There is one state, so its peak is assigned and not compared with an earlier one. Without a
    // channel in the chunk, Copy's single key of 100 is the peak.
    emitter->maxParticles = state->maxParticles ? FileParticleCount(state->maxParticles->GetMaxValue()) : 0;
    emitter->AddBlendState(state);
    if (d.missing[0]) {
        // Holds the longest case: 29 characters before the ids, up to 159 of ids, 18 after them
        // and the closing zero make 207.
        char text[220];
        std::snprintf(text, sizeof text, "an emitter without sub-chunks%s; one-key defaults", d.missing);
        Warn13(text);
    }
    return emitter;
}

// ---- The system ----

namespace {

// Whether an instance can run the emitter; warns when not.
bool Runnable(tEmitter* emitter) {
    const char* why = nullptr;
    // Valid because the loaders LoadSystem uses make a tPointEmitter or a tSpriteEmitter, and the
    // second can be used as the first.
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

// The five steps of both layouts: the template from the chunk's own data, its emitters (and, in
// the current layout, its transform), the emitter array, the stored instance, the template.
tEntity* LoadSystem(tChunkFile* file, tEntityStore* store, bool older) {
    tFile* data = file->GetFile();
    auto* system = new (std::nothrow) tParticleSystem();
    if (!system) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    system->SetName(name);
    // Here the version follows the name, where the emitter chunks have it first; the reads must
    // keep the order of the chunk.
    Version(file);
    if (older) data->GetWord();  // reserved
    const uint32_t declared = data->GetDWord();
    const unsigned int chunkID = older ? m3d::CHUNK_PARTICLE_SYSTEM_V13 : m3d::CHUNK_PARTICLE_SYSTEM;
    // 30 frames a second become 33.33 ms per frame. The checked rate is the divisor, as the raw
    // one could be 0.
    system->framePeriod = 1000.0f / m3d::CheckFrameRate(file->GetFloat(), chunkID);
    system->numFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    // Must be set before the emitter loop, as the emitters bake their life tables over this span.
    system->lifeFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    system->preloadFrames = static_cast<float>(static_cast<int32_t>(data->GetDWord()));
    system->cyclic = data->GetWord() != 0;
    system->sortEmitters = data->GetWord() != 0;
    // In the older layout 0 frames stands for the life length: 0 with a life of 90 gives 90.
    if (older && system->numFrames == 0.0f) system->numFrames = system->lifeFrames;

    tEmitter** emitters = nullptr;
    int count = 0, room = 0;
    bool dropped = false;
    // A declared count of 0 skips the sub-chunks altogether, the transform among them.
    while (declared > 0 && file->ChunksRemaining()) {
        const unsigned int id = file->BeginChunk();
        const bool emitterChunk =
            older ? id == CHUNK_EMITTER_V13 : id == CHUNK_POINT_EMITTER || id == CHUNK_SPRITE_EMITTER;
        if (emitterChunk) {
            tEmitter* emitter = nullptr;
            // Compares emitters kept, not chunks seen: one dropped as not runnable leaves its
            // place to a later chunk.
            if (static_cast<uint32_t>(count) >= declared) {
                dropped = true;
            } else if (older) {
                emitter = tEmitterLoaderV13::LoadEmitter(file, store, system);
            } else {
                // Made anew for each chunk, so no loader state, such as pointPartOfSprite, passes
                // from one emitter to the next.
                tPointEmitterLoader pointLoader;
                tSpriteEmitterLoader spriteLoader;
                tEmitterLoader& loader =
                    id == CHUNK_POINT_EMITTER ? static_cast<tEmitterLoader&>(pointLoader) : spriteLoader;
                emitter = loader.LoadEmitter(file, store, system);
            }
            if (emitter) {
                // This is the reference the array will own. An emitter that is not kept gives it
                // back through the Release below.
                emitter->AddRef();
                if (count == room) {
                    // Room grows 4, 8, 16 and so on with the emitters kept, so a huge declared
                    // count costs no memory by itself. If growing fails, count stays equal to room
                    // and the emitter is released below.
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
        } else if (id == m3d::CHUNK_PARTICLE_MATRIX && !older) {
            // Read in the current layout alone; older systems keep the identity transform they
            // start with.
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

    // Comes last because the instance's constructor copies the timing and transform and makes its
    // emitter instances from the template. The instance takes the template's name and holds a
    // reference on it. The store gets the instance here, while the template goes back to the
    // caller.
    if (store)
        if (auto* instance = new (std::nothrow) tParticleSystemInstance(system, nullptr)) store->Store(instance);
    return system;
}

}  // namespace

tEntity* tParticleSystemLoader::LoadObject(tChunkFile* file, tEntityStore* store) { return LoadSystem(file, store, false); }

tEntity* tParticleSystemLoaderV13::LoadObject(tChunkFile* file, tEntityStore* store) { return LoadSystem(file, store, true); }

