// With pools made at full size, a running particle system's update and display allocate
// nothing: births come from the pools, and drawing streams into the device. Every allocation of
// the process goes through a counting allocator, so this executable holds only this check.
#include <gtest/gtest.h>

#include "bench_counting_allocator.h"
#include "gx_control.h"
#include "os_control.h"
#include "tCamera.h"
#include "tContext.h"
#include "tEmitter.h"
#include "tEmitterInstance.h"
#include "tGenerator.h"
#include "tInventory.h"
#include "tParticleCollision.h"
#include "tParticleFloatChannel.h"
#include "tParticleForce.h"
#include "tParticleSystem.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"
#include "vi_control.h"

namespace {

constexpr int kCountingAllocator = 24;
// The total is never zeroed here; the test reads it before and after a call and adds up the
// differences.
BenchCountingAllocator g_Counter;

tParticleFloatChannel* Constant(float value) {
    auto* channel = new tParticleFloatChannel(1, false);
    channel->SetValueOnFrame(0, 0, value);
    return channel;
}

// Emitter and State must be a matching pair, such as tSpriteEmitter with tSpriteEmitterBlendData.
// The emitter comes back holding one reference. At 9 births a frame and lives of 40 frames, about
// 360 would be alive, so the pool of 300 fills and the limit is exercised too.
template <class Emitter, class State>
Emitter* Make(tParticleSystem* system, int mode, tShader* shader) {
    auto* e = new Emitter(system, "e");
    e->motionMode = mode;
    e->maxParticles = 300;
    auto* state = new State();
    state->life = Constant(40.0f);
    state->maxParticles = Constant(300.0f);
    state->emissionRate = Constant(9.0f);
    state->speed = Constant(0.05f);
    state->gravity = Constant(-0.01f);
    state->drag = Constant(0.0f);
    e->AddBlendState(state);
    auto* generator = new tPointGenerator();
    generator->SetThetaSpreadChannel(Constant(0.5f));
    generator->SetPhiSpreadChannel(Constant(0.5f));
    e->SetGenerator(generator);
    e->SetShader(shader);
    e->AddRef();
    return e;
}

TEST(ParticleSystemAllocations, UpdatesAndDisplaysTakeNoHeapBlock) {
    // Installed before anything else is made, so the later calls are counted from the start.
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->CreateContext(nullptr), nullptr);
    tContext* context = platform->GetContext();
    // Set before the instance is made, since the pools must have their full size by then and not
    // grow during the counted calls.
    tParticleSystem::dynamicParticleAllocation = false;
    tShader* shader = m3d::FindShader(context->GetInventory(), tEntity::MakeUID("m3d_default"));
    ASSERT_NE(shader, nullptr);

    auto* system = new tParticleSystem();
    system->AddRef();
    system->numFrames = 50;
    system->cyclic = true;
    auto** emitters = new tEmitter*[3];
    // The three emitters take motion modes 2, 0 and 1, so each of these modes runs in the counted
    // calls; the force and the collision go to the one in mode 2.
    auto* spray = Make<tPointEmitter, tPointEmitterBlendData>(system, 2, shader);
    spray->SetNumForces(1);
    auto* force = new tParticlePointForce();
    force->SetRangeChannel(Constant(5.0f));
    force->SetStrengthChannel(Constant(0.01f));
    spray->SetForce(0, force);
    spray->SetNumCollisions(1);
    spray->SetCollision(0, new tParticlePlaneCollision());
    emitters[0] = spray;
    auto* lines = Make<tPointEmitter, tPointEmitterBlendData>(system, 0, shader);
    lines->particleType = 1;
    emitters[1] = lines;
    emitters[2] = Make<tSpriteEmitter, tSpriteEmitterBlendData>(system, 1, shader);
    system->SetEmitters(emitters, 3);
    auto* instance = new tParticleSystemInstance(system, nullptr);
    instance->AddRef();
    tView* view = new tView();
    view->AddRef();
    view->SetCamera(new tVectorCamera());

    // Counted around the system's own calls only: the host platform's frame and task switching
    // have allocations of their own.
    unsigned long long taken = 0;
    for (int frame = 0; frame < 200; ++frame) {
        unsigned long long before = g_Counter.allocations;
        instance->Advance(40.0f);
        // Odd rounds update explicitly; in even rounds the time is still pending when Display is
        // called, which then runs the update itself. Both ways are counted.
        if (frame % 2) instance->Update(nullptr);
        taken += g_Counter.allocations - before;
        context->BeginFrame();
        view->BeginRender();
        // Read again, so that whatever BeginFrame and BeginRender allocate stays out of the total.
        before = g_Counter.allocations;
        instance->Display();
        taken += g_Counter.allocations - before;
        view->EndRender();
        context->EndFrame(false);
    }
    EXPECT_EQ(taken, 0u);
    // A total of 0 would mean nothing if no particles were born, so two of the emitters must show
    // well-filled pools.
    EXPECT_GT(instance->GetEmitterInstance(0)->GetNumLive(), 100);
    EXPECT_GT(instance->GetEmitterInstance(2)->GetNumLive(), 100);
    view->Release();
    instance->Release();
    system->Release();
}

}  // namespace
