// Particle collisions: kill and bounce planes, unbounded and over a rectangle, the plane a
// collision acts on before and after its first update, and the collision chunks.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "particle_fixture.h"
#include "tParticleCollision.h"

namespace {

using namespace particle_test;
using zvtools::PlaneCollisionFields;

// One particle moved from `previous` to `position` against the plane y = 0 (normal +y).
struct CollisionCase {
    const char* what;
    int response;
    // slide is the share of the motion along the plane that a bounce keeps, 1 - friction: the case
    // named friction 1 has slide 0.
    float bounce, slide;
    // The distance from the plane at which a particle already touches it: with size 0.1, y 0.05 is
    // a hit and y 0.3 is not.
    float size;
    Vector previous, position, velocity;
    bool alive;
    // Checked for killed particles too, since a kill leaves position and velocity as they were.
    Vector endPosition, endVelocity;
    // The defaults let the unbounded cases leave these out; the half sizes matter only when
    // infinite is false.
    bool infinite = true;
    float halfWidth = 0.5f, halfDepth = 0.5f;
};
// GoogleTest finds this by its name and prints the case's text in place of its raw bytes.
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.what; }

// Response 0 kills and 1 bounces. In the friction 0 case the step from (0, 1) to (2, -1) crosses y
// 0 halfway, so the particle ends at x 1; its speed into the plane, 1, comes back as 0.5 and its x
// speed stays 1. In the resting cases both ends of the step lie within size 0.1 of the plane, so
// the particle is lifted to y 0.1 and its speed across the plane is dropped instead of reflected.
const CollisionCase kCollisionCases[] = {
    {"kill: reaching the plane from the front dies", 0, 1, 0, 0.1f, {0, 0.5f, 0}, {0, 0.05f, 0}, {0, -0.45f, 0}, false,
     {0, 0.05f, 0}, {0, -0.45f, 0}},
    {"kill: behind the plane is untouched", 0, 1, 0, 0.1f, {0, -0.5f, 0}, {0, -1, 0}, {0, -0.5f, 0}, true, {0, -1, 0},
     {0, -0.5f, 0}},
    {"kill: above the plane is untouched", 0, 1, 0, 0.1f, {0, 0.3f, 0}, {0, 0.3f, 0}, {0, 0, 0}, true, {0, 0.3f, 0},
     {0, 0, 0}},
    {"bounce 0.5, friction 1: a fall at speed 2 ends at y 0 going up at 1", 1, 0.5f, 0, 0, {0, 1, 0}, {0, -1, 0},
     {0, -2, 0}, true, {0, 0, 0}, {0, 1, 0}},
    {"bounce 0.5, friction 0: the crossing point, motion along the plane kept", 1, 0.5f, 1, 0, {0, 1, 0}, {2, -1, 0},
     {1, -1, 0}, true, {1, 0, 0}, {1, 0.5f, 0}},
    {"resting: put back at distance 0.1, only the motion along the plane left", 1, 0.5f, 1, 0.1f, {0, 0.05f, 0},
     {1, 0.02f, 0}, {1, -0.2f, 0}, true, {1, 0.1f, 0}, {1, 0, 0}},
    {"resting without friction's slide: stops", 1, 0.5f, 0, 0.1f, {0, 0.05f, 0}, {1, 0.02f, 0}, {1, -0.2f, 0}, true,
     {1, 0.1f, 0}, {0, 0, 0}},
    {"bounce at rest on the plane: no speed, nothing to reflect", 1, 1, 1, 0.1f, {0, 0.05f, 0}, {0, 0.05f, 0},
     {0, 0, 0}, true, {0, 0.1f, 0}, {0, 0, 0}},
    {"finite: outside the rectangle is ignored", 0, 1, 0, 0, {3, 1, 0}, {3, -1, 0}, {0, -2, 0}, true, {3, -1, 0},
     {0, -2, 0}, false, 2, 1},
    {"finite: inside the rectangle dies", 0, 1, 0, 0, {1.9f, 1, 0.9f}, {1.9f, -1, 0.9f}, {0, -2, 0}, false,
     {1.9f, -1, 0.9f}, {0, -2, 0}, false, 2, 1},
    {"response 2 does nothing", 2, 1, 0, 0, {0, 1, 0}, {0, -1, 0}, {0, -2, 0}, true, {0, -1, 0}, {0, -2, 0}},
};

