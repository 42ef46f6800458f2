// The well's resolution cycle after a lock: patterns, mino iterators, elimination, solidifying,
// gravity and the end of the turn. Until the cycle's own phases are in place they hand over at
// once, and pattern and shape tests find nothing.
#include "BZynWell.h"

void BZynWell::UpdatePatternPhase(int) {
    m_RecordedPatterns.Clear();
    ChangePhases(PHASE_ITERATE);
}

void BZynWell::UpdateIteratePhase(int) {
    m_IteratorStep = 1;
    ChangePhases(PHASE_ELIMINATE);
}

void BZynWell::UpdateEliminatePhase(int) {
    ChangePhases(PHASE_SOLIDIFY);
}

void BZynWell::UpdateSolidifyPhase(int) {
    ChangePhases(PHASE_GRAVITY);
}

void BZynWell::UpdateGravityPhase(int) {
    ChangePhases(PHASE_COMPLETION);
}

void BZynWell::UpdateCompletionPhase(int) {
    ChangePhases(PHASE_GENERATION);
}

void BZynWell::MatchPattern(const BUtlString& name, uint8_t x, uint8_t y, bool immediate) {
    if (immediate) return;
    m_RecordedPatterns.Append(name, BUtlPoint2D<uint8_t>(x, y));
}

void BZynWell::MatchShape(const BUtlString&, uint8_t, uint8_t) {}
