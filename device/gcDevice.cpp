// The console device and the device layer's entry.
#include "gcDevice.h"

#include "gcContext.h"
#include "gcDisplay.h"
#include "gcPrimBuffer.h"
#include "mddiBaseShader.h"

namespace {
// Constructed during static initialisation, before main. The shader types the device offers are
// installed into the registry by their own units' static initialisation, the first of them being
// the fallback for unknown names.
gcDevice s_Device;
}  // namespace

gcDevice* gcDevice::Get() {
    return &s_Device;
}

int mddiCreate(int major, int minor, mddiDevice** device) {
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

mddiTexture* gcDevice::NewTexture(mddiRenderContext*) {
    return nullptr;
}
mddiPrimBuffer* gcDevice::NewPrimBuffer(mddiRenderContext* context) {
    gcContext* console = dynamic_cast<gcContext*>(context);
    return console ? new gcPrimBuffer(console) : nullptr;
}

mddiShader* gcDevice::NewShader(mddiRenderContext* context, const char* type, const char*) {
    return mddiBaseShader::AllocateShader(context, type, nullptr);
}

void gcDevice::AddCustomShader(const char*, const char*) {}
