/*
 * Holds the settings of directional, point and spot lights, sends them to the render device, and
 * keeps counted references to lights in groups. The lights' setters store a value and call
 * Update(), which sends the light's whole state, but only while the light is active and there is a
 * device. Values set before that are kept and go out on activation. A group hands its lights to a
 * view in index order.
 */
#include "tLight.h"

#include <new>
#include <numbers>

#include "mddiRenderContext.h"
#include "tPlatform.h"
#include "tView.h"

namespace {

mddiRenderContext* Device() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetRenderDevice() : nullptr;
}

void Store(float (&to)[3], float a, float b, float c) {
    to[0] = a;
    to[1] = b;
    to[2] = c;
}

// All three pointers are written unchecked, so callers of the getters must pass none as null.
void Load(const float (&from)[3], float* a, float* b, float* c) {
    *a = from[0];
    *b = from[1];
    *c = from[2];
}

// Position, attenuation and range: what point and spot lights send alike.
void SendPlaced(mddiRenderContext* device, int slot, const OrvanicMathLibrary::Vector& position,
                const float (&attenuation)[3], float range) {
    device->SetLightPosition(slot, &position);
    device->SetLightAttenuation(slot, attenuation[0], attenuation[1], attenuation[2]);
    device->SetLightRange(slot, range);
}

}  // namespace

// ---- Light ----

void tLight::Activate(unsigned int deviceSlot) {
    // Both fields are set before Update(), which sends nothing while active is false and addresses
    // the device by slot.
    active = true;
    slot = static_cast<int32_t>(deviceSlot);
    Update();
}

void tLight::Deactivate() {
    // A slot of -1 means the light holds no device slot, so a second call sends nothing. The
    // enabled flag is left alone and applies again on the next Activate().
    if (slot != -1) {
        if (mddiRenderContext* device = Device()) device->EnableLight(slot, false);
    }
    active = false;
    slot = -1;
}

void tLight::SetColour(mddiColour c) {
    colour = c;
    Update();
}

void tLight::Enable(bool on) {
    enabled = on;
    Update();
}

void tLight::SendCommon(mddiLightType type) {
    // Not tested for null here: each Update() tests the device before calling.
    mddiRenderContext* device = Device();
    device->EnableLight(slot, enabled);
    device->SetLightType(slot, type);
    device->SetLightColour(slot, colour);
}

// ---- Directional ----

void tDirectionalLight::SetDirection(float x, float y, float z) {
    direction = Vector(x, y, z);
    direction.Normalize();
    Update();
}

void tDirectionalLight::Update() {
    mddiRenderContext* device = Device();
    if (!active || !device) return;
    SendCommon(LIGHT_DIRECTIONAL);
    device->SetLightDirection(slot, &direction);
}

// ---- Point ----

void tPointLight::SetPosition(float x, float y, float z) {
    position = Vector(x, y, z);
    Update();
}

void tPointLight::SetAttenuation(float constant, float linear, float quadratic) {
    Store(attenuation, constant, linear, quadratic);
    Update();
}

void tPointLight::GetAttenuation(float* constant, float* linear, float* quadratic) const {
    Load(attenuation, constant, linear, quadratic);
}

void tPointLight::Update() {
    mddiRenderContext* device = Device();
    if (!active || !device) return;
    SendCommon(LIGHT_POINT);
    SendPlaced(device, slot, position, attenuation, range);
}

// ---- Spot ----

tSpotLight::tSpotLight() : cone{std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float> / 4.0f, 1.0f} {
    Update();
}

void tSpotLight::SetDirection(float x, float y, float z) {
    direction = Vector(x, y, z);
    Update();
}

void tSpotLight::SetPosition(float x, float y, float z) {
    position = Vector(x, y, z);
    Update();
}

void tSpotLight::SetRange(float r) {
    range = r;
    Update();
}

void tSpotLight::SetAttenuation(float constant, float linear, float quadratic) {
    Store(attenuation, constant, linear, quadratic);
    Update();
}

void tSpotLight::SetCone(float phi, float theta, float falloff) {
    // The constructor's cone is pi/2, pi/4 and 1: angles of 90 and 45 degrees in radians, then the
    // falloff.
    Store(cone, phi, theta, falloff);
    Update();
}

void tSpotLight::GetAttenuation(float* constant, float* linear, float* quadratic) const {
    Load(attenuation, constant, linear, quadratic);
}

void tSpotLight::GetCone(float* phi, float* theta, float* falloff) const {
    Load(cone, phi, theta, falloff);
}

void tSpotLight::Update() {
    mddiRenderContext* device = Device();
    if (!active || !device) return;
    SendCommon(LIGHT_SPOT);
    device->SetLightDirection(slot, &direction);
    SendPlaced(device, slot, position, attenuation, range);
    device->SetLightCone(slot, cone[0], cone[1], cone[2]);
}

// ---- Light group ----

tLightGroup::~tLightGroup() {
    for (int i = 0; i < count; ++i)
        if (lights[i]) lights[i]->Release();
    delete[] lights;
}

bool tLightGroup::SetNumLights(int n) {
    for (int i = 0; i < count; ++i)
        if (lights[i]) lights[i]->Release();
    delete[] lights;
    lights = nullptr;
    count = 0;
    // The old lights are released in every case, even when the count stays the same. A negative n
    // returns false, zero returns true, and both leave an empty group.
    if (n <= 0) return n == 0;
    // The trailing () sets each pointer to null, which SetLight() and the release loops test for.
    lights = new (std::nothrow) tLight*[static_cast<unsigned int>(n)]();
    if (!lights) return false;
    count = n;
    return true;
}

void tLightGroup::SetLight(int index, tLight* light) {
    if (index < 0 || index >= count) return;
    // Added before the old one is released: setting the same light again could otherwise drop its
    // last reference and delete it.
    if (light) light->AddRef();
    if (lights[index]) lights[index]->Release();
    lights[index] = light;
}

void tLightGroup::SetViewLights(tView* view) {
    if (!view) return;
    // The group replaces the view's lights rather than adding to them.
    view->RemoveAllLights();
    for (int i = 0; i < count; ++i)
        if (lights[i]) view->AddLight(lights[i]);
}
