// Emitter instances: one emitter running inside one running particle system. Each update samples
// the emitter's channels at the instance's own frame, places the emitter, gives birth through its
// generator, ages, recolours and moves the particles (forces and collisions in motion mode 2);
// Display streams them to the render context as points, lines or textured squares. The frame is
// the inherited age; the world placement the inherited position, previousPosition and velocity.
// All time is in particle-system frames.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tParticle.h"

class tEmitter;
class tGenerator;
class tParticleFloatChannel;
struct tParticleCollisionStep;
struct tParticleForceStep;
class tParticleSystemInstance;
class tPointEmitter;
class tShader;
class tSpriteEmitter;

// What a bias scales.
enum m3dParticleBias : int32_t {
    M3D_BIAS_LIFE = 0,
    M3D_BIAS_SPEED = 1,
    M3D_BIAS_WEIGHT = 2,
    M3D_BIAS_GRAVITY = 3,
    M3D_BIAS_DRAG = 4,
    M3D_BIAS_EMISSION = 5,
    M3D_BIAS_SIZE = 6,
    M3D_BIAS_SPIN = 7,
};

class tEmitterInstance : public tParticle {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // Holds one reference on the emitter (none: an instance that only places, runs nothing); the
    // system instance is not counted.
    explicit tEmitterInstance(tEmitter* emitter = nullptr, tParticleSystemInstance* system = nullptr);
    // Releases the emitter and the pool.
    ~tEmitterInstance() override;
    tEmitterInstance(const tEmitterInstance&) = delete;
    tEmitterInstance& operator=(const tEmitterInstance&) = delete;

    virtual void SetBias(m3dParticleBias, float) {}
    virtual float GetBias(m3dParticleBias) { return 0.0f; }
    virtual void SetColourOverride(bool on, mddiColour colour) {
        colourOverride = on;
        overrideColour = colour;
    }
    virtual mddiColour GetColourOverride(bool& on) {
        on = colourOverride;
        return overrideColour;
    }
    // Between blend states: r (limited to 0 to 1) x (states - 1).
    virtual void SetBlendRatio(float ratio);
    virtual void UpdateEmitter(float) {}
    virtual void UpdateParticles(float) {}
    // Every force of the emitter acts on the pool.
    virtual void UpdateParticleForces(float frames);
    virtual void UpdateParticleCollisions(float frames);
    virtual void UpdateParticlePositions(float frames);
    virtual void DisplayParticles() {}
    virtual void AddParticles() {}
    virtual void CalcParticle(tParticle*, int, float) {}
    virtual void InitParticle(tParticle*) {}

    // Places the instance under the world matrix (the context's without one), then for frames above
    // 0 runs the emitter, the births and the particles.
    void Update(float frames, const Matrix* world);
    // Draws the live particles under the context's current world matrix.
    void Display();
    // Steps of one frame, without forces or collisions, until the frame reaches `frames`.
    void PreLoad(float frames);
    void ResetParticles();
    // Frame 0 at the world matrix's translation, the emitter sampled there.
    void ResetAnimation();

    // The emitter matrix: localMatrix x worldMatrix.
    void GetEmitterMatrix(Matrix* out) const { out->Mult(localMatrix, worldMatrix); }
    tParticleArray* GetParticles() const { return particles; }
    tEmitter* GetEmitter() const { return emitter; }
    int GetNumLive() const { return particles ? particles->GetNumActive() : 0; }
    int GetBlendIndex() const { return blendIndex; }
    float GetBlendFraction() const { return blendFraction; }

    // The entry of the life tables for the particle: 50 x age / life in 0 to 49; 49 for a life of
    // 0 or less (whose quotient is no number).
    static int LifeIndex(const tParticle* particle) {
        const float life = particle->life;
        if (!(life > 0.0f)) return 49;
        float x = 50.0f * particle->age / life;
        if (!(x >= 0.0f)) x = 0.0f;
        if (x > 49.0f) x = 49.0f;
        return static_cast<int>(x);
    }
    // LifeIndex of `count` particles into out, four at a time (the same quotient and limits in
    // every lane); true when every one of them is alive (age at most life).
    static bool LifeIndices(tParticle* const* particles, int count, int* out);

    Matrix worldMatrix = OrvanicMathLibrary::identity;  // the placement it was last updated under
    Matrix localMatrix = OrvanicMathLibrary::identity;  // the emitter's animated placement in it

protected:
    // The pool's storage, made at full size unless allocation is dynamic.
    void MakePool(tParticleArray* pool);
    // Update's steps over a pool with live particles: UpdateParticles, then in motion mode 2
    // forces, positions and collisions, in other modes positions.
    virtual void UpdateLiveParticles(float frames);
    // Update's life update, births and live-particle steps in one go, with the same results, where
    // the instance takes its particles one by one; false, with nothing done, where it does not.
    virtual bool UpdateParticlesTogether(float) { return false; }

