// Births and deaths allocate nothing: records come from the pool's free list and go back to it,
// and forces and collisions act in place. Every allocation of the process goes through a counting
// allocator, so this executable holds only this check.
#include <gtest/gtest.h>

#include "bench_counting_allocator.h"
#include "tParticle.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tParticleFloatChannel.h"

namespace {

constexpr int kCountingAllocator = 23;
BenchCountingAllocator g_Counter;

// The caller gets one new channel with a single key at frame 0, and hands it straight to a force's
// setter.
tParticleFloatChannel* Constant(float value) {
    auto* channel = new tParticleFloatChannel(1, false);
    channel->SetValueOnFrame(0, 0, value);
    return channel;
}

TEST(ParticleAllocations, BirthsDeathsForcesAndCollisionsTakeNoHeapBlock) {
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    // Read once the counter is installed. A counter that saw nothing would also give 0 at the end,
    // so the build has to raise it first.
    const unsigned long long beforeBuild = g_Counter.allocations;
    tPointParticleArray* pool = new tPointParticleArray();
    pool->AddRef();
    pool->CreateParticles(500);
    tParticlePointForce* force = new tParticlePointForce();
    force->AddRef();
    force->SetDistanceFallOffType(M3D_FALLOFF_LINEAR);
    force->SetRangeChannel(Constant(3.0f));
    force->SetStrengthChannel(Constant(0.01f));
    tParticlePlaneCollision* floor = new tParticlePlaneCollision();
    floor->AddRef();
    floor->response = tParticleCollision::RESPONSE_BOUNCE;
    floor->bounce = 0.5f;
    tParticlePlaneCollision* kill = new tParticlePlaneCollision();
    kill->AddRef();
    kill->localMatrix.FillTranslate({0.0f, -5.0f, 0.0f});
    // The counter sees what is built.
    EXPECT_GT(g_Counter.allocations, beforeBuild);

    // Read after the pool, force and planes exist, so the difference checked below covers the
    // frame loop alone.
    const unsigned long long before = g_Counter.allocations;
    int born = 0;
    for (int frame = 0; frame < 400; ++frame) {
        for (int i = 0; i < 5; ++i) {
            tParticle* p = pool->BirthParticle();
            // A null birth ends the births of this frame only; the next frame asks again.
            if (!p) break;
            p->age = 0.0f;
            // Lives run from 20 to 79 frames, so deaths are spread out: frame 10, i 3 gives 20 +
            // 73 % 60 = 33.
            p->life = static_cast<float>(20 + (frame * 7 + i) % 60);
            p->position = {0.1f * i, 2.0f, 0.0f};
            p->velocity = {0.01f * i, -0.05f, 0.0f};
            ++born;
        }
        force->Update(nullptr);
        floor->Update(nullptr);
        kill->Update(nullptr);
        force->UpdateParticles(pool, 1.0f);
        for (int i = 0; i < pool->GetNumActive(); ++i) {
            tParticle* p = pool->GetActive()[i];
            // Stored before the move, because the planes below judge the step from
            // previousPosition to position.
            p->previousPosition = p->position;
            p->position.x += p->velocity.x;
            p->position.y += p->velocity.y;
            p->position.z += p->velocity.z;
        }
        floor->UpdateParticles(pool, 1.0f);
        kill->UpdateParticles(pool, 1.0f);
        pool->UpdateParticleLife(1.0f);
        // Frames 99, 199, 299 and 399 empty the pool at once, inside the counted span.
        if (frame % 100 == 99) pool->KillAllParticles();
    }
    EXPECT_EQ(g_Counter.allocations - before, 0u);
    // The loop asks for 400 x 5 = 2000 births; over 1000 from a pool of 500 means freed records
    // were used again.
    EXPECT_GT(born, 1000);
    kill->Release();
    floor->Release();
    force->Release();
    pool->Release();
}

}  // namespace