class CollisionCases : public ParticleTest, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CollisionCases, Hits) {
    const CollisionCase& c = GetParam();
    tParticlePlaneCollision* collision = new tParticlePlaneCollision();
    collision->AddRef();
    collision->response = c.response;
    collision->bounce = c.bounce;
    collision->slide = c.slide;
    collision->infinite = c.infinite;
    collision->halfWidth = c.halfWidth;
    collision->halfDepth = c.halfDepth;
    // Comes after the fields are set, so that the placed plane and its edges are built from this
    // case's values.
    collision->Update(&OrvanicMathLibrary::identity);
    // The second particle stays far above the plane and shows whether a hit reaches beyond the
    // particle concerned.
    Pool pool({c.position, {5, 5, 5}});
    pool[0].previousPosition = c.previous;
    pool[0].velocity = c.velocity;
    pool[0].size = c.size;
    pool[1].velocity = {0, -1, 0};
    // Taken before the collision acts: after a kill, pool[0] is the bystander, and only this
    // pointer still leads to the dead record.
    tParticle* particle = &pool[0];
    collision->UpdateParticles(pool.get(), 1.0f);
    ASSERT_EQ(pool.get()->GetNumActive(), c.alive ? 2 : 1);
    EXPECT_EQ(pool[c.alive ? 1 : 0].position.y, 5.0f);  // the bystander is untouched
    if (!c.alive) {
        // A kill shows in the record as an age beyond its life.
        EXPECT_GT(particle->age, particle->life);
    }
    ExpectVectorNear(particle->position, c.endPosition, 1e-6f, "position");
    ExpectVectorNear(particle->velocity, c.endVelocity, 1e-6f, "velocity");
    collision->Release();
}

// Test names allow only letters, digits and underscores, so the index is used instead of the text
// in `what`.
INSTANTIATE_TEST_SUITE_P(Collision, CollisionCases, ::testing::ValuesIn(kCollisionCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Run, which tests four particles at a time, gives each particle the bits of Apply on it alone:
// particles above, touching, resting on and crossing a bouncing and then a killing plane, some
// already freed, positions of no number or infinite, with a tail of fewer than four.
TEST(ParticleCollision, RunOverManyIsApplyOnEach) {
    typedef OrvanicMathLibrary::Vector Vector;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 103 is 25 groups of four and a tail of three.
    std::vector<tParticle> particles(103);
    // A fixed seed, so that a failure can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; divided by 2^24 and stretched they give -1 up to
        // just below 1. For example, 8388608 gives 0.
        return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    for (tParticle& p : particles) {
        p.position = Vector(3 * next(), 0.4f * next(), 3 * next());
        // Only y differs from the position, by at most 0.3, which mixes steps that stay on one
        // side of the plane with steps that cross it.
        p.previousPosition = Vector(p.position.x, p.position.y + 0.3f * next(), p.position.z);
        p.velocity = Vector(next(), next(), next());
        p.size = 0.1f;
    }
    particles[0].position.y = 0.1f, particles[0].previousPosition.y = 0.05f;   // resting
    particles[1].position.y = -0.2f, particles[1].previousPosition.y = 0.5f;   // crossing
    particles[2].position.y = 0.1f, particles[2].previousPosition.y = -0.1f;   // touching from below
    particles[3].velocity = Vector(0, 0, 0), particles[3].position.y = 0.0f;  // resting, still
    // Every ordered comparison with NaN is false, so a test of four at a time that is written the
    // other way round from the single one would show here.
    particles[4].position.y = nan;
    particles[5].previousPosition.y = -inf;
    particles[6].position.y = 5.0f;
    tParticleCollisionStep bounce;
    bounce.active = true, bounce.n = bounce.unit = Vector(0, 1, 0), bounce.bounce = 0.8f, bounce.slide = 0.3f;
    tParticleCollisionStep kill = bounce;
    // The second step differs only in killing and in its offset, and meets the particles as the
    // bounce left them.
    kill.kill = true, kill.w = -0.05f;

    // Both runs start from equal copies; `particles` itself stays unchanged as the reference for
    // counting what moved.
    std::vector<tParticle> one = particles, many = particles;
    std::vector<tParticle*> list;
    // The list points into `many`, which must not grow or be reassigned from here on.
    for (tParticle& p : many) list.push_back(&p);
    std::vector<char> freedOne(particles.size(), 0);
    bool freedMany[103] = {};
    // Marks 15 particles, 0, 7, 14 up to 98, as freed beforehand. The flags carry over from the
    // bounce to the kill.
    for (size_t i = 0; i < particles.size(); i += 7) freedOne[i] = freedMany[i] = true;
    for (const tParticleCollisionStep* c : {&bounce, &kill}) {
        // Starts anew for each step, because Run's result is compared with the kills of that one
        // call.
        bool killedOne = false;
        for (size_t i = 0; i < one.size(); ++i)
            if (!freedOne[i]) killedOne |= freedOne[i] = c->Apply(&one[i]);
        EXPECT_EQ(c->Run(list.data(), static_cast<int>(list.size()), freedMany), killedOne)
            << "kill " << c->kill;
    }
    int killed = 0, moved = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        // Bits are compared because NaN never equals itself as a float, and because 0 and -0 would
        // pass as equal.
        const auto bits = [](const Vector& v) { return std::bit_cast<std::array<uint32_t, 3>>(v); };
        EXPECT_EQ(bits(one[i].position), bits(many[i].position)) << "particle " << i;
        EXPECT_EQ(bits(one[i].velocity), bits(many[i].velocity)) << "particle " << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(one[i].age), std::bit_cast<uint32_t>(many[i].age)) << "particle " << i;
        EXPECT_EQ(static_cast<bool>(freedOne[i]), freedMany[i]) << "particle " << i;
        // Leaves out the particles marked as freed at the start, which neither step killed.
        killed += freedMany[i] && i % 7 != 0;
        moved += bits(many[i].velocity) != bits(particles[i].velocity);
    }
    // Without these two, the comparison would also pass if neither step did anything.
    EXPECT_GT(killed, 0);
    EXPECT_GT(moved, 0);
}

