/*
 * Runs particle effects from a shared template. The template holds a counted reference on its
 * emitters and can clone itself or make instances; an instance copies the timing and transform
 * when made, builds its own emitter instances and keeps the template alive until it dies. Time
 * flows in two steps: Advance gathers milliseconds as pending frames, and Update hands them to the
 * emitter instances, moves the frame clock and clears them. Display draws in the order that
 * sorting keeps, and calls Update itself when the instance has not been updated since the last
 * draw.
 */
#include "tParticleSystem.h"

#include <cmath>
#include <new>

#include "mddiRenderContext.h"
#include "tCamera.h"
#include "tContext.h"
#include "tEmitter.h"
#include "tEmitterInstance.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tView.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

bool tParticleSystem::dynamicParticleAllocation = false;

namespace {
tContext* Context() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetContext() : nullptr;
}
}  // namespace

// ---- Template ----

tParticleSystem::~tParticleSystem() { ReleaseEmitters(); }

void tParticleSystem::ReleaseEmitters() {
    for (int i = 0; i < numEmitters; ++i)
        if (emitters[i]) emitters[i]->Release();
    // The array is freed even when the count is 0, since SetEmitters keeps an array it was given
    // with no emitters in it.
    delete[] emitters;
    emitters = nullptr;
    numEmitters = 0;
}

void tParticleSystem::SetEmitters(tEmitter** array, int count) {
    ReleaseEmitters();
    emitters = array;
    numEmitters = array && count > 0 ? count : 0;
}

tEffectController* tParticleSystem::CreateParticleSystemInstance(const char* name) {
    tEffectController* controller = new (std::nothrow) tEffectController();
    if (!controller) return nullptr;
    tParticleSystemInstance* instance = new (std::nothrow) tParticleSystemInstance(this, name);
    if (!instance) {
        delete controller;
        return nullptr;
    }
    controller->SetUID(instance->GetUID());
    controller->SetEffect(instance);
    return controller;
}

tParticleSystem* tParticleSystem::CloneParticleSystem(const char* name) {
    tParticleSystem* clone = new (std::nothrow) tParticleSystem();
    if (!clone) return nullptr;
    if (name)
        clone->SetName(name);
    else
        clone->SetUID(GetUID());
    clone->framePeriod = framePeriod;
    clone->numFrames = numFrames;
    clone->lifeFrames = lifeFrames;
    clone->preloadFrames = preloadFrames;
    clone->cyclic = cyclic;
    clone->sortEmitters = sortEmitters;
    if (numEmitters > 0) {
        auto** copies = new (std::nothrow) tEmitter*[static_cast<unsigned>(numEmitters)];
        if (!copies) return clone;
        int n = 0;
        for (int i = 0; i < numEmitters; ++i)
            if (tEmitter* copy = emitters[i] ? emitters[i]->CloneEmitter(clone, nullptr) : nullptr) {
                copy->AddRef();
                // Compacted: a null emitter or a failed clone leaves no gap, so n may end below
                // numEmitters.
                copies[n++] = copy;
            }
        clone->SetEmitters(copies, n);
    }
    return clone;
}

// ---- Instance ----

tParticleSystemInstance::tParticleSystemInstance(tParticleSystem* s, const char* name)
    : transform(s->transform),
      framePeriod(s->framePeriod),
      numFrames(s->numFrames),
      lifeFrames(s->lifeFrames),
      preloadFrames(s->preloadFrames),
      cyclic(s->cyclic),
      sortEmitters(s->sortEmitters),
      system(s) {
    system->AddRef();
    if (name)
        SetName(name);
    else
        SetUID(system->GetUID());
    const int count = system->GetNumEmitters();
    if (count <= 0) return;
    emitterInstances = new (std::nothrow) tEmitterInstance*[static_cast<unsigned>(count)];
    drawOrder = new (std::nothrow) int[static_cast<unsigned>(count)];
    // With either array missing numEmitters is still 0, so the loops do nothing and the destructor
    // frees the one that was made.
    if (!emitterInstances || !drawOrder) return;
    // An emitter that makes no instance (or no memory for one) is left out.
    for (int i = 0; i < count; ++i) {
        tEmitter* emitter = system->GetEmitter(i);
        if (tEmitterInstance* instance = emitter ? emitter->CreateEmitterInstance(this) : nullptr) {
            // Draw order starts as the identity and is numbered by instances made, not by template
            // index. If the second of three emitters makes none, the third becomes instance 1.
            drawOrder[numEmitters] = numEmitters;
            emitterInstances[numEmitters++] = instance;
        }
    }
}

tParticleSystemInstance::~tParticleSystemInstance() {
    // Done before the release below, as that may destroy the template the emitter instances came
    // from.
    for (int i = 0; i < numEmitters; ++i) delete emitterInstances[i];
    delete[] emitterInstances;
    delete[] drawOrder;
    system->Release();
}

void tParticleSystemInstance::Advance(float milliseconds) {
    // Time spent hidden is lost, not saved up: at 33.3 ms per frame, 66.6 ms adds 2 frames while
    // visible and none while hidden.
    if (visible) pendingFrames += milliseconds / framePeriod;
}

