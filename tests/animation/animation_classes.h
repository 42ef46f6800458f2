// Small concrete classes for controller tests: an animation that counts its destruction, and
// simple and blend controllers that count their updates.
#pragma once
#include "tBlendFrameController.h"
#include "tSimpleFrameController.h"

namespace anim_test {

// Holds a reference of its own from the start (the test's), so holders never destroy one that
// lives on the stack; GetRefCount() is 1 + the holders.
struct Animation : tAnimation {
    Animation(int frames, uint8_t cyclicByte, float rate = 30.0f, int* destroyed = nullptr) : destroyed(destroyed) {
        SetNumFrames(frames);
        SetCyclic(cyclicByte);
        SetFrameRate(rate);
        AddRef();
    }
    ~Animation() override {
        if (destroyed) ++*destroyed;
    }
    int* destroyed;
};

struct SimpleController final : tSimpleFrameController {
    tFrameController* Clone() override { return nullptr; }
    void Update() override { ++updates; }
    bool ValidateAnimation(tAnimation*) override { return true; }
    int updates = 0;
};

struct BlendController final : tBlendFrameController {
    BlendController() = default;
    explicit BlendController(BlendController* source) : tBlendFrameController(source) {}
    tFrameController* Clone() override { return new BlendController(this); }
    bool ValidateAnimation(tAnimation*) override { return true; }
    void UpdateNoBlending() override { ++single; }
    void UpdateWithBlending() override { ++blended; }
    int single = 0;
    int blended = 0;
};

}  // namespace anim_test
