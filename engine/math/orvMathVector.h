// Three-component float vector of the math library.
#pragma once
#include <cmath>

namespace OrvanicMathLibrary {

struct Vector {
    Vector() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector(float px, float py, float pz) : x(px), y(py), z(pz) {}

    // Scales the vector to length 1 in place. The zero vector has no direction and is left as
    // it is.
    void Normalize() {
        float lengthSquared = x * x + y * y + z * z;
        if (!(lengthSquared > 0.0f)) return;
        float inverse = 1.0f / std::sqrt(lengthSquared);
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }

    float x;
    float y;
    float z;
};

}  // namespace OrvanicMathLibrary
