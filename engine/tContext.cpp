/*
 * Joins a display and its render context with the services used while drawing: matrix stack,
 * inventory and loader. A frame runs from BeginFrame, which clears and resets the stack, through
 * LoadViewMatrix, which puts the view on it, to EndFrame, which runs platform tasks and load
 * callbacks before the optional swap. The stack's matrix maps object to view space, and the
 * inverse view kept beside it leads back to world space.
 */
#include "tContext.h"

#include <new>

#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "mddiRenderContext.h"
#include "tCamera.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"

namespace {
// An extension the engine asks every render context for; the console offers none.
constexpr unsigned int kOptionalExtension = 0x500003;
}  // namespace

tContext::tContext(mddiDevice* dev, mddiDisplay* disp, mddiRenderContext* context)
    : device(dev), renderContext(context), display(disp) {
    // All three pointers are used unchecked and must not be null; the destructor gives these
    // references back in reverse order.
    device->AddRef();
    display->AddRef();
    renderContext->AddRef();
    renderContext->SetFillMode(FILL_SOLID);
    renderContext->EnableZBuffer(true);
    viewMatrix.Identity();
    cameraMatrix.Identity();
    worldMatrix.Identity();
    matrixStack = new (std::nothrow) tMddiMatrixStack(renderContext, MATRIX_MODELVIEW);
    inventory = new (std::nothrow) tInventory();
    if (inventory) inventory->AddRef();
    loadManager = new (std::nothrow) tLoadManager(64);
    if (loadManager) {
        loadManager->AddRef();
        loadManager->SetDefaultStore(inventory);
    }
    // A device object of another kind behind the id is not taken.
    if (mddiObject* skinning = renderContext->GetExtension(MDDI_EXT_HARDWARE_SKINNING)) {
        hardwareSkinning = dynamic_cast<mddiExtHardwareSkinning*>(skinning);
        if (hardwareSkinning) hardwareSkinning->AddRef();
        else skinning->Release();
    }
    optionalExtension = renderContext->GetExtension(kOptionalExtension);
    if (optionalExtension) optionalExtension->AddRef();
}

tContext::~tContext() {
    if (optionalExtension) optionalExtension->Release();
    if (hardwareSkinning) hardwareSkinning->Release();
    // Queued loads end first, into the inventory.
    if (loadManager) loadManager->Release();
    if (inventory) inventory->Release();
    // The stack was built on the render context, so it goes before that reference is given up.
    delete matrixStack;
    renderContext->Release();
    display->Release();
    device->Release();
}

void tContext::Setup() {
    tShader* shader = new (std::nothrow) tShader();
    if (!shader) return;
    shader->SetName("m3d_default");
    inventory->Store(shader);
}

void tContext::BeginFrame() {
    ++frameCount;
    renderContext->BeginFrame();
    if (clearMask) {
        const int height = display->GetHeight();
        const int width = display->GetWidth();
        renderContext->SetClearColour(clearColour);
        renderContext->SetClearDepth(clearDepth);
        renderContext->SetClearStencil(clearStencil);
        const mddiRect whole{0, 0, width, height};
        // Set to the whole display first, so that a smaller rectangle from earlier drawing does
        // not confine the clear.
        renderContext->SetScissor(&whole);
        renderContext->Clear(clearMask);
    }
    // viewMatrix and cameraMatrix keep their old values here, so LoadViewMatrix has to follow
    // before world positions are asked for.
    matrixStack->LoadIdentity();
}

void tContext::EndFrame(bool swap) {
    renderContext->EndFrame();
    if (tPlatform* platform = tPlatform::GetPlatform()) platform->CycleTasks();
    if (loadManager) loadManager->TriggerCallbacks();
    if (swap) SwapBuffers();
}

void tContext::SwapBuffers() { display->SwapBuffers(true); }

void tContext::LoadViewMatrix(Matrix* view, Matrix* inverse) {
    if (!view) return;
    viewMatrix = *view;
    if (inverse) {
        // A given inverse is taken as it is, so it must match the view.
        cameraMatrix = *inverse;
    } else {
        cameraMatrix = viewMatrix;
        cameraMatrix.InvertOrtho();
    }
    matrixStack->Load(viewMatrix);
}

tContext::Matrix& tContext::GetWorldMatrix() {
    // Object-to-view times view-to-world leaves object-to-world: an object at x = 5 seen from x =
    // 2 has 3 on the stack, and adding 2 gives 5 back. The next call overwrites the member whose
    // reference is returned.
    worldMatrix.Mult(*matrixStack->GetMatrix(), cameraMatrix);
    return worldMatrix;
}

void tContext::ObjectToWorld(const Vector& in, Vector* out) {
    if (!out) return;
    GetWorldMatrix().Transform(in, out);
}

void tContext::WorldToView(const Vector& in, Vector* out) {
    // Only a rendering view's camera maps world to view space.
    tCamera* camera = view ? view->GetCamera() : nullptr;
    // out keeps its old value when there is no camera or the point's depth is 0.
    if (camera) camera->WorldToView(in, out);
}
