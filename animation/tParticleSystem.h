// Particle systems: the loaded template (timing, emitters, placement, display states) and its
// running instances. An instance is an effect with its own frame clock: advanced in milliseconds,
// it converts the time to frames at the template's rate, steps one emitter instance per emitter,
// keeps its frame inside a range (wrapping when cyclic), sorts its emitters by camera depth and
// draws them with the template's depth and fog states.
#pragma once

#include "math/orvMathVector.h"
#include "tEffect.h"
#include "tEntity.h"

class tEffectController;
class tEmitter;
class tEmitterInstance;

class tParticleSystem : public tEntity {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // When false, every emitter instance makes its pool at full size when it is made; when true,
    // pools are made on first emission and released when they empty.
    static bool dynamicParticleAllocation;

    tParticleSystem() = default;
    // Releases every emitter.
    ~tParticleSystem() override;

    // A controller named `name` (null: the instance's, so the template's) holding a new instance;
    // owned by the caller. Null when the memory cannot be had.
    virtual tEffectController* CreateParticleSystemInstance(const char* name);
    // A template named `name` (null: this one's) with the timing and clones of the emitters; the
    // identity transform and default display states. Null when the memory cannot be had.
    virtual tParticleSystem* CloneParticleSystem(const char* name);

    // Takes `count` emitters (one reference each, already held) and the array they are in; the
    // previous emitters are released.
    void SetEmitters(tEmitter** array, int count);
    int GetNumEmitters() const { return numEmitters; }
    tEmitter* GetEmitter(int index) const { return index >= 0 && index < numEmitters ? emitters[index] : nullptr; }

    float framePeriod = 33.3f;  // milliseconds per frame
    float numFrames = 0.0f;
    float lifeFrames = 0.0f;  // span of the emitters' life tables
    float preloadFrames = 0.0f;
    bool cyclic = false;
    bool sortEmitters = false;
    Matrix transform = OrvanicMathLibrary::identity;
    bool depthTest = true;
    bool depthWrite = false;
    bool fog = false;

private:
    void ReleaseEmitters();

    int numEmitters = 0;
    tEmitter** emitters = nullptr;
};

class tParticleSystemInstance : public tEffect {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // Holds one reference on the template; named `name`, or the template's name when null.
    tParticleSystemInstance(tParticleSystem* system, const char* name);
    // Deletes the emitter instances and releases the template.
    ~tParticleSystemInstance() override;
    tParticleSystemInstance(const tParticleSystemInstance&) = delete;
    tParticleSystemInstance& operator=(const tParticleSystemInstance&) = delete;

    void Display() override;
    void SetFrame(float frame) override;
    float GetFrame() override { return frame; }
    // Reset, then the range; a negative end means numFrames, a negative start 0.
    void SetFrameRange(float start, float end) override;
    void Advance(float milliseconds) override;
    // The emitters' animation back to frame 0; frame, pending time and particles stay.
    void Reset() override;
    void SetVisibility(bool v) override { visible = v; }
    // Past numFrames, no particle alive and not cyclic.
    bool LastFrameReached() override;
    virtual void Update(const Matrix* world);
    // Draw order by camera-space depth, farthest (largest z) first.
    virtual void SortEmitters();

    void ResetParticles();
    float MakeValidPhysicalFrame(float frame) const;

    tParticleSystem* GetSystem() const { return system; }
    int GetNumEmitters() const { return numEmitters; }
    tEmitterInstance* GetEmitterInstance(int index) const {
        return index >= 0 && index < numEmitters ? emitterInstances[index] : nullptr;
    }
    // The emitter instance drawn `position`th.
    int GetDrawOrder(int position) const { return position >= 0 && position < numEmitters ? drawOrder[position] : -1; }
    float GetPendingFrames() const { return pendingFrames; }
    bool IsVisible() const { return visible; }

    Matrix transform;
    float framePeriod, numFrames, lifeFrames, preloadFrames;
    bool cyclic, sortEmitters;

private:
    bool displayedSinceUpdate = true;
    bool visible = true;
    tParticleSystem* system;
    int numEmitters = 0;
    tEmitterInstance** emitterInstances = nullptr;
    int* drawOrder = nullptr;
    float pendingFrames = 0.0f;
    float rangeStart = -1.0f;
    float rangeEnd = -1.0f;
    float frame = 0.0f;
};
