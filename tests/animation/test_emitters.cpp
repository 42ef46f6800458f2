// Emitter templates: force and collision lists, shader and generator references, texture-frame
// bounds, blend states, life tables, cloning and what destruction gives back.
#include <gtest/gtest.h>

#include <vector>

#include "particle_fixture.h"
#include "tColourChannel.h"
#include "tEmitter.h"
#include "tGenerator.h"
#include "tInventory.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tRotationChannel.h"
#include "tShader.h"
#include "tVectorChannel.h"

namespace {

using namespace particle_test;

// Objects the test holds one reference on, so their counts show the emitters' references.
template <class T>
std::vector<T*> Held(int n) {
    std::vector<T*> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(new T());
        // A new object has no reference yet; this one makes the count read 1 when no emitter holds
        // the object.
        out.back()->AddRef();
    }
    return out;
}
// Gives back the one reference Held took. It comes last in each test, because the counts cannot be
// read once the objects are gone.
template <class T>
void Drop(const std::vector<T*>& objects) {
    for (T* o : objects) o->Release();
}

TEST(Emitter, ForceAndCollisionLists) {
    std::vector<tParticlePointForce*> forces = Held<tParticlePointForce>(5);
    tPointEmitter* emitter = new tPointEmitter(nullptr, "sparks");
    emitter->AddRef();
    // The list needs its size first: SetForce fills existing slots and does not grow the list.
    emitter->SetNumForces(5);
    for (int i = 0; i < 5; ++i) emitter->SetForce(i, forces[static_cast<size_t>(i)]);
    // 5 is one past the end and -1 lies before the start. Both must be ignored without touching
    // the count, which stays at 2: the test and slot 0.
    emitter->SetForce(5, forces[0]);
    emitter->SetForce(-1, forces[0]);
    EXPECT_EQ(forces[0]->GetRefCount(), 2);
    // 5 to 3: the first three kept, the last two released.
    emitter->SetNumForces(3);
    ASSERT_EQ(emitter->GetNumForces(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(emitter->GetForce(i), forces[static_cast<size_t>(i)]);
    EXPECT_EQ(forces[3]->GetRefCount(), 1);
    EXPECT_EQ(forces[4]->GetRefCount(), 1);
    // 3 to 5: two null entries added.
    emitter->SetNumForces(5);
    ASSERT_EQ(emitter->GetNumForces(), 5);
    EXPECT_EQ(emitter->GetForce(2), forces[2]);
    EXPECT_EQ(emitter->GetForce(3), nullptr);
    EXPECT_EQ(emitter->GetForce(4), nullptr);
    // Reading past the end gives null as well, so a null result alone does not tell an empty slot
    // from a bad index.
    EXPECT_EQ(emitter->GetForce(5), nullptr);
    // Replacing an entry releases the old one; null is allowed.
    emitter->SetForce(0, forces[4]);
    emitter->SetForce(1, nullptr);
    EXPECT_EQ(forces[0]->GetRefCount(), 1);
    EXPECT_EQ(forces[1]->GetRefCount(), 1);
    EXPECT_EQ(forces[4]->GetRefCount(), 2);

    std::vector<tParticlePlaneCollision*> collisions = Held<tParticlePlaneCollision>(2);
    emitter->SetNumCollisions(2);
    emitter->SetCollision(0, collisions[0]);
    emitter->SetCollision(1, collisions[1]);
    // Shrinking to zero releases every entry, just as a partial shrink releases the tail.
    emitter->SetNumCollisions(0);
    EXPECT_EQ(emitter->GetNumCollisions(), 0);
    EXPECT_EQ(collisions[1]->GetRefCount(), 1);
    emitter->SetCollision(0, collisions[0]);  // no list: ignored
    EXPECT_EQ(collisions[0]->GetRefCount(), 1);

    // Slots 0 and 2 still hold forces[4] and forces[2] here. Destroying the emitter must release
    // these and skip the null slots, leaving each force with the test's reference alone.
    emitter->Release();
    for (tParticlePointForce* f : forces) EXPECT_EQ(f->GetRefCount(), 1);
    Drop(forces);
    Drop(collisions);
}

// Shader and generator: a reference on the new one, the old released; null leaves the current.
TEST(Emitter, ShaderAndGenerator) {
    std::vector<tShader*> shaders = Held<tShader>(2);
    std::vector<tPointGenerator*> generators = Held<tPointGenerator>(2);
    {
        // The emitter is a local of this inner block, so its destructor runs at the closing brace
        // and the counts after it show what destruction gave back.
        tPointEmitter emitter(nullptr, "e");
        EXPECT_EQ(emitter.particleType, 0);
        emitter.SetShader(shaders[0]);
        // Null is no way to clear the shader: the current one stays, together with its reference.
        emitter.SetShader(nullptr);
        EXPECT_EQ(emitter.GetShader(), shaders[0]);
        emitter.SetShader(shaders[1]);
        // Replacing moves the emitter's reference: the old shader drops from 2 to 1 and the new
        // one rises from 1 to 2.
        EXPECT_EQ(shaders[0]->GetRefCount(), 1);
        EXPECT_EQ(shaders[1]->GetRefCount(), 2);
        emitter.SetGenerator(generators[0]);
        emitter.SetGenerator(nullptr);
        EXPECT_EQ(emitter.GetGenerator(), generators[0]);
        EXPECT_EQ(generators[0]->GetRefCount(), 2);
    }
    EXPECT_EQ(shaders[1]->GetRefCount(), 1);
    EXPECT_EQ(generators[0]->GetRefCount(), 1);
    Drop(shaders);
    Drop(generators);
}

// The emitter's shader is found by uid among the store's shaders only: another kind of entity of
// that name, or no store, gives none.
TEST(Emitter, ShaderLookupTakesOnlyShaders) {
    tInventory* inventory = new tInventory();
    inventory->AddRef();
    tShader* glow = new tShader();
    glow->SetName("glow");
    inventory->Store(glow);
    // A generator is stored under a name of its own, so a lookup by that uid does find an entity,
    // but one of the wrong type.
    tPointGenerator* impostor = new tPointGenerator();
    impostor->SetName("spark");
    inventory->Store(impostor);
    EXPECT_EQ(m3dFindEmitterShader(inventory, tEntity::MakeUID("glow")), glow);
    EXPECT_EQ(m3dFindEmitterShader(inventory, tEntity::MakeUID("spark")), nullptr);
    EXPECT_EQ(m3dFindEmitterShader(inventory, tEntity::MakeUID("none")), nullptr);
    EXPECT_EQ(m3dFindEmitterShader(nullptr, tEntity::MakeUID("glow")), nullptr);
    // The test took no references on the shader or the generator, so neither pointer may be used
    // after the store is released.
    inventory->Release();
}

TEST(Emitter, TextureFrameBounds) {
    tSpriteEmitter sprite(nullptr, "s");
    EXPECT_EQ(sprite.particleType, 2);
    // A new sprite emitter has one frame covering the whole range. The array holds one bound more
    // than there are frames, since each frame needs a start and an end: one frame gives 0 and 1.
    ASSERT_EQ(sprite.GetNumTexFrames(), 1);
    ASSERT_NE(sprite.GetTexFrameBounds(), nullptr);
    EXPECT_EQ(sprite.GetTexFrameBounds()[0], 0.0f);
    EXPECT_EQ(sprite.GetTexFrameBounds()[1], 1.0f);
    sprite.SetNumTexFrames(4);
    ASSERT_EQ(sprite.GetNumTexFrames(), 4);
    // Bound i is i / 4. These values have exact binary forms, so they can be compared without a
    // tolerance.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(sprite.GetTexFrameBounds()[i], expected[i]);
    // Counts below 1 are refused and leave the four frames and their bounds as they were.
    sprite.SetNumTexFrames(0);
    sprite.SetNumTexFrames(-3);
    EXPECT_EQ(sprite.GetNumTexFrames(), 4);
    EXPECT_EQ(sprite.GetTexFrameBounds()[4], 1.0f);
}

// Life tables start at 1 (white for colour); a life channel keyed 0 at frame 0 and 1 at frame 100,
// sampled over a life of 100 frames, fills entry i with i / 50.
TEST(Emitter, LifeTables) {
    tSpriteEmitter sprite(nullptr, "s");
    // A table of ones leaves a value multiplied by it unchanged; for the packed colour the same
    // role falls to all bits set.
    for (int i = 0; i < tEmitter::LIFE_TABLE_SIZE; ++i) {
        EXPECT_EQ(sprite.speedLife[i], 1.0f);
        EXPECT_EQ(sprite.colourLife[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(sprite.spinLife[i], 1.0f);
    }
    tParticleFloatChannel* life = Channel({{0, 0.0f}, {100, 1.0f}});
    // Neighbouring entries lie 2 frames apart: entry 7 is sampled at frame 14, where the channel
    // has risen to 14 / 100 = 0.14, which is 7 / 50.
    m3dCalcFloatLookUpTable(life, sprite.sizeLife, tEmitter::LIFE_TABLE_SIZE, 100.0f, 1.0f);
    for (int i = 0; i < tEmitter::LIFE_TABLE_SIZE; ++i) EXPECT_FLOAT_EQ(sprite.sizeLife[i], i / 50.0f);
    // The lookup only reads the channel, so it still belongs to the test.
    delete life;
}

// Builds a state with only life and the particle maximum set; the other channels stay null, so a
// copy can be checked for nulls too. The life value tells one state from another. The caller must
// hand the state to an emitter, which then owns it.
tPointEmitterBlendData* PointState(float life) {
    auto* state = new tPointEmitterBlendData();
    state->life = Constant(life);
    state->maxParticles = Constant(40.0f);
    return state;
}

// Blend states are owned and appended; CopyBlendData deep-copies them as the kind the target's
// type needs, and leaves the target's own when the source has none.
TEST(Emitter, BlendStates) {
    tPointEmitter points(nullptr, "p");
    // A null state is refused and not counted, so the two real ones take indices 0 and 1.
    EXPECT_FALSE(points.AddBlendState(nullptr));
    ASSERT_TRUE(points.AddBlendState(PointState(10.0f)));
    ASSERT_TRUE(points.AddBlendState(PointState(20.0f)));
    EXPECT_EQ(points.GetNumBlendStates(), 2);
    EXPECT_EQ(points.GetBlendState(2), nullptr);

    tSpriteEmitter sprites(nullptr, "s");
    // This state sets size, which point states do not have, so a trace of it in the later copies
    // would show.
    auto* own = new tSpriteEmitterBlendData();
    own->size = Constant(0.5f);
    sprites.AddBlendState(own);
    const tSpriteEmitter empty(nullptr, "empty");
    tEmitter::CopyBlendData(&empty, &sprites);
    ASSERT_EQ(sprites.GetNumBlendStates(), 1);
    // The same pointer, not just an equal state: copying from an emitter without states must not
    // rebuild the target's list.
    EXPECT_EQ(sprites.GetBlendState(0), own);

    // The target's list is replaced, not extended: 2 states, not 3. The pointer own must not be
    // used from here on.
    tEmitter::CopyBlendData(&points, &sprites);
    ASSERT_EQ(sprites.GetNumBlendStates(), 2);
    // The source holds point states but the target is a sprite emitter, so the copies have to be
    // sprite states.
    auto* copied = dynamic_cast<tSpriteEmitterBlendData*>(sprites.GetBlendState(1));
    ASSERT_NE(copied, nullptr);
    const auto* source = static_cast<tPointEmitterBlendData*>(points.GetBlendState(1));
    ASSERT_NE(copied->life, nullptr);
    // The copied channel must be a separate object, since each emitter owns its blend states;
    // sharing one would give it two owners.
    EXPECT_NE(copied->life, source->life);
    EXPECT_FALSE(copied->life->IsTemporary());
    EXPECT_EQ(copied->life->GetValueOnFrame(0.0f), 20.0f);
    // Channels that are null in the source stay null, and size, which a point state cannot supply,
    // is null as well.
    EXPECT_EQ(copied->speed, nullptr);
    EXPECT_EQ(copied->size, nullptr);

    // Now the other way round: sprite states copied into a point emitter must become point states,
    // also after its particleType has changed.
    points.particleType = 1;
    tEmitter::CopyBlendData(&sprites, &points);
    ASSERT_EQ(points.GetNumBlendStates(), 2);
    EXPECT_EQ(dynamic_cast<tSpriteEmitterBlendData*>(points.GetBlendState(0)), nullptr);
    // The 10 has gone from points to sprites and back, so this checks both conversions. A constant
    // channel gives the same value at frame 3 as at frame 0.
    EXPECT_EQ(static_cast<tPointEmitterBlendData*>(points.GetBlendState(0))->life->GetValueOnFrame(3.0f), 10.0f);
}

// A clone shares forces, collisions, shader and generator (one new reference each), deep-copies
// blend states, channels and bounds, copies tables and settings; its uid is its name's hash, or
// the source's without a name.
TEST(Emitter, Cloning) {
    std::vector<tParticlePointForce*> forces = Held<tParticlePointForce>(2);
    std::vector<tParticlePlaneCollision*> collisions = Held<tParticlePlaneCollision>(1);
    std::vector<tShader*> shaders = Held<tShader>(1);
    std::vector<tSphereGenerator*> generators = Held<tSphereGenerator>(1);
    // Made-up addresses that serve only to tell two systems apart. Nothing called here may
    // dereference them, so constructing, cloning and destroying an emitter must treat the system
    // as a plain pointer.
    tParticleSystem* const system = reinterpret_cast<tParticleSystem*>(0x10);
    tParticleSystem* const other = reinterpret_cast<tParticleSystem*>(0x20);

    tSpriteEmitter* source = new tSpriteEmitter(system, "smoke");
    source->AddRef();
    source->motionMode = 2;
    // A sprite emitter starts with type 2, so 3 shows that the clone copies the value and does not
    // just keep what its constructor set.
    source->particleType = 3;
    source->maxParticles = 77;
    source->SetNumForces(2);
    source->SetForce(0, forces[0]);
    source->SetForce(1, forces[1]);
    source->SetNumCollisions(1);
    source->SetCollision(0, collisions[0]);
    source->SetShader(shaders[0]);
    // The uid is set apart from the shader pointer and matches no name given to it, so the clone
    // must copy both.
    source->SetShaderUID(tEntity::MakeUID("smoky"));
    source->SetGenerator(generators[0]);
    auto* state = new tSpriteEmitterBlendData();
    state->spin = Constant(0.3f);
    source->AddBlendState(state);
    source->SetColourChannel(new tColourChannel(2, false));
    source->SetOpacityChannel(Constant(0.5f));
    auto* translation = new tVectorChannel3DOF(1);
    translation->SetValue(0, 0, {1.0f, 2.0f, 3.0f});
    source->SetTranslationChannel(translation);
    source->SetRotationChannel(new tEulerChannel3DOF(1));
    // Each table gets one odd value at a different index, so a table left at its defaults or
    // copied into the wrong one would show.
    source->speedLife[7] = 3.0f;
    source->colourLife[8] = mddiColour(0x80FF0000u);
    source->sizeLife[9] = 0.25f;
    source->SetNumTexFrames(3);
    source->framesPerTexFrame = 2;
    source->rotationMode = 1;
    source->initialAngle = 0.5f;

    // Cloned once without a name and once with one, to cover both sources of the uid.
    tEmitter* unnamed = source->CloneEmitter(other, nullptr);
    tEmitter* named = source->CloneEmitter(other, "fog");
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(named, nullptr);
    unnamed->AddRef();
    named->AddRef();
    EXPECT_EQ(unnamed->GetUID(), tEntity::MakeUID("smoke"));
    EXPECT_EQ(named->GetUID(), tEntity::MakeUID("fog"));
    // Four references on each shared object: the test, the source and the two clones.
    EXPECT_EQ(forces[0]->GetRefCount(), 4);
    EXPECT_EQ(collisions[0]->GetRefCount(), 4);
    EXPECT_EQ(shaders[0]->GetRefCount(), 4);
    EXPECT_EQ(generators[0]->GetRefCount(), 4);

    // CloneEmitter returns the base type; the cast shows that cloning through it still makes a
    // sprite emitter.
    auto* clone = dynamic_cast<tSpriteEmitter*>(named);
    ASSERT_NE(clone, nullptr);
    // The clone belongs to the system passed in, not to the source's.
    EXPECT_EQ(clone->GetSystem(), other);
    EXPECT_EQ(clone->motionMode, 2);
    EXPECT_EQ(clone->particleType, 3);
    EXPECT_EQ(clone->maxParticles, 77);
    EXPECT_EQ(clone->GetForce(1), forces[1]);
    EXPECT_EQ(clone->GetCollision(0), collisions[0]);
    EXPECT_EQ(clone->GetShader(), shaders[0]);
    EXPECT_EQ(clone->GetShaderUID(), tEntity::MakeUID("smoky"));
    EXPECT_EQ(clone->GetGenerator(), generators[0]);
    ASSERT_EQ(clone->GetNumBlendStates(), 1);
    auto* clonedState = dynamic_cast<tSpriteEmitterBlendData*>(clone->GetBlendState(0));
    ASSERT_NE(clonedState, nullptr);
    // Different pointers with equal values are the mark of a deep copy; the channels below are
    // checked in the same way.
    EXPECT_NE(clonedState->spin, state->spin);
    EXPECT_FLOAT_EQ(clonedState->spin->GetValueOnFrame(0.0f), 0.3f);
    ASSERT_NE(clone->GetColourChannel(), nullptr);
    EXPECT_NE(clone->GetColourChannel(), source->GetColourChannel());
    EXPECT_EQ(clone->GetColourChannel()->GetNumKeys(), 2);
    EXPECT_NE(clone->GetOpacityChannel(), source->GetOpacityChannel());
    EXPECT_FLOAT_EQ(clone->GetOpacityChannel()->GetValueOnFrame(0.0f), 0.5f);
    // A channel the source never had must stay null in the clone.
    EXPECT_EQ(clone->GetColourVarianceChannel(), nullptr);
    ASSERT_NE(clone->GetTranslationChannel(), nullptr);
    EXPECT_NE(clone->GetTranslationChannel(), source->GetTranslationChannel());
    // The third component is read because the key's values differ, so a truncated or reordered
    // copy would not give 3.
    float at[3] = {};
    clone->GetTranslationChannel()->GetValue(0.0f, at);
    EXPECT_EQ(at[2], 3.0f);
    ASSERT_NE(clone->GetRotationChannel(), nullptr);
    EXPECT_NE(clone->GetRotationChannel(), source->GetRotationChannel());
    EXPECT_EQ(clone->speedLife[7], 3.0f);
    EXPECT_EQ(clone->colourLife[8].colour, 0x80FF0000u);
    EXPECT_EQ(clone->sizeLife[9], 0.25f);
    EXPECT_EQ(clone->GetNumTexFrames(), 3);
    // The bounds must be an array of the clone's own, or the two emitters would share memory that
    // each of them manages.
    EXPECT_NE(clone->GetTexFrameBounds(), source->GetTexFrameBounds());
    EXPECT_FLOAT_EQ(clone->GetTexFrameBounds()[1], 1.0f / 3.0f);
    EXPECT_EQ(clone->framesPerTexFrame, 2);
    EXPECT_EQ(clone->rotationMode, 1);
    EXPECT_EQ(clone->initialAngle, 0.5f);

    // A point clone is a point emitter.
    tPointEmitter point(system, "dots");
    tEmitter* pointClone = point.CloneEmitter(system, nullptr);
    EXPECT_EQ(dynamic_cast<tSpriteEmitter*>(pointClone), nullptr);
    EXPECT_NE(dynamic_cast<tPointEmitter*>(pointClone), nullptr);
    // The clone comes without a reference, so taking one and releasing it destroys it.
    pointClone->AddRef();
    pointClone->Release();

    // Each emitter gives back its own references.
    source->Release();
    unnamed->Release();
    EXPECT_EQ(forces[0]->GetRefCount(), 2);
    named->Release();
    EXPECT_EQ(forces[0]->GetRefCount(), 1);
    EXPECT_EQ(collisions[0]->GetRefCount(), 1);
    EXPECT_EQ(shaders[0]->GetRefCount(), 1);
    EXPECT_EQ(generators[0]->GetRefCount(), 1);
    Drop(forces);
    Drop(collisions);
    Drop(shaders);
    Drop(generators);
}

}  // namespace
