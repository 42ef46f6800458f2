// The rule properties: every value a rule script reads or writes, as numbered floats. Numbers
// 1-80 belong to one well; 81-90 are one table shared by every well of the program. Any other
// number names no property: it reads 0.0 and writes go nowhere.
#pragma once
#include "EZynExpType.h"

class BZynPropertyManager {
public:
    static constexpr int WELL_PROPERTIES = 80;
    static constexpr int GLOBAL_PROPERTIES = 10;

    // All of this well's values 0.0; the shared table is left alone.
    BZynPropertyManager();

    float GetValue(EZynExpType number) const {
        const float* slot = const_cast<BZynPropertyManager*>(this)->Slot(number);
        return slot ? *slot : 0.0f;
    }
    void SetValue(float value, EZynExpType number) {
        if (float* slot = Slot(number)) *slot = value;
    }
    void AddValue(float value, EZynExpType number) {
        if (float* slot = Slot(number)) *slot += value;
    }
    // Stores value into first .. first + count - 1, skipping numbers that name no property.
    void SetValueRange(float value, EZynExpType first, unsigned int count);
    // Clears this well's values and the shared table.
    void ResetAll();

    static bool IsProperty(int number) { return number >= 1 && number <= EXP_LAST_PROPERTY; }

private:
    // Where a property lives, or null when the number names none.
    float* Slot(int number) {
        if (number >= 1 && number <= WELL_PROPERTIES) return &m_Values[number - 1];
        if (number > WELL_PROPERTIES && number <= EXP_LAST_PROPERTY)
            return &s_GlobalArray[number - WELL_PROPERTIES - 1];
        return nullptr;
    }

    float m_Values[WELL_PROPERTIES];  // property i + 1 at index i
    // Properties 81-90, the same memory for every well; the game loop is single-threaded.
    static float s_GlobalArray[GLOBAL_PROPERTIES];
};
