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

void tParticlePlaneCollision::UpdateParticles(tParticleArray* pool, float) {
    if (!visible || !pool || (response != RESPONSE_KILL && response != RESPONSE_BOUNCE)) return;
    const Vector n(plane.x, plane.y, plane.z);
    const float w = plane.w;
    Vector unit = n;
    unit.Normalize();
    tParticle* const* live = pool->GetActive();
    const int count = pool->GetNumActive();
    for (int i = 0; i < count; ++i) {
        tParticle* p = live[i];
        const float s = p->size;
        const float d = n.x * p->position.x + n.y * p->position.y + n.z * p->position.z + w;
        const float dp = n.x * p->previousPosition.x + n.y * p->previousPosition.y + n.z * p->previousPosition.z + w;
        if (!(d <= s && dp >= -s)) continue;
        if (!infinite && !m3dInsideEdgePlanes(edgePlanes, p->position)) continue;
        if (response == RESPONSE_KILL) {
            p->age = p->life + 1.0f;
            continue;
        }
        Vector& v = p->velocity;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The reversed direction's parts across (normal) and along (tangent) the plane.
        Vector normal, tangent;
        if (speed > 0.0f) {
            const Vector u(-v.x / speed, -v.y / speed, -v.z / speed);
            const float along = u.x * unit.x + u.y * unit.y + u.z * unit.z;
            normal = Vector(unit.x * along, unit.y * along, unit.z * along);
            tangent = Vector(normal.x - u.x, normal.y - u.y, normal.z - u.z);
        }
        if (std::fabs(dp) <= s) {
            // Resting on the plane: back to distance s, sliding.
            const float lift = s - d;
            p->position.x += unit.x * lift;
            p->position.y += unit.y * lift;
            p->position.z += unit.z * lift;
            v = Vector(tangent.x * slide * speed, tangent.y * slide * speed, tangent.z * slide * speed);
        } else {
            // Crossing in this step: back to where the distance was s (dp > s >= d, so t is in
            // 0 to 1).
            const float t = (dp - s) / (dp - d);
            const Vector& q = p->previousPosition;
            p->position = Vector(q.x * (1.0f - t) + p->position.x * t, q.y * (1.0f - t) + p->position.y * t,
                                 q.z * (1.0f - t) + p->position.z * t);
            v = Vector(speed * (bounce * normal.x + slide * tangent.x), speed * (bounce * normal.y + slide * tangent.y),
                       speed * (bounce * normal.z + slide * tangent.z));
        }
    }
    if (response == RESPONSE_KILL) pool->RefreshParticleArray();
}
