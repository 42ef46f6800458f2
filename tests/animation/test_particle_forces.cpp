// Particle forces: the pull of point forces with their fall-off tables, the push of plane forces
// (unbounded and over a rectangle), biases, the frame clock; and the force chunks, well formed in
// both byte orders and broken in each way the loaders default or refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "particle_fixture.h"
#include "tLoadManager.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"

namespace {

using namespace particle_test;
using zvtools::BrokenForces;
using zvtools::FloatKeys;
using zvtools::PlaneForceFields;
using zvtools::PointForceFields;

// One particle of weight 1 at `position` under a force at the origin (range and strength as
// constant channels), one frame; the change of its velocity.
struct ForceCase {
    const char* what;
    bool plane;
    int fallOff;
    float range;
    float strength;
    Vector position;
    Vector change;
    bool infinite = true;
    float halfWidth = 0.0f, halfDepth = 0.0f;
};
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.what; }

const ForceCase kForceCases[] = {
    {"point, no fall-off: the vector to the centre", false, M3D_FALLOFF_NONE, 10, 1, {4, 0, 0}, {-4, 0, 0}},
    {"point, linear: index (int)(31 x 0.16) = 4, factor 0.875", false, M3D_FALLOFF_LINEAR, 10, 1, {0, 4, 0}, {0, -3.5f, 0}},
    {"point, squared at half the squared range: index 7", false, M3D_FALLOFF_SQUARED, 2, 1, {0, 0, std::sqrt(2.0f)},
     {0, 0, -std::sqrt(2.0f) * (81.0f / 256.0f)}},
    {"point, at the range: untouched", false, M3D_FALLOFF_NONE, 10, 1, {10, 0, 0}, {0, 0, 0}},
    {"point, beyond the range: untouched", false, M3D_FALLOFF_NONE, 10, 1, {0, 11, 0}, {0, 0, 0}},
    {"point, range -1: pulled in proportion to the distance", false, M3D_FALLOFF_LINEAR, -1, 0.5f, {30, 40, 0},
     {-15, -20, 0}},
    {"point, range 0: nothing", false, M3D_FALLOFF_NONE, 0, 1, {1, 0, 0}, {0, 0, 0}},
    {"point, negative strength pushes", false, M3D_FALLOFF_NONE, 10, -2, {1, 2, 0}, {2, 4, 0}},
    {"plane, linear, 0.5 in front of range 2: factor 1 - 7/32", true, M3D_FALLOFF_LINEAR, 2, 1, {3, 0.5f, -7},
     {0, -(1.0f - 7.0f / 32.0f), 0}},
    {"plane, behind: untouched", true, M3D_FALLOFF_LINEAR, 2, 1, {0, -0.5f, 0}, {0, 0, 0}},
    {"plane, 2.5 in front: untouched", true, M3D_FALLOFF_LINEAR, 2, 1, {0, 2.5f, 0}, {0, 0, 0}},
    {"plane, on the plane: untouched", true, M3D_FALLOFF_NONE, 2, 1, {0, 0, 0}, {0, 0, 0}},
    {"plane, negative range: everywhere", true, M3D_FALLOFF_LINEAR, -1, 2, {5, -9, 5}, {0, -2, 0}},
    {"point, a range whose square overflows: the first entry", false, M3D_FALLOFF_LINEAR, 1e30f, 1e-19f, {1e19f, 0, 0},
     {-1, 0, 0}},
    {"plane, an infinite range: the first entry", true, M3D_FALLOFF_LINEAR, INFINITY, 1, {0, 3e38f, 0}, {0, -1, 0}},
    {"finite plane, inside", true, M3D_FALLOFF_NONE, 2, 1, {1.5f, 1, -0.5f}, {0, -1, 0}, false, 2, 1},
    {"finite plane, outside along x", true, M3D_FALLOFF_NONE, 2, 1, {2.5f, 1, 0}, {0, 0, 0}, false, 2, 1},
    {"finite plane, outside along z", true, M3D_FALLOFF_NONE, 2, 1, {0, 1, -1.5f}, {0, 0, 0}, false, 2, 1},
    {"finite plane, negative range: edge planes face out, nothing moves", true, M3D_FALLOFF_NONE, -1, 1, {0, 1, 0},
     {0, 0, 0}, false, 2, 1},
};

