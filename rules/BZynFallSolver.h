// The support test of the gravity phase: which bodies (polyminos) fall in this step. A body
// falls unless it is held (it stands on the floor or holds an antigravity mino) or rests on a
// body that does not fall; bodies resting on each other in a cycle fall together when nothing
// else holds them.
//
// Bodies are numbered 0 .. count - 1; their supports are given body by body, in order.
#pragma once
#include <cstdint>

#include "BUtlObjectVector.h"

class BZynFallSolver {
public:
    // Room for a board of that many cells: no more bodies, and no more supports, than cells.
    void Reserve(int cells) {
        m_Falling.Reserve(cells);
        m_First.Reserve(cells + 1);
        m_Supports.Reserve(cells);
    }
    // Every body falling, with no supports.
    void Reset(int count);
    // The body does not fall, whatever it rests on.
    void Hold(int body);
    // body rests on support; given for the bodies in ascending order. A support outside
    // 0 .. count - 1 holds the body.
    void AddSupport(int body, int support);
    // Passes over the bodies until none changes: a falling body resting on one that does not fall
    // stops falling too.
    void Solve();

    int GetCount() const { return m_Falling.Size(); }
    bool IsFalling(int body) const { return body >= 0 && body < m_Falling.Size() && m_Falling[body] != 0; }

private:
    BUtlObjectVector<uint8_t> m_Falling;
    // Supports of body b: m_Supports[m_First[b] .. m_First[b + 1] - 1].
    BUtlObjectVector<int> m_First;
    BUtlObjectVector<int> m_Supports;
    int m_Filled = 0;  // bodies whose supports are closed
};
