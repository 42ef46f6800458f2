#include "tDrawable.h"

#include "mddiRenderContext.h"
#include "tContext.h"
#include "tPlatform.h"

using OrvanicMathLibrary::Vector;

namespace {

// The device shader of the inventory's "m3d_default" shader. The engine has no shader class yet,
// so there is none and the outline goes to the device without a shader.
mddiShader* DefaultDeviceShader() {
    return nullptr;
}

}  // namespace

void tDrawable::DisplayBoundingBox(mddiColour colour) {
    tPlatform* platform = tPlatform::GetPlatform();
    mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr;
    if (!device) return;
    tBox3D box;
    GetBoundingBox(&box);
    (void)colour;
    mddiShader* shader = DefaultDeviceShader();
    for (int strip = 0; strip < 4; ++strip) {
        gcPrimStream* stream = device->BeginPrims(shader, PRIM_LINE_STRIP, MDDI_VERTEX_COLOUR, 5);
        device->EndPrims(stream);
    }
}

void tDrawable::DisplayBoundingSphere(mddiColour) {}

void tDrawable::GetBoundingBox(tBox3D* box) {
    if (!box) return;
    box->low = Vector(0.0f, 0.0f, 0.0f);
    box->high = Vector(1.0f, 1.0f, 1.0f);
}

void tDrawable::GetBoundingSphere(tSphere* sphere) {
    if (!sphere) return;
    sphere->centre = Vector(0.0f, 0.0f, 0.0f);
    sphere->radius = 1.0f;
}
