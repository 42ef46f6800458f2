/*
 * Finds the falling bodies by starting with all of them falling and clearing flags until nothing
 * changes. Callers run Reset, then Hold and AddSupport, then Solve; IsFalling gives the final
 * answer only after that. Supports sit in one flat list, with m_First marking where each body's
 * part begins.
 */
#include "BZynFallSolver.h"

void BZynFallSolver::Reset(int count) {
    if (count < 0) count = 0;
    m_Falling.clear();
    m_First.clear();
    m_Supports.clear();
    // Room in steps of 64 bodies: the lists keep it, so later falls rarely grow them again.
    const int room = (count + 1 + 63) / 64 * 64;
    m_Falling.Reserve(room);
    m_First.Reserve(room);
    m_Supports.Reserve(room);
    for (int i = 0; i < count; ++i) m_Falling.Append(1);
    m_First.Append(0);
    m_Filled = 0;
}

void BZynFallSolver::Hold(int body) {
    if (body >= 0 && body < m_Falling.Size()) m_Falling[body] = 0;
}

void BZynFallSolver::AddSupport(int body, int support) {
    // A body below m_Filled has a closed list, so its late support is dropped.
    if (body < m_Filled || body >= m_Falling.Size()) return;
    if (support < 0 || support >= m_Falling.Size()) {
        Hold(body);
        return;
    }
    // Close the lists of the bodies before this one.
    while (m_Filled < body) {
        m_First.Append(m_Supports.Size());
        ++m_Filled;
    }
    m_Supports.Append(support);
}

void BZynFallSolver::Solve() {
    const int count = m_Falling.Size();
    while (m_Filled < count) {
        m_First.Append(m_Supports.Size());
        ++m_Filled;
    }
    // Flags only go from 1 to 0, so this ends. If 1 rests on 2 and 2 on held 0, pass one stops 2
    // and pass two stops 1.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int b = 0; b < count; ++b) {
            if (!m_Falling[b]) continue;
            for (int s = m_First[b]; s < m_First[b + 1]; ++s)
                if (!m_Falling[m_Supports[s]]) {
                    m_Falling[b] = 0;
                    changed = true;
                    break;
                }
        }
    }
}
