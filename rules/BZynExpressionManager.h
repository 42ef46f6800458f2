// The well's timing table: one owned expression per phase timing or iterator condition,
// evaluated against the well whenever the phase that uses it begins.
#pragma once
#include "BZynExpression.h"

class BZynExpressionManager {
public:
    enum EType : int {
        // 0-2 are never filled.
        GENERATION_TIME = 3,       // seconds before a piece is generated
        FALL_SPEED = 4,            // seconds per row of normal falling
        SOFT_DROP_SPEED = 5,       // seconds per row while soft dropping
        HARD_DROP_SPEED = 6,       // seconds per row while hard dropping
        MOVE_TOLERANCE = 7,        // kept, never evaluated
        LOCK_DURATION = 8,         // seconds before a landed piece locks
        ELIMINATE_FALL_SPEED = 9,  // seconds per collapse step
        GRAVITY_FALL_SPEED = 10,   // seconds per row of group falling
        PRIMARY_ITERATOR = 11,     // 0.0 skips the primary mino iterator pass
        SECONDARY_ITERATOR = 12,   // the same for the secondary pass
        COUNT = 13,
    };

    explicit BZynExpressionManager(const IZynExpressionContext& well) : m_Well(well) {}
    ~BZynExpressionManager();
    BZynExpressionManager(const BZynExpressionManager&) = delete;
    BZynExpressionManager& operator=(const BZynExpressionManager&) = delete;

    // Destroys the slot's expression and takes ownership of the new one (which may be null). An
    // expression for a slot outside 0-12 is destroyed.
    void SetExpression(EType slot, BZynExpression* expression);
    // The slot's value for the well; 0.0 for an empty slot.
    float Evaluate(EType slot) const;
    // An iterator condition counts only when its slot is filled.
    bool HasExpression(EType slot) const { return Valid(slot) && m_pSlots[slot] != nullptr; }

private:
    static bool Valid(int slot) { return slot >= 0 && slot < COUNT; }

    BZynExpression* m_pSlots[COUNT] = {};
    const IZynExpressionContext& m_Well;
};
