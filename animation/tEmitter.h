// Emitters: the loaded description of one stream of particles inside a particle-system template,
// shared by every running instance of it. An emitter says what kind of particle it makes
// (particle type), how they move (motion mode), which generator places them, which forces and
// collisions act on them, which shader draws them, how its rates and ranges change over the
// system's frames (blend states of float channels) and how a particle's speed, weight, colour,
// opacity, size and spin change over its life (tables of 50 samples filled once at load time).
//
// Particle types: 0 points, 1 lines (from the previous to the current position), 2 textured
// squares (sprites), 3 sprites simulated but not drawn; 4 is the base class's, used by no loaded
// emitter. Motion modes: 0 born in world space, velocity from the birth velocity, the speed table
// and a gravity drop; 1 born and drawn in the emitter's space, no gravity; 2 born in world space
// with the emitter's velocity, velocity integrated, forces and collisions act; others never move.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tEntity.h"
#include "tParticleFloatChannel.h"
#include "tRefCounted.h"

class tColourChannel;
class tEmitterInstance;
class tParticleSystemInstance;
class tEulerChannel3DOF;
class tGenerator;
class tParticleCollision;
class tParticleForce;
class tParticleSystem;
class tVectorChannel3DOF;

class tShader;

// The shader of that uid in the store, through the store's typed search; null when the store holds
// none (the emitter then keeps the shader it has).
tShader* m3dFindEmitterShader(tEntityStore* store, uint64_t uid);

class tEmitterBlendData {
public:
    tEmitterBlendData() = default;
    virtual ~tEmitterBlendData() = default;
    tEmitterBlendData(const tEmitterBlendData&) = delete;
    tEmitterBlendData& operator=(const tEmitterBlendData&) = delete;
};

// Ten channels over the system's frames, each owned (null when absent): life (frames), speed
// (units per frame), weight, their variances, maxParticles (a count), emissionRate (particles per
// frame), gravity (along y, times the weight) and drag (a fraction 0 to 1 of the velocity).
class tPointEmitterBlendData : public tEmitterBlendData {
public:
    tPointEmitterBlendData() = default;
    // Deep copies, in ordinary memory, of the point channels of `from` (none when it is null or
    // not a point state).
    explicit tPointEmitterBlendData(const tEmitterBlendData* from);
    ~tPointEmitterBlendData() override;

    tParticleFloatChannel* life = nullptr;
    tParticleFloatChannel* speed = nullptr;
    tParticleFloatChannel* weight = nullptr;
    tParticleFloatChannel* lifeVariance = nullptr;
    tParticleFloatChannel* speedVariance = nullptr;
    tParticleFloatChannel* weightVariance = nullptr;
    tParticleFloatChannel* maxParticles = nullptr;
    tParticleFloatChannel* emissionRate = nullptr;
    tParticleFloatChannel* gravity = nullptr;
    tParticleFloatChannel* drag = nullptr;
};

// Adds size (world units), spin (radians per frame) and their variances.
class tSpriteEmitterBlendData : public tPointEmitterBlendData {
public:
    tSpriteEmitterBlendData() = default;
    // As the point state's copy, plus the sprite channels of `from` when it is a sprite state.
    explicit tSpriteEmitterBlendData(const tEmitterBlendData* from);
    ~tSpriteEmitterBlendData() override;

    tParticleFloatChannel* size = nullptr;
    tParticleFloatChannel* spin = nullptr;
    tParticleFloatChannel* sizeVariance = nullptr;
    tParticleFloatChannel* spinVariance = nullptr;
};

class tEmitter : public tRefCounted {
public:
    static constexpr int LIFE_TABLE_SIZE = 50;
    static constexpr int TYPE_NONE = 4;

    // Belongs to `system` (not counted); its uid is the name's hash.
    tEmitter(tParticleSystem* system, const char* name);
    // Releases the forces and collisions and deletes the blend states.
    ~tEmitter() override;

    // A copy belonging to `system`, named `name` (null: the source's uid). Forces, collisions,
    // shader and generator are shared; blend states, channels and tables are copied. Null when
    // the memory cannot be had.
    virtual tEmitter* CloneEmitter(tParticleSystem* system, const char* name) = 0;
    // A new instance running this emitter inside `system`, owned by the caller; null when this
    // kind runs none or the memory cannot be had.
    virtual tEmitterInstance* CreateEmitterInstance(tParticleSystemInstance*) { return nullptr; }

    // n entries: the first min(n, old) kept, those beyond n released, new ones null; n of 0 or
    // less releases all. The list stays as it was when the memory cannot be had.
    void SetNumForces(int n);
    void SetNumCollisions(int n);
    // Takes a reference on the new entry (null allowed) and releases the old; an index outside
    // the list is ignored.
    void SetForce(int index, tParticleForce* force);
    void SetCollision(int index, tParticleCollision* collision);
    int GetNumForces() const { return numForces; }
    int GetNumCollisions() const { return numCollisions; }
    // The entry, or null (also outside the list).
    tParticleForce* GetForce(int index) const;
    tParticleCollision* GetCollision(int index) const;

