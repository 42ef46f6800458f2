/*
 * Banks elapsed time scaled by the relative speed and hands it to the effect in one step at
 * Update.
 */
#include "tEffect.h"

#include <new>

tEffectController::~tEffectController() { SetEffect(nullptr); }

void tEffectController::Advance(float milliseconds, bool update) {
    // At speed 0.5, two calls of 20 ms without update leave 20 pending.
    pendingTime += milliseconds * relativeSpeed;
    if (update) Update();
}

void tEffectController::SetFrame(float frame) {
    if (effect) effect->SetFrame(frame);
}

float tEffectController::GetFrame() const { return effect ? effect->GetFrame() : 0.0f; }

void tEffectController::SetFrameRange(float start, float end) {
    if (effect) effect->SetFrameRange(start, end);
}

tFrameController* tEffectController::Clone() {
    tEffectController* clone = new (std::nothrow) tEffectController();
    if (!clone) return nullptr;
    clone->relativeSpeed = relativeSpeed;
    clone->pendingTime = pendingTime;
    clone->CopyName(this);
    // Adds the clone's own reference, so either controller may be destroyed first.
    clone->SetEffect(GetEffect());
    return clone;
}

void tEffectController::Update() {
    if (effect) effect->Advance(pendingTime);
    // Cleared even without an effect, so one set later does not receive time from before.
    pendingTime = 0.0f;
}

bool tEffectController::LastFrameReached() const { return effect ? effect->LastFrameReached() : true; }

void tEffectController::Reset() {
    if (effect) effect->Reset();
}

void tEffectController::SetEffect(tEffect* value) {
    if (value) value->AddRef();
    if (effect) effect->Release();
    effect = value;
}
