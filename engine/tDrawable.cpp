/*
 * Gives drawables fallback bounds, a unit box and a sphere of radius 1, and an outline drawn from
 * the box. DisplayBoundingBox asks the virtual GetBoundingBox, so a class that overrides only the
 * bounds still gets a fitting outline. Without a platform or render device it draws nothing.
 */
#include "tDrawable.h"

#include "gcPrimStream.h"
#include "mddiRenderContext.h"
#include "tContext.h"
#include "tInventory.h"
#include "tPlatform.h"
#include "tShader.h"

using OrvanicMathLibrary::Vector;

namespace {

// The device shader of the inventory's "m3d_default" shader (null when it is not there).
mddiShader* DefaultDeviceShader(tPlatform* platform) {
    tContext* context = platform->GetContext();
    tInventory* inventory = context ? context->GetInventory() : nullptr;
    if (!inventory) return nullptr;
    tSafeEntityCaster<tShader> shaders;
    // The filter passes only a tShader or a class derived from it, which is what makes the
    // unchecked cast in As valid; the name on an entity of another class counts as not found.
    tShader* shader = tSafeEntityCaster<tShader>::As(inventory->Find(shaders, tEntity::MakeUID("m3d_default")));
    return shader ? shader->GetShader() : nullptr;
}

}  // namespace

void tDrawable::DisplayBoundingBox(mddiColour colour) {
    tPlatform* platform = tPlatform::GetPlatform();
    mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr;
    if (!device) return;
    tBox3D box;
    GetBoundingBox(&box);
    // Four faces are enough for all twelve edges: the two z faces give eight, and the two x faces
    // add the four along z while repeating the four along y.
    const Vector& l = box.low;
    const Vector& h = box.high;
    // Four closed strips: the low-z face, the high-z face, the high-x face, the low-x face.
    const Vector strips[4][5] = {
        {{l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {l.x, h.y, l.z}, {l.x, l.y, l.z}},
        {{h.x, h.y, h.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}},
        {{h.x, h.y, h.z}, {h.x, l.y, h.z}, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}},
        {{l.x, h.y, h.z}, {l.x, l.y, h.z}, {l.x, l.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}},
    };
    mddiShader* shader = DefaultDeviceShader(platform);
    for (const auto& strip : strips) {
        gcPrimStream* stream = device->BeginPrims(shader, PRIM_LINE_STRIP, MDDI_VERTEX_COLOUR, 5);
        if (stream)
            for (const Vector& v : strip) stream->Vertex(&v, colour);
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
