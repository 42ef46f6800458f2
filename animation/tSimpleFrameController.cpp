/*
 * Turns elapsed milliseconds into a position in the held animation. Advance adds the scaled step
 * and hands the sum to SetFrame, which limits it before a derived controller's Update applies it.
 */
#include "tSimpleFrameController.h"

tSimpleFrameController::~tSimpleFrameController() {
    if (animation) animation->Release();
}

void tSimpleFrameController::Advance(float milliseconds, bool update) {
    if (!animation) return;
    // At 30 frames per second and speed 2, 500 ms gives 0.5 x 30 x 2 = 30 frames.
    SetFrame(frame + relativeSpeed * ((0.001f * milliseconds) * animation->GetFrameRate()));
    if (update) Update();
}

void tSimpleFrameController::SetFrame(float f) {
    frame = f;
    if (animation) frame = ClampFrame(f, *animation, rangeStart, rangeEnd);
}

void tSimpleFrameController::SetAnimation(tAnimation* a) {
    // Taken before the release, so setting the animation already held cannot drop its last
    // reference.
    if (a) a->AddRef();
    if (animation) animation->Release();
    animation = a;
    frame = 0.0f;
}

void tSimpleFrameController::SetAnimation(tAnimation* a, float f, float) {
    tSimpleFrameController::SetAnimation(a);
    frame = f;
}

bool tSimpleFrameController::LastFrameReached() const { return animation && AtLastFrame(frame, *animation); }

void tSimpleFrameController::Reset() {
    if (animation) animation->Release();
    animation = nullptr;
    relativeSpeed = 1.0f;
    frame = 0.0f;
    rangeStart = -1.0f;
    rangeEnd = -1.0f;
}