    float blendFraction = 0.0f;
    int blendIndex = 0;
    tParticleArray* particles = nullptr;
    tEmitter* emitter;
    tParticleSystemInstance* systemInstance;
    bool colourOverride = false;
    mddiColour overrideColour{0xFFFFFFFFu};
};

class tPointEmitterInstance : public tEmitterInstance {
public:
    tPointEmitterInstance(tPointEmitter* emitter, tParticleSystemInstance* system);

    void SetBias(m3dParticleBias bias, float value) override;
    float GetBias(m3dParticleBias bias) override;
    void UpdateEmitter(float frames) override;
    void UpdateParticles(float frames) override;
    void UpdateParticleForces(float frames) override;
    void UpdateParticlePositions(float frames) override;
    void DisplayParticles() override;
    void AddParticles() override;
    void CalcParticle(tParticle* particle, int lifeIndex, float frames) override;
    void InitParticle(tParticle* particle) override;

    float bias[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float emitAccumulator = 0.0f;
    float emitCount = 10.0f;
    int maxAlive = 100;
    float life = 30.0f, lifeVariance = 0.0f;
    float speed = 1.0f, speedVariance = 0.0f;
    float weight = 1.0f, weightVariance = 0.0f;
    mddiColour colour{0xFFFFFFFFu};
    float opacity = 1.0f;
    int colourVariance = 0;
    float opacityVariance = 0.0f;
    float gravity = 0.0f;
    float damping = 0.0f;

protected:
    // The live steps particle by particle, each particle taken through all of them in turn (each
    // particle only ever sees its own values change, so the results are those of whole passes).
    // The particles that survive the life update go through them a stretch at a time as soon as
    // they are sorted, while their records are in the cache; the newborn after the births.
    bool UpdateParticlesTogether(float frames) override;
    // That update with `calc` (particle, life index, frames) in place of CalcParticle and the
    // steps of UpdateParticles after it; false, with nothing done, when a force or collision of
    // the emitter does not work particle by particle, there are more than 8 of either, or more
    // than one collision kills (each kill frees its particles in a pass of its own).
    template <class Calc>
    bool UpdateTogether(float frames, Calc calc);
    // The steps for `n` live particles; true when a collision freed one or one was found past its
    // life.
    template <int Mode, class Calc>
    bool RunTogether(tParticle* const* live, int n, float frames, Calc calc, const tParticleForceStep* forces,
                     int numForces, const tParticleCollisionStep* collisions, int numCollisions);
    void CalcPoint(tPointParticle* p, int i) const;
    // The position step of motion modes 0 to 2 with the speed-table entry s.
    template <int Mode>
    static void Move(tParticle* p, float s, float frames, float damping, float gravity);

    // The two blend states of the frame as State (null where missing or of another kind): looked up
    // once for all the channels of an update. The second is not looked up while the fraction is 0.
    template <class State>
    struct BlendStates {
        const State* a;
        const State* b;
    };
    template <class State>
    BlendStates<State> FindBlendStates() const;
    // A blended value of the channel the member names, at the frame; `fallback` when a state lacks it.
    template <class State>
    float Blend(const BlendStates<State>& states, tParticleFloatChannel* State::*channel, float fallback) const;
    // The matrix that takes particle positions to camera space.
    bool CameraMatrix(Matrix* out) const;

    tPointEmitter* point;
};

class tSpriteEmitterInstance : public tPointEmitterInstance {
public:
    tSpriteEmitterInstance(tSpriteEmitter* emitter, tParticleSystemInstance* system);

    void SetBias(m3dParticleBias bias, float value) override;
    float GetBias(m3dParticleBias bias) override;
    void UpdateEmitter(float frames) override;
    void UpdateParticles(float frames) override;
    void DisplayParticles() override;
    void CalcParticle(tParticle* particle, int lifeIndex, float frames) override;
    void InitParticle(tParticle* particle) override;

    float sizeBias = 0.5f, spinBias = 1.0f;
    float size = 0.005f, sizeVariance = 0.0f;
    float spin = 0.0f, spinVariance = 0.0f;

protected:
    bool UpdateParticlesTogether(float frames) override;
    void CalcSprite(tSpriteParticle* p, int i) const;

private:
    tSpriteEmitter* sprite;
};
