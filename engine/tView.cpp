/*
 * Prepares the device to draw one view and ends that state afterwards. BeginRender makes the view
 * current, then applies camera, viewport, lights, fog and an optional clear; EndRender must follow
 * it to clear the current view and deactivate the lights. The view holds a reference to its camera
 * and to the light in each used slot.
 */
#include "tView.h"

#include "mddiDevice.h"
#include "mddiRenderContext.h"
#include "tCamera.h"
#include "tContext.h"
#include "tDebug.h"
#include "tLight.h"
#include "tPlatform.h"

tView::~tView() {
    if (camera) camera->Release();
    RemoveAllLights();
}

void tView::SetCamera(tCamera* newCamera) {
    // The new reference comes first, so setting the current camera again cannot destroy it.
    if (newCamera) newCamera->AddRef();
    if (camera) camera->Release();
    camera = newCamera;
}

// Fills the lowest free slot and returns its index, or -1 with no reference taken when all are
// used. A light added twice takes two slots and two references. Null stores nothing, so the
// returned slot stays free.
int tView::AddLight(tLight* light) {
    for (int slot = 0; slot < MAX_LIGHTS; ++slot) {
        if (lights[slot]) continue;
        if (light) light->AddRef();
        lights[slot] = light;
        return slot;
    }
    return -1;
}

void tView::RemoveAllLights() {
    for (tLight*& light : lights) {
        if (light) light->Release();
        light = nullptr;
    }
}

void tView::BeginRender() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    if (!context) return;
    if (!camera) {
        tDebug::Message(tDebug::DEBUG_ERROR,
                        "tView::BeginRender: the view has no camera, nothing is rendered");
        return;
    }
    mddiRenderContext* device = context->GetRenderContext();
    mddiDisplay* display = context->GetDisplay();
    const float width = static_cast<float>(display->GetWidth());
    const float height = static_cast<float>(display->GetHeight());
    // The viewport is in fractions of the display, while the scissor takes whole pixels: a left
    // edge of 0.25 on a display 640 wide gives 160. Fractions of a pixel are cut off.
    const mddiRect pixels{
        static_cast<int32_t>(viewport.left * width), static_cast<int32_t>(viewport.top * height),
        static_cast<int32_t>(viewport.right * width), static_cast<int32_t>(viewport.bottom * height)};

    context->SetView(this);
    camera->SetState();
    device->SetViewWindow(viewport.left, viewport.top, viewport.right, viewport.bottom);
    device->SetScissor(&pixels);
    device->SetAmbientLight(ambient);
    context->LoadViewMatrix(camera->GetWorldToCameraMatrix(), camera->GetCameraToWorldMatrix());

    // Device lights are packed: empty slots take none.
    unsigned int deviceLight = 0;
    // With lights in slots 0 and 2 only, they become device lights 0 and 1.
    for (tLight* light : lights)
        if (light) light->Activate(deviceLight++);

    if (fogEnabled) {
        device->EnableFog(true);
        device->SetFog(fogColour, fogNear, fogFar);
    } else {
        device->EnableFog(false);
    }
    // The scissor limits the clear to the viewport.
    if (clearMask) {
        device->SetClearColour(clearColour);
        device->SetClearDepth(clearDepth);
        device->SetClearStencil(clearStencil);
        device->Clear(clearMask);
    }
}

// Does not depend on BeginRender having got past its early returns: the lights are deactivated
// even without a context.
void tView::EndRender() {
    tPlatform* platform = tPlatform::GetPlatform();
    if (tContext* context = platform ? platform->GetContext() : nullptr) context->SetView(nullptr);
    for (tLight* light : lights)
        if (light) light->Deactivate();
}

// Maps a point of the view to display coordinates centred on 0, with y upwards. For a viewport
// covering the right half (left 0.5, right 1), x = 0 gives 0 + 0.5 x 0.5 = 0.25, the middle of
// that half. Without a camera the aspect stays 1.
void tView::ViewToScreen(const Vector& in, Vector* out) {
    float fov = 0.0f, aspect = 1.0f;
    if (camera) camera->GetFOV(&fov, &aspect);
    out->x = (viewport.left - 0.5f) + (in.x + 0.5f) * (viewport.right - viewport.left);
    out->y = (0.5f - viewport.top) + (in.y * aspect - 0.5f) * (viewport.bottom - viewport.top);
    out->z = in.z;
}
