#include "orvMath.h"

#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace OrvanicMathLibrary {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

// Four lanes of quaternion arithmetic, one quaternion (or one angle) per lane: plain float
// vectors, which every x86-64 processor computes four at a time.
typedef float Floats __attribute__((vector_size(16)));
// Comparison results of Floats: all bits set in a lane that holds, none where it does not.
typedef int32_t Ints __attribute__((vector_size(16)));

inline Floats Select(Ints m, Floats yes, Floats no) {
    return reinterpret_cast<Floats>((reinterpret_cast<Ints>(yes) & m) | (reinterpret_cast<Ints>(no) & ~m));
}

// True when every lane of m holds.
inline bool All(Ints m) {
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xF;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// Four quaternions from four lanes of each component (a transposition), stored at q: all four,
// or the first `lanes` of them.
inline void StoreQuaternions(Floats w, Floats x, Floats y, Floats z, Quaternion* q, int lanes) {
    static_assert(sizeof(Quaternion) == 16, "a quaternion is four floats w, x, y, z");
#if defined(__SSE__)
    __m128 r0 = reinterpret_cast<__m128>(w), r1 = reinterpret_cast<__m128>(x);
    __m128 r2 = reinterpret_cast<__m128>(y), r3 = reinterpret_cast<__m128>(z);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 rows[4] = {r0, r1, r2, r3};
    for (int lane = 0; lane < lanes; ++lane) _mm_storeu_ps(&q[lane].w, rows[lane]);
#else
    for (int lane = 0; lane < lanes; ++lane) q[lane] = Quaternion(w[lane], x[lane], y[lane], z[lane]);
#endif
}

inline Floats SquareRoot(Floats v) {
#if defined(__SSE__)
    return reinterpret_cast<Floats>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    for (int k = 0; k < 4; ++k) v[k] = std::sqrt(v[k]);
    return v;
#endif
}

// sin and cos of each lane, good to about one unit in the last place: x is reduced by quarter
// turns k with pi/2 split in three parts (exact while |x| < 8192), then the polynomials of sin
// and cos on [-pi/4, pi/4]. Lanes beyond that reach, and NaN, go to the library functions.
inline void SinCos(Floats x, Floats* s, Floats* c) {
    const Ints inReach = reinterpret_cast<Floats>(reinterpret_cast<Ints>(x) & 0x7FFFFFFF) < 8192.0f;
    const Floats xr = Select(inReach, x, Floats{});
    const Ints signBit = reinterpret_cast<Ints>(xr) & INT32_MIN;
    // The nearest quarter turn (halves away from 0): the conversion truncates.
    const Floats half = reinterpret_cast<Floats>(signBit | reinterpret_cast<Ints>(Floats{} + 0.5f));
    const Ints k = __builtin_convertvector(xr * 0.63661977236758134f + half, Ints);
    const Floats kf = __builtin_convertvector(k, Floats);
    const Floats r = ((xr - kf * 1.5703125f) - kf * 4.837512969970703125e-4f) - kf * 7.54978995489188216e-8f;
    const Floats r2 = r * r;
    const Floats sr = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const Floats cr = 1.0f - 0.5f * r2 +
                      r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    // Quarter turn k: sin and cos swap on odd k, and each takes the sign of its quadrant; chosen
    // by masks rather than branches, which the angles of animations would mispredict.
    const Ints odd = (k & 1) != 0;
    *s = reinterpret_cast<Floats>(reinterpret_cast<Ints>(Select(odd, cr, sr)) ^ ((k & 2) << 30));
    *c = reinterpret_cast<Floats>(reinterpret_cast<Ints>(Select(odd, sr, cr)) ^ (((k + 1) & 2) << 30));
    if (!All(inReach)) {
        for (int lane = 0; lane < 4; ++lane) {
            if (inReach[lane]) continue;
            (*s)[lane] = std::sin(x[lane]);
            (*c)[lane] = std::cos(x[lane]);
        }
    }
}

// asin of each lane, for z in [-0.5, 0.5]: z + z³ p(z²), p a polynomial close to the Taylor
// series' own.
inline Floats AsinSmall(Floats z) {
    const Floats z2 = z * z;
    const Floats p =
        (((4.2163199048e-2f * z2 + 2.4181311049e-2f) * z2 + 4.5470025998e-2f) * z2 + 7.4953002686e-2f) * z2 +
        1.6666752422e-1f;
    return z + z * z2 * p;
}

// acos of each lane, for d in [-0.5, 1]: 2 asin(sqrt((1 - d) / 2)) above 0.5, pi/2 - asin d below.
inline Floats Acos(Floats d) {
    const Ints high = d > 0.5f;
    const Floats a = AsinSmall(Select(high, SquareRoot((1.0f - d) * 0.5f), d));
    return Select(high, a + a, 1.57079632679489662f - a);
}

// Quaternion::Slerp in four lanes: out = Slerp(a, b, t) per lane, components w, x, y, z.
inline void SlerpLanes(const Floats a[4], const Floats b[4], Floats t, Floats out[4]) {
    Floats d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const Ints signBit = reinterpret_cast<Ints>(d) & INT32_MIN;
    d = reinterpret_cast<Floats>(reinterpret_cast<Ints>(d) ^ signBit);
    const Ints linear = 1.0f - d < 0.0027777778f;
    // With cos(angle) = d and sin(angle) = sqrt((1 - d)(1 + d)), sin((1 - t) angle) / sin(angle)
    // is cos(t angle) - d sin(t angle) / sin(angle): one arc cosine, one sine and cosine of the
    // same angle and one division. Lanes that interpolate linearly compute it too, on a value
    // kept in range, and discard it.
    const Floats cosAngle = Select(linear, Floats{} + 0.5f, d);
    const Floats sinAngle = SquareRoot((1.0f - cosAngle) * (1.0f + cosAngle));
    Floats st, ct;
    SinCos(t * Acos(cosAngle), &st, &ct);
    const Floats k = st / sinAngle;
    const Floats ka = Select(linear, 1.0f - t, ct - cosAngle * k);
    const Floats kb = reinterpret_cast<Floats>(reinterpret_cast<Ints>(Select(linear, t, k)) ^ signBit);
    for (int c = 0; c < 4; ++c) out[c] = ka * a[c] + kb * b[c];
}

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
    Floats sines, cosines;
    SinCos(Floats{ax, ay, az, 0.0f} * 0.5f, &sines, &cosines);
    const float sx = sines[0], cx = cosines[0];
    const float sy = sines[1], cy = cosines[1];
    const float sz = sines[2], cz = cosines[2];
    w = cy * cz * cx + sy * sz * sx;
    x = cy * cz * sx - sy * sz * cx;
    y = sy * cz * cx - cy * sz * sx;
    z = cy * sz * cx + sy * cz * sx;
}

