#include "BZynPropertyManager.h"

float BZynPropertyManager::s_GlobalArray[GLOBAL_PROPERTIES] = {};

BZynPropertyManager::BZynPropertyManager() : m_Values() {}

float* BZynPropertyManager::Slot(int number) {
    if (number >= 1 && number <= WELL_PROPERTIES) return &m_Values[number - 1];
    if (number > WELL_PROPERTIES && number <= EXP_LAST_PROPERTY)
        return &s_GlobalArray[number - WELL_PROPERTIES - 1];
    return nullptr;
}

float BZynPropertyManager::GetValue(EZynExpType number) const {
    const float* slot = const_cast<BZynPropertyManager*>(this)->Slot(number);
    return slot ? *slot : 0.0f;
}

void BZynPropertyManager::SetValue(float value, EZynExpType number) {
    if (float* slot = Slot(number)) *slot = value;
}

void BZynPropertyManager::AddValue(float value, EZynExpType number) {
    if (float* slot = Slot(number)) *slot += value;
}

void BZynPropertyManager::SetValueRange(float value, EZynExpType first, unsigned int count) {
    // Only the part of the range that names properties matters; a huge count must not loop.
    long long begin = first;
    long long end = begin + static_cast<long long>(count);  // one past the last
    if (begin < 1) begin = 1;
    if (end > EXP_LAST_PROPERTY + 1) end = EXP_LAST_PROPERTY + 1;
    for (long long n = begin; n < end; ++n) SetValue(value, static_cast<EZynExpType>(n));
}

void BZynPropertyManager::ResetAll() {
    for (float& v : m_Values) v = 0.0f;
    for (float& v : s_GlobalArray) v = 0.0f;
}
