// Effects: drawables with a frame clock of their own rather than one an animation drives
// (optic effects, running particle systems, particle forces and collisions). tEffectController
// lets anything that drives frame controllers drive an effect: it collects elapsed time and hands
// it to the effect at each Update, and forwards frame, range, reset and end queries.
#pragma once
#include "tDrawable.h"
#include "tFrameController.h"

class tEffect : public tDrawable {
public:
    ~tEffect() override = default;

    virtual void SetFrame(float frame) = 0;
    virtual float GetFrame() = 0;
    // Does nothing unless an effect keeps a range.
    virtual void SetFrameRange(float start, float end) { (void)start, (void)end; }
    // Moves the effect's clock on by the milliseconds.
    virtual void Advance(float milliseconds) = 0;
    virtual void Reset() = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual bool LastFrameReached() = 0;
};

class tEffectController : public tAnimationFrameController {
public:
    tEffectController() = default;
    // Releases the effect.
    ~tEffectController() override;

    // pendingTime += milliseconds x relative speed; with `update`, Update.
    void Advance(float milliseconds, bool update) override;
    void SetRelativeSpeed(float speed) override { relativeSpeed = speed; }
    float GetRelativeSpeed() const override { return relativeSpeed; }
    // Frame, range, end and reset go to the effect. Without an effect they do nothing, the frame
    // reads 0 and the last frame counts as reached (there is nothing left to play).
    void SetFrame(float frame) override;
    float GetFrame() const override;
    void SetFrameRange(float start, float end) override;
    // A controller with the same speed, pending time and name, sharing the effect (count 0, owned
    // by the caller); null when there is no memory.
    tFrameController* Clone() override;
    // The effect advances by the pending time, which goes back to 0.
    void Update() override;
    // An effect controller plays no animation.
    void SetAnimation(tAnimation*) override {}
    void SetAnimation(tAnimation*, float, float) override {}
    tAnimation* GetAnimation() const override { return nullptr; }
    bool LastFrameReached() const override;
    bool ValidateAnimation(tAnimation*) override { return false; }
    void Reset() override;

    // One reference on the new effect (may be null), the old one released.
    void SetEffect(tEffect* effect);
    // No reference is added.
    tEffect* GetEffect() const { return effect; }

private:
    tEffect* effect = nullptr;
    float relativeSpeed = 1.0f;
    float pendingTime = 0.0f;
};
