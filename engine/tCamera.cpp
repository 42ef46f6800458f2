/*
 * Keeps a camera's two matrices and its viewing volume, projects points, tests points and spheres
 * against that volume, and builds cameras from scene chunks. The derived cameras' setters store a
 * value and clear matricesValid; the next Refresh calls the overridden Update, which rebuilds
 * cameraToWorld and has the base class derive worldToCamera from it. World-space queries transform
 * the point and pass it to their camera-space forms, which use no matrix and so need no refresh.
 */
#include "tCamera.h"

#include <cmath>
#include <new>
#include <numbers>

#include "mddiRenderContext.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tPlatform.h"

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr float kDefaultFov = kHalfPi;
constexpr float kDefaultAspect = 4.0f / 3.0f;
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 1000.0f;

}  // namespace

tCamera::tCamera() {
    worldToCamera.Identity();
    cameraToWorld.Identity();
    SetFOV(kDefaultFov, kDefaultAspect);
    nearPlane = kDefaultNear;
    farPlane = kDefaultFar;
}

void tCamera::SetFOV(float fov, float aspectRatio) {
    fieldOfView = fov;
    aspect = aspectRatio;
    scaleX = scaleY = kHalfPi / fov;
    const float h = fov * 0.5f;
    // The vertical half angle follows from tan(v) = tan(h) / aspect. For pi/2 and 4/3, tan(h) is 1
    // and tan(v) 0.75, so cv is 0.8, sv 0.6 and planes[2] (0, -0.8, 0.6).
    const float v = std::atan(std::tan(h) / aspectRatio);
    const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
    // The normals have unit length, so a dot product with one is a signed distance that
    // SphereVisibleCamera can compare with a radius.
    planes[0] = Vector(ch, 0.0f, sh);
    planes[1] = Vector(-ch, 0.0f, sh);
    planes[2] = Vector(0.0f, -cv, sv);
    planes[3] = Vector(0.0f, cv, sv);
}

void tCamera::GetFOV(float* fov, float* aspectRatio) {
    if (fov) *fov = fieldOfView;
    if (aspectRatio) *aspectRatio = aspect;
}

tCamera::Matrix* tCamera::GetWorldToCameraMatrix() {
    Refresh();
    return &worldToCamera;
}

tCamera::Matrix* tCamera::GetCameraToWorldMatrix() {
    Refresh();
    return &cameraToWorld;
}

void tCamera::CameraToWorld(const Vector& in, Vector* out) {
    Refresh();
    cameraToWorld.Transform(in, out);
}

void tCamera::WorldToCamera(const Vector& in, Vector* out) {
    Refresh();
    worldToCamera.Transform(in, out);
}

bool tCamera::CameraToView(const Vector& in, Vector* out) {
    // Only a depth of 0 is refused. A point behind the camera still gets a result, with the signs
    // of x and y reversed and z negative.
    if (in.z == 0.0f) return false;
    out->x = 0.5f * scaleX * (in.x / in.z);
    out->y = 0.5f * scaleY * (in.y / in.z);
    out->z = in.z;
    return true;
}

bool tCamera::WorldToView(const Vector& in, Vector* out) {
    Vector camera;
    WorldToCamera(in, &camera);
    return CameraToView(camera, out);
}

bool tCamera::PointVisibleCamera(const Vector& point) {
    return PointClipCode(point) == 0;
}

bool tCamera::SphereVisibleCamera(const Vector& c, float r) {
    if (c.z + r < nearPlane || c.z - r > farPlane) return false;
    // The first two normals have no y part and the last two no x part, so two products give the
    // whole distance. A sphere fails only when it lies wholly behind one plane; just outside a
    // corner it can still pass.
    for (int i = 0; i < 2; ++i)
        if (c.x * planes[i].x + c.z * planes[i].z < -r) return false;
    for (int i = 2; i < 4; ++i)
        if (c.y * planes[i].y + c.z * planes[i].z < -r) return false;
    return true;
}

bool tCamera::PointVisible(const Vector& point) {
    Vector camera;
    WorldToCamera(point, &camera);
    return PointVisibleCamera(camera);
}

bool tCamera::SphereVisible(const Vector& centre, float radius) {
    Vector camera;
    WorldToCamera(centre, &camera);
    return SphereVisibleCamera(camera, radius);
}

unsigned int tCamera::PointClipCode(const Vector& p) {
    unsigned int code = 0;
    const float sx = p.x * scaleX, sy = p.y * scaleY;
    if (p.z > farPlane) code |= CLIP_FAR;
    else if (p.z < nearPlane) code |= CLIP_NEAR;
    // A point on a boundary counts as inside: with scale 1, aspect 4/3 and z = 10, x may reach 10
    // and y 7.5. Behind the camera both tests of a pair can hold and the first wins, so (0, 0, -5)
    // in the default view gives near, top and right, 0x25.
    if (sy * aspect > p.z) code |= CLIP_TOP;
    else if (-sy * aspect > p.z) code |= CLIP_BOTTOM;
    if (sx > p.z) code |= CLIP_RIGHT;
    else if (-sx > p.z) code |= CLIP_LEFT;
    return code;
}

void tCamera::GetWorldPosition(Vector* position) {
    Refresh();
    *position = Vector(cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14]);
}

