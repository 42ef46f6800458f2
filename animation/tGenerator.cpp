/*
 * Picks a start position and a unit direction for each new particle. SetFrame samples the size and
 * spread channels into plain fields, Generate draws a raw sample from those fields, and
 * GenerateLocal or GenerateWorld finishes it. Finishing means normalising the direction where
 * needed, moving it into world space if asked, and pushing the position along it. SetFrame must
 * therefore run before the births that should see the new values.
 */
#include "tGenerator.h"

#include <numbers>

#include "tEmitterInstance.h"
#include "tParticle.h"

namespace {

typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Matrix Matrix;

constexpr float kPi = std::numbers::pi_v<float>;

// A null channel leaves the value alone, so a default or a value set directly on the field stays
// in force.
void Sample(const tParticleFloatChannel* channel, float frame, float* value) {
    if (channel) *value = channel->GetValueOnFrame(frame);
}

// The direction of the mean (radius, theta, phi) with both angles drawn about it, theta first.
Vector Direction(float radius, float theta, float phi, float thetaSpread, float phiSpread) {
    // The two draws are separate statements because C++ does not fix the order in which function
    // arguments are evaluated. Drawing inside the call could swap the angles for the same random
    // sequence.
    const float t = m3dRandomSampleFloat(theta, thetaSpread);
    const float p = m3dRandomSampleFloat(phi, phiSpread);
    Vector v;
    OrvanicMathLibrary::SphericalToCartesian(radius, t, p, &v.x, &v.y, &v.z);
    return v;
}

// The push along the direction: a draw about 0, never negative.
float Push(float distanceSpread) {
    const float d = m3dRandomSampleFloat(0.0f, distanceSpread);
    return d > 0.0f ? d : 0.0f;
}

Vector Scaled(const Vector& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vector Sum(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The translation sits in elements 12 to 14 of the matrix.
Vector Translation(const Matrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

// The matrix cached for a run of births wins, then the instance's own matrix, then identity. The
// result is a copy, so the caller does not depend on the cached pointer afterwards.
Matrix EmitterMatrix(const Matrix* given, const tEmitterInstance* instance) {
    if (given) return *given;
    if (!instance) return OrvanicMathLibrary::identity;
    Matrix e;
    instance->GetEmitterMatrix(&e);
    return e;
}

// By the spherical form in the header, (0, 1, 0) gives radius 1 and both angles pi/2.
void MeanAlongY(float* radius, float* theta, float* phi) {
    OrvanicMathLibrary::CartesianToSpherical(0.0f, 1.0f, 0.0f, radius, theta, phi);
}

}  // namespace

// ---- Point ----

tPointGenerator::tPointGenerator() { MeanAlongY(&radius, &theta, &phi); }

tPointGenerator::~tPointGenerator() {
    delete thetaSpreadChannel;
    delete phiSpreadChannel;
    delete distanceSpreadChannel;
}

void tPointGenerator::SetFrame(float f) {
    frame = f;
    Sample(thetaSpreadChannel, f, &thetaSpread);
    Sample(phiSpreadChannel, f, &phiSpread);
    Sample(distanceSpreadChannel, f, &distanceSpread);
}

void tPointGenerator::Generate(tEmitterInstance*, tParticle* p) {
    // Only the direction is drawn here. The position stays unwritten until GenerateLocal or
    // GenerateWorld sets it.
    p->birthVelocity = Direction(radius, theta, phi, thetaSpread, phiSpread);
}

void tPointGenerator::GenerateLocal(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    p->birthVelocity.Normalize();
    p->position = Scaled(p->birthVelocity, Push(distanceSpread));
}

void tPointGenerator::GenerateWorld(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    const Matrix e = EmitterMatrix(birthMatrix, instance);
    // Rotation comes before normalising, so a length changed by the matrix does not stretch the
    // push. With direction +y, push 2 and the emitter at (5, 0, 0), the particle starts at (5, 2,
    // 0).
    p->birthVelocity.Rotate(e);
    p->birthVelocity.Normalize();
    p->position = Sum(Translation(e), Scaled(p->birthVelocity, Push(distanceSpread)));
}

// ---- Plane ----

tPlaneGenerator::tPlaneGenerator() { MeanAlongY(&radius, &theta, &phi); }

tPlaneGenerator::~tPlaneGenerator() {
    delete widthChannel;
    delete depthChannel;
    delete thetaSpreadChannel;
    delete phiSpreadChannel;
    delete distanceSpreadChannel;
}

void tPlaneGenerator::SetFrame(float f) {
    frame = f;
    Sample(widthChannel, f, &uAxis.x);
    Sample(depthChannel, f, &vAxis.z);
    // Recomputed after both edges are sampled, so the shape stays centred. Width 4 and depth 2 on
    // the default axes give corner (-2, 0, -1). Code that sets uAxis or vAxis directly needs a
    // SetFrame call to bring corner up to date.
    corner = Scaled(Sum(uAxis, vAxis), -0.5f);
    Sample(thetaSpreadChannel, f, &thetaSpread);
    Sample(phiSpreadChannel, f, &phiSpread);
    Sample(distanceSpreadChannel, f, &distanceSpread);
}

void tPlaneGenerator::Generate(tEmitterInstance*, tParticle* p) {
    const float a = randomizer.Float();
    const float b = randomizer.Float();
    // The factors run along the two edges from the corner: a = b = 0 gives the corner itself and a
    // = b = 0.5 the centre.
    p->position = Sum(Sum(Scaled(uAxis, a), Scaled(vAxis, b)), corner);
    p->birthVelocity = Direction(radius, theta, phi, thetaSpread, phiSpread);
}

void tPlaneGenerator::GenerateLocal(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    p->birthVelocity.Normalize();
    p->position = Sum(p->position, Scaled(p->birthVelocity, Push(distanceSpread)));
}

void tPlaneGenerator::GenerateWorld(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    const Matrix e = EmitterMatrix(birthMatrix, instance);
    p->birthVelocity.Rotate(e);
    p->birthVelocity.Normalize();
    // The position is transformed as a point, which brings in the emitter's translation, so
    // Translation(e) is not added again. The push follows in world space, along the direction
    // already rotated.
    p->position.Transform(e);
    p->position = Sum(p->position, Scaled(p->birthVelocity, Push(distanceSpread)));
}

// ---- Sphere ----

tSphereGenerator::~tSphereGenerator() {
    delete radiusChannel;
    delete distanceSpreadChannel;
}

void tSphereGenerator::SetFrame(float f) {
    frame = f;
    Sample(radiusChannel, f, &radius);
    Sample(distanceSpreadChannel, f, &distanceSpread);
}

void tSphereGenerator::Generate(tEmitterInstance*, tParticle* p) {
    const float t = m3dRandomSampleFloat(0.0f, kPi);
    const float q = m3dRandomSampleFloat(0.0f, kPi);
    OrvanicMathLibrary::SphericalToCartesian(radius, t, q, &p->position.x, &p->position.y, &p->position.z);
    // The direction is the outward normal at the sampled point, so the push in the finishing
    // methods moves the particle straight away from the centre.
    p->birthVelocity = p->position;
    p->birthVelocity.Normalize();
}

void tSphereGenerator::GenerateLocal(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    p->position = Sum(p->position, Scaled(p->birthVelocity, Push(distanceSpread)));
}

void tSphereGenerator::GenerateWorld(tEmitterInstance* instance, tParticle* p) {
    Generate(instance, p);
    const Matrix e = EmitterMatrix(birthMatrix, instance);
    // Only the translation of the matrix is used. A sample at (2, 0, 0) with push 0.5 and the
    // emitter at (10, 0, 0) starts at (12.5, 0, 0), however the emitter is turned.
    p->position = Sum(p->position, Sum(Translation(e), Scaled(p->birthVelocity, Push(distanceSpread))));
}
