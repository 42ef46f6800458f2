// Particle collisions: named effects that stop particles at a surface, killing those that reach
// it or making them bounce and slide. The one surface is the plane: the collision's local x-z
// plane with its normal along local +y, unbounded or only over a rectangle. A particle's size is
// its collision radius. Collisions have no clock; they act on where the particles are.
#pragma once
#include <cmath>
#include <typeinfo>

#include <emmintrin.h>

#include "math/orvMathVector.h"
#include "tEffect.h"
#include "tParticle.h"

class tParticleArray;

// What one collision does to each particle in one call of UpdateParticles, worked out once a
// call: UpdateParticles runs it over the pool (then refreshes it after kills), and an emitter
// instance may run it particle by particle between its own steps.
struct tParticleCollisionStep {
    typedef OrvanicMathLibrary::Vector Vector;
    typedef OrvanicMathLibrary::Vector4 Vector4;

    // The response to one particle; true when it was killed (its age is then life + 1).
    bool Apply(tParticle* p) const;
    // The response to each of `count` particles not yet marked in `freed`, marking those it
    // kills; true when it killed one.
    bool Run(tParticle* const* particles, int count, bool* freed) const;

    bool active = false;  // false: nothing happens
    bool kill = false;    // kill, else bounce
    Vector n;             // the plane: n . p + w
    float w = 0;
    Vector unit;          // n normalised
    float bounce = 0, slide = 0;
    const Vector4* edgePlanes = nullptr;  // a finite plane's rectangle, else null
};

class tParticleCollision : public tEffect {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector4 Vector4;

    static constexpr int RESPONSE_KILL = 0;
    static constexpr int RESPONSE_BOUNCE = 1;

    tParticleCollision() = default;
    ~tParticleCollision() override = default;

    // Effect operations.
    // Updates under the context's world matrix when there was no update since the last display.
    void Display() override;
    void SetFrame(float) override {}
    float GetFrame() override { return 0.0f; }
    void Advance(float) override {}
    void Reset() override {}
    void SetVisibility(bool on) override { visible = on; }
    bool LastFrameReached() override { return true; }

    // Collision operations.
    // worldMatrix = *world (null: the context's world matrix).
    virtual void Update(const Matrix* world);
    virtual void UpdateParticles(tParticleArray*, float) {}
    // The step UpdateParticles runs on every live particle; false when the collision does not
    // work particle by particle (a kind that overrides UpdateParticles alone).
    virtual bool PrepareStep(tParticleCollisionStep* step) const {
        step->active = false;
        return typeid(*this) == typeid(tParticleCollision);
    }

    bool needsUpdate = true;
    bool visible = true;
    int response = RESPONSE_KILL;  // any other value than kill and bounce does nothing
    Matrix localMatrix = OrvanicMathLibrary::identity;
    Matrix worldMatrix = OrvanicMathLibrary::identity;
};

class tParticlePlaneCollision : public tParticleCollision {
public:
    tParticlePlaneCollision() = default;
    ~tParticlePlaneCollision() override = default;

    // Also the plane and, for a finite plane, the four inward edge planes.
    void Update(const Matrix* world) override;
    // A live particle hits when its distance d is at most its size s and its previous distance
    // dp at least -s (inside the rectangle of a finite plane). Kill: its age becomes life + 1 and
    // the pool is refreshed. Bounce: a particle already touching (|dp| <= s) is put back at
    // distance s and keeps only its motion along the plane, times slide; one crossing in this
    // step goes back to where its distance was s, its motion into the plane reversed times bounce
    // and along it times slide.
    void UpdateParticles(tParticleArray* pool, float frames) override;
    bool PrepareStep(tParticleCollisionStep* step) const override;

    bool infinite = true;
    float halfWidth = 0.5f;
    float halfDepth = 0.5f;
    float bounce = 1.0f;  // fraction of the speed into the plane that comes back out
    float slide = 0.0f;   // fraction of the speed along the plane that survives a hit
    Vector4 edgePlanes[4] = {{-1, 0, 0, 0.5f}, {0, 0, -1, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}};
    Vector4 plane{0, 1, 0, 0};  // n . p + w is the signed distance

private:
    void FillStep(tParticleCollisionStep* step) const;
};

inline bool tParticleCollisionStep::Apply(tParticle* p) const {
    const float s = p->size;
    const float d = n.x * p->position.x + n.y * p->position.y + n.z * p->position.z + w;
    const float dp = n.x * p->previousPosition.x + n.y * p->previousPosition.y + n.z * p->previousPosition.z + w;
    if (!(d <= s && dp >= -s)) return false;
    if (edgePlanes && !m3dInsideEdgePlanes(edgePlanes, p->position)) return false;
    if (kill) {
        p->age = p->life + 1.0f;
        return true;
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
        // Crossing in this step: back to where the distance was s (dp > s >= d, so t is in 0 to 1).
        const float t = (dp - s) / (dp - d);
        const Vector& q = p->previousPosition;
        p->position = Vector(q.x * (1.0f - t) + p->position.x * t, q.y * (1.0f - t) + p->position.y * t,
                             q.z * (1.0f - t) + p->position.z * t);
        v = Vector(speed * (bounce * normal.x + slide * tangent.x), speed * (bounce * normal.y + slide * tangent.y),
                   speed * (bounce * normal.z + slide * tangent.z));
    }
    return false;
}

inline bool tParticleCollisionStep::Run(tParticle* const* particles, int count, bool* freed) const {
    if (!active) return false;
    bool killed = false;
    const tParticleCollisionStep step = *this;  // a local copy the particles' stores cannot touch
    // Most particles are nowhere near the plane: four at a time are tested against it with the
    // same sums as Apply, and only those that may hit go through Apply, which tests again.
    const __m128 nx = _mm_set1_ps(n.x), ny = _mm_set1_ps(n.y), nz = _mm_set1_ps(n.z), offset = _mm_set1_ps(w);
    const __m128 sign = _mm_set1_ps(-0.0f);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        tParticle* const* p = particles + i;
        // Each load takes a vector and the field after it in the record; that lane is not used.
        __m128 x = _mm_loadu_ps(&p[0]->position.x), y = _mm_loadu_ps(&p[1]->position.x);
        __m128 z = _mm_loadu_ps(&p[2]->position.x), u = _mm_loadu_ps(&p[3]->position.x);
        _MM_TRANSPOSE4_PS(x, y, z, u);
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z)), offset);
        x = _mm_loadu_ps(&p[0]->previousPosition.x), y = _mm_loadu_ps(&p[1]->previousPosition.x);
        z = _mm_loadu_ps(&p[2]->previousPosition.x), u = _mm_loadu_ps(&p[3]->previousPosition.x);
        _MM_TRANSPOSE4_PS(x, y, z, u);
        const __m128 dp = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z)), offset);
        const __m128 size = _mm_setr_ps(p[0]->size, p[1]->size, p[2]->size, p[3]->size);
        int near = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(d, size), _mm_cmpge_ps(dp, _mm_xor_ps(size, sign))));
        for (; near; near &= near - 1) {
            const int k = i + __builtin_ctz(static_cast<unsigned>(near));
            if (!freed[k]) killed |= freed[k] = step.Apply(particles[k]);
        }
    }
    for (; i < count; ++i)
        if (!freed[i]) killed |= freed[i] = step.Apply(particles[i]);
    return killed;
}
