#include "tFrameController.h"

#include <cmath>

float tAnimationFrameController::Outside(float f, const tAnimation& animation, float lo, float hi) {
    float frame;
    if (f > hi) {
        // A wrap period of 0 (no frames, or a range ending at 0) has nothing to wrap over.
        if (animation.GetCyclic() == 0) frame = hi;
        else frame = hi == 0.0f ? lo : lo + std::fmod(f, hi);
    } else {
        frame = lo;
    }
    // A range bound that is not finite gives no frame to sample either.
    return std::isfinite(frame) ? frame : 0.0f;
}
