// Fuzz target: scene files of particle force chunks (0x15650 to 0x15652) and collision chunks
// (0x15750, 0x15751) loaded through the load manager with the default loaders into a section of
// their own; every loaded force and collision then acts on a pool of 200 particles for 200
// frames (forces, the position step, collisions, ageing, births to refill the pool). Every
// particle-system template loaded (0x15000, and the older 0x2100) gets an instance that is
// advanced, updated and displayed for 300 frames on the console context with the rasteriser off
// (blend ratios, biases, frames and ranges changed along the way), and is released; then the
// section is deleted. Every temporary block the load takes must be given back by its end.
// Inputs take the forms of fuzz_scene_section.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_scene_section.h"
#include "gx_control.h"
#include "m3dTempAlloc.h"
#include "particle_scenes.h"
#include "tCamera.h"
#include "tContext.h"
#include "tEmitterInstance.h"
#include "tEntityTable.h"
#include "tParticle.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tParticleSystem.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"
#include "vi_control.h"

namespace {

using namespace zvtools;

constexpr int kMaxObjects = 8;
constexpr int kParticles = 200;
constexpr int kFrames = 200;
constexpr int kSystemFrames = 300;
constexpr int kMaxSystems = 6;

FuzzSceneSection g_Scene;
long g_TempBlocks = 0;  // temporary blocks taken and not given back
void* TempMalloc(unsigned long size) {
    ++g_TempBlocks;
    return std::malloc(size ? size : 1);
}
void TempFree(void* block) {
    --g_TempBlocks;
    std::free(block);
}
tPointParticleArray* g_Pool;

tView* g_View;

void Setup() {
    m3d::SetTempAlloc(TempMalloc, TempFree);
    g_Scene.Setup(SampleParticleSystemScene());
    // The platform after the load manager, which then has no load task: loads run at once.
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    if (!platform || !platform->CreateContext(nullptr)) std::abort();
    hostGxControlSetRasterizer(false);
    // The emitters' shader is found in the fuzz inventory.
    tShader* shader = m3d::FindShader(platform->GetContext()->GetInventory(), tEntity::MakeUID("m3d_default"));
    if (shader) g_Scene.GetInventory()->Store(shader);
    g_View = new tView();
    g_View->AddRef();
    g_View->SetCamera(new tVectorCamera());
    // Pools from a file stay small.
    tParticleArray::maxGlobalNumParticles = 20000;
    g_Pool = new tPointParticleArray();
    g_Pool->AddRef();
    g_Pool->CreateParticles(kParticles);
}


// Fills the pool's free records with particles in a cube around the origin, falling.
void Refill(unsigned* seed) {
    while (tParticle* p = g_Pool->BirthParticle()) {
        *seed = *seed * 1103515245u + 12345u;
        const float a = static_cast<float>((*seed >> 8) & 0xFFF) / 4096.0f;
        const float b = static_cast<float>((*seed >> 20) & 0xFFF) / 4096.0f;
        p->age = 0.0f;
        p->life = 20.0f + 100.0f * a;
        p->weight = 0.5f + b;
        p->size = 0.05f * a;
        p->position = {4.0f * a - 2.0f, 3.0f * b, 2.0f * (a - b)};
        p->previousPosition = p->position;
        p->velocity = {0.1f * (b - a), -0.05f, 0.02f};
    }
}

void Act(const std::vector<tParticleForce*>& forces, const std::vector<tParticleCollision*>& collisions) {
    g_Pool->KillAllParticles();
    unsigned seed = 1;
    for (tParticleForce* force : forces) {
        force->SetBias(M3D_FORCE_BIAS_RANGE, 1.5f);
        force->SetVisibility(true);
        force->Reset();
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        Refill(&seed);
        for (tParticleForce* force : forces) {
            force->Advance(33.0f);
            if (frame % 7 == 0) force->Display();
            else force->Update(nullptr);
            force->UpdateParticles(g_Pool, 1.0f);
            (void)force->LastFrameReached();
        }
        for (int i = 0; i < g_Pool->GetNumActive(); ++i) {
            tParticle* p = g_Pool->GetActive()[i];
            p->previousPosition = p->position;
            p->position.x += p->velocity.x;
            p->position.y += p->velocity.y;
            p->position.z += p->velocity.z;
        }
        for (tParticleCollision* collision : collisions) {
            if (frame % 50 == 0) collision->Update(nullptr);
            collision->UpdateParticles(g_Pool, 1.0f);
        }
        g_Pool->UpdateParticleLife(1.0f);
    }
}

void Run(tParticleSystem* system) {
    tContext* context = tPlatform::GetPlatform()->GetContext();
    auto* instance = new tParticleSystemInstance(system, nullptr);
    instance->AddRef();
    const OrvanicMathLibrary::Matrix world = OrvanicMathLibrary::identity;
    for (int frame = 0; frame < kSystemFrames; ++frame) {
        instance->Advance(frame % 11 == 0 ? 100.0f : 33.0f);
        if (frame % 3 == 0) instance->Update(frame % 2 ? &world : nullptr);
        if (frame % 40 == 0)
            for (int i = 0; i < instance->GetNumEmitters(); ++i) {
                tEmitterInstance* e = instance->GetEmitterInstance(i);
                e->SetBlendRatio(static_cast<float>(frame % 120) / 80.0f);
                e->SetBias(static_cast<m3dParticleBias>(frame / 40 % 8), frame % 80 ? 1.5f : 0.5f);
                e->SetColourOverride(frame % 80 == 0, 0x80FF8040u);
            }
        if (frame == 150) instance->SetFrameRange(10.0f, 40.0f);
        if (frame == 200) instance->SetFrame(1000.0f);
        if (frame == 250) instance->ResetParticles();
        context->BeginFrame();
        g_View->BeginRender();
        instance->Display();
        g_View->EndRender();
        context->EndFrame(false);
        (void)instance->LastFrameReached();
    }
    instance->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1 || size > (1u << 16)) return 0;
    tEntityTable* loaded = g_Scene.Load(data, size);
    if (g_TempBlocks != 0) std::abort();  // a temporary block outlived the load

    std::vector<tParticleForce*> forces;
    std::vector<tParticleCollision*> collisions;
    std::vector<tParticleSystem*> systems;
    tEntityTable::RawIterator it(loaded);
    for (tEntity* e = it.First(); e; e = it.Next()) {
        if (auto* s = dynamic_cast<tParticleSystem*>(e); s && systems.size() < kMaxSystems) systems.push_back(s);
        if (auto* f = dynamic_cast<tParticleForce*>(e); f && forces.size() < kMaxObjects) forces.push_back(f);
        if (auto* c = dynamic_cast<tParticleCollision*>(e); c && collisions.size() < kMaxObjects) collisions.push_back(c);
    }
    Act(forces, collisions);
    for (tParticleSystem* system : systems) Run(system);
    g_Scene.Drop();
    return 0;
}