class ForceCases : public ParticleTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceCases, VelocityChange) {
    const ForceCase& c = GetParam();
    tParticlePointForce* force = c.plane ? new tParticlePlaneForce() : new tParticlePointForce();
    force->AddRef();
    force->SetDistanceFallOffType(c.fallOff);
    force->SetRangeChannel(Constant(c.range));
    force->SetStrengthChannel(Constant(c.strength));
    if (auto* plane = dynamic_cast<tParticlePlaneForce*>(force)) {
        plane->infinite = c.infinite;
        plane->SetHalfWidthChannel(Constant(c.halfWidth));
        plane->SetHalfDepthChannel(Constant(c.halfDepth));
    }
    force->Update(&OrvanicMathLibrary::identity);
    Pool pool({c.position, {100, 100, 100}});
    pool[1].weight = 0.0f;  // far away and weightless: never moves
    force->UpdateParticles(pool.get(), 1.0f);
    ExpectVectorNear(pool[0].velocity, c.change, 1e-5f);
    ExpectVectorNear(pool[1].velocity, {0, 0, 0}, 0.0f);
    // Twice the frames and weight, four times the change.
    pool[0].velocity = Vector();
    pool[0].weight = 2.0f;
    force->UpdateParticles(pool.get(), 2.0f);
    ExpectVectorNear(pool[0].velocity, {4 * c.change.x, 4 * c.change.y, 4 * c.change.z}, 4e-5f);
    // An invisible force moves nothing.
    pool[0].velocity = Vector();
    force->SetVisibility(false);
    force->UpdateParticles(pool.get(), 1.0f);
    ExpectVectorNear(pool[0].velocity, {0, 0, 0}, 0.0f);
    force->Release();
}

