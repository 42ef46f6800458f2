// Vectors, matrices and quaternions of the math library. Single-precision floats, angles in
// radians. Matrices use row vectors: a point p is mapped as p' = p x M, so rows 0 to 2 are the
// images of the X, Y and Z axes and the translation lies in m[12], m[13], m[14]; a child's world
// matrix is its local matrix times its parent's.
#pragma once
#include <cmath>

namespace OrvanicMathLibrary {

struct Matrix;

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

    // this = this x v.
    void CrossProduct(const Vector& v) { CrossProduct(Vector(x, y, z), v); }
    // this = a x b; either may be this vector itself.
    void CrossProduct(const Vector& a, const Vector& b) {
        float cx = a.y * b.z - a.z * b.y;
        float cy = a.z * b.x - a.x * b.z;
        float cz = a.x * b.y - a.y * b.x;
        x = cx;
        y = cy;
        z = cz;
    }

    // The vector mapped as a point (with the translation) or as a direction (without).
    void Transform(const Matrix& m);
    void Rotate(const Matrix& m);

    // The angles (x, y, z) for which Matrix::FillRotateYZX gives m's upper 3 x 3. When the Z
    // angle is a right angle the other two cannot be told apart and all three become 0.
    void ConvertToEulerYZX(const Matrix& m);

    float x;
    float y;
    float z;
};

struct Vector2 {
    Vector2() = default;
    Vector2(float px, float py) : x(px), y(py) {}
    float x;
    float y;
};

struct Vector4 {
    Vector4() = default;
    Vector4(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    float x;
    float y;
    float z;
    float w;
};

// A 4 x 4 matrix in row order: m[4r + k] is row r, column k. The affine matrices used everywhere
// have m[3], m[7], m[11] = 0 and m[15] = 1. The default constructor leaves the elements unset.
struct Matrix {
    Matrix() = default;
    constexpr Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                     float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    void Identity();

    // The Fill functions write only the part they name; every other element keeps its value.
    // Rotations write the upper 3 x 3.
    void FillRotateX(float a);
    void FillRotateY(float a);
    void FillRotateZ(float a);
    // RotateX(x) x RotateY(y) x RotateZ(z): X acts first.
    void FillRotateXYZ(float x, float y, float z);
    // RotateY(y) x RotateZ(z) x RotateX(x): Y acts first.
    void FillRotateYZX(float x, float y, float z);
    void FillTranslate(const Vector& t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }
    // Upper 3 x 3 = diagonal (x, y, z).
    void FillScale(float x, float y, float z);
    // Upper 3 x 3 = a turn in one plane that takes the plane's second axis (XZ: Z, YZ: Z) or
    // first axis (XY: X) to the direction of v's two components in it. A v with no length in
    // the plane gives non-finite elements.
    void FillHeadingXZ(const Vector& v);
    void FillHeadingYZ(const Vector& v);
    void FillHeadingXY(const Vector& v);
    // Upper 3 x 3 = a basis whose Z row points along heading and whose Y row lies in the plane
    // of heading and up. Parallel heading and up give zero X and Y rows.
    void FillHeading(const Vector& heading, const Vector& up);

    // Inverts a matrix whose upper 3 x 3 is orthonormal (a rotation plus a translation).
    void InvertOrtho();

    // this = a x b for affine matrices (a's fourth column counts as (0, 0, 0, 1)); this may be a
    // or b.
    void Mult(const Matrix& a, const Matrix& b);

    // in as a point: (x, y, z, 1) x M.
    void Transform(const Vector& in, Vector* out) const {
        float x = in.x, y = in.y, z = in.z;
        out->x = x * m[0] + y * m[4] + z * m[8] + m[12];
        out->y = x * m[1] + y * m[5] + z * m[9] + m[13];
        out->z = x * m[2] + y * m[6] + z * m[10] + m[14];
    }
    // in as a direction: the same without the translation.
    void RotateVector(const Vector& in, Vector* out) const {
        float x = in.x, y = in.y, z = in.z;
        out->x = x * m[0] + y * m[4] + z * m[8];
        out->y = x * m[1] + y * m[5] + z * m[9];
        out->z = x * m[2] + y * m[6] + z * m[10];
    }

    float m[16];
};

inline constexpr Matrix identity(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 1.0f);

inline void Matrix::Identity() { *this = identity; }

inline void Matrix::Mult(const Matrix& a, const Matrix& b) {
    const float* p = a.m;
    const float* q = b.m;
    float r[16];
    for (int row = 0; row < 4; ++row) {
        float a0 = p[4 * row], a1 = p[4 * row + 1], a2 = p[4 * row + 2];
        r[4 * row] = a0 * q[0] + a1 * q[4] + a2 * q[8];
        r[4 * row + 1] = a0 * q[1] + a1 * q[5] + a2 * q[9];
        r[4 * row + 2] = a0 * q[2] + a1 * q[6] + a2 * q[10];
        r[4 * row + 3] = 0.0f;
    }
    r[12] += q[12];
    r[13] += q[13];
    r[14] += q[14];
    r[15] = 1.0f;
    for (int i = 0; i < 16; ++i) m[i] = r[i];
}

inline void Vector::Transform(const Matrix& m) { m.Transform(*this, this); }
inline void Vector::Rotate(const Matrix& m) { m.RotateVector(*this, this); }

// A rotation as a unit quaternion (w, x, y, z). The default constructor leaves it unset.
struct Quaternion {
    Quaternion() = default;
    Quaternion(float pw, float px, float py, float pz) : w(pw), x(px), y(py), z(pz) {}

    void Identity() {
        w = 1.0f;
        x = y = z = 0.0f;
    }
    // this = this q (Hamilton product); q may be this quaternion itself. In matrix form q acts
    // first: the matrix of this q is q's matrix times this one's.
    void Mult(const Quaternion& q);
    // The rotation of Matrix::FillRotateYZX(x, y, z).
    void BuildFromAngleYZX(float x, float y, float z);
    // Writes the rotation into m's upper 3 x 3 only.
    void ConvertToMatrix(Matrix* m) const;
    // The rotation of m's upper 3 x 3, which must be orthonormal; gives q or -q.
    void BuildFromMatrix(const Matrix& m);
    // Negates this when -this lies closer to q than this does, so that both lie in one hemisphere.
    void MakeClosest(const Quaternion& q);
    // Spherical interpolation from a (t = 0) to b, or -b when a . b < 0 (t = 1), along the shorter
    // arc; linear for quaternions less than about 1/360 apart. Not renormalised. this may be a
    // or b.
    void Slerp(const Quaternion& a, const Quaternion& b, float t);

    float w;
    float x;
    float y;
    float z;
};

// q[i] = the Slerp of q[i] towards to[i] by t[i], for i below count: the results of
// Quaternion::Slerp, four quaternions at a time. A weight of 0 with to[i] = q[i] leaves a finite
// q[i] as it is.
void SlerpEach(Quaternion* q, const Quaternion* to, const float* t, int count);

// q[i].BuildFromAngleYZX(angles[i].x, angles[i].y, angles[i].z) for i below count, with the
// same results, four rotations at a time.
void BuildEachFromAngleYZX(Quaternion* q, const Vector* angles, int count);

}  // namespace OrvanicMathLibrary
