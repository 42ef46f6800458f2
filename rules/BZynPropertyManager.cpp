#include "BZynPropertyManager.h"

float BZynPropertyManager::s_GlobalArray[GLOBAL_PROPERTIES] = {};

BZynPropertyManager::BZynPropertyManager() : m_Values() {}

void BZynPropertyManager::SetValueRange(float value, EZynExpType first, unsigned int count) {
    // Only the part of the range that names properties matters; a huge count must not loop.
    long long begin = first;
    long long end = begin + static_cast<long long>(count);  // one past the last
    if (begin < 1) begin = 1;
    if (end > EXP_LAST_PROPERTY + 1) end = EXP_LAST_PROPERTY + 1;
    // The well's own part at once, then the shared one.
    for (long long n = begin; n < end && n <= WELL_PROPERTIES; ++n) m_Values[n - 1] = value;
    for (long long n = begin > WELL_PROPERTIES ? begin : WELL_PROPERTIES + 1; n < end; ++n)
        s_GlobalArray[n - WELL_PROPERTIES - 1] = value;
}

void BZynPropertyManager::ResetAll() {
    for (float& v : m_Values) v = 0.0f;
    for (float& v : s_GlobalArray) v = 0.0f;
}
