#include "orvMath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace OrvanicMathLibrary {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

// ---- Matrix ----

void Matrix::FillRotateX(float a) {
    float s = std::sin(a), k = std::cos(a);
    m[0] = 1.0f, m[1] = 0.0f, m[2] = 0.0f;
    m[4] = 0.0f, m[5] = k, m[6] = s;
    m[8] = 0.0f, m[9] = -s, m[10] = k;
}

void Matrix::FillRotateY(float a) {
    float s = std::sin(a), k = std::cos(a);
    m[0] = k, m[1] = 0.0f, m[2] = -s;
    m[4] = 0.0f, m[5] = 1.0f, m[6] = 0.0f;
    m[8] = s, m[9] = 0.0f, m[10] = k;
}

void Matrix::FillRotateZ(float a) {
    float s = std::sin(a), k = std::cos(a);
    m[0] = k, m[1] = s, m[2] = 0.0f;
    m[4] = -s, m[5] = k, m[6] = 0.0f;
    m[8] = 0.0f, m[9] = 0.0f, m[10] = 1.0f;
}

void Matrix::FillRotateXYZ(float x, float y, float z) {
    float sx = std::sin(x), cx = std::cos(x);
    float sy = std::sin(y), cy = std::cos(y);
    float sz = std::sin(z), cz = std::cos(z);
    m[0] = cy * cz, m[1] = cy * sz, m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz, m[5] = sx * sy * sz + cx * cz, m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz, m[9] = cx * sy * sz - sx * cz, m[10] = cx * cy;
}

void Matrix::FillRotateYZX(float x, float y, float z) {
    float sx = std::sin(x), cx = std::cos(x);
    float sy = std::sin(y), cy = std::cos(y);
    float sz = std::sin(z), cz = std::cos(z);
    m[0] = cy * cz, m[1] = sx * sy + cx * cy * sz, m[2] = sx * cy * sz - cx * sy;
    m[4] = -sz, m[5] = cx * cz, m[6] = sx * cz;
    m[8] = sy * cz, m[9] = cx * sy * sz - sx * cy, m[10] = cx * cy + sx * sy * sz;
}

void Matrix::FillScale(float x, float y, float z) {
    m[0] = x, m[1] = 0.0f, m[2] = 0.0f;
    m[4] = 0.0f, m[5] = y, m[6] = 0.0f;
    m[8] = 0.0f, m[9] = 0.0f, m[10] = z;
}

namespace {
void IdentityRotation(float* m) {
    m[0] = 1.0f, m[1] = 0.0f, m[2] = 0.0f;
    m[4] = 0.0f, m[5] = 1.0f, m[6] = 0.0f;
    m[8] = 0.0f, m[9] = 0.0f, m[10] = 1.0f;
}
}  // namespace

void Matrix::FillHeadingXZ(const Vector& v) {
    IdentityRotation(m);
    float l = std::sqrt(v.x * v.x + v.z * v.z);
    m[0] = v.z / l, m[2] = -v.x / l;
    m[8] = v.x / l, m[10] = v.z / l;
}

void Matrix::FillHeadingYZ(const Vector& v) {
    IdentityRotation(m);
    float l = std::sqrt(v.y * v.y + v.z * v.z);
    m[5] = v.z / l, m[6] = -v.y / l;
    m[9] = v.y / l, m[10] = v.z / l;
}

void Matrix::FillHeadingXY(const Vector& v) {
    IdentityRotation(m);
    float l = std::sqrt(v.x * v.x + v.y * v.y);
    m[0] = v.x / l, m[1] = v.y / l;
    m[4] = -v.y / l, m[5] = v.x / l;
}

void Matrix::FillHeading(const Vector& heading, const Vector& up) {
    Vector z = heading;
    z.Normalize();
    Vector x;
    x.CrossProduct(up, heading);
    Vector y;
    y.CrossProduct(heading, x);
    x.Normalize();
    y.Normalize();
    m[0] = x.x, m[1] = x.y, m[2] = x.z;
    m[4] = y.x, m[5] = y.y, m[6] = y.z;
    m[8] = z.x, m[9] = z.y, m[10] = z.z;
}

