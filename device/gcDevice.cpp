// The console device and the device layer's entry.
#include "gcDevice.h"

#include "ShadowShader.h"
#include "SimpleShader.h"
#include "gcContext.h"
#include "gcDisplay.h"
#include "gcPrimBuffer.h"
#include "gcTexture.h"
#include "gcTwoTextureShaders.h"
#include "mddiBaseShader.h"

namespace {
// Constructed during static initialisation, before main; then the shader types the device offers
// are installed into the registry in their order, the first being the fallback for unknown names.
gcDevice s_Device;
// Must stay below s_Device: objects in one source file are constructed in the order they are
// written, so the device exists before the first shader type is registered. The order of the calls
// below is the registry's order, and a different first call would change what an unknown shader
// name gives.
struct InstallShaders {
    InstallShaders() {
        SimpleShader::Install();
        ShadowShader::Install();
        gcLightMapShader::Install();
        gcErrorShader::Install();
        gcBumpMapShader::Install();
        gcEnvironmentShader::Install();
        gcBoardReflShader::Install();
        gcLayeredShader::Install();
    }
} s_InstallShaders;
}  // namespace

gcDevice* gcDevice::Get() {
    return &s_Device;
}

int mddiCreate(int major, int minor, mddiDevice** device) {
    // Both numbers must match exactly. With version 14.5, a request for 14.4 or 14.6 sets the
    // caller's pointer to null and returns MDDI_ERROR_WRONG_VERSION; a null `device` still gets
    // the result code.
    const bool match = major == MDDI_VERSION_MAJOR && minor == MDDI_VERSION_MINOR;
    if (device) *device = match ? &s_Device : nullptr;
    return match ? MDDI_ERROR_NONE : MDDI_ERROR_WRONG_VERSION;
}

int gcDevice::GetLibraryInfo(mddiLibInfo* info) {
    if (info) *info = mddiLibInfo{MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, 1, 9};
    return 1;
}

mddiDisplay* gcDevice::NewDisplay(int) {
    gcDisplay* display = new gcDisplay();
    // The new display has no buffers yet, and its SwapBuffers does nothing until InitDisplay has
    // succeeded.
    if (display && display->GetLastError() != MDDI_ERROR_NONE) {
        display->Release();
        return nullptr;
    }
    return display;
}

mddiRenderContext* gcDevice::NewRenderContext(mddiDisplay* display) {
    gcDisplay* console = dynamic_cast<gcDisplay*>(display);
    if (!console) return nullptr;
    gcContext* context = new gcContext(this, console);
    if (context && context->GetLastError() != MDDI_ERROR_NONE) {
        context->Release();
        return nullptr;
    }
    return context;
}

mddiTexture* gcDevice::NewTexture(mddiRenderContext* context) {
    // A null or foreign context turns into null in the cast and is still handed to the texture,
    // whereas NewPrimBuffer refuses one.
    gcTexture* texture = new gcTexture(dynamic_cast<gcContext*>(context));
    if (texture && texture->GetLastError() != MDDI_ERROR_NONE) {
        texture->Release();
        return nullptr;
    }
    return texture;
}
mddiPrimBuffer* gcDevice::NewPrimBuffer(mddiRenderContext* context) {
    gcContext* console = dynamic_cast<gcContext*>(context);
    return console ? new gcPrimBuffer(console) : nullptr;
}

mddiShader* gcDevice::NewShader(mddiRenderContext* context, const char* type, const char*) {
    return mddiBaseShader::AllocateShader(context, type, nullptr);
}

void gcDevice::AddCustomShader(const char*, const char*) {}
