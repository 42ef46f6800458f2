// The math library: matrices, Euler angles, quaternions, the randomizer, angle helpers and
// aligned blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "math/orvMath.h"

namespace {

using namespace OrvanicMathLibrary;

constexpr float kPi = 3.14159265358979323846f;
// An absolute tolerance, so it is loose for small values and tight for large ones: near 1 it spans
// about 84 steps of a float, near 100 only one, since floats there lie about 7.6e-6 apart.
constexpr float kTolerance = 1e-5f;
// What a reciprocal square-root estimate may be off by.
constexpr float kEstimate = 1.0f / 4096.0f;

// Builds a rigid transform: a point is turned first and moved by the translation afterwards. The
// parameters are named by axis, but the turns act in the order Y, Z, X.
Matrix Rotation(float x, float y, float z, const Vector& translation) {
    Matrix m;
    // Identity comes first because it supplies the fourth column (0, 0, 0, 1), which the two fills
    // are not relied on to write.
    m.Identity();
    m.FillRotateYZX(x, y, z);
    m.FillTranslate(translation);
    return m;
}

// Compares all sixteen elements, the fourth column included. A tolerance of 0 asks for equal
// values; NaN fails at any tolerance, because no difference with NaN compares as small enough.
void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ", element " << i;
}

// The label tells table rows apart in a failure message, since they all fail on the same source
// line.
void ExpectVectorNear(const Vector& actual, const Vector& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// For unit quaternions this is the cosine of half the angle between the two rotations. A negative
// result means they lie in opposite hemispheres; with the same quaternion twice it gives the
// squared length.
float Dot(const Quaternion& a, const Quaternion& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// Points and directions through the Fill functions. Every matrix starts from a translation of
// (5, 6, 7) with another value in each element of the upper 3 x 3, so a Fill that leaves out an
// element of its part or touches the translation shows.
TEST(MathMatrix, FillFunctionsMapPointsAndDirections) {
    // One row: the fill is applied to a prepared matrix, then the input is mapped both as a point
    // and as a direction. In all rows but the last, the point is the direction plus (5, 6, 7).
    struct Case {
        const char* what;
        std::function<void(Matrix&)> fill;
        Vector in;
        Vector point;      // Transform
        Vector direction;  // RotateVector
    };
    const Vector t(5, 6, 7);
    // The headings ignore the axis missing from their name, hence the stray 9s. HeadingXY(3, 4, 0)
    // has length 5, so X goes to (0.6, 0.8, 0) and Y to (-0.8, 0.6, 0); adding the translation
    // gives (4.2, 6.6, 7). In the tilted case the up vector (0, 5, 5) loses its part along the
    // heading Z, which leaves Y.
    const Case cases[] = {
        {"RotateZ(π/2) X -> Y", [](Matrix& m) { m.FillRotateZ(kPi / 2); }, {1, 0, 0}, {5, 7, 7}, {0, 1, 0}},
        {"RotateX(π/2) Y -> Z", [](Matrix& m) { m.FillRotateX(kPi / 2); }, {0, 1, 0}, {5, 6, 8}, {0, 0, 1}},
        {"RotateY(π/2) Z -> X", [](Matrix& m) { m.FillRotateY(kPi / 2); }, {0, 0, 1}, {6, 6, 7}, {1, 0, 0}},
        {"RotateX(π) Z -> -Z", [](Matrix& m) { m.FillRotateX(kPi); }, {0, 0, 1}, {5, 6, 6}, {0, 0, -1}},
        {"Scale(2, 3, 4)", [](Matrix& m) { m.FillScale(2, 3, 4); }, {1, 1, 1}, {7, 9, 11}, {2, 3, 4}},
        {"RotateXYZ(π/2, 0, 0) Y -> Z", [](Matrix& m) { m.FillRotateXYZ(kPi / 2, 0, 0); }, {0, 1, 0}, {5, 6, 8},
         {0, 0, 1}},
        {"RotateXYZ(0, 0, π/2) X -> Y", [](Matrix& m) { m.FillRotateXYZ(0, 0, kPi / 2); }, {1, 0, 0}, {5, 7, 7},
         {0, 1, 0}},
        {"RotateYZX(0, π/2, 0) Z -> X", [](Matrix& m) { m.FillRotateYZX(0, kPi / 2, 0); }, {0, 0, 1}, {6, 6, 7},
         {1, 0, 0}},
        {"HeadingXZ(3, 9, 0) Z -> X", [](Matrix& m) { m.FillHeadingXZ(Vector(3, 9, 0)); }, {0, 0, 1}, {6, 6, 7},
         {1, 0, 0}},
        {"HeadingXZ(0, 9, -2) X -> -X", [](Matrix& m) { m.FillHeadingXZ(Vector(0, 9, -2)); }, {1, 0, 0}, {4, 6, 7},
         {-1, 0, 0}},
        {"HeadingYZ(9, 4, 0) Z -> Y", [](Matrix& m) { m.FillHeadingYZ(Vector(9, 4, 0)); }, {0, 0, 1}, {5, 7, 7},
         {0, 1, 0}},
        {"HeadingXY(0, 2, 9) X -> Y", [](Matrix& m) { m.FillHeadingXY(Vector(0, 2, 9)); }, {1, 0, 0}, {5, 7, 7},
         {0, 1, 0}},
        {"HeadingXY(3, 4, 0) Y", [](Matrix& m) { m.FillHeadingXY(Vector(3, 4, 0)); }, {0, 1, 0}, {4.2f, 6.6f, 7},
         {-0.8f, 0.6f, 0}},
        {"Heading((2, 0, 0), Y) Z -> X", [](Matrix& m) { m.FillHeading(Vector(2, 0, 0), Vector(0, 1, 0)); },
         {0, 0, 1}, {6, 6, 7}, {1, 0, 0}},
        {"Heading((2, 0, 0), Y) X -> -Z", [](Matrix& m) { m.FillHeading(Vector(2, 0, 0), Vector(0, 1, 0)); },
         {1, 0, 0}, {5, 6, 6}, {0, 0, -1}},
        {"Heading((0, 0, 3), tilted up) Y", [](Matrix& m) { m.FillHeading(Vector(0, 0, 3), Vector(0, 5, 5)); },
         {0, 1, 0}, {5, 7, 7}, {0, 1, 0}},
        {"Translate only", [](Matrix& m) { m.FillTranslate(Vector(-1, 0, 2)); }, {1, 1, 1}, {14, 18, 14}, {15, 18, 12}},
    };
    for (const Case& c : cases) {
        // Vectors are rows, so (1, 1, 1) maps to the column sums: 2+5+8 = 15, 3+6+9 = 18, 4+7+1 =
        // 12. The "Translate only" row expects just these as its direction, which proves that
        // FillTranslate leaves the upper 3 x 3 alone.
        Matrix m(2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 0, 0, 0, 1);
        // Has to run before the case's fill: the last row replaces this translation with (-1, 0,
        // 2), and so expects the point (14, 18, 14).
        m.FillTranslate(t);
        c.fill(m);
        Vector p, d;
        m.Transform(c.in, &p);
        m.RotateVector(c.in, &d);
        ExpectVectorNear(p, c.point, kTolerance, c.what);
        ExpectVectorNear(d, c.direction, kTolerance, c.what);
        // The Vector members work in place, so the input is copied again before each one. They
        // must equal the Matrix forms exactly, hence the tolerance of 0.
        Vector v = c.in;
        v.Transform(m);
        ExpectVectorNear(v, p, 0, c.what);
        v = c.in;
        v.Rotate(m);
        ExpectVectorNear(v, d, 0, c.what);
        EXPECT_EQ(m.m[3], 0) << c.what;
        EXPECT_EQ(m.m[7], 0) << c.what;
        EXPECT_EQ(m.m[11], 0) << c.what;
        EXPECT_EQ(m.m[15], 1) << c.what;
    }
}

// The combined rotations equal the products of the single ones (the first factor acts first),
// and the quaternion of YZX angles has the matrix of FillRotateYZX.
TEST(MathMatrix, CombinedRotationsArePlainProducts) {
    // Each row holds the angles about X, Y and Z. They include turns beyond a quarter, an exact
    // quarter turn where the cosine almost vanishes, and no turn at all.
    const float angles[][3] = {{0.3f, 0.7f, -0.4f}, {-2.0f, 1.2f, 2.9f}, {kPi / 2, -kPi / 3, 0.1f}, {0, 0, 0}};
    for (const auto& a : angles) {
        Matrix rx, ry, rz, product, fill;
        rx.Identity();
        ry.Identity();
        rz.Identity();
        rx.FillRotateX(a[0]);
        ry.FillRotateY(a[1]);
        rz.FillRotateZ(a[2]);

        // Builds the product in two steps, the second written over its own first operand. This
        // relies on Mult allowing that, which MultIsAffineAndMayOverwriteAnOperand checks.
        product.Mult(rx, ry);
        product.Mult(product, rz);
        fill.Identity();
        fill.FillRotateXYZ(a[0], a[1], a[2]);
        ExpectMatrixNear(fill, product, kTolerance, "XYZ");

        product.Mult(ry, rz);
        product.Mult(product, rx);
        // Written over the XYZ result without a new Identity, so an element that FillRotateYZX
        // left alone would keep its XYZ value and fail the comparison.
        fill.FillRotateYZX(a[0], a[1], a[2]);
        ExpectMatrixNear(fill, product, kTolerance, "YZX");

        Quaternion q;
        q.BuildFromAngleYZX(a[0], a[1], a[2]);
        // Starts as a copy of identity because all sixteen elements are compared, and
        // ConvertToMatrix is not relied on for the translation and the fourth column.
        Matrix fromQ = identity;
        q.ConvertToMatrix(&fromQ);
        ExpectMatrixNear(fromQ, fill, kTolerance, "quaternion YZX");
    }
}

// Mult of affine matrices: a's fourth column is read as (0, 0, 0, 1), and the result may be
// written over either operand.
TEST(MathMatrix, MultIsAffineAndMayOverwriteAnOperand) {
    Matrix a = Rotation(0.3f, -1.1f, 0.5f, Vector(1, 2, 3));
    Matrix b = Rotation(-0.7f, 0.2f, 2.0f, Vector(-4, 0.5f, 6));
    Matrix expected;
    expected.Mult(a, b);
    // Taking the point through a and then b must agree with the product, which fixes the order:
    // the first operand acts first.
    Vector p(0.25f, -3, 8), viaProduct, viaSteps;
    expected.Transform(p, &viaProduct);
    a.Transform(p, &viaSteps);
    viaSteps.Transform(b);
    ExpectVectorNear(viaProduct, viaSteps, kTolerance, "a acts first");

    Matrix odd = a;
    // Values that would change the result if Mult read them. The comparison below is exact, so
    // even a small contribution from this column would show.
    odd.m[3] = 5, odd.m[7] = -2, odd.m[11] = 9, odd.m[15] = 3;
    Matrix r;
    r.Mult(odd, b);
    ExpectMatrixNear(r, expected, 0, "fourth column of a ignored");

    // Copies keep a and b intact for the later comparisons. A Mult that stored elements while
    // still reading its operands would mix old and new values here.
    Matrix intoA = a, intoB = b;
    intoA.Mult(intoA, b);
    intoB.Mult(a, intoB);
    ExpectMatrixNear(intoA, expected, 0, "this = a");
    ExpectMatrixNear(intoB, expected, 0, "this = b");
    Matrix square = a, expectedSquare;
    expectedSquare.Mult(a, a);
    square.Mult(square, square);
    ExpectMatrixNear(square, expectedSquare, 0, "this = a = b");
}

TEST(MathMatrix, InvertOrthoTimesOriginalIsIdentity) {
    // Every case is a rotation with a translation and no scale. For the third, without any turn,
    // the inverse simply moves by (-1, -2, -3).
    const Matrix cases[] = {
        Rotation(0.3f, 0.7f, -0.4f, Vector(10, -20, 5)),
        Rotation(-2.5f, 3.0f, 1.0f, Vector(0.5f, 0, -100)),
        Rotation(0, 0, 0, Vector(1, 2, 3)),
        Rotation(kPi, kPi / 2, 0, Vector(0, 0, 0)),
    };
    for (const Matrix& original : cases) {
        Matrix inverse = original;
        inverse.m[3] = 7;  // not part of an affine matrix: the inverse is affine again
        inverse.InvertOrtho();
        // Checked directly, because Mult ignores the fourth column of its first operand: a 7 left
        // here would not show in inverse x original.
        EXPECT_EQ(inverse.m[3], 0);
        EXPECT_EQ(inverse.m[15], 1);
        Matrix product;
        product.Mult(inverse, original);
        ExpectMatrixNear(product, identity, kTolerance, "inverse x original");
        product.Mult(original, inverse);
        ExpectMatrixNear(product, identity, kTolerance, "original x inverse");
    }
}

TEST(MathVector, CrossProductAndNormalize) {
    Vector x(1, 0, 0), y(0, 1, 0), c;
    c.CrossProduct(x, y);
    ExpectVectorNear(c, Vector(0, 0, 1), 0, "X x Y");
    c = y;
    // The form with one argument computes this x argument in place, so c, holding Y, becomes Y x X
    // = -Z.
    c.CrossProduct(x);
    ExpectVectorNear(c, Vector(0, 0, -1), 0, "Y x X");
    c = Vector(2, 3, 4);
    // The result goes over the first operand, so each component must be computed from the old
    // values: (-18.5, -5, 13). These are exact in float, which permits a tolerance of 0.
    c.CrossProduct(c, Vector(-1, 5, 0.5f));
    ExpectVectorNear(c, Vector(3 * 0.5f - 4 * 5, 4 * -1 - 2 * 0.5f, 2 * 5 - 3 * -1), 0, "into a");

    // Lengths from about 0.0023 to about 37000, so that the accuracy is tested relative to the
    // length and not only near 1.
    const Vector toNormalize[] = {{3, 0, 4}, {1e-3f, -2e-3f, 5e-4f}, {-1e4f, 3e4f, 2e4f}, {0, -7, 0}};
    for (Vector v : toNormalize) {
        Vector before = v;
        v.Normalize();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, kEstimate);
        // Same direction: the cross product with the original vanishes.
        Vector cross;
        cross.CrossProduct(v, before);
        float length = std::sqrt(before.x * before.x + before.y * before.y + before.z * before.z);
        // The cross product of a unit vector with the original grows with the original's length,
        // so the allowed error is scaled by it.
        ExpectVectorNear(cross, Vector(0, 0, 0), kEstimate * length, "direction");
    }
    Vector zero(0, 0, 0);
    // A zero vector has no direction. It must come back unchanged, and a division by its length
    // would give NaN, which fails the comparison.
    zero.Normalize();
    ExpectVectorNear(zero, Vector(0, 0, 0), 0, "zero stays zero");
}

// A triple returns unchanged only while x and y are within a half turn and z within a quarter turn
// either way; beyond that another triple describes the same matrix. At z = ±π/2 the X and Y turns
// share one axis and cannot be separated, and the expected answer is then zero for all three
// angles, z included.
TEST(MathVector, EulerYZXRoundTripAndRightZAngle) {
    struct Case {
        float x, y, z;
        Vector expected;
    };
    const Case cases[] = {
        {0.3f, 0.7f, -0.4f, {0.3f, 0.7f, -0.4f}},
        {-2.5f, 3.0f, 1.2f, {-2.5f, 3.0f, 1.2f}},
        {0, 0, 0, {0, 0, 0}},
        {1.0f, -0.5f, kPi / 2, {0, 0, 0}},
        {-0.3f, 2.0f, -kPi / 2, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix m = Rotation(c.x, c.y, c.z, Vector(4, 5, 6));
        // The 9s make a component that the conversion leaves unwritten fail.
        Vector angles(9, 9, 9);
        angles.ConvertToEulerYZX(m);
        ExpectVectorNear(angles, c.expected, kTolerance, "Euler YZX");
    }
}

TEST(MathQuaternion, MatrixRoundTripGivesQOrMinusQ) {
    // Angles chosen so that each of the four cases of BuildFromMatrix is taken: small angles
    // (trace largest), and half turns about X, Y and Z.
    const float angles[][3] = {{0.3f, 0.7f, -0.4f}, {3.0f, 0.1f, 0.05f}, {0.1f, 3.0f, -0.05f},
                               {0.05f, 0.1f, 3.0f}, {-2.0f, -1.0f, 0.5f}, {0, 0, 0}};
    for (const auto& a : angles) {
        Quaternion q;
        q.BuildFromAngleYZX(a[0], a[1], a[2]);
        Matrix m = identity;
        q.ConvertToMatrix(&m);
        Quaternion back(9, 9, 9, 9);
        back.BuildFromMatrix(m);
        // q and -q are the same rotation, so either may come back. The sign is taken from all four
        // components, since w alone is nearly zero for the half turns: about cos 1.5 = 0.07 for an
        // angle of 3.
        float sign = Dot(q, back) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.w, sign * q.w, kTolerance);
        EXPECT_NEAR(back.x, sign * q.x, kTolerance);
        EXPECT_NEAR(back.y, sign * q.y, kTolerance);
        EXPECT_NEAR(back.z, sign * q.z, kTolerance);
    }
}

// The matrix of a q is q's matrix times a's, as for Matrix::Mult; MakeClosest turns a quaternion
// into the hemisphere of another.
TEST(MathQuaternion, MultMatchesMatrixOrderAndMakeClosestFlips) {
    Quaternion a, b;
    a.BuildFromAngleYZX(0.3f, 0.7f, -0.4f);
    b.BuildFromAngleYZX(-1.2f, 0.2f, 2.0f);
    Matrix ma = identity, mb = identity, expected, actual = identity;
    a.ConvertToMatrix(&ma);
    b.ConvertToMatrix(&mb);
    // With b's matrix as the first factor, b acts before a in the quaternion product a b.
    expected.Mult(mb, ma);
    Quaternion ab = a;
    ab.Mult(b);
    ab.ConvertToMatrix(&actual);
    ExpectMatrixNear(actual, expected, kTolerance, "matrix of a b");
    // The expected value multiplies by a separate copy, while self is read and written at once.
    // Exact equality shows that Mult finishes reading before it stores.
    Quaternion self = a, selfExpected = a;
    selfExpected.Mult(Quaternion(a));
    self.Mult(self);
    EXPECT_EQ(self.w, selfExpected.w);
    EXPECT_EQ(self.z, selfExpected.z);

    Quaternion identityQ;
    identityQ.Identity();
    // The dot product with the identity is just w: -0.9 makes MakeClosest negate all four
    // components, 0.9 leaves them. Negation is exact, so the results are compared without a
    // tolerance.
    Quaternion flipped(-0.9f, 0.1f, -0.3f, 0.2f), kept(0.9f, 0.1f, -0.3f, 0.2f);
    flipped.MakeClosest(identityQ);
    kept.MakeClosest(identityQ);
    EXPECT_EQ(flipped.w, 0.9f);
    EXPECT_EQ(flipped.x, -0.1f);
    EXPECT_EQ(kept.w, 0.9f);
    EXPECT_EQ(kept.x, 0.1f);
}

TEST(MathQuaternion, SlerpEndsShorterArcAndLinearNearThreshold) {
    Quaternion a, b, opposite;
    a.BuildFromAngleYZX(0.1f, 0.2f, 0.3f);
    b.BuildFromAngleYZX(1.0f, -0.5f, 2.0f);
    // The same rotation as b with the opposite sign. Slerp has to flip the target and not the
    // start: the rows for t = 0 expect a itself, those for t = 1 expect b.
    opposite = Quaternion(-b.w, -b.x, -b.y, -b.z);
    // Rotations about Z by 0 and by an angle: half way is the half angle.
    Quaternion z0, z1, zHalf;
    z0.Identity();
    z1.BuildFromAngleYZX(0, 0, 1.6f);
    zHalf.BuildFromAngleYZX(0, 0, 0.8f);
    // 1 - a . b = 1 - cos(angle / 2): below 1/360 from about 0.149 radians of turn.
    Quaternion nearA, nearB, farB;
    nearA.Identity();
    // A turn of 0.14 gives 1 - cos 0.07, about 0.00245, below 1/360 (about 0.00278), so it takes
    // the linear form. The turn of 0.16 gives about 0.0032 and takes the spherical one.
    nearB.BuildFromAngleYZX(0.14f, 0, 0);
    farB.BuildFromAngleYZX(0.16f, 0, 0);

    struct Case {
        const char* what;
        Quaternion from, to;
        float t;
        Quaternion expected;
    };
    // The near and far rows can tell the two forms apart: half way, their w differ by about 0.0006
    // and 0.0008, far more than the tolerance. Half of the 0.16 turn is 0.08, whose quaternion is
    // (cos 0.04, sin 0.04, 0, 0).
    const Case cases[] = {
        {"t = 0", a, b, 0, a},
        {"t = 1", a, b, 1, b},
        {"t = 1, a . b < 0", a, opposite, 1, b},
        {"t = 0, a . b < 0", a, opposite, 0, a},
        {"half way about Z", z0, z1, 0.5f, zHalf},
        {"half way about Z, the other sign", z0, Quaternion(-z1.w, 0, 0, -z1.z), 0.5f, zHalf},
        {"near: linear", nearA, nearB, 0.5f,
         {0.5f * nearA.w + 0.5f * nearB.w, 0.5f * nearB.x, 0, 0}},
        {"near, a . b < 0: linear towards -b", nearA, Quaternion(-nearB.w, -nearB.x, 0, 0), 0.5f,
         {0.5f * nearA.w + 0.5f * nearB.w, 0.5f * nearB.x, 0, 0}},
        {"far: spherical", nearA, farB, 0.5f, {std::cos(0.04f), std::sin(0.04f), 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion r;
        r.Slerp(c.from, c.to, c.t);
        EXPECT_NEAR(r.w, c.expected.w, kTolerance) << c.what;
        EXPECT_NEAR(r.x, c.expected.x, kTolerance) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, kTolerance) << c.what;
        EXPECT_NEAR(r.z, c.expected.z, kTolerance) << c.what;
    }
    // The linear form is not renormalised: half way it is shorter than a unit quaternion.
    Quaternion linear;
    linear.Slerp(nearA, nearB, 0.5f);
    // The squared length half way is (1 + cos 0.07) / 2, about 0.9988.
    EXPECT_LT(Dot(linear, linear), 1.0f - 1e-5f);
    // Written over an operand.
    Quaternion over = a;
    over.Slerp(over, b, 1);
    EXPECT_NEAR(over.w, b.w, kTolerance);
    EXPECT_NEAR(over.z, b.z, kTolerance);
}

// The four-at-a-time conversion and slerp give the one-at-a-time results bit for bit, for every
// count (whole and part groups of four), angles beyond the sine's reduction and NaN included,
// and write nothing past the count.
TEST(MathQuaternion, FourAtATimeFormsMatchOneAtATime) {
    std::vector<Vector> angles;
    std::vector<float> weights;
    Randomizer random(11);
    for (int i = 0; i < 40; ++i) {
        angles.emplace_back(random.FloatSigned() * 7, random.FloatSigned() * 7, random.FloatSigned() * 7);
        weights.push_back(random.Float());
    }
    // For a given count the loop reads entries count to 2 x count - 1, so these special rows come
    // up in several counts and at different places in a group of four: entry 6 is third for count
    // 4, second for count 5 and first for count 6.
    angles[3] = Vector(9000.0f, -1e6f, 0.5f);
    angles[6] = Vector(std::nanf(""), 0.25f, -3.0f);
    angles[9] = Vector(0.0f, -0.0f, 8191.9f);
    weights[5] = 0;
    weights[7] = 1;
    // Compares bytes because == would reject equal NaNs and would accept -0 for 0.
    auto same = [](const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int count = 0; count <= 9; ++count) {
        // One element more than the count serves as a guard; 7 cannot be a component of a unit
        // quaternion. For count 0 the guard is the only element.
        std::vector<Quaternion> each(count + 1, Quaternion(7, 7, 7, 7));
        BuildEachFromAngleYZX(each.data(), angles.data() + count, count);
        std::vector<Quaternion> from(count + 1, Quaternion(7, 7, 7, 7)), to(count);
        for (int i = 0; i < count; ++i) {
            const Vector& a = angles[count + i];
            Quaternion one;
            one.BuildFromAngleYZX(a.x, a.y, a.z);
            EXPECT_TRUE(same(one, each[i])) << "build, count " << count << ", rotation " << i;
            from[i] = one;
            to[i].BuildFromAngleYZX(a.y, -a.z, a.x + 1);
        }
        EXPECT_EQ(each[count].w, 7.0f) << "count " << count;
        // SlerpEach reads its start values from the array it writes, so from is kept aside for the
        // one-at-a-time results.
        std::vector<Quaternion> slerped = from;
        SlerpEach(slerped.data(), to.data(), weights.data() + count, count);
        for (int i = 0; i < count; ++i) {
            Quaternion one;
            one.Slerp(from[i], to[i], weights[count + i]);
            EXPECT_TRUE(same(one, slerped[i])) << "slerp, count " << count << ", rotation " << i;
        }
        EXPECT_EQ(slerped[count].w, 7.0f) << "count " << count;
    }
}

TEST(MathRandomizer, SeedsSequenceAndRanges) {
    // Seed 0 stands for 0xFC7D2BA2; the first values of its sequence.
    Randomizer zero(0), stand(0xFC7D2BA2u), reseeded(5);
    // Seeding again must drop all state left by seed 5 and start the same sequence as construction
    // with 0.
    reseeded.Seed(0);
    const float first[] = {0.5463447570800781f, 0.45599305629730225f, 0.4707634449005127f, 0.9381084442138672f};
    for (float expected : first) {
        float f = zero.Float();
        EXPECT_EQ(f, expected);
        EXPECT_EQ(stand.Float(), f);
        EXPECT_EQ(reseeded.Float(), f);
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(zero.Float(), stand.Float()) << i;

    // The signed form takes the same step: its magnitude is the Float of a twin generator.
    Randomizer signedDraws(0), twin(0);
    int negative = 0;
    for (int i = 0; i < 1000; ++i) {
        float s = signedDraws.FloatSigned();
        EXPECT_EQ(std::fabs(s), twin.Float());
        negative += s < 0;
    }
    // About 500 negatives are expected with a standard deviation near 16, so the bounds are wide.
    // The seed is fixed, so each run counts the same draws.
    EXPECT_GT(negative, 400);
    EXPECT_LT(negative, 600);

    Randomizer r(0x12345678u);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1000000; ++i) {
        float f = r.Float();
        ASSERT_GE(f, 0.0f);
        // The upper end is excluded: a value that rounds up to 1 fails. ASSERT stops at the first
        // bad draw instead of reporting up to a million.
        ASSERT_LT(f, 1.0f);
        lowest = std::fmin(lowest, f);
        highest = std::fmax(highest, f);
    }
    // The lowest of a million even draws is typically near 1e-6, so this catches a generator that
    // does not reach the ends of its range.
    EXPECT_LT(lowest, 1e-4f);
    EXPECT_GT(highest, 1 - 1e-4f);
    for (int i = 0; i < 100000; ++i) {
        float s = r.FloatSigned();
        ASSERT_GT(s, -1.0f);
        ASSERT_LT(s, 1.0f);
    }
    // A range of 1 leaves 0 as the only result. Zero is not in the list, since no unsigned value
    // is below it.
    const unsigned ranges[] = {1, 2, 7, 1000, 0xFFFFFFFFu};
    for (unsigned n : ranges) {
        for (int i = 0; i < 10000; ++i) ASSERT_LT(r.IntRanged(n), n) << n;
    }
}

TEST(MathAngles, ATanCoordsAndPolarForms) {
    struct Case {
        float x, y, angle;
    };
    // The angles run from 0 up to 2π, so (4, -3) gives 2π - atan(0.75), about 5.64, and not a
    // negative angle. With x = 0 the expected angle is 0 for y of either sign.
    const Case cases[] = {
        {0, 5, 0},           {0, -5, 0},           {-1, 0, kPi},          {1, 0, 0},
        {2, 2, kPi / 4},     {-2, 2, 3 * kPi / 4}, {-2, -2, 5 * kPi / 4}, {2, -2, 7 * kPi / 4},
        {1, 1e6f, kPi / 2},  {-3, -1e-6f, kPi},    {4, -3, 2 * kPi - std::atan(0.75f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ATanCoords(c.x, c.y), c.angle, kTolerance) << c.x << ", " << c.y;
        float r = -1, angle = -1;
        CartesianToPolar(c.x, c.y, &r, &angle);
        // The tolerance is relative here: the radius of (1, 1e6) is a million, where the plain
        // tolerance is finer than a float can express.
        EXPECT_NEAR(r, std::hypot(c.x, c.y), kTolerance * r);
        EXPECT_EQ(angle, ATanCoords(c.x, c.y));
    }
    EXPECT_EQ(ATanCoords(-1, 0), kPi);
    float r = -1, angle = -1;
    // The origin has no angle; both outputs must still be written, which the starting -1 would
    // reveal.
    CartesianToPolar(0, 0, &r, &angle);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(angle, 0);

    struct Spherical {
        Vector p;
        float r, theta, phi;
    };
    // Theta lies in the XY plane and phi is measured from +Z. Theta fits atan(y / x), plus π when
    // x is negative: -π/4 for (1, -1) but 5π/4 for (-1, -1), unlike the range of ATanCoords. On
    // the Z axis theta is 0. The last point has r = sqrt(1 + 1 + 2) = 2 and phi = acos(sqrt(2) /
    // 2) = π/4.
    const Spherical spherical[] = {
        {{0, 1, 0}, 1, kPi / 2, kPi / 2},  {{-2, 0, 0}, 2, kPi, kPi / 2}, {{0, 0, 3}, 3, 0, 0},
        {{0, 0, -3}, 3, 0, kPi},           {{1, -1, 0}, std::sqrt(2.0f), -kPi / 4, kPi / 2},
        {{-1, -1, std::sqrt(2.0f)}, 2, 5 * kPi / 4, kPi / 4},
    };
    for (const Spherical& s : spherical) {
        float rr, theta, phi;
        CartesianToSpherical(s.p.x, s.p.y, s.p.z, &rr, &theta, &phi);
        EXPECT_NEAR(rr, s.r, kTolerance);
        EXPECT_NEAR(theta, s.theta, kTolerance);
        EXPECT_NEAR(phi, s.phi, kTolerance);
        Vector back;
        SphericalToCartesian(rr, theta, phi, &back.x, &back.y, &back.z);
        // Wider than the single checks because the errors of the radius and both angles add up in
        // each coordinate.
        ExpectVectorNear(back, s.p, kTolerance * 4, "spherical round trip");
    }
}

TEST(MathAlignedAllocation, BlocksAreAlignedAndInsideTheirRawBlock) {
    struct Case {
        unsigned long size;
        unsigned alignment, expectedAlignment;
    };
    // Alignments below the pointer size are raised to it: the raw address is kept below.
    const Case cases[] = {{100, 32, 32}, {1, 4, 8}, {0, 16, 16}, {1000, 64, 64}, {3, 0, 8}, {4096, 4096, 4096}};
    for (const Case& c : cases) {
        std::vector<unsigned char*> blocks;
        // Several at once, so that different raw offsets are taken.
        for (int i = 0; i < 8; ++i) {
            auto* p = static_cast<unsigned char*>(mallocaligned(c.size, c.alignment));
            // Holds for size 0 as well: the caller still gets a block that can be freed.
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expectedAlignment, 0u) << c.size << " / " << c.alignment;
            unsigned char* raw;
            // The word directly in front of the block holds the address of the raw allocation,
            // which is where freealigned can find it.
            std::memcpy(&raw, p - sizeof(void*), sizeof raw);
            // For size 100 and alignment 32 the slack is 32 + 8 = 40 bytes, so the block must
            // start between 8 and 40 bytes after the raw address and end within 140.
            unsigned long slack = c.expectedAlignment + sizeof(void*);
            EXPECT_GE(p - sizeof(void*), raw);
            EXPECT_LE(p + c.size, raw + c.size + slack);
            // The whole block is writable (the sanitizer build checks the bounds).
            std::memset(p, 0xA5, c.size);
            blocks.push_back(p);
        }
        // Freed only after all eight have been made, so that they exist side by side and the
        // allocator cannot hand out the same address each time.
        for (unsigned char* p : blocks) freealigned(p);
    }
    // A size whose slack would wrap around is refused.
    EXPECT_EQ(mallocaligned(static_cast<unsigned long>(-1) - 8, 32), nullptr);
    // Null has no raw address stored in front of it, so freealigned must return before looking
    // there.
    freealigned(nullptr);
}

}  // namespace
