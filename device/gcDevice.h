// The console's device: the one object mddiCreate hands out, factory of every other device object.
#pragma once

#include "mddiDevice.h"

class gcDevice final : public mddiDevice {
public:
    // 14, 5, 1, 9; returns 1.
    int GetLibraryInfo(mddiLibInfo* info) override;
    // A new gcDisplay (the number is ignored) if it reports no error; otherwise it is destroyed
    // and the result is null.
    mddiDisplay* NewDisplay(int display) override;
    // A new console context on the display if it reports no error, else null. The display must
    // be one of this device's (a gcDisplay); any other gives null.
    mddiRenderContext* NewRenderContext(mddiDisplay* display) override;
    // A new, empty console texture (null when it cannot be allocated).
    mddiTexture* NewTexture(mddiRenderContext* context) override;
    // A new, empty primitive buffer for a console context (null for any other context, or when
    // it cannot be allocated).
    mddiPrimBuffer* NewPrimBuffer(mddiRenderContext* context) override;
    // A shader of the named type from the shader registry, or of its first type for a name it
    // does not know; the auxiliary name given here is never passed on.
    mddiShader* NewShader(mddiRenderContext* context, const char* type, const char* auxiliary) override;
    void AddCustomShader(const char* name, const char* auxiliary) override;
    // The device lives as long as the program.
    void Release() override {}

    // The static device.
    static gcDevice* Get();
};