void Matrix::InvertOrtho() {
    float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    float tx = m[12], ty = m[13], tz = m[14];
    m[0] = r[0], m[1] = r[3], m[2] = r[6], m[3] = 0.0f;
    m[4] = r[1], m[5] = r[4], m[6] = r[7], m[7] = 0.0f;
    m[8] = r[2], m[9] = r[5], m[10] = r[8], m[11] = 0.0f;
    m[12] = -(tx * r[0] + ty * r[1] + tz * r[2]);
    m[13] = -(tx * r[3] + ty * r[4] + tz * r[5]);
    m[14] = -(tx * r[6] + ty * r[7] + tz * r[8]);
    m[15] = 1.0f;
}

// ---- Vector ----

void Vector::ConvertToEulerYZX(const Matrix& m) {
    if (std::fabs(std::fabs(m.m[4]) - 1.0f) < 1e-15f) {
        x = y = z = 0.0f;
        return;
    }
    x = std::atan2(m.m[6], m.m[5]);
    y = std::atan2(m.m[8], m.m[0]);
    z = std::asin(-m.m[4]);
}

// ---- Quaternion ----

void Quaternion::Mult(const Quaternion& q) {
    float w1 = w, x1 = x, y1 = y, z1 = z;
    float w2 = q.w, x2 = q.x, y2 = q.y, z2 = q.z;
    w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    x = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
    y = w1 * y2 + y1 * w2 + z1 * x2 - x1 * z2;
    z = w1 * z2 + z1 * w2 + x1 * y2 - y1 * x2;
}

void Quaternion::BuildFromAngleYZX(float ax, float ay, float az) {
    float sx = std::sin(ax * 0.5f), cx = std::cos(ax * 0.5f);
    float sy = std::sin(ay * 0.5f), cy = std::cos(ay * 0.5f);
    float sz = std::sin(az * 0.5f), cz = std::cos(az * 0.5f);
    w = cy * cz * cx + sy * sz * sx;
    x = cy * cz * sx - sy * sz * cx;
    y = sy * cz * cx - cy * sz * sx;
    z = cy * sz * cx + sy * cz * sx;
}