    // Appends a state, which the emitter then owns; false (the state deleted) for null or when
    // the list cannot grow.
    bool AddBlendState(tEmitterBlendData* state);
    int GetNumBlendStates() const { return numBlendStates; }
    tEmitterBlendData* GetBlendState(int index) const;
    // When `from` has blend states, `to` drops its own and gets deep copies of them: sprite states
    // when its particle type is 2 or 3, point states for any other type. Otherwise `to` keeps its
    // own.
    static void CopyBlendData(const tEmitter* from, tEmitter* to);

    uint64_t GetUID() const { return uid; }
    void SetName(const char* name) { uid = tEntity::MakeUID(name); }
    void SetUID(uint64_t value) { uid = value; }
    tParticleSystem* GetSystem() const { return system; }

    int motionMode = 0;
    int particleType = TYPE_NONE;
    int maxParticles = 0;  // the size of each instance's pool

protected:
    // The base part of a clone: modes, type, pool size, forces, collisions and blend states.
    void CopyBaseInto(tEmitter* clone) const;

private:
    void DeleteBlendStates();

    tEmitterBlendData** blendStates = nullptr;
    int numBlendStates = 0;
    tParticleForce** forces = nullptr;
    int numForces = 0;
    tParticleCollision** collisions = nullptr;
    int numCollisions = 0;
    tParticleSystem* system;
    uint64_t uid;
};

class tPointEmitter : public tEmitter {
public:
    tPointEmitter(tParticleSystem* system, const char* name);
    // Releases shader and generator and deletes the channels.
    ~tPointEmitter() override;

    tEmitter* CloneEmitter(tParticleSystem* system, const char* name) override;
    tEmitterInstance* CreateEmitterInstance(tParticleSystemInstance* system) override;

    // Take a reference on the new object and release the old; null is ignored.
    void SetShader(tShader* shader);
    void SetGenerator(tGenerator* generator);
    tShader* GetShader() const { return shader; }
    tGenerator* GetGenerator() const { return generator; }
    // The uid of the shader the emitter's chunk names.
    void SetShaderUID(uint64_t value) { shaderUID = value; }
    uint64_t GetShaderUID() const { return shaderUID; }

    // The emitter owns the channels it is given (the previous one is deleted).
    void SetColourChannel(tColourChannel* channel);
    void SetOpacityChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(opacityChannel, channel); }
    void SetColourVarianceChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(colourVarianceChannel, channel); }
    void SetOpacityVarianceChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(opacityVarianceChannel, channel); }
    void SetTranslationChannel(tVectorChannel3DOF* channel);
    void SetRotationChannel(tEulerChannel3DOF* channel);
    tColourChannel* GetColourChannel() const { return colourChannel; }
    const tParticleFloatChannel* GetOpacityChannel() const { return opacityChannel; }
    const tParticleFloatChannel* GetColourVarianceChannel() const { return colourVarianceChannel; }
    const tParticleFloatChannel* GetOpacityVarianceChannel() const { return opacityVarianceChannel; }
    tVectorChannel3DOF* GetTranslationChannel() const { return translationChannel; }
    tEulerChannel3DOF* GetRotationChannel() const { return rotationChannel; }

    // Over a particle's life, indexed by age / life x 50.
    float speedLife[LIFE_TABLE_SIZE];
    float weightLife[LIFE_TABLE_SIZE];
    mddiColour colourLife[LIFE_TABLE_SIZE];
    float opacityLife[LIFE_TABLE_SIZE];

protected:
    // The point part of a clone (the base part included).
    void CopyPointInto(tPointEmitter* clone) const;

private:
    tColourChannel* colourChannel = nullptr;  // emitter colour over the system's frames
    tParticleFloatChannel* opacityChannel = nullptr;
    tParticleFloatChannel* colourVarianceChannel = nullptr;
    tParticleFloatChannel* opacityVarianceChannel = nullptr;
    tVectorChannel3DOF* translationChannel = nullptr;  // the emitter's animated placement
    tEulerChannel3DOF* rotationChannel = nullptr;
    tShader* shader = nullptr;
    tGenerator* generator = nullptr;
    uint64_t shaderUID = 0;
};

class tSpriteEmitter : public tPointEmitter {
public:
    // One texture frame: bounds 0 and 1.
    tSpriteEmitter(tParticleSystem* system, const char* name);
    ~tSpriteEmitter() override;

    tEmitter* CloneEmitter(tParticleSystem* system, const char* name) override;
    tEmitterInstance* CreateEmitterInstance(tParticleSystemInstance* system) override;

    // For n of 1 or more: n frames side by side, bounds i / n for i = 0 to n. Ignored for n of 0
    // or less, and when the memory cannot be had.
    void SetNumTexFrames(int n);
    int GetNumTexFrames() const { return numTexFrames; }
    // numTexFrames + 1 horizontal texture coordinates.
    const float* GetTexFrameBounds() const { return texFrameBounds; }

    float sizeLife[LIFE_TABLE_SIZE];
    float spinLife[LIFE_TABLE_SIZE];
    int framesPerTexFrame = 1;  // particle frames each texture frame is shown
    int rotationMode = 0;       // 0 spin from initialAngle, 1 from a random angle, 2 turned to the motion
    float initialAngle = 0.0f;  // radians

private:
    float* texFrameBounds = nullptr;  // null only when its memory could not be had
    int numTexFrames = 1;
};
