/*
 * Converts volumes, and floats to integers with range checks first, because casting an
 * out-of-range float is undefined in C++.
 */
#include "orvSoundMath.h"

#include <cstdint>

float orvSoundVolumeAnalogToAmplitude(float v) { return v * v; }

int orvSoundVolumeAnalogToHardwareGcn(float a) {
    // For 0.5 the product 16383.5 is cut to 16383.
    int v = orvSoundFloatToInt(a * 32767.0f);
    return v > 0x7FFF ? 0x7FFF : v;
}

unsigned int orvSoundFloatToUnsigned(float f) {
    if (!(f > 0.0f)) return 0;  // NaN too
    if (f >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<unsigned int>(f);
}

int orvSoundFloatToInt(float f) {
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(f);
}
