// Particle generators: where a new particle starts and in which direction it leaves. Three
// shapes: a point with a cone of directions, a parallelogram (plane) and a sphere. Sizes and
// spreads are float channels over the particle system's frames, sampled by SetFrame before each
// batch of births; a generator then writes only a birth's position and birthVelocity (a unit
// direction), relative to the emitter (GenerateLocal) or in world space (GenerateWorld).
//
// Directions are in the math library's spherical form: x = r sin(phi) cos(theta),
// y = r sin(phi) sin(theta), z = r cos(phi). Random draws: the angles and the push d along
// the direction come from m3dRandomSampleFloat (d = a draw of spread distanceSpread about 0,
// raised to 0 when negative); the plane's corner draws from a generator of its own (seed 0).
#pragma once

#include "math/orvMath.h"
#include "tEntity.h"
#include "tParticleFloatChannel.h"

class tEmitterInstance;
class tParticle;

class tGenerator : public tEntity {
public:
    typedef OrvanicMathLibrary::Vector Vector;
    typedef OrvanicMathLibrary::Matrix Matrix;

    tGenerator() = default;
    ~tGenerator() override = default;

    // Generate, then the sample finished in the emitter's space (the particle moves with it).
    virtual void GenerateLocal(tEmitterInstance* instance, tParticle* particle) = 0;
    // Generate, then the sample placed by the instance's emitter matrix (identity without one).
    virtual void GenerateWorld(tEmitterInstance* instance, tParticle* particle) = 0;
    virtual float GetFrame() { return frame; }
    // Stores the frame and samples the channels there (a missing channel keeps its value).
    virtual void SetFrame(float f) { frame = f; }
    // The shape's raw sample.
    virtual void Generate(tEmitterInstance* instance, tParticle* particle) = 0;

    // Set by an emitter instance around a run of its births to its emitter matrix, which
    // GenerateWorld then takes instead of working it out again for each birth; null otherwise.
    const Matrix* birthMatrix = nullptr;

protected:
    float frame = 0.0f;
};

class tPointGenerator : public tGenerator {
public:
    tPointGenerator();
    ~tPointGenerator() override;

    void GenerateLocal(tEmitterInstance* instance, tParticle* particle) override;
    void GenerateWorld(tEmitterInstance* instance, tParticle* particle) override;
    void SetFrame(float f) override;
    void Generate(tEmitterInstance* instance, tParticle* particle) override;

    // The generator owns the channels it is given.
    void SetThetaSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(thetaSpreadChannel, c); }
    void SetPhiSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(phiSpreadChannel, c); }
    void SetDistanceSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(distanceSpreadChannel, c); }

    // The mean direction, the emitter's local +y.
    float radius, theta, phi;
    float thetaSpread = 0.0f, phiSpread = 0.0f, distanceSpread = 0.0f;

private:
    tParticleFloatChannel* thetaSpreadChannel = nullptr;
    tParticleFloatChannel* phiSpreadChannel = nullptr;
    tParticleFloatChannel* distanceSpreadChannel = nullptr;
};

// A parallelogram of edges uAxis and vAxis centred on the emitter (corner = -(uAxis + vAxis) / 2).
// The width channel sets uAxis.x and the depth channel vAxis.z; the other components keep what
// they were given.
class tPlaneGenerator : public tGenerator {
public:
    tPlaneGenerator();
    ~tPlaneGenerator() override;

    void GenerateLocal(tEmitterInstance* instance, tParticle* particle) override;
    void GenerateWorld(tEmitterInstance* instance, tParticle* particle) override;
    void SetFrame(float f) override;
    void Generate(tEmitterInstance* instance, tParticle* particle) override;

    void SetWidthChannel(tParticleFloatChannel* c) { m3dReplaceChannel(widthChannel, c); }
    void SetDepthChannel(tParticleFloatChannel* c) { m3dReplaceChannel(depthChannel, c); }
    void SetThetaSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(thetaSpreadChannel, c); }
    void SetPhiSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(phiSpreadChannel, c); }
    void SetDistanceSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(distanceSpreadChannel, c); }

    float radius, theta, phi;
    float thetaSpread = 0.0f, phiSpread = 0.0f, distanceSpread = 0.0f;
    Vector uAxis{1.0f, 0.0f, 0.0f};
    Vector vAxis{0.0f, 0.0f, 1.0f};
    Vector corner{-0.5f, 0.0f, -0.5f};

private:
    tParticleFloatChannel* widthChannel = nullptr;
    tParticleFloatChannel* depthChannel = nullptr;
    tParticleFloatChannel* thetaSpreadChannel = nullptr;
    tParticleFloatChannel* phiSpreadChannel = nullptr;
    tParticleFloatChannel* distanceSpreadChannel = nullptr;
    OrvanicMathLibrary::Randomizer randomizer{0};
};

// Directions spread over the whole sphere; in world space a sphere keeps the world's axes and
// follows only the emitter's position.
class tSphereGenerator : public tGenerator {
public:
    tSphereGenerator() = default;
    ~tSphereGenerator() override;

    void GenerateLocal(tEmitterInstance* instance, tParticle* particle) override;
    void GenerateWorld(tEmitterInstance* instance, tParticle* particle) override;
    void SetFrame(float f) override;
    void Generate(tEmitterInstance* instance, tParticle* particle) override;

    void SetRadiusChannel(tParticleFloatChannel* c) { m3dReplaceChannel(radiusChannel, c); }
    void SetDistanceSpreadChannel(tParticleFloatChannel* c) { m3dReplaceChannel(distanceSpreadChannel, c); }

    float radius = 1.0f;
    float distanceSpread = 0.0f;

private:
    tParticleFloatChannel* radiusChannel = nullptr;
    tParticleFloatChannel* distanceSpreadChannel = nullptr;
};
