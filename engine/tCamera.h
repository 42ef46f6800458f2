// Cameras: a field of view, an aspect ratio, near and far planes, and the two matrices between
// world and camera space. Camera space looks along +z, with x and y the picture's horizontal and
// vertical axes; the camera-to-world matrix has the camera's axes as rows 0 to 2 and its position
// as its translation. Derived cameras rebuild the matrices lazily: their setters mark them stale,
// and the next operation that needs them calls Update first.
//
// tPointCamera aims at a target point; tVectorCamera looks along a direction and is what scene
// files (chunk 0x2200, tCameraLoader) and camera animations make.
#pragma once
#include "math/orvMathVector.h"
#include "tEntity.h"
#include "tFileHandler.h"

class tCamera : public tEntity {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    // The clip-code bits of PointClipCode.
    enum ClipCode : unsigned int {
        CLIP_NEAR = 1,
        CLIP_FAR = 2,
        CLIP_TOP = 4,
        CLIP_BOTTOM = 8,
        CLIP_LEFT = 0x10,
        CLIP_RIGHT = 0x20,
    };

    ~tCamera() override = default;

    // fov is the full horizontal angle in radians, aspect width over height. Sets both projection
    // scales to (pi/2) / fov and the four side planes.
    virtual void SetFOV(float fov, float aspect);
    virtual void GetFOV(float* fov, float* aspect);
    virtual void SetNearPlane(float nearPlane) { this->nearPlane = nearPlane; }
    virtual float GetNearPlane() { return nearPlane; }
    virtual void SetFarPlane(float farPlane) { this->farPlane = farPlane; }
    virtual float GetFarPlane() { return farPlane; }
    virtual Matrix* GetWorldToCameraMatrix();
    virtual Matrix* GetCameraToWorldMatrix();
    virtual void CameraToWorld(const Vector& in, Vector* out);
    virtual void WorldToCamera(const Vector& in, Vector* out);
    // Camera space to the view's centred unit square: x and y divided by z and scaled by half the
    // projection scales (a point on the edge of the default view maps to +-0.5; no aspect
    // correction); z kept. False, with out unchanged, for z = 0.
    virtual bool CameraToView(const Vector& in, Vector* out);
    // WorldToCamera, then CameraToView.
    virtual bool WorldToView(const Vector& in, Vector* out);
    // A camera-space point whose clip code is 0.
    virtual bool PointVisibleCamera(const Vector& point);
    // A camera-space sphere against the near and far planes and the four side planes.
    virtual bool SphereVisibleCamera(const Vector& centre, float radius);
    // World-space forms of the two tests.
    virtual bool PointVisible(const Vector& point);
    virtual bool SphereVisible(const Vector& centre, float radius);
    // ClipCode bits of a camera-space point: far or else near, top or else bottom, right or else
    // left.
    virtual unsigned int PointClipCode(const Vector& point);
    // The camera-to-world matrix's translation.
    virtual void GetWorldPosition(Vector* position);
    // The camera-to-world matrix as given and its inverse; the stale mark is left as it is.
    virtual void SetCameraMatrix(Matrix* cameraToWorld);
    // Refreshes, then hands near, far, field of view and aspect to the render context.
    virtual void SetState();
    // world-to-camera = the orthonormal inverse of camera-to-world; derived cameras first rebuild
    // camera-to-world from their own values.
    virtual void Update();

    float GetProjectionScaleX() const { return scaleX; }
    float GetProjectionScaleY() const { return scaleY; }
    // Side planes through the camera's origin, normals pointing into the view: 0 and 1 bound x
    // (a point far along -x fails plane 0, far along +x plane 1), 2 and 3 bound y likewise.
    const Vector& GetPlane(int index) const { return planes[index & 3]; }
    bool MatricesValid() const { return matricesValid; }

protected:
    // Field of view pi/2, aspect 4/3, near 1, far 1000, identity matrices.
    tCamera();
    // Rebuilds the matrices when they are stale.
    void Refresh() {
        if (!matricesValid) Update();
    }

    float fieldOfView = 0.0f;
    float aspect = 0.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    Vector planes[4];
    Matrix worldToCamera;
    Matrix cameraToWorld;
    bool matricesValid = true;
};

class tPointCamera : public tCamera {
public:
    // At the origin, aimed at the origin, up (0, 1, 0), no roll.
    tPointCamera() = default;

    void SetPosition(const Vector& position);
    void SetTarget(const Vector& target);

    // Heading = target - position, normalised; a heading equal to the up vector takes (1, 0, 0)
    // as up instead (or (0, 1, 0) when the heading lies on x). The roll turns the basis first.
    void Update() override;

private:
    Vector position{0.0f, 0.0f, 0.0f};
    Vector target{0.0f, 0.0f, 0.0f};
    Vector up{0.0f, 1.0f, 0.0f};
    float roll = 0.0f;
};

class tVectorCamera : public tCamera {
public:
    // At the origin, looking along (0, 0, 1), up (0, 1, 0).
    tVectorCamera() = default;

    void SetPosition(const Vector& position);
    void SetDirection(const Vector& direction);
    void SetUpVector(const Vector& up);
    // After an Update the direction and up vector are unit length.
    void GetPosition(Vector* out) const { *out = position; }
    void GetDirection(Vector* out) const { *out = direction; }
    void GetUpVector(Vector* out) const { *out = up; }

    // Normalises direction and up in place; camera-to-world = FillHeading(direction, up) at the
    // position.
    void Update() override;

private:
    Vector position{0.0f, 0.0f, 0.0f};
    Vector direction{0.0f, 0.0f, 1.0f};
    Vector up{0.0f, 1.0f, 0.0f};
};

// Camera chunk 0x2200: name, version, field of view, aspect, near, far, position, direction, up
// (floats); a tVectorCamera. A field of view that is not finite or not in (0, pi), an aspect not
// finite or not above 0, a near plane not finite or not above 0, or a far plane not above the near
// one gets its default (pi/2, 4/3, 1, 1000; both planes when the default far plane is still not
// above the near one) and one warning, so no projection takes infinite, negative or undefined
// scales from a file.
class tCameraLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CAMERA_ID = 0x2200;

    tCameraLoader() : tSimpleChunkHandler(CAMERA_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
