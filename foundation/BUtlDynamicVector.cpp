#include "BUtlDynamicVector.h"

namespace {

// One axis of an update; true when the value changed.
bool StepAxis(float& value, float target, float step) {
    float before = value;
    if (value < target) {
        if (step > 0.0f) {
            value += step;
            if (value >= target) value = target;
        } else {
            value = target;
        }
    } else if (value > target) {
        if (step < 0.0f) {
            value += step;
            if (value <= target) value = target;
        } else {
            value = target;
        }
    }
    return value != before;
}

}  // namespace

void BUtlDynamicVector::Set(float x, float y, float z) {
    m_Value = Vector(x, y, z);
    m_Target = m_Value;
    m_Velocity = Vector();
    m_Moving = false;
}

void BUtlDynamicVector::SetTarget(const Vector& target) {
    m_Target = target;
    m_Moving = true;
}

void BUtlDynamicVector::SetVelocity(const Vector& velocity) {
    m_Velocity = velocity;
    m_Moving = !(velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f);
}

void BUtlDynamicVector::SetSpeed(float speed) {
    if (speed == 0.0f) {
        m_Velocity = Vector();
        m_Moving = false;
        return;
    }
    Vector direction(m_Target.x - m_Value.x, m_Target.y - m_Value.y, m_Target.z - m_Value.z);
    direction.Normalize();
    m_Velocity = Vector(direction.x * speed, direction.y * speed, direction.z * speed);
    m_Moving = true;
}

bool BUtlDynamicVector::Update(float dt) {
    if (!m_Moving) return false;
    bool changed = StepAxis(m_Value.x, m_Target.x, m_Velocity.x * dt);
    changed |= StepAxis(m_Value.y, m_Target.y, m_Velocity.y * dt);
    changed |= StepAxis(m_Value.z, m_Target.z, m_Velocity.z * dt);
    m_Moving = changed;
    return changed;
}