// A collision never updated acts on the plane y = 0 of world space, whatever its matrix; after an
// update (or a display without one) it acts on its placed plane. An invisible one does nothing.
TEST_F(ParticleTest, PlaneCollisionPlacement) {
    tParticlePlaneCollision collision;
    collision.localMatrix.FillTranslate({0.0f, 3.0f, 0.0f});
    Pool pool({{0, -0.5f, 0}});
    // The step crosses y 0 but stays far below y 3, so the death shows that the matrix has not
    // been applied yet.
    pool[0].previousPosition = {0, 0.5f, 0};
    collision.UpdateParticles(pool.get(), 1.0f);
    EXPECT_EQ(pool.get()->GetNumActive(), 0);

    Pool high({{0, 2.5f, 0}});
    high[0].previousPosition = {0, 3.5f, 0};
    collision.SetVisibility(false);
    // Display places the plane at y 3 even while the collision is invisible; only its effect on
    // particles is held back.
    collision.Display();
    collision.UpdateParticles(high.get(), 1.0f);
    EXPECT_EQ(high.get()->GetNumActive(), 1);
    ExpectPlaneNear(collision.plane, {0, 1, 0, -3}, 1e-6f);
    EXPECT_TRUE(collision.needsUpdate);
    collision.SetVisibility(true);
    // The same particle, with its step from 3.5 to 2.5 still stored, now dies, so visibility alone
    // made the difference.
    collision.UpdateParticles(high.get(), 1.0f);
    EXPECT_EQ(high.get()->GetNumActive(), 0);

    // No clock: frames, ranges and resets do nothing; the last frame is always reached.
    collision.SetFrame(9.0f);
    collision.Advance(100.0f);
    // Neither the 9 set nor the 100 ms advanced has moved the frame.
    EXPECT_EQ(collision.GetFrame(), 0.0f);
    EXPECT_TRUE(collision.LastFrameReached());
    // The base class has no plane to hit, so even a particle at the origin survives.
    tParticleCollision base;
    Pool untouched({{0, 0, 0}});
    base.UpdateParticles(untouched.get(), 1.0f);
    EXPECT_EQ(untouched.get()->GetNumActive(), 1);
}

