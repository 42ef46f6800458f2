// Generators: where births start and which way they leave, in the emitter's space and in world
// space, for the point, plane and sphere shapes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "particle_fixture.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"

namespace {

using namespace particle_test;

constexpr float kPi = std::numbers::pi_v<float>;

float Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// An instance placed at (1, 2, 3) in world space, its emitter turned a quarter about z (local +y
// becomes world -x).
void Place(tEmitterInstance& instance) {
    instance.worldMatrix.FillTranslate({1.0f, 2.0f, 3.0f});
    instance.localMatrix.FillRotateZ(kPi / 2);
}

// With all spreads 0 every birth leaves along the emitter's +y, born exactly at the emitter.
TEST_F(ParticleTest, PointWithoutSpreadsEmitsAlongTheEmittersY) {
    tPointGenerator* generator = new tPointGenerator();
    generator->AddRef();
    EXPECT_NEAR(generator->radius, 1.0f, 1e-6f);
    EXPECT_NEAR(generator->theta, kPi / 2, 1e-6f);
    EXPECT_NEAR(generator->phi, kPi / 2, 1e-6f);
    tEmitterInstance instance;
    Place(instance);
    generator->SetFrame(3.0f);
    EXPECT_EQ(generator->GetFrame(), 3.0f);
    for (int i = 0; i < 20; ++i) {
        tParticle p;
        generator->GenerateLocal(&instance, &p);
        ExpectVectorNear(p.birthVelocity, {0, 1, 0}, 1e-6f, "local direction");
        ExpectVectorNear(p.position, {0, 0, 0}, 1e-6f, "local position");
        generator->GenerateWorld(&instance, &p);
        ExpectVectorNear(p.birthVelocity, {-1, 0, 0}, 1e-6f, "world direction");
        ExpectVectorNear(p.position, {1, 2, 3}, 1e-6f, "world position");
    }
    generator->Release();
}

// A distance spread of 2: draws below 0 give no push, so about half the births sit on the shape
// and the rest are pushed out along their direction by up to 2.
TEST_F(ParticleTest, DistanceSpreadPushesAboutHalfTheBirths) {
    tPointGenerator generator;
    generator.SetThetaSpreadChannel(Constant(0.4f));
    generator.SetPhiSpreadChannel(Constant(0.4f));
    generator.SetDistanceSpreadChannel(Constant(2.0f));
    generator.SetFrame(0.0f);
    EXPECT_EQ(generator.distanceSpread, 2.0f);
    int onShape = 0;
    float farthest = 0.0f;
    constexpr int kBirths = 4000;
    for (int i = 0; i < kBirths; ++i) {
        tParticle p;
        generator.GenerateLocal(nullptr, &p);
        const float d = Length(p.position);
        if (d == 0.0f) ++onShape;
        else ExpectVectorNear(p.position, {p.birthVelocity.x * d, p.birthVelocity.y * d, p.birthVelocity.z * d}, 1e-5f);
        farthest = std::max(farthest, d);
        EXPECT_NEAR(Length(p.birthVelocity), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(onShape, kBirths / 2, kBirths / 20);
    EXPECT_LE(farthest, 2.0f);
    EXPECT_GT(farthest, 1.9f);
}

// A plane of width 4 and depth 2 with the default axes and no push: local positions fill
// x -2 to 2, z -1 to 1 at y 0; as the channels change the shape stays centred on the emitter.
TEST_F(ParticleTest, PlaneStaysCentredAsItsChannelsChange) {
    tPlaneGenerator generator;
    generator.SetWidthChannel(Channel({{0, 4.0f}, {10, 8.0f}}));
    generator.SetDepthChannel(Constant(2.0f));
    for (float frame : {0.0f, 5.0f, 10.0f}) {
        generator.SetFrame(frame);
        const float width = 4.0f + 0.4f * frame;
        ExpectVectorNear(generator.corner, {-width / 2, 0, -1}, 1e-6f, "corner");
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f}, sum[3] = {};
        constexpr int kBirths = 2000;
        for (int i = 0; i < kBirths; ++i) {
            tParticle p;
            generator.GenerateLocal(nullptr, &p);
            const float c[3] = {p.position.x, p.position.y, p.position.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
                sum[k] += c[k];
            }
        }
        EXPECT_GE(lo[0], -width / 2);
        EXPECT_LT(hi[0], width / 2);
        EXPECT_LT(lo[0], -width / 2 * 0.98f);
        EXPECT_GT(hi[0], width / 2 * 0.98f);
        EXPECT_GE(lo[2], -1.0f);
        EXPECT_LT(hi[2], 1.0f);
        EXPECT_EQ(lo[1], 0.0f);
        EXPECT_EQ(hi[1], 0.0f);
        EXPECT_NEAR(sum[0] / kBirths, 0.0f, width * 0.03f);
        EXPECT_NEAR(sum[2] / kBirths, 0.0f, 0.06f);
    }
    // Axes the chunk gave keep their other components.
    generator.uAxis = {3.0f, 1.0f, 0.0f};
    generator.SetFrame(0.0f);
    ExpectVectorNear(generator.uAxis, {4.0f, 1.0f, 0.0f}, 0.0f, "u axis");
}

// Two plane generators made in the same run place births identically (a corner generator each,
// seed 0); their directions come from the one shared draw.
TEST_F(ParticleTest, TwoPlaneGeneratorsPlaceTheSameSequence) {
    tPlaneGenerator a, b;
    for (tPlaneGenerator* g : {&a, &b}) {
        g->SetWidthChannel(Constant(3.0f));
        g->SetDepthChannel(Constant(5.0f));
        g->SetThetaSpreadChannel(Constant(1.0f));
        g->SetFrame(0.0f);
    }
    for (int i = 0; i < 100; ++i) {
        tParticle pa, pb;
        a.GenerateLocal(nullptr, &pa);
        b.GenerateLocal(nullptr, &pb);
        EXPECT_EQ(pa.position.x, pb.position.x);
        EXPECT_EQ(pa.position.z, pb.position.z);
    }
    // The directions are not paired: each generator took the next draws of the shared one.
    tParticleControlReset();
    tParticle first, second;
    a.Generate(nullptr, &first);
    a.Generate(nullptr, &second);
    tParticleControlReset();
    tParticle again;
    b.Generate(nullptr, &again);
    EXPECT_EQ(again.birthVelocity.x, first.birthVelocity.x);
    EXPECT_NE(second.birthVelocity.x, first.birthVelocity.x);
}

// In world space a plane is transformed whole (rotation, scale, translation) and its direction
// rotated and normalised.
TEST_F(ParticleTest, PlaneInWorldSpaceFollowsTheWholeEmitterMatrix) {
    tPlaneGenerator local, world;
    tEmitterInstance instance;
    Place(instance);
    instance.worldMatrix.FillScale(2.0f, 2.0f, 2.0f);
    Matrix e;
    instance.GetEmitterMatrix(&e);
    for (int i = 0; i < 20; ++i) {
        tParticleControlReset();
        tParticle l;
        local.GenerateLocal(&instance, &l);
        tParticleControlReset();
        tParticle w;
        world.GenerateWorld(&instance, &w);
        Vector expected;
        e.Transform(l.position, &expected);
        ExpectVectorNear(w.position, expected, 1e-5f, "position");
        Vector direction;
        e.RotateVector(l.birthVelocity, &direction);
        direction.Normalize();
        ExpectVectorNear(w.birthVelocity, direction, 1e-5f, "direction");
    }
}

// A sphere in world space gives the same distribution with the emitter turned or not: only the
// emitter's position moves it. Directions point out of the centre.
TEST_F(ParticleTest, SphereInWorldSpaceIgnoresTheEmittersRotation) {
    constexpr int kBirths = 10000;
    constexpr int kBins = 8;
    auto histogram = [&](const tEmitterInstance& instance) {
        tParticleControlReset();
        tSphereGenerator generator;
        generator.SetRadiusChannel(Constant(2.0f));
        generator.SetDistanceSpreadChannel(Constant(0.5f));
        generator.SetFrame(0.0f);
        Matrix e;
        instance.GetEmitterMatrix(&e);
        std::array<int, kBins * 3> bins{};
        for (int i = 0; i < kBirths; ++i) {
            tParticle p;
            generator.GenerateWorld(const_cast<tEmitterInstance*>(&instance), &p);
            const Vector r(p.position.x - e.m[12], p.position.y - e.m[13], p.position.z - e.m[14]);
            const float d = Length(r);
            EXPECT_GE(d, 2.0f - 1e-5f);
            EXPECT_LE(d, 2.5f + 1e-5f);
            ExpectVectorNear(p.birthVelocity, {r.x / d, r.y / d, r.z / d}, 1e-4f);
            const float c[3] = {r.x, r.y, r.z};
            for (int k = 0; k < 3; ++k) {
                const int bin = std::clamp(static_cast<int>((c[k] / d + 1.0f) * 0.5f * kBins), 0, kBins - 1);
                ++bins[static_cast<size_t>(k * kBins + bin)];
            }
        }
        return bins;
    };
    tEmitterInstance plain;
    plain.worldMatrix.FillTranslate({4.0f, 0.0f, -1.0f});
    tEmitterInstance turned;
    turned.worldMatrix = plain.worldMatrix;
    turned.localMatrix.FillRotateXYZ(0.3f, 1.1f, -0.7f);
    EXPECT_EQ(histogram(plain), histogram(turned));
}

}  // namespace