INSTANTIATE_TEST_SUITE_P(Force, ForceCases, ::testing::ValuesIn(kForceCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The fall-off tables never reach 0; a type outside 0 to 4 keeps the table.
TEST(ParticleForce, FallOffTables) {
    EXPECT_EQ(tParticlePointForce::linearFallOffTable[0], 1.0f);
    EXPECT_EQ(tParticlePointForce::linearFallOffTable[1], 0.96875f);
    EXPECT_EQ(tParticlePointForce::linearFallOffTable[31], 0.03125f);
    EXPECT_FLOAT_EQ(tParticlePointForce::squaredFallOffTable[4], 0.5625f);
    EXPECT_FLOAT_EQ(tParticlePointForce::cubicFallOffTable[8], 0.125f);
    EXPECT_NEAR(tParticlePointForce::quadricFallOffTable[15], 0.0000153f, 1e-7f);
    tParticlePointForce force;
    EXPECT_EQ(force.GetFallOffTableSize(), 1);
    force.SetDistanceFallOffType(M3D_FALLOFF_CUBIC);
    EXPECT_EQ(force.GetFallOffTable(), tParticlePointForce::cubicFallOffTable.data());
    force.SetDistanceFallOffType(7);
    EXPECT_EQ(force.GetDistanceFallOffType(), 7);
    EXPECT_EQ(force.GetFallOffTable(), tParticlePointForce::cubicFallOffTable.data());
    EXPECT_EQ(force.GetFallOffTableSize(), 16);
}

// Strength takes any bias, range only 0 or more; other biases are ignored and read 0. The force's
// range and strength at an update are bias x channel.
TEST(ParticleForce, Biases) {
    tParticlePointForce force;
    force.SetRangeChannel(Constant(3.0f));
    force.SetStrengthChannel(Constant(0.5f));
    force.SetBias(M3D_FORCE_BIAS_RANGE, -2.0f);
    EXPECT_EQ(force.GetBias(M3D_FORCE_BIAS_RANGE), 1.0f);
    force.SetBias(M3D_FORCE_BIAS_RANGE, 2.0f);
    force.SetBias(M3D_FORCE_BIAS_STRENGTH, -2.0f);
    force.SetBias(static_cast<m3dParticleForceBias>(5), 9.0f);
    EXPECT_EQ(force.GetBias(M3D_FORCE_BIAS_STRENGTH), -2.0f);
    EXPECT_EQ(force.GetBias(static_cast<m3dParticleForceBias>(5)), 0.0f);
    force.Update(nullptr);
    EXPECT_EQ(force.range, 6.0f);
    EXPECT_EQ(force.strength, -1.0f);
    tParticleForce base;
    base.SetBias(M3D_FORCE_BIAS_STRENGTH, 3.0f);
    EXPECT_EQ(base.GetBias(M3D_FORCE_BIAS_STRENGTH), 0.0f);
}

// The clock: milliseconds over the frame period, the cyclic wrap at an update (65 of 30 frames
// gives 5, a frame far beyond the end still wraps), the end of a non-cyclic force, Reset, and the
// update a display makes when none came before it.
TEST(ParticleForce, FrameClock) {
    tParticlePointForce force;
    force.numFrames = 30.0f;
    force.framePeriod = 1000.0f / 30.0f;
    force.Advance(1000.0f);
    EXPECT_NEAR(force.GetFrame(), 30.0f, 1e-4f);
    force.SetFrame(30.0f);
    EXPECT_FALSE(force.LastFrameReached());
    force.SetFrame(30.5f);
    EXPECT_TRUE(force.LastFrameReached());
    force.cyclic = true;
    EXPECT_FALSE(force.LastFrameReached());
    force.SetFrame(65.0f);
    force.Update(nullptr);
    EXPECT_EQ(force.GetFrame(), 5.0f);
    force.SetFrame(3.0e9f);
    force.Update(nullptr);
    EXPECT_GE(force.GetFrame(), 0.0f);
    EXPECT_LT(force.GetFrame(), 30.0f);
    force.numFrames = 0.0f;  // nothing to wrap into: the frame stays
    force.SetFrame(12.0f);
    force.Update(nullptr);
    EXPECT_EQ(force.GetFrame(), 12.0f);

    // The range channel over frames, sampled at the frame of the update.
    force.SetRangeChannel(Channel({{0, 1.0f}, {10, 11.0f}}));
    force.SetFrame(4.0f);
    force.Reset();
    EXPECT_EQ(force.GetFrame(), 0.0f);
    EXPECT_EQ(force.range, 1.0f);
    EXPECT_FALSE(force.needsUpdate);
    force.SetFrame(4.0f);
    force.Display();  // updated by Reset: no new update
    EXPECT_EQ(force.range, 1.0f);
    EXPECT_TRUE(force.needsUpdate);
    force.Display();
    EXPECT_EQ(force.range, 5.0f);

    // The force acts at localMatrix x worldMatrix.
    Matrix world = OrvanicMathLibrary::identity;
    world.FillTranslate({0.0f, 10.0f, 0.0f});
    force.localMatrix.FillTranslate({1.0f, 0.0f, 0.0f});
    force.SetRangeChannel(Constant(-1.0f));
    force.SetStrengthChannel(Constant(1.0f));
    force.Update(&world);
    Pool pool({{0, 0, 0}});
    force.UpdateParticles(pool.get(), 1.0f);
    ExpectVectorNear(pool[0].velocity, {1, 10, 0}, 0.0f);
}

// A plane force placed by its matrix: the plane through the placed origin with the placed +y as
// normal; a finite plane's edges follow its half-width and half-depth channels.
TEST(ParticleForce, PlanePlacement) {
    tParticlePlaneForce force;
    EXPECT_EQ(force.infinite, true);
    ExpectPlaneNear(force.plane, {0, 1, 0, 0}, 0.0f);
    force.localMatrix.FillRotateZ(std::numbers::pi_v<float> / 2);  // +y to -x
    force.localMatrix.FillTranslate({-3.0f, 0.0f, 0.0f});
    force.infinite = false;
    force.SetRangeChannel(Constant(4.0f));
    force.SetHalfWidthChannel(Channel({{0, 1.0f}, {10, 3.0f}}));
    force.SetHalfDepthChannel(Constant(2.0f));
    force.SetFrame(5.0f);
    force.Update(&OrvanicMathLibrary::identity);
    ExpectPlaneNear(force.plane, {-1, 0, 0, -3}, 1e-6f);
    EXPECT_EQ(force.halfWidth, 2.0f);
    EXPECT_EQ(force.halfDepth, 2.0f);
    // Local x runs along world y: inside is |y| <= 2, |z| <= 2.
    EXPECT_TRUE(m3dInsideEdgePlanes(force.edgePlanes, {-4.0f, 1.9f, -1.9f}));
    EXPECT_FALSE(m3dInsideEdgePlanes(force.edgePlanes, {-4.0f, 2.1f, 0.0f}));
    EXPECT_FALSE(m3dInsideEdgePlanes(force.edgePlanes, {-4.0f, 0.0f, 2.1f}));
}

// ---- Chunks ----

// A point and a finite plane force from well-formed chunks in both byte orders: every field read,
// the channels' keys, and the force reset (frame 0 and updated) as loaded.
TEST(ParticleForceLoader, ReadsWellFormedChunks) {
    const zvtools::Matrix16 placed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (zvtools::ByteOrder order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        PointForceFields point;
        point.name = "ignored";
        point.fallOff = M3D_FALLOFF_SQUARED;
        point.force->name = "magnet";
        point.force->frameRate = 60.0f;
        point.force->frames = 90;
        point.force->cyclic = 1;
        point.force->matrix = placed;
        point.range = FloatKeys{{0, 2.0f}, {-5, 3.0f}, {30, 6.0f}};
        point.strength = FloatKeys{{0, -0.25f}};
        PlaneForceFields plane;
        plane.infinite = 0;
        plane.point->force->name = "floor";
        plane.halfWidth = FloatKeys{{0, 1.5f}};
        plane.halfDepth = FloatKeys{{0, 2.5f}, {10, 3.5f}};
        zvtools::ForceFields bare{.name = "bare", .frameRate = 25.0f, .frames = 7, .cyclic = 0, .matrix = std::nullopt};
        ParticleLoad load;
        ASSERT_EQ(load.Load({zvtools::PointForceChunk(point), zvtools::PlaneForceChunk(plane), zvtools::ForceChunk(bare)},
                            order),
                  LOAD_OK);
        EXPECT_EQ(load.Log(), "");

        tParticlePointForce* magnet = load.Find<tParticlePointForce>("magnet");
        ASSERT_NE(magnet, nullptr);
        EXPECT_EQ(load.Find<tParticlePointForce>("ignored"), nullptr);
        EXPECT_FLOAT_EQ(magnet->framePeriod, 1000.0f / 60.0f);
        EXPECT_EQ(magnet->numFrames, 90.0f);
        EXPECT_TRUE(magnet->cyclic);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(magnet->localMatrix.m[i], placed[static_cast<size_t>(i)]);
        EXPECT_EQ(magnet->GetDistanceFallOffType(), M3D_FALLOFF_SQUARED);
        ASSERT_EQ(magnet->GetRangeChannel()->GetNumFrames(), 3);
        EXPECT_EQ(magnet->GetRangeChannel()->GetFrames()[1], -5);
        EXPECT_EQ(magnet->GetRangeChannel()->GetValues()[2], 6.0f);
        EXPECT_EQ(magnet->GetFrame(), 0.0f);
        EXPECT_EQ(magnet->range, 2.0f);
        EXPECT_EQ(magnet->strength, -0.25f);

        tParticlePlaneForce* floor = load.Find<tParticlePlaneForce>("floor");
        ASSERT_NE(floor, nullptr);
        EXPECT_FALSE(floor->infinite);
        EXPECT_EQ(floor->range, 10.0f);
        EXPECT_EQ(floor->halfWidth, 1.5f);
        EXPECT_EQ(floor->halfDepth, 2.5f);
        ExpectPlaneNear(floor->edgePlanes[0], {-1, 0, 0, 1.5f}, 1e-6f);
        ExpectPlaneNear(floor->edgePlanes[3], {0, 0, 1, 2.5f}, 1e-6f);

        tParticleForce* plain = load.Find<tParticleForce>("bare");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->numFrames, 7.0f);
        EXPECT_FLOAT_EQ(plain->framePeriod, 40.0f);
    }
}

// Each broken force loads (defaulted, with a warning naming it) or is refused; a force defaulted
// for lack of channels moves nothing.
struct BrokenExpectation {
    const char* warning;
    bool loaded;
    bool movesNothing;
};

TEST(ParticleForceLoader, BrokenChunksAreDefaultedOrRefused) {
    const std::vector<zvtools::BrokenParticleChunk> broken = BrokenForces("odd");
    const BrokenExpectation expected[] = {
        {"no range channel; range 0", true, true},
        {"no strength channel; strength 0", true, true},
        {"float channel of 1000 keys does not fit in its 20 bytes; not loaded", true, true},
        {"float channel without keys; not loaded", true, true},
        {"cyclic with no frames; it is not cyclic", true, false},
        {"frame rate 0 is not a finite number above 0; 30 used", true, false},
        {"frame rate -30 is not a finite number above 0; 30 used", true, false},
        {"", true, false},
        {"no half-width channel; half-width 0", true, false},
        {"no range channel; range 0", true, true},
        {"its fields run past its own data", false, true},
    };
    ASSERT_EQ(broken.size(), std::size(expected));
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(broken[i].what);
        for (zvtools::ByteOrder order : kOrders) {
            ParticleLoad load;
            load.Load({broken[i].chunk}, order);
            const std::string warning = expected[i].warning;
            if (!warning.empty()) EXPECT_NE(load.Log().find(warning), std::string::npos) << load.Log();
            else EXPECT_EQ(load.Log(), "");
            tParticlePointForce* force = load.Find<tParticlePointForce>("odd");
            ASSERT_EQ(force != nullptr, expected[i].loaded);
            if (!force) continue;
            EXPECT_FALSE(force->cyclic && force->numFrames <= 0.0f);
            EXPECT_GT(force->framePeriod, 0.0f);
            ASSERT_NE(force->GetRangeChannel(), nullptr);
            ASSERT_NE(force->GetStrengthChannel(), nullptr);
            Pool pool({{0.5f, 0.5f, 0.5f}, {3, 0.1f, 0}});
            for (int frame = 0; frame < 40; ++frame) {
                force->Advance(33.0f);
                force->Update(nullptr);
                force->UpdateParticles(pool.get(), 1.0f);
            }
            if (expected[i].movesNothing) {
                ExpectVectorNear(pool[0].velocity, {0, 0, 0}, 0.0f);
                ExpectVectorNear(pool[1].velocity, {0, 0, 0}, 0.0f);
            }
        }
    }
}

