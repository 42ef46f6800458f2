// A 3-D value that moves toward a target at a velocity, each axis on its own, and stops on the
// target without overshooting.
#pragma once
#include "math/orvMathVector.h"

class BUtlDynamicVector {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    BUtlDynamicVector() = default;

    // Value and target both (x, y, z); not moving.
    void Set(float x, float y, float z);
    void SetTarget(const Vector& target);
    // Moving unless every component is exactly 0.
    void SetVelocity(const Vector& velocity);
    // Velocity = the direction from value to target times speed; a speed of 0 stops.
    void SetSpeed(float speed);
    // Moves by velocity x dt on each axis, landing on the target when the step reaches or passes
    // it, or at once when the axis's velocity points away from it. Returns whether any axis
    // changed: the update that lands still reports true, the next one false.
    bool Update(float dt);

    const Vector& GetValue() const { return m_Value; }
    const Vector& GetTarget() const { return m_Target; }
    const Vector& GetVelocity() const { return m_Velocity; }
    bool IsMoving() const { return m_Moving; }

private:
    Vector m_Value;
    Vector m_Target;
    Vector m_Velocity;
    bool m_Moving = false;
};
