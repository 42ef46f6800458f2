/*
 * Works out a force's current state and turns it into a step that changes particle velocities.
 * Update comes first: it wraps the frame, stores the world matrix and samples the channels into
 * plain fields. FillStep then packs those fields into a step, which UpdateParticles runs over the
 * pool at once and PrepareStep hands to its caller. A changed bias or channel therefore shows only
 * after the next Update.
 */
#include "tParticleForce.h"

#include <cmath>

#include "tParticle.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Vector4 Vector4;

}  // namespace

// ---- Base ----

void tParticleForce::Display() {
    if (needsUpdate) Update(nullptr);
    // An Update made before the next Display clears this again, and that Display then leaves the
    // caller's world matrix in place.
    needsUpdate = true;
}

void tParticleForce::Reset() {
    frame = 0.0f;
    Update(nullptr);
}

// With 30 frames, a cyclic force at frame 65 goes to 5 and at 30 to 0; negative frames stay as
// they are.
void tParticleForce::Update(const Matrix* world) {
    // fmod instead of repeated subtraction: the same frame, but a huge one cannot stall. A force
    // without frames does not wrap.
    if (cyclic && numFrames > 0.0f && frame >= numFrames) frame = std::fmod(frame, numFrames);
    worldMatrix = world ? *world : m3dParticleContextWorldMatrix();
    needsUpdate = false;
}

// ---- Point ----

tParticlePointForce::~tParticlePointForce() {
    delete rangeChannel;
    delete strengthChannel;
}

// A negative range bias would flip the sign of the range, and that sign picks between pulling
// every particle and pulling only the near ones.
void tParticlePointForce::SetBias(m3dParticleForceBias bias, float value) {
    if (bias == M3D_FORCE_BIAS_STRENGTH) strengthBias = value;
    else if (bias == M3D_FORCE_BIAS_RANGE && value >= 0.0f) rangeBias = value;
}

float tParticlePointForce::GetBias(m3dParticleForceBias bias) {
    if (bias == M3D_FORCE_BIAS_STRENGTH) return strengthBias;
    if (bias == M3D_FORCE_BIAS_RANGE) return rangeBias;
    return 0.0f;
}

void tParticlePointForce::SetDistanceFallOffType(int type) {
    fallOffType = type;
    switch (type) {
        case M3D_FALLOFF_NONE: Select(noFallOffTable); break;
        case M3D_FALLOFF_LINEAR: Select(linearFallOffTable); break;
        case M3D_FALLOFF_SQUARED: Select(squaredFallOffTable); break;
        case M3D_FALLOFF_CUBIC: Select(cubicFallOffTable); break;
        case M3D_FALLOFF_QUADRIC: Select(quadricFallOffTable); break;
        default: break;
    }
}

void tParticlePointForce::Update(const Matrix* world) {
    // Must run first: the channels are sampled at the frame it has wrapped.
    tParticleForce::Update(world);
    range = rangeBias * ChannelValue(rangeChannel, frame);
    strength = strengthBias * ChannelValue(strengthChannel, frame);
}

void tParticlePointForce::FillStep(tParticleForceStep* step, float frames) const {
    step->kind = tParticleForceStep::NOTHING;
    if (!visible) return;
    Matrix m;
    m.Mult(localMatrix, worldMatrix);
    step->x = m.m[12], step->y = m.m[13], step->z = m.m[14];
    step->frames = frames;
    step->strength = strength;
    if (range < 0.0f) {
        step->kind = tParticleForceStep::PULL_ALL;
        step->pull = frames * strength;
    } else if (range > 0.0f) {
        // Comparing squares avoids a root: with range 10 and the linear table, a particle 5 away
        // takes entry 31 x 25 / 100 = 7.75, cut to 7, a factor of 0.78125.
        step->kind = tParticleForceStep::PULL_IN_RANGE;
        step->r2 = range * range;
        step->steps = static_cast<float>(fallOffTableSize - 1);
        step->table = fallOffTable;
    }
}

bool tParticlePointForce::PrepareStep(tParticleForceStep* step, float frames) const {
    FillStep(step, frames);
    // Tests the exact type: a subclass that overrides only UpdateParticles inherits this method,
    // and must not be reduced to the plain point step.
    return typeid(*this) == typeid(tParticlePointForce);
}

void tParticlePointForce::UpdateParticles(tParticleArray* pool, float frames) {
    if (!pool) return;
    tParticleForceStep step;
    FillStep(&step, frames);
    step.Run(pool->GetActive(), pool->GetNumActive());
}

// ---- Plane ----

tParticlePlaneForce::~tParticlePlaneForce() {
    delete halfWidthChannel;
    delete halfDepthChannel;
}

void tParticlePlaneForce::Update(const Matrix* world) {
    // Sets worldMatrix and the range, which the planes below are built from.
    tParticlePointForce::Update(world);
    Matrix m;
    m.Mult(localMatrix, worldMatrix);
    plane = m3dLocalXZPlane(m);
    if (infinite) return;
    halfWidth = ChannelValue(halfWidthChannel, frame);
    halfDepth = ChannelValue(halfDepthChannel, frame);
    m3dRectangleEdgePlanes(m, halfWidth, halfDepth, range, edgePlanes);
}

void tParticlePlaneForce::FillStep(tParticleForceStep* step, float frames) const {
    step->kind = tParticleForceStep::NOTHING;
    // Range 0 (or not a number) moves nothing.
    if (!visible || !(range < 0.0f || range > 0.0f)) return;
    step->kind = tParticleForceStep::PLANE;
    step->x = plane.x, step->y = plane.y, step->z = plane.z, step->w = plane.w;
    step->frames = frames;
    step->strength = strength;
    step->range = range;
    step->steps = static_cast<float>(fallOffTableSize - 1);
    step->table = fallOffTable;
    // Points into this force, so the step must not outlive it.
    step->edgePlanes = infinite ? nullptr : edgePlanes;
}

bool tParticlePlaneForce::PrepareStep(tParticleForceStep* step, float frames) const {
    FillStep(step, frames);
    return typeid(*this) == typeid(tParticlePlaneForce);
}

// Repeats the point force's body because FillStep is not virtual: the inherited method would fill
// a pull, not a plane step.
void tParticlePlaneForce::UpdateParticles(tParticleArray* pool, float frames) {
    if (!pool) return;
    tParticleForceStep step;
    FillStep(&step, frames);
    step.Run(pool->GetActive(), pool->GetNumActive());
}