// The default-loader table's force and collision rows get their makers; a scene loaded through a
// load manager with the default loaders brings every kind in.
TEST(ParticleForceLoader, DefaultLoaderRows) {
    m3d::SetAnimationLoaderMakers();
    for (const char* name : {"tParticleForceLoader", "tParticlePointForceLoader", "tParticlePlaneForceLoader",
                             "tParticleCollisionLoader", "tParticlePlaneCollisionLoader"}) {
        const m3d::DefaultLoader* row = m3d::GetDefaultLoader(m3d::FindDefaultLoader(name));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->makeChunkLoader, nullptr) << name;
        tChunkHandler* loader = row->makeChunkLoader();
        loader->AddRef();
        EXPECT_TRUE(loader->CheckChunkID(row->chunkID)) << name;
        loader->Release();
    }
    ReportCapture capture;
    tLoadManager* manager = new tLoadManager(8);
    manager->AddRef();
    m3d::InstallDefaultLoaders(manager);
    tInventory* inventory = new tInventory();
    inventory->AddRef();
    const std::string bytes = zvtools::WriteScene(zvtools::SampleParticleScene());
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    manager->Load(file, inventory);
    tSafeEntityCaster<tParticlePointForce> points;
    tSafeEntityCaster<tParticlePlaneForce> planes;
    tSafeEntityCaster<tParticleForce> forces;
    EXPECT_NE(inventory->Find(points, tEntity::MakeUID("quadric")), nullptr);
    EXPECT_NE(inventory->Find(planes, tEntity::MakeUID("pad")), nullptr);
    EXPECT_NE(inventory->Find(forces, tEntity::MakeUID("plain")), nullptr);
    tSafeEntityCaster<tParticlePlaneCollision> planeCollisions;
    tSafeEntityCaster<tParticleCollision> collisions;
    EXPECT_NE(inventory->Find(planeCollisions, tEntity::MakeUID("trampoline")), nullptr);
    EXPECT_NE(inventory->Find(collisions, tEntity::MakeUID("wall")), nullptr);
    inventory->Release();
    manager->Release();
}

}  // namespace
