// Cameras: defaults, the view mapping, clip codes and the sphere test, the lazy matrices of point
// and vector cameras, the projection handed to the device, and the camera chunk with its
// unusable fields.
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/scene_test_support.h"
#include "lighting_scenes.h"
#include "tCamera.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using scene_test::SceneTest;

// Kept in float, the precision of the camera's own values. Half of it is the expected default
// field of view.
constexpr float kPi = std::numbers::pi_v<float>;

// The tolerance suits results with little rounding; callers whose point has gone through more
// arithmetic can pass a wider one.
void ExpectVector(const Vector& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Rows are four floats apart, so row 2 is m[8], m[9] and m[10]; the fourth element is not checked.
void ExpectRow(const Matrix& m, int row, float x, float y, float z) {
    // Failures are reported from inside ExpectVector, so the trace is what tells the rows apart.
    SCOPED_TRACE("row " + std::to_string(row));
    ExpectVector(Vector(m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]), x, y, z);
}

using CameraTest = SceneTest;

TEST_F(CameraTest, ANewCameraHasTheDefaultsAndMapsCameraSpaceToTheView) {
    tVectorCamera camera;
    float fov = 0, aspect = 0;
    camera.GetFOV(&fov, &aspect);
    EXPECT_FLOAT_EQ(fov, kPi / 2);
    EXPECT_FLOAT_EQ(aspect, 4.0f / 3.0f);
    EXPECT_EQ(camera.GetNearPlane(), 1.0f);
    EXPECT_EQ(camera.GetFarPlane(), 1000.0f);
    // 1 / tan(fov / 2) is 1 for a quarter turn. Both scales are 1 although the aspect is 4/3, so
    // the aspect does not enter them.
    EXPECT_FLOAT_EQ(camera.GetProjectionScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetProjectionScaleY(), 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.GetWorldToCameraMatrix()->m[i], OrvanicMathLibrary::identity.m[i]);

    // The nines are a marker that shows whether a call wrote to its output.
    Vector out(9, 9, 9);
    EXPECT_TRUE(camera.CameraToView(Vector(1, 2, 4), &out));
    // x is 1 / 4 / 2 = 0.125 and y is 2 / 4 / 2 = 0.25, while the depth 4 comes through unchanged.
    ExpectVector(out, 0.125f, 0.25f, 4.0f);
    out = Vector(9, 9, 9);
    // At depth 0 there is nothing to divide by: the call returns false and leaves the output
    // alone.
    EXPECT_FALSE(camera.CameraToView(Vector(1, 2, 0), &out));
    ExpectVector(out, 9, 9, 9);

    // A camera moved back 10 sees the world point (1, 2, -6) where the default one sees (1, 2, 4).
    camera.SetPosition(Vector(0, 0, -10));
    EXPECT_TRUE(camera.WorldToView(Vector(1, 2, -6), &out));
    ExpectVector(out, 0.125f, 0.25f, 4.0f, 1e-5f);
}

TEST_F(CameraTest, ClipCodesAndTheSphereTestOfTheDefaultCamera) {
    tVectorCamera camera;
    // With the default camera a point is inside for depths from 1 to 1000, |x| up to the depth and
    // |y| up to 3/4 of it. At depth 4 the limits are 4 and 3, so x = 5 and y = 3.5 are out and y =
    // 2.9 is in. The last point, at depth 0.5, breaks three limits at once and must carry all
    // three bits.
    const struct {
        Vector point;
        unsigned int code;
    } points[] = {
        {{0, 0, 0.5f}, tCamera::CLIP_NEAR},
        {{0, 0, 2000}, tCamera::CLIP_FAR},
        {{5, 0, 4}, tCamera::CLIP_RIGHT},
        {{-5, 0, 4}, tCamera::CLIP_LEFT},
        {{0, 3.5f, 4}, tCamera::CLIP_TOP},
        {{0, -3.5f, 4}, tCamera::CLIP_BOTTOM},
        {{0, 2.9f, 4}, 0},
        {{0, 0, 4}, 0},
        {{5, 3.5f, 0.5f}, tCamera::CLIP_NEAR | tCamera::CLIP_TOP | tCamera::CLIP_RIGHT},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.point.x) + " " + std::to_string(p.point.y) + " " +
                     std::to_string(p.point.z));
        EXPECT_EQ(camera.PointClipCode(p.point), p.code);
        EXPECT_EQ(camera.PointVisibleCamera(p.point), p.code == 0);
    }
    // The sphere ends at depth 0.5 + 0.6 = 1.1, past the near plane at 1; with radius 0.4 it ends
    // at 0.9.
    EXPECT_TRUE(camera.SphereVisibleCamera(Vector(0, 0, 0.5f), 0.6f));  // reaches the near plane
    EXPECT_FALSE(camera.SphereVisibleCamera(Vector(0, 0, 0.5f), 0.4f));
    // The nearest point is at depth 1001, beyond the far plane at 1000.
    EXPECT_FALSE(camera.SphereVisibleCamera(Vector(0, 0, 1002), 1.0f));
    // The right plane is x = z, so the centre lies (20 - 10) / √2, about 7.07, outside it, more
    // than the radius.
    EXPECT_FALSE(camera.SphereVisibleCamera(Vector(20, 0, 10), 1.0f));  // right of the right plane
    // Here the centre is only 0.5 / √2, about 0.35, outside, so the sphere still reaches in.
    EXPECT_TRUE(camera.SphereVisibleCamera(Vector(10.5f, 0, 10), 1.0f));

    // The world-space forms go through the camera's matrices.
    camera.SetPosition(Vector(0, 0, -10));
    EXPECT_TRUE(camera.PointVisible(Vector(0, 0, 0)));
    // World z -9.5 is depth 0.5 for this camera, in front of the near plane; the sphere below
    // reaches depth 1.1.
    EXPECT_FALSE(camera.PointVisible(Vector(0, 0, -9.5f)));
    EXPECT_TRUE(camera.SphereVisible(Vector(0, 0, -9.5f), 0.6f));
}