void tCamera::SetCameraMatrix(Matrix* matrix) {
    if (!matrix) return;
    cameraToWorld = *matrix;
    // The base version is named so that a derived Update does not rebuild cameraToWorld over the
    // matrix just given. If the matrices are marked stale, the next Refresh still replaces it from
    // the camera's own values.
    tCamera::Update();
}

void tCamera::SetState() {
    Refresh();
    tPlatform* platform = tPlatform::GetPlatform();
    if (mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr)
        device->SetCamera(nearPlane, farPlane, fieldOfView, aspect);
}

void tCamera::Update() {
    worldToCamera = cameraToWorld;
    worldToCamera.InvertOrtho();
}

// ---- Point camera ----

void tPointCamera::SetPosition(const Vector& p) {
    position = p;
    matricesValid = false;
}

void tPointCamera::SetTarget(const Vector& t) {
    target = t;
    matricesValid = false;
}

void tPointCamera::Update() {
    Vector heading(target.x - position.x, target.y - position.y, target.z - position.z);
    heading.Normalize();
    Matrix basis = OrvanicMathLibrary::identity;
    if (heading.x * up.x + heading.y * up.y + heading.z * up.z == 1.0f) {
        // With heading and up both (0, 1, 0) the dot product is 1 and up cannot fix the sideways
        // axis; heading.y is not 0, so (1, 0, 0) stands in.
        const Vector substitute =
            heading.y != 0.0f || heading.z != 0.0f ? Vector(1.0f, 0.0f, 0.0f) : Vector(0.0f, 1.0f, 0.0f);
        basis.FillHeading(heading, substitute);
    } else {
        basis.FillHeading(heading, up);
    }
    Matrix turn = OrvanicMathLibrary::identity;
    turn.FillRotateZ(roll);
    cameraToWorld.Mult(turn, basis);
    // Mult writes the whole matrix, so the position goes in after it and before the inverse is
    // taken.
    cameraToWorld.FillTranslate(position);
    tCamera::Update();
    matricesValid = true;
}

// ---- Vector camera ----

void tVectorCamera::SetPosition(const Vector& p) {
    position = p;
    matricesValid = false;
}

void tVectorCamera::SetDirection(const Vector& d) {
    direction = d;
    matricesValid = false;
}

void tVectorCamera::SetUpVector(const Vector& u) {
    up = u;
    matricesValid = false;
}

void tVectorCamera::Update() {
    direction.Normalize();
    up.Normalize();
    cameraToWorld = OrvanicMathLibrary::identity;
    cameraToWorld.FillHeading(direction, up);
    cameraToWorld.FillTranslate(position);
    tCamera::Update();
    matricesValid = true;
}

// ---- Loader ----

tEntity* tCameraLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    float fov = chunks->GetFloat();
    float aspect = chunks->GetFloat();
    float nearPlane = chunks->GetFloat();
    float farPlane = chunks->GetFloat();
    tCamera::Vector vectors[3];  // position, direction, up
    for (tCamera::Vector& v : vectors) {
        v.x = chunks->GetFloat();
        v.y = chunks->GetFloat();
        v.z = chunks->GetFloat();
    }

    // Fields that would give the projection infinite, negative or undefined scales take their
    // defaults.
    const char* replaced[4] = {};
    int replacements = 0;
    auto replace = [&](float& field, float value, const char* what) {
        field = value;
        // Names are compared by address, so a field replaced twice is listed once and four slots
        // are enough.
        for (int i = 0; i < replacements; ++i)
            if (replaced[i] == what) return;
        replaced[replacements++] = what;
    };
    // At pi the half angle would be pi/2, where the tangent SetFOV takes has no finite value.
    if (!std::isfinite(fov) || !(fov > 0.0f) || !(fov < std::numbers::pi_v<float>))
        replace(fov, kDefaultFov, "field of view");
    if (!std::isfinite(aspect) || !(aspect > 0.0f)) replace(aspect, kDefaultAspect, "aspect ratio");
    static const char* const kNearField = "near plane";
    if (!std::isfinite(nearPlane) || !(nearPlane > 0.0f)) replace(nearPlane, kDefaultNear, kNearField);
    // The near plane is settled first because far is measured against it. Near 2000 with far 1500
    // gives far 1000, still not above 2000, so near falls back to 1 as well.
    if (!std::isfinite(farPlane) || !(farPlane > nearPlane)) {
        replace(farPlane, kDefaultFar, "far plane");
        if (!(farPlane > nearPlane)) replace(nearPlane, kDefaultNear, kNearField);
    }
    if (replacements) {
        tDebugLog& log = tDebug::Log(tDebug::DEBUG_WARNING);
        log << "tCameraLoader - camera " << name << ": unusable ";
        for (int i = 0; i < replacements; ++i) log << (i ? ", " : "") << replaced[i];
        log << "; the default is used" << LOG_END;
    }

    tVectorCamera* camera = new (std::nothrow) tVectorCamera();
    if (!camera) return nullptr;
    camera->SetName(name);
    camera->SetFOV(fov, aspect);
    camera->SetNearPlane(nearPlane);
    camera->SetFarPlane(farPlane);
    camera->SetPosition(vectors[0]);
    camera->SetDirection(vectors[1]);
    camera->SetUpVector(vectors[2]);
    return camera;
}