void Quaternion::ConvertToMatrix(Matrix* out) const {
    float* m = out->m;
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[1] = 2.0f * x * y + 2.0f * w * z;
    m[2] = 2.0f * x * z - 2.0f * w * y;
    m[4] = 2.0f * x * y - 2.0f * w * z;
    m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[6] = 2.0f * y * z + 2.0f * w * x;
    m[8] = 2.0f * x * z + 2.0f * w * y;
    m[9] = 2.0f * y * z - 2.0f * w * x;
    m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void Quaternion::BuildFromMatrix(const Matrix& matrix) {
    const float* m = matrix.m;
    float trace = m[0] + m[5] + m[10];
    // One component comes from a square root of a diagonal combination (4x², 4y², 4z² or 4w²),
    // picked where it is large so that the division is well conditioned; the other three follow
    // from sums and differences of the off-diagonal elements.
    auto root = [](float v) {
        v = std::fabs(v);
        return v > 0.0f ? std::sqrt(v) : 0.0f;
    };
    if (m[0] > m[5] && m[0] > m[10] && m[0] > trace) {
        float d = 1.0f + m[0] - m[5] - m[10];
        float k = 0.5f / root(d);
        x = d * k, y = (m[1] + m[4]) * k, z = (m[2] + m[8]) * k, w = (m[6] - m[9]) * k;
    } else if (m[5] > m[10] && m[5] > trace) {
        float d = 1.0f + m[5] - m[0] - m[10];
        float k = 0.5f / root(d);
        x = (m[1] + m[4]) * k, y = d * k, z = (m[6] + m[9]) * k, w = (m[8] - m[2]) * k;
    } else if (m[10] > trace) {
        float d = 1.0f + m[10] - m[0] - m[5];
        float k = 0.5f / root(d);
        x = (m[2] + m[8]) * k, y = (m[6] + m[9]) * k, z = d * k, w = (m[1] - m[4]) * k;
    } else {
        float d = 1.0f + trace;
        float k = 0.5f / root(d);
        x = (m[6] - m[9]) * k, y = (m[8] - m[2]) * k, z = (m[1] - m[4]) * k, w = d * k;
    }
}

void Quaternion::MakeClosest(const Quaternion& q) {
    float dw = w - q.w, dx = x - q.x, dy = y - q.y, dz = z - q.z;
    float sw = w + q.w, sx = x + q.x, sy = y + q.y, sz = z + q.z;
    // -this - q = -(this + q): its squared length is the distance from q to -this.
    if (sw * sw + sx * sx + sy * sy + sz * sz < dw * dw + dx * dx + dy * dy + dz * dz) {
        w = -w, x = -x, y = -y, z = -z;
    }
}

void Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    float sign = 1.0f;
    if (d < 0.0f) {
        sign = -1.0f;
        d = -d;
    }
    float ka, kb;
    if (1.0f - d < 0.0027777778f) {
        ka = 1.0f - t;
        kb = sign * t;
    } else {
        float angle = std::acos(d);
        float s = std::sin(angle);
        ka = std::sin((1.0f - t) * angle) / s;
        kb = sign * std::sin(t * angle) / s;
    }
    float rw = ka * a.w + kb * b.w;
    float rx = ka * a.x + kb * b.x;
    float ry = ka * a.y + kb * b.y;
    float rz = ka * a.z + kb * b.z;
    w = rw, x = rx, y = ry, z = rz;
}

// ---- Angle helpers ----

float ATanCoords(float x, float y) {
    if (x == 0.0f) return 0.0f;
    float a = std::atan(std::fabs(y) / std::fabs(x));
    if (y >= 0.0f) return x > 0.0f ? a : kPi - a;
    return x < 0.0f ? kPi + a : kTwoPi - a;
}

void CartesianToPolar(float x, float y, float* r, float* angle) {
    float sum = x * x + y * y;
    *r = sum > 0.0f ? std::sqrt(sum) : 0.0f;
    *angle = ATanCoords(x, y);
}

void CartesianToSpherical(float x, float y, float z, float* r, float* theta, float* phi) {
    float length = std::sqrt(x * x + y * y + z * z);
    *r = length;
    *phi = std::acos(z / length);
    float planar = x * x + y * y;
    float t = 0.0f;
    if (planar > 0.0f) {
        t = std::asin(y / std::sqrt(planar));
        if (x < 0.0f) t = kPi - t;
    }
    *theta = t;
}

void SphericalToCartesian(float r, float theta, float phi, float* x, float* y, float* z) {
    float s = std::sin(phi);
    *x = r * s * std::cos(theta);
    *y = r * s * std::sin(theta);
    *z = r * std::cos(phi);
}

// ---- Aligned allocation ----

void* mallocaligned(unsigned long size, unsigned alignment) {
    constexpr unsigned long kPointer = sizeof(void*);
    if (alignment < kPointer) alignment = kPointer;
    unsigned long slack = alignment + kPointer;
    if (size > static_cast<unsigned long>(-1) - slack) return nullptr;
    unsigned char* raw = new (std::nothrow) unsigned char[size + slack];
    if (!raw) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + slack) & ~static_cast<uintptr_t>(alignment - 1);
    unsigned char* block = raw + (aligned - start);
    std::memcpy(block - kPointer, &raw, kPointer);
    return block;
}

void freealigned(void* p) {
    if (!p) return;
    unsigned char* raw;
    std::memcpy(&raw, static_cast<unsigned char*>(p) - sizeof(void*), sizeof(void*));
    delete[] raw;
}

}  // namespace OrvanicMathLibrary