// With the heading parallel to the up vector their cross product is zero and gives no side axis,
// so another up vector is needed.
TEST_F(CameraTest, APointCameraAimedAlongItsUpVectorTakesXAsUp) {
    tPointCamera camera;
    camera.SetTarget(Vector(0, 10, 0));
    // SetTarget only marks the matrices stale; the getter on the next line rebuilds them.
    EXPECT_FALSE(camera.MatricesValid());
    // A reference, not a copy, so the rows are checked before the camera is moved again.
    const Matrix& toWorld = *camera.GetCameraToWorldMatrix();
    EXPECT_TRUE(camera.MatricesValid());
    ExpectRow(toWorld, 2, 0, 1, 0);  // the heading
    ExpectRow(toWorld, 0, 0, 0, 1);  // (1, 0, 0) x heading
    ExpectRow(toWorld, 1, 1, 0, 0);

    // An ordinary aim: looking from (0, 0, -5) at the origin keeps the axes.
    camera.SetPosition(Vector(0, 0, -5));
    camera.SetTarget(Vector(0, 0, 0));
    Vector p;
    camera.WorldToCamera(Vector(1, 2, 0), &p);
    ExpectVector(p, 1, 2, 5);
    camera.GetWorldPosition(&p);
    ExpectVector(p, 0, 0, -5);
}

TEST_F(CameraTest, AVectorCameraRebuildsLazilyAndSetCameraMatrixDerivesTheInverse) {
    tVectorCamera camera;
    camera.SetPosition(Vector(3, 4, 5));
    Vector at;
    camera.GetWorldPosition(&at);  // right after SetPosition: rebuilt first
    ExpectVector(at, 3, 4, 5);

    // A matrix set directly is used as given; its inverse comes with it.
    Matrix turned = OrvanicMathLibrary::identity;
    // The turn matters: without it, an inverse that merely negated the translation would pass the
    // round trip below.
    turned.FillRotateY(kPi / 2);
    turned.FillTranslate(Vector(1, 0, 0));
    camera.SetCameraMatrix(&turned);
    Vector back;
    // The world point itself is not checked, only that WorldToCamera undoes CameraToWorld.
    camera.CameraToWorld(Vector(0, 0, 1), &at);
    camera.WorldToCamera(at, &back);
    ExpectVector(back, 0, 0, 1, 1e-6f);
    camera.GetWorldPosition(&at);
    ExpectVector(at, 1, 0, 0);
}

TEST_F(CameraTest, SetStateHandsTheProjectionToTheDevice) {
    tVectorCamera camera;
    camera.SetFOV(1.0f, 2.0f);
    camera.SetNearPlane(0.5f);
    camera.SetFarPlane(40.0f);
    camera.SetState();
    // The device takes near, far, field of view, aspect. Comparing the whole list also proves that
    // SetState makes no other recorded call.
    EXPECT_EQ(Device()->calls, (std::vector<std::string>{"SetCamera(0.5,40,1,2)"}));
}

