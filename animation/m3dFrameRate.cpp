/*
 * Replaces a frame rate that is unfit to divide by with 30.
 */
#include "m3dFrameRate.h"

#include <cmath>
#include <cstdio>

#include "tAnimation.h"
#include "tDebug.h"

namespace m3d {

float CheckFrameRate(float rate, unsigned int chunkID) {
    // NaN already fails the comparison with 0; infinity passes it and is caught by isfinite.
    if (rate > 0.0f && std::isfinite(rate)) return rate;
    char text[96];
    std::snprintf(text, sizeof text, "chunk 0x%X: frame rate %g is not a finite number above 0; 30 used", chunkID,
                  static_cast<double>(rate));
    tDebug::Message(tDebug::DEBUG_WARNING, text);
    return tAnimation::DEFAULT_FRAME_RATE;
}

}  // namespace m3d
