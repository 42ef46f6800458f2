// Conversions of rule values (floats) to integers. They truncate toward zero and never trap:
// NaN, infinities and values beyond the integer's range have fixed results.
#pragma once
#include <cstdint>

// Saturates at the 32-bit limits; NaN gives the most negative value.
inline int32_t ZynFloatToInt(float value) {
    if (value != value) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Negative values and NaN give 0; 4294967296 and above give 4294967295.
inline uint32_t ZynFloatToUnsigned(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// A rule timing in seconds as whole milliseconds.
inline uint32_t ZynSecondsToMilliseconds(float seconds) {
    return ZynFloatToUnsigned(seconds * 1000.0f);
}
