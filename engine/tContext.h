// The render context: owns the inventory and the matrix stack, holds the device interface's
// device, display and render context, frames each picture (BeginFrame, EndFrame) and keeps the
// matrices that relate object, world and camera space while a view renders.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"

class mddiDevice;
class mddiDisplay;
class mddiRenderContext;
class mddiExtHardwareSkinning;
class mddiObject;
class tInventory;
class tLoadManager;
class tMatrixStack;
class tView;

// The engine's matrix types; every one is served by the model/world stack.
enum m3dMatrixType : int { M3D_MATRIX_WORLD = 0 };

class tContext {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    // Takes a reference on each device object; sets fill mode 0 and the depth buffer on; makes
    // the matrix stack (model/world type), the inventory and the load manager (64 file handlers,
    // the inventory as its default store, its load task started), and takes the hardware-skinning
    // extension (and the optional 0x500003 one) when the render context offers them.
    tContext(mddiDevice* device, mddiDisplay* display, mddiRenderContext* renderContext);
    ~tContext();
    tContext(const tContext&) = delete;
    tContext& operator=(const tContext&) = delete;

    // False when the matrix stack, inventory or load manager could not be allocated.
    bool IsComplete() const { return matrixStack && inventory && loadManager; }

    // Stores the shader "m3d_default" (a "simple" device shader) in the inventory's current
    // section. Runs once the platform holds the context, whose device makes the shader.
    void Setup();

    // Counts the frame and starts the device's; with a clear mask, clears the whole display
    // (scissor 0, 0 to width, height) with the clear values; then the matrix stack's identity.
    void BeginFrame();
    // Ends the device's frame, gives the tasks their turn (CycleTasks), reports the finished
    // queued loads (TriggerCallbacks), and swaps the display's buffers only when swap is true.
    void EndFrame(bool swap);
    // The display's SwapBuffers without a wait.
    void SwapBuffers();

    void SetView(tView* v) { view = v; }
    tView* GetView() const { return view; }
    tMatrixStack* GetMatrixStack(m3dMatrixType) { return matrixStack; }

    // viewMatrix = the view matrix; cameraMatrix = the inverse given, or the view matrix's
    // orthonormal inverse; the matrix stack's top becomes the view matrix. Null is ignored.
    void LoadViewMatrix(Matrix* viewMatrix, Matrix* inverse);
    // The object-to-world matrix of what is being drawn: the stack's top x cameraMatrix (kept in
    // worldMatrix).
    Matrix& GetWorldMatrix();
    // out = in as a point through GetWorldMatrix.
    void ObjectToWorld(const Vector& in, Vector* out);
    // Through the rendering view's camera; outside a view the output is left as it is.
    void WorldToView(const Vector& in, Vector* out);

    mddiExtHardwareSkinning* GetHardwareSkinning() const { return hardwareSkinning; }
    tInventory* GetInventory() const { return inventory; }
    tLoadManager* GetLoadManager() const { return loadManager; }
    mddiDevice* GetDevice() const { return device; }
    mddiDisplay* GetDisplay() const { return display; }
    mddiRenderContext* GetRenderContext() const { return renderContext; }
    uint32_t GetFrameCount() const { return frameCount; }
    const Matrix& GetViewMatrix() const { return viewMatrix; }
    const Matrix& GetCameraMatrix() const { return cameraMatrix; }

    // Written by the application before BeginFrame.
    mddiColour clearColour = 0xFF000000u;
    float clearDepth = 1.0f;
    uint32_t clearStencil = 0;
    uint32_t clearMask = 0;  // the device's clear bits; 0 clears nothing

private:
    tInventory* inventory = nullptr;      // one reference
    tLoadManager* loadManager = nullptr;  // one reference
    uint32_t frameCount = 0;
    tMatrixStack* matrixStack = nullptr;
    tView* view = nullptr;
    Matrix viewMatrix;    // world to camera
    Matrix cameraMatrix;  // camera to world
    Matrix worldMatrix;   // scratch of GetWorldMatrix
    mddiDevice* device;
    mddiRenderContext* renderContext;
    mddiDisplay* display;
    mddiExtHardwareSkinning* hardwareSkinning = nullptr;  // one reference, may be null
    mddiObject* optionalExtension = nullptr;              // one reference, may be null
};
