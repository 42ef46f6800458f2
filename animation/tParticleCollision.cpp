/*
 * Turns a collision's placement into world-space planes and runs the resulting step over a pool.
 * Update must come before the particles are moved against the plane, since FillStep copies what it
 * last computed. Display updates only when nobody has since the last display.
 */
#include "tParticleCollision.h"

#include <cmath>

#include "tParticle.h"

namespace {
typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;
}  // namespace

void tParticleCollision::Display() {
    if (needsUpdate) Update(nullptr);
    needsUpdate = true;
}

void tParticleCollision::Update(const Matrix* world) {
    worldMatrix = world ? *world : m3dParticleContextWorldMatrix();
    needsUpdate = false;
}

void tParticlePlaneCollision::Update(const Matrix* world) {
    tParticleCollision::Update(world);
    Matrix m;
    m.Mult(localMatrix, worldMatrix);
    plane = m3dLocalXZPlane(m);
    if (!infinite) m3dRectangleEdgePlanes(m, halfWidth, halfDepth, 1.0f, edgePlanes);
}

void tParticlePlaneCollision::FillStep(tParticleCollisionStep* step) const {
    step->active = visible && (response == RESPONSE_KILL || response == RESPONSE_BOUNCE);
    if (!step->active) return;
    step->kill = response == RESPONSE_KILL;
    step->n = Vector(plane.x, plane.y, plane.z);
    step->w = plane.w;
    step->unit = step->n;
    step->unit.Normalize();
    step->bounce = bounce;
    step->slide = slide;
    // Points into this collision, so the step must not outlive it.
    step->edgePlanes = infinite ? nullptr : edgePlanes;
}

bool tParticlePlaneCollision::PrepareStep(tParticleCollisionStep* step) const {
    FillStep(step);
    // A derived class may override UpdateParticles, so only the exact type vouches for the step.
    return typeid(*this) == typeid(tParticlePlaneCollision);
}

void tParticlePlaneCollision::UpdateParticles(tParticleArray* pool, float) {
    if (!pool) return;
    tParticleCollisionStep step;
    FillStep(&step);
    if (!step.active) return;
    tParticle* const* live = pool->GetActive();
    for (int i = 0, n = pool->GetNumActive(); i < n; ++i) step.Apply(live[i]);
    // Waits for the loop to end because it compacts the live list in place.
    if (step.kill) pool->RefreshParticleArray();
}
