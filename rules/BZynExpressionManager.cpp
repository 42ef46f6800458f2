/*
 * Frees each slot's old expression when a new one replaces it, and computes slot values against
 * the well on request.
 */
#include "BZynExpressionManager.h"

BZynExpressionManager::~BZynExpressionManager() {
    for (BZynExpression* expression : m_pSlots) delete expression;
}

void BZynExpressionManager::SetExpression(EType slot, BZynExpression* expression) {
    if (!Valid(slot)) {
        delete expression;
        return;
    }
    // Re-storing the held expression must not free it.
    if (m_pSlots[slot] == expression) return;
    delete m_pSlots[slot];
    m_pSlots[slot] = expression;
}

float BZynExpressionManager::Evaluate(EType slot) const {
    if (!HasExpression(slot)) return 0.0f;
    return m_pSlots[slot]->Evaluate(m_Well);
}