void BuildEachFromAngleYZX(Quaternion* q, const Vector* angles, int count) {
    for (int base = 0; base < count; base += 4) {
        const int lanes = count - base < 4 ? count - base : 4;
        // One angle of four rotations a lane group; missing lanes hold 0 and are not stored.
        Vector a[4];
        for (int lane = 0; lane < lanes; ++lane) a[lane] = angles[base + lane];
        const Floats ax = {a[0].x, a[1].x, a[2].x, a[3].x};
        const Floats ay = {a[0].y, a[1].y, a[2].y, a[3].y};
        const Floats az = {a[0].z, a[1].z, a[2].z, a[3].z};
        Floats sx, cx, sy, cy, sz, cz;
        SinCos(ax * 0.5f, &sx, &cx);
        SinCos(ay * 0.5f, &sy, &cy);
        SinCos(az * 0.5f, &sz, &cz);
        const Floats w = cy * cz * cx + sy * sz * sx;
        const Floats x = cy * cz * sx - sy * sz * cx;
        const Floats y = sy * cz * cx - cy * sz * sx;
        const Floats z = cy * sz * cx + sy * cz * sx;
        StoreQuaternions(w, x, y, z, q + base, lanes);
    }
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
    const Floats from[4] = {{a.w}, {a.x}, {a.y}, {a.z}}, to[4] = {{b.w}, {b.x}, {b.y}, {b.z}};
    Floats out[4];
    SlerpLanes(from, to, Floats{t}, out);
    w = out[0][0], x = out[1][0], y = out[2][0], z = out[3][0];
}

void SlerpEach(Quaternion* q, const Quaternion* to, const float* t, int count) {
    for (int base = 0; base < count; base += 4) {
        const int lanes = count - base < 4 ? count - base : 4;
        // Missing lanes of the last group slerp the identity onto itself and are not stored.
        Quaternion a[4], b[4];
        float weights[4] = {};
        for (int lane = 0; lane < 4; ++lane) a[lane].Identity(), b[lane].Identity();
        for (int lane = 0; lane < lanes; ++lane) {
            a[lane] = q[base + lane];
            b[lane] = to[base + lane];
            weights[lane] = t[base + lane];
        }
        const Floats from[4] = {{a[0].w, a[1].w, a[2].w, a[3].w},
                                {a[0].x, a[1].x, a[2].x, a[3].x},
                                {a[0].y, a[1].y, a[2].y, a[3].y},
                                {a[0].z, a[1].z, a[2].z, a[3].z}};
        const Floats towards[4] = {{b[0].w, b[1].w, b[2].w, b[3].w},
                                   {b[0].x, b[1].x, b[2].x, b[3].x},
                                   {b[0].y, b[1].y, b[2].y, b[3].y},
                                   {b[0].z, b[1].z, b[2].z, b[3].z}};
        const Floats weight = {weights[0], weights[1], weights[2], weights[3]};
        Floats out[4];
        SlerpLanes(from, towards, weight, out);
        StoreQuaternions(out[0], out[1], out[2], out[3], q + base, lanes);
    }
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
