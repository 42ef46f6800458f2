/*
 * Builds, copies and tears down emitter descriptions. Forces, collisions, shaders and generators
 * are counted and shared between an emitter and its clones, while blend states, channels, tables
 * and texture bounds belong to one emitter alone. Cloning runs in layers: CloneEmitter makes the
 * object, CopyPointInto fills the point part and first calls CopyBaseInto for the base part, and a
 * sprite emitter then adds its own fields. Allocation never throws here, so a list that cannot
 * grow stays as it was.
 */
#include "tEmitter.h"

#include <new>

#include "tColourChannel.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tRotationChannel.h"
#include "tShader.h"
#include "tVectorChannel.h"

namespace {

// The null test lets optional channels be copied without a check at the call; a null result means
// no source or no memory.
tParticleFloatChannel* Copy(const tParticleFloatChannel* channel) {
    return channel ? new (std::nothrow) tParticleFloatChannel(channel, false) : nullptr;
}

// Resizes a list of counted entries as SetNumForces describes.
template <class T>
void Resize(T**& list, int& count, int n) {
    if (n < 0) n = 0;
    if (n == count) return;
    T** resized = nullptr;
    if (n > 0) {
        // Allocated before anything is released, so a failure leaves list and count untouched.
        resized = new (std::nothrow) T*[static_cast<unsigned>(n)];
        if (!resized) return;
    }
    // Kept entries move with the reference they already have. Going from 4 to 2 moves entries 0
    // and 1 and releases 2 and 3; going from 2 to 4 leaves 2 and 3 null. For n of 0 this loop does
    // not run, so the null array is not touched.
    for (int i = 0; i < n; ++i) resized[i] = i < count ? list[i] : nullptr;
    for (int i = n; i < count; ++i)
        if (list[i]) list[i]->Release();
    delete[] list;
    list = resized;
    count = n;
}

template <class T>
void Set(T** list, int count, int index, T* entry) {
    if (index < 0 || index >= count) return;
    // The reference comes before the release, so putting an entry back in its own slot cannot
    // destroy it.
    if (entry) entry->AddRef();
    if (list[index]) list[index]->Release();
    list[index] = entry;
}

// Takes a reference on the new object and releases the old; null is ignored.
template <class T>
void Hold(T*& slot, T* object) {
    if (!object) return;
    // Same order as in Set: an object already in the slot survives being set again.
    object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

template <class T>
void Fill(T* table, T value) {
    for (int i = 0; i < tEmitter::LIFE_TABLE_SIZE; ++i) table[i] = value;
}

template <class T>
void CopyTable(T* to, const T* from) {
    for (int i = 0; i < tEmitter::LIFE_TABLE_SIZE; ++i) to[i] = from[i];
}

}  // namespace

tShader* m3dFindEmitterShader(tEntityStore* store, uint64_t uid) {
    if (!store) return nullptr;
    tSafeEntityCaster<tShader> shaders;
    return tSafeEntityCaster<tShader>::As(store->Find(shaders, uid));
}

// ---- Blend states ----

tPointEmitterBlendData::tPointEmitterBlendData(const tEmitterBlendData* from) {
    // The cast also gives null for a null source, so one test covers both cases and every channel
    // stays null.
    const auto* point = dynamic_cast<const tPointEmitterBlendData*>(from);
    if (!point) return;
    life = Copy(point->life);
    speed = Copy(point->speed);
    weight = Copy(point->weight);
    lifeVariance = Copy(point->lifeVariance);
    speedVariance = Copy(point->speedVariance);
    weightVariance = Copy(point->weightVariance);
    maxParticles = Copy(point->maxParticles);
    emissionRate = Copy(point->emissionRate);
    gravity = Copy(point->gravity);
    drag = Copy(point->drag);
}

tPointEmitterBlendData::~tPointEmitterBlendData() {
    // Absent channels are null, which delete accepts, so a partly filled state needs no special
    // care.
    for (tParticleFloatChannel* channel :
         {life, speed, weight, lifeVariance, speedVariance, weightVariance, maxParticles, emissionRate, gravity, drag})
        delete channel;
}

tSpriteEmitterBlendData::tSpriteEmitterBlendData(const tEmitterBlendData* from) : tPointEmitterBlendData(from) {
    // The base constructor has already copied the point channels. A source that is only a point
    // state stops here and leaves the four sprite channels null.
    const auto* sprite = dynamic_cast<const tSpriteEmitterBlendData*>(from);
    if (!sprite) return;
    size = Copy(sprite->size);
    spin = Copy(sprite->spin);
    sizeVariance = Copy(sprite->sizeVariance);
    spinVariance = Copy(sprite->spinVariance);
}

tSpriteEmitterBlendData::~tSpriteEmitterBlendData() {
    for (tParticleFloatChannel* channel : {size, spin, sizeVariance, spinVariance}) delete channel;
}

// ---- Base ----

tEmitter::tEmitter(tParticleSystem* owner, const char* name) : system(owner), uid(tEntity::MakeUID(name)) {}

tEmitter::~tEmitter() {
    // Resizing to 0 releases every entry and frees the array.
    SetNumForces(0);
    SetNumCollisions(0);
    DeleteBlendStates();
}

void tEmitter::SetNumForces(int n) { Resize(forces, numForces, n); }
void tEmitter::SetNumCollisions(int n) { Resize(collisions, numCollisions, n); }
void tEmitter::SetForce(int index, tParticleForce* force) { Set(forces, numForces, index, force); }
void tEmitter::SetCollision(int index, tParticleCollision* collision) { Set(collisions, numCollisions, index, collision); }

tParticleForce* tEmitter::GetForce(int index) const {
    return index >= 0 && index < numForces ? forces[index] : nullptr;
}

tParticleCollision* tEmitter::GetCollision(int index) const {
    return index >= 0 && index < numCollisions ? collisions[index] : nullptr;
}

tEmitterBlendData* tEmitter::GetBlendState(int index) const {
    return index >= 0 && index < numBlendStates ? blendStates[index] : nullptr;
}

bool tEmitter::AddBlendState(tEmitterBlendData* state) {
    if (!state) return false;
    auto** grown = new (std::nothrow) tEmitterBlendData*[static_cast<unsigned>(numBlendStates) + 1];
    if (!grown) {
        // Ownership passes at the call, even on failure: the caller must not use or delete the
        // state after a false result.
        delete state;
        return false;
    }
    for (int i = 0; i < numBlendStates; ++i) grown[i] = blendStates[i];
    grown[numBlendStates] = state;
    delete[] blendStates;
    blendStates = grown;
    ++numBlendStates;
    return true;
}

void tEmitter::DeleteBlendStates() {
    for (int i = 0; i < numBlendStates; ++i) delete blendStates[i];
    delete[] blendStates;
    blendStates = nullptr;
    numBlendStates = 0;
}

void tEmitter::CopyBlendData(const tEmitter* from, tEmitter* to) {
    // Copying an emitter onto itself must stop here, because the target's states are deleted
    // before the source's are read.
    if (!from || !to || from == to || from->numBlendStates <= 0) return;
    to->DeleteBlendStates();
    // The target's type decides, not the source's: a sprite target given a point state gets sprite
    // states whose size and spin channels are null.
    const bool sprites = to->particleType == 2 || to->particleType == 3;
    for (int i = 0; i < from->numBlendStates; ++i) {
        const tEmitterBlendData* state = from->blendStates[i];
        tEmitterBlendData* copy = sprites ? static_cast<tEmitterBlendData*>(new (std::nothrow) tSpriteEmitterBlendData(state))
                                          : new (std::nothrow) tPointEmitterBlendData(state);
        // A null copy is refused by AddBlendState, so a state that found no memory is left out.
        to->AddBlendState(copy);
    }
}

void tEmitter::CopyBaseInto(tEmitter* clone) const {
    clone->motionMode = motionMode;
    // Must be set before CopyBlendData below, which reads the clone's type to choose the kind of
    // state. It also replaces the constructor's default, so a source of type 3 gives a clone of
    // type 3.
    clone->particleType = particleType;
    clone->maxParticles = maxParticles;
    clone->SetNumForces(numForces);
    // Bounded by the clone's own count, which stays 0 in a new clone when its list could not be
    // allocated.
    for (int i = 0; i < clone->numForces; ++i) clone->SetForce(i, forces[i]);
    clone->SetNumCollisions(numCollisions);
    for (int i = 0; i < clone->numCollisions; ++i) clone->SetCollision(i, collisions[i]);
    CopyBlendData(this, clone);
}

// ---- Point ----

tPointEmitter::tPointEmitter(tParticleSystem* owner, const char* name) : tEmitter(owner, name) {
    particleType = 0;
    // Neutral tables: instances multiply by the speed, weight and opacity samples and mask the
    // birth colour with the colour sample, so 1 and all bits set change nothing.
    Fill(speedLife, 1.0f);
    Fill(weightLife, 1.0f);
    Fill(colourLife, mddiColour(0xFFFFFFFFu));
    Fill(opacityLife, 1.0f);
}

// Channels have one owner and are deleted; shader and generator may be shared with clones, so only
// this emitter's reference is dropped.
tPointEmitter::~tPointEmitter() {
    delete colourChannel;
    delete opacityChannel;
    delete colourVarianceChannel;
    delete opacityVarianceChannel;
    delete translationChannel;
    delete rotationChannel;
    if (shader) shader->Release();
    if (generator) generator->Release();
}

void tPointEmitter::SetShader(tShader* value) { Hold(shader, value); }
void tPointEmitter::SetGenerator(tGenerator* value) { Hold(generator, value); }

void tPointEmitter::SetColourChannel(tColourChannel* channel) {
    // Without this test, setting the current channel again would delete it and then keep a pointer
    // to freed memory.
    if (channel == colourChannel) return;
    delete colourChannel;
    colourChannel = channel;
}

void tPointEmitter::SetTranslationChannel(tVectorChannel3DOF* channel) {
    if (channel == translationChannel) return;
    delete translationChannel;
    translationChannel = channel;
}

void tPointEmitter::SetRotationChannel(tEulerChannel3DOF* channel) {
    if (channel == rotationChannel) return;
    delete rotationChannel;
    rotationChannel = channel;
}

void tPointEmitter::CopyPointInto(tPointEmitter* clone) const {
    CopyBaseInto(clone);
    // These constructors take the source channel directly, so its presence is tested here; Copy
    // does that test itself for the float channels.
    if (colourChannel) clone->SetColourChannel(new (std::nothrow) tColourChannel(colourChannel, false));
    clone->SetOpacityChannel(Copy(opacityChannel));
    clone->SetColourVarianceChannel(Copy(colourVarianceChannel));
    clone->SetOpacityVarianceChannel(Copy(opacityVarianceChannel));
    if (translationChannel) clone->SetTranslationChannel(new (std::nothrow) tVectorChannel3DOF(translationChannel));
    if (rotationChannel) clone->SetRotationChannel(new (std::nothrow) tEulerChannel3DOF(rotationChannel));
    // Adds the clone's own reference. A null shader or generator is ignored, which leaves a new
    // clone's slot null as well.
    clone->SetShader(shader);
    clone->SetGenerator(generator);
    clone->shaderUID = shaderUID;
    CopyTable(clone->speedLife, speedLife);
    CopyTable(clone->weightLife, weightLife);
    CopyTable(clone->colourLife, colourLife);
    CopyTable(clone->opacityLife, opacityLife);
}

tEmitter* tPointEmitter::CloneEmitter(tParticleSystem* owner, const char* name) {
    tPointEmitter* clone = new (std::nothrow) tPointEmitter(owner, name);
    if (!clone) return nullptr;
    // Without a name the uid made by the constructor is replaced by the source's, so the clone
    // answers to the same uid.
    if (!name) clone->SetUID(GetUID());
    CopyPointInto(clone);
    return clone;
}

// ---- Sprite ----

tSpriteEmitter::tSpriteEmitter(tParticleSystem* owner, const char* name) : tPointEmitter(owner, name) {
    particleType = 2;
    Fill(sizeLife, 1.0f);
    Fill(spinLife, 1.0f);
    // The one frame has its bounds from the start, so a file that gives no frame count still
    // draws from valid texture coordinates.
    SetNumTexFrames(1);
}

tSpriteEmitter::~tSpriteEmitter() { delete[] texFrameBounds; }

void tSpriteEmitter::SetNumTexFrames(int n) {
    if (n < 1) return;
    // n frames need n + 1 edges, since frame f spans bounds f to f + 1. For n = 4 they are 0,
    // 0.25, 0.5, 0.75 and 1.
    float* bounds = new (std::nothrow) float[static_cast<unsigned>(n) + 1];
    if (!bounds) return;
    for (int i = 0; i <= n; ++i) bounds[i] = static_cast<float>(i) / static_cast<float>(n);
    // The old bounds go only once the new ones are complete, so array and count agree at any exit.
    delete[] texFrameBounds;
    texFrameBounds = bounds;
    numTexFrames = n;
}

tEmitter* tSpriteEmitter::CloneEmitter(tParticleSystem* owner, const char* name) {
    tSpriteEmitter* clone = new (std::nothrow) tSpriteEmitter(owner, name);
    if (!clone) return nullptr;
    if (!name) clone->SetUID(GetUID());
    CopyPointInto(clone);
    CopyTable(clone->sizeLife, sizeLife);
    CopyTable(clone->spinLife, spinLife);
    clone->framesPerTexFrame = framesPerTexFrame;
    clone->rotationMode = rotationMode;
    clone->initialAngle = initialAngle;
    // Its own copy of the bounds.
    clone->SetNumTexFrames(numTexFrames);
    // Equal counts prove that the clone's array is large enough. If its allocation failed, it
    // still has the constructor's single frame with 2 bounds, and copying 5 for a source of 4
    // frames would run past the end.
    if (texFrameBounds && clone->texFrameBounds && clone->numTexFrames == numTexFrames)
        for (int i = 0; i <= numTexFrames; ++i) clone->texFrameBounds[i] = texFrameBounds[i];
    return clone;
}

// The new instance adds its own reference to this emitter, so the description outlives every
// instance running it.
tEmitterInstance* tPointEmitter::CreateEmitterInstance(tParticleSystemInstance* system) {
    return new (std::nothrow) tPointEmitterInstance(this, system);
}

// Overridden so that a sprite emitter runs an instance whose particles also have size, spin and a
// texture frame.
tEmitterInstance* tSpriteEmitter::CreateEmitterInstance(tParticleSystemInstance* system) {
    return new (std::nothrow) tSpriteEmitterInstance(this, system);
}
