/*
 * Gets a device texture through platform, context and device, giving up where one is missing, and
 * holds one reference to it until destruction.
 */
#include "tTexture.h"

#include "mddiDevice.h"
#include "mddiTexture.h"
#include "tContext.h"
#include "tPlatform.h"

tTexture::tTexture() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    mddiDevice* device = context ? context->GetDevice() : nullptr;
    if (device) texture = device->NewTexture(context->GetRenderContext());
    if (texture) texture->AddRef();
}

tTexture::~tTexture() {
    if (texture) texture->Release();
}