// A finite plane's edges follow its placement: turned a quarter about y, its half-width runs
// along world z.
TEST_F(ParticleTest, FinitePlaneCollisionEdges) {
    tParticlePlaneCollision collision;
    collision.infinite = false;
    collision.halfWidth = 2.0f;
    collision.halfDepth = 0.5f;
    collision.localMatrix.FillRotateY(std::numbers::pi_v<float> / 2);
    collision.Update(&OrvanicMathLibrary::identity);
    ExpectPlaneNear(collision.plane, {0, 1, 0, 0}, 1e-6f);
    // After the turn the limits are 0.5 along x and 2 along z. The point at x 1 below would be
    // inside if the edges had not turned with the matrix.
    EXPECT_TRUE(m3dInsideEdgePlanes(collision.edgePlanes, {0.4f, 0.0f, 1.9f}));
    EXPECT_FALSE(m3dInsideEdgePlanes(collision.edgePlanes, {1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(m3dInsideEdgePlanes(collision.edgePlanes, {0.0f, 0.0f, 2.1f}));
}

// ---- Chunks ----

// Plane collisions in both byte orders: fields, the name of the nested collision data, bounce and
// friction kept only inside their ranges, and no update at load.
TEST(ParticleCollisionLoader, ReadsChunks) {
    // The translation sits in elements 12 to 14, so the 4 lifts the plane to y 4.
    const zvtools::Matrix16 lifted = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1};
    for (zvtools::ByteOrder order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        PlaneCollisionFields pad;
        pad.name = "first";
        pad.infinite = 0;
        pad.halfWidth = 1.5f;
        pad.halfDepth = 2.5f;
        pad.bounce = 0.25f;
        pad.friction = 0.25f;
        // The nested name wins over the outer one: the collision is found as "pad" and not as
        // "first".
        pad.collision->name = "pad";
        pad.collision->response = 1;
        pad.collision->matrix = lifted;
        PlaneCollisionFields odd = pad;
        odd.infinite = 1;
        // Bounce -1 and friction 1.5 lie outside their ranges, so the defaults stay: bounce 1 and
        // slide 0. The response 7 is taken as it stands.
        odd.bounce = -1.0f;
        odd.friction = 1.5f;
        odd.collision->name = "odd";
        odd.collision->response = 7;
        PlaneCollisionFields unnamed;
        unnamed.name = "own";
        unnamed.friction = -0.5f;
        // Without nested collision data the outer name is used and the response stays 0.
        unnamed.collision.reset();
        ParticleLoad load;
        ASSERT_EQ(load.Load({zvtools::PlaneCollisionChunk(pad), zvtools::PlaneCollisionChunk(odd),
                             zvtools::PlaneCollisionChunk(unnamed),
                             zvtools::CollisionChunk({.name = "base", .response = 1, .matrix = lifted})},
                            order),
                  LOAD_OK);
        // Even the values out of range are dropped without a warning.
        EXPECT_EQ(load.Log(), "");
        tParticlePlaneCollision* p = load.Find<tParticlePlaneCollision>("pad");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(load.Find<tParticlePlaneCollision>("first"), nullptr);
        EXPECT_FALSE(p->infinite);
        EXPECT_EQ(p->halfWidth, 1.5f);
        EXPECT_EQ(p->halfDepth, 2.5f);
        EXPECT_EQ(p->bounce, 0.25f);
        // The chunk stores friction and the collision keeps what is left of it: 1 - 0.25.
        EXPECT_EQ(p->slide, 0.75f);
        EXPECT_EQ(p->response, 1);
        EXPECT_EQ(p->localMatrix.m[13], 4.0f);
        // The matrix is already read, yet the plane is still y = 0 until the Update below moves it
        // to y = 4, which is offset -4.
        ExpectPlaneNear(p->plane, {0, 1, 0, 0}, 0.0f);  // not updated yet
        EXPECT_TRUE(p->needsUpdate);
        p->Update(nullptr);
        ExpectPlaneNear(p->plane, {0, 1, 0, -4}, 1e-6f);

        tParticlePlaneCollision* o = load.Find<tParticlePlaneCollision>("odd");
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->infinite);
        EXPECT_EQ(o->bounce, 1.0f);
        EXPECT_EQ(o->slide, 0.0f);
        EXPECT_EQ(o->response, 7);
        tParticlePlaneCollision* own = load.Find<tParticlePlaneCollision>("own");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->slide, 0.0f);
        EXPECT_EQ(own->response, 0);
        tParticleCollision* base = load.Find<tParticleCollision>("base");
        ASSERT_NE(base, nullptr);
        // The cast shows that this chunk made a plain collision and not a plane.
        EXPECT_EQ(dynamic_cast<tParticlePlaneCollision*>(base), nullptr);
        EXPECT_EQ(base->response, 1);
        EXPECT_EQ(base->localMatrix.m[13], 4.0f);
    }
}

// A plane collision whose own fields stop before the friction is refused with a warning.
TEST(ParticleCollisionLoader, RefusesFieldsCutShort) {
    zvtools::SceneChunk cut(zvtools::kParticlePlaneCollisionChunk);
    // Three floats follow the flag where four are due, so reading the friction would run on into
    // the nested collision chunk.
    cut.U32(1).String("cut").U16(1).F32(1.0f).F32(1.0f).F32(1.0f);
    zvtools::CollisionFields data;
    data.name = "cut";
    cut.Add(zvtools::CollisionChunk(data));
    ParticleLoad load;
    load.Load({cut});
    EXPECT_NE(load.Log().find("cut: its fields run past its own data"), std::string::npos) << load.Log();
    // Looked up by the base type, so this also shows that the nested data did not enter as a
    // collision of its own.
    EXPECT_EQ(load.Find<tParticleCollision>("cut"), nullptr);
}

}  // namespace
