// Particle collisions: named effects that stop particles at a surface, killing those that reach
// it or making them bounce and slide. The one surface is the plane: the collision's local x-z
// plane with its normal along local +y, unbounded or only over a rectangle. A particle's size is
// its collision radius. Collisions have no clock; they act on where the particles are.
#pragma once

#include "math/orvMathVector.h"
#include "tEffect.h"

class tParticleArray;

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

    bool infinite = true;
    float halfWidth = 0.5f;
    float halfDepth = 0.5f;
    float bounce = 1.0f;  // fraction of the speed into the plane that comes back out
    float slide = 0.0f;   // fraction of the speed along the plane that survives a hit
    Vector4 edgePlanes[4] = {{-1, 0, 0, 0.5f}, {0, 0, -1, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}};
    Vector4 plane{0, 1, 0, 0};  // n . p + w is the signed distance
};
