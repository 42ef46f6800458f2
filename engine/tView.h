// A view: one rendering pass with a camera, a viewport on the display, up to 32 lights, an ambient
// colour, fog and clear settings of its own. Scenes are drawn between BeginRender and EndRender;
// in between the render context knows the view as its current view.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tRefCounted.h"

class tCamera;
class tLight;

class tView : public tRefCounted {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    static constexpr int MAX_LIGHTS = 32;

    // The whole display, no camera, ambient 0xFF101010, clear of colour 0xFF000000, depth 1 and
    // stencil 0 with mask 3, fog off (white, 0 to 0), no lights.
    tView() = default;
    // Releases the camera and the lights.
    ~tView() override;

    // Takes a reference on the new camera and releases the old one.
    void SetCamera(tCamera* camera);
    tCamera* GetCamera() const { return camera; }
    void SetAmbientLight(mddiColour colour) { ambient = colour; }
    mddiColour GetAmbientLight() const { return ambient; }
    // Into the first empty slot, with a reference taken; the slot, or -1 when all 32 are taken
    // (nothing is taken then).
    int AddLight(tLight* light);
    // Releases and empties every slot.
    void RemoveAllLights();
    tLight* GetLight(int slot) const { return slot >= 0 && slot < MAX_LIGHTS ? lights[slot] : nullptr; }

    // Makes this the context's current view and hands the device the camera's projection, the
    // viewport (as view window and as scissor), the ambient light, the camera's matrices, the
    // lights (device lights 0, 1, ... in slot order, empty slots taking none), the fog and, with a
    // clear mask, a clear of the viewport. A view without a camera renders nothing (an error is
    // logged).
    void BeginRender();
    // The context has no current view any more; every light gives its device slot up.
    void EndRender();
    // A point of the view's centred unit square (x, y from -0.5 to 0.5, y up) to the same square of
    // the whole display, with the camera's aspect (1 without a camera).
    void ViewToScreen(const Vector& in, Vector* out);

    // Written by the application before BeginRender.
    struct Viewport {
        float left, top, right, bottom;  // fractions of the display
    } viewport = {0.0f, 0.0f, 1.0f, 1.0f};
    mddiColour clearColour = 0xFF000000u;
    float clearDepth = 1.0f;
    uint32_t clearStencil = 0;
    uint32_t clearMask = 3;  // the device's clear bits; 0 clears nothing
    mddiColour fogColour = 0xFFFFFFFFu;
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    bool fogEnabled = false;
    // Each light in a slot is held with one reference (AddLight takes it, RemoveAllLights and the
    // destructor give it back); empty slots are null.
    tLight* lights[MAX_LIGHTS] = {};

private:
    tCamera* camera = nullptr;  // one reference
    mddiColour ambient = 0xFF101010u;
};