TEST_F(CameraTest, ACameraChunkLoadsAVectorCameraWithUnitDirectionInEitherByteOrder) {
    for (zvtools::ByteOrder order : {zvtools::ByteOrder::Big, zvtools::ByteOrder::Little}) {
        zvtools::CameraFields fields;
        // Both cameras go into the same inventory section, so distinct names keep Find from
        // returning the first one in the second round.
        fields.name = order == zvtools::ByteOrder::Big ? "big" : "little";
        fields.fov = 1.2f, fields.aspect = 1.5f, fields.nearPlane = 0.25f, fields.farPlane = 300.0f;
        // Lengths 2 and 3 make the later scaling to unit length visible.
        fields.position = {0, 0, -10}, fields.direction = {0, 0, 2}, fields.up = {0, 3, 0};
        zvtools::SceneChunk root;
        root.Add(zvtools::CameraChunk(fields));
        LoadScene(root, order);
        tVectorCamera* camera = Find<tVectorCamera>(fields.name.c_str());
        ASSERT_NE(camera, nullptr);
        float fov, aspect;
        camera->GetFOV(&fov, &aspect);
        EXPECT_EQ(fov, 1.2f);
        EXPECT_EQ(aspect, 1.5f);
        EXPECT_EQ(camera->GetNearPlane(), 0.25f);
        EXPECT_EQ(camera->GetFarPlane(), 300.0f);
        Vector v;
        camera->GetDirection(&v);
        ExpectVector(v, 0, 0, 2);  // as stored until first use
        // Called for its side effect: the rebuild brings the stored direction and up vector to
        // unit length.
        camera->GetWorldToCameraMatrix();
        camera->GetDirection(&v);
        ExpectVector(v, 0, 0, 1);
        camera->GetUpVector(&v);
        ExpectVector(v, 0, 1, 0);
        camera->GetWorldPosition(&v);
        ExpectVector(v, 0, 0, -10);
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(CameraTest, UnusableCameraFieldsTakeTheirDefaultsWithOneWarning) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row holds four values for the file, then the four expected after loading. A bad field
    // is replaced alone, except that near and far depend on each other: for near 2000 and far 500,
    // the default far of 1000 would still lie before the near plane, so near falls back to 1 as
    // well.
    const struct Case {
        const char* name;
        float fov, aspect, nearPlane, farPlane;
        float wantFov, wantAspect, wantNear, wantFar;
    } cases[] = {
        {"zero fov", 0, 2, 0.5f, 50, kPi / 2, 2, 0.5f, 50},
        {"negative fov", -1, 2, 0.5f, 50, kPi / 2, 2, 0.5f, 50},
        {"half turn fov", kPi, 2, 0.5f, 50, kPi / 2, 2, 0.5f, 50},
        {"nan fov", nan, 2, 0.5f, 50, kPi / 2, 2, 0.5f, 50},
        {"zero aspect", 1, 0, 0.5f, 50, 1, 4.0f / 3.0f, 0.5f, 50},
        {"infinite aspect", 1, inf, 0.5f, 50, 1, 4.0f / 3.0f, 0.5f, 50},
        {"zero near", 1, 2, 0, 50, 1, 2, 1, 50},
        {"far before near", 1, 2, 10, 5, 1, 2, 10, 1000},
        {"far equal to near", 1, 2, 10, 10, 1, 2, 10, 1000},
        {"both far past 1000", 1, 2, 2000, 500, 1, 2, 1, 1000},
        {"every field", 0, -1, nan, nan, kPi / 2, 4.0f / 3.0f, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtools::CameraFields fields;
        fields.name = c.name;
        fields.fov = c.fov, fields.aspect = c.aspect, fields.nearPlane = c.nearPlane,
        fields.farPlane = c.farPlane;
        zvtools::SceneChunk root;
        root.Add(zvtools::CameraChunk(fields));
        LoadScene(root);
        tCamera* camera = Find<tCamera>(c.name);
        ASSERT_NE(camera, nullptr);
        float fov, aspect;
        camera->GetFOV(&fov, &aspect);
        EXPECT_FLOAT_EQ(fov, c.wantFov);
        EXPECT_FLOAT_EQ(aspect, c.wantAspect);
        EXPECT_EQ(camera->GetNearPlane(), c.wantNear);
        EXPECT_EQ(camera->GetFarPlane(), c.wantFar);
        // A field of view of 0 or NaN kept as it was would give an infinite or NaN scale.
        EXPECT_TRUE(std::isfinite(camera->GetProjectionScaleX()));
        EXPECT_GT(camera->GetProjectionScaleX(), 0.0f);
        const std::vector<std::string> warnings = TakeWarnings();
        // An assertion, because the next line reads warnings[0]. Even the row with four bad fields
        // must give a single warning, and TakeWarnings empties the list, so rows do not add up.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.name), std::string::npos) << warnings[0];
    }
    // Run-time setters take what they are given.
    tVectorCamera camera;
    camera.SetFOV(0.0f, 1.0f);
    // tan(0) is 0, so the scale becomes infinite; the replacement of bad values belongs to
    // loading, not to SetFOV.
    EXPECT_TRUE(std::isinf(camera.GetProjectionScaleX()));
    EXPECT_TRUE(TakeWarnings().empty());
}

}  // namespace