void tParticleSystemInstance::Update(const Matrix* world) {
    if (!visible) return;
    // Sorting comes before the updates, so it uses the positions left from before this call, and
    // it sets the order in which the emitters update as well as draw.
    if (sortEmitters) SortEmitters();
    tContext* context = Context();
    tMatrixStack* stack = context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
    if (stack) stack->Push();
    // A given world matrix takes the place of the stack's top: the stack is set to identity and
    // the emitters get the full matrix. Without one, the transform is multiplied onto the stack
    // and the emitters get null.
    if (world) {
        if (stack) stack->LoadIdentity();
        Matrix m;
        m.Mult(*world, transform);
        for (int i = 0; i < numEmitters; ++i) emitterInstances[drawOrder[i]]->Update(pendingFrames, &m);
    } else {
        if (stack) stack->Multiply(transform);
        for (int i = 0; i < numEmitters; ++i) emitterInstances[drawOrder[i]]->Update(pendingFrames, nullptr);
    }
    // Preloading happens once, as the count is zeroed after use. The clock then starts at
    // preloadFrames, and in that update the emitter instances are not given the frame through
    // SetFrame.
    if (preloadFrames > 0.0f) {
        for (int i = 0; i < numEmitters; ++i) emitterInstances[i]->PreLoad(preloadFrames);
        frame = preloadFrames;
        preloadFrames = 0.0f;
    } else {
        frame = MakeValidPhysicalFrame(frame + pendingFrames);
        for (int i = 0; i < numEmitters; ++i) emitterInstances[i]->SetFrame(frame);
    }
    if (stack) stack->Pop();
    pendingFrames = 0.0f;
    displayedSinceUpdate = false;
}

// Clamps to the range, or wraps when cyclic. With no range set, 60 frames and cyclic, 65 gives 5
// while 60 stays 60; not cyclic, 65 gives 60. A negative or NaN frame becomes 0 first.
float tParticleSystemInstance::MakeValidPhysicalFrame(float f) const {
    if (!(f >= 0.0f)) f = 0.0f;
    const float lo = rangeStart >= 0.0f ? rangeStart : 0.0f;
    const float hi = rangeEnd >= 0.0f ? rangeEnd : numFrames;
    if (f >= lo && f <= hi) return f;
    if (f > hi) {
        // A cyclic range without an end has nothing to wrap by.
        if (!cyclic || !(hi > 0.0f)) return cyclic ? lo : hi;
        return lo + std::fmod(f, hi);
    }
    return lo;
}

void tParticleSystemInstance::Display() {
    if (!visible) return;
    tPlatform* platform = tPlatform::GetPlatform();
    mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr;
    bool fogWas = false, zWriteWas = false, zTestWas = false;
    if (device) {
        // Fog, depth write and depth test are saved and put back below, so this system's states do
        // not carry over into the next draw. Fog is not switched on here: it stays on when it was
        // on already and the template allows it.
        fogWas = device->IsFogEnabled();
        device->EnableFog(fogWas && system->fog);
        zWriteWas = device->GetZWrite();
        device->SetZWrite(system->depthWrite);
        zTestWas = device->IsZBufferEnabled();
        device->EnableZBuffer(system->depthTest);
    }
    if (displayedSinceUpdate) Update(nullptr);
    displayedSinceUpdate = true;
    for (int i = 0; i < numEmitters; ++i) emitterInstances[drawOrder[i]]->Display();
    if (device) {
        device->EnableZBuffer(zTestWas);
        device->SetZWrite(zWriteWas);
        device->EnableFog(fogWas);
    }
}

void tParticleSystemInstance::SortEmitters() {
    if (numEmitters < 2) return;
    tContext* context = Context();
    tView* view = context ? context->GetView() : nullptr;
    tCamera* camera = view ? view->GetCamera() : nullptr;
    if (!camera) return;
    const Matrix& toCamera = *camera->GetWorldToCameraMatrix();
    // Depth of each emitter instance, indexed by instance.
    float stackDepths[16];
    float* depth = numEmitters <= 16 ? stackDepths : new (std::nothrow) float[static_cast<unsigned>(numEmitters)];
    if (!depth) return;
    for (int i = 0; i < numEmitters; ++i) {
        Vector q;
        toCamera.Transform(emitterInstances[drawOrder[i]]->position, &q);
        depth[drawOrder[i]] = q.z;
    }
    // The strict comparison lets the passes end and leaves equal depths in their order. As the
    // order carries over between updates, an already sorted one costs a single pass.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < numEmitters; ++i)
            if (depth[drawOrder[i]] < depth[drawOrder[i + 1]]) {
                const int t = drawOrder[i];
                drawOrder[i] = drawOrder[i + 1];
                drawOrder[i + 1] = t;
                swapped = true;
            }
    }
    if (depth != stackDepths) delete[] depth;
}

void tParticleSystemInstance::SetFrame(float f) {
    frame = MakeValidPhysicalFrame(f);
    for (int i = 0; i < numEmitters; ++i) emitterInstances[i]->SetFrame(frame);
    // Pending time is dropped, so the next Update does not step past the frame set here.
    pendingFrames = 0.0f;
}

void tParticleSystemInstance::SetFrameRange(float start, float end) {
    Reset();
    rangeStart = start;
    rangeEnd = end;
}

void tParticleSystemInstance::Reset() {
    for (int i = 0; i < numEmitters; ++i) emitterInstances[i]->ResetAnimation();
}

void tParticleSystemInstance::ResetParticles() {
    for (int i = 0; i < numEmitters; ++i) emitterInstances[i]->ResetParticles();
}

bool tParticleSystemInstance::LastFrameReached() {
    // A non-cyclic frame stops at the end of its range, so reaching the end counts.
    if (cyclic || !(frame >= numFrames)) return false;
    for (int i = 0; i < numEmitters; ++i)
        if (emitterInstances[i]->GetNumLive() > 0) return false;
    return true;
}
